// The spatial error: per cell the Galerkin residual of each equation tested by the
// error basis, converted into variable errors by the cell's error factors, weighted
// by cell size and gathered into MEASURE and a mean-p norm over the cells.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "baselib/numerics/lpnorm.h"
#include "baselib/numerics/square_scale.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/expr/fitting.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/measures.h"
#include "engine/expr/pdepool.h"

namespace {

// A missing table entry means defined; only a stored zero excludes the variable from the region.
bool defined_in(const pderec* p, int v, int region) {
  const bvector2& f = p->var_flags;
  return v > f.length() || region < 1 || region > f[v].length() || f[v][region] != 0;
}

// A thread's vectors of the sweep and of the reductions, kept from pass to pass so that
// a warm pass allocates nothing; every use sizes and fills what it reads.
struct measure_scratch {
  dvector S, G, R, err, x;
  dmatrix F;
  lvector pivots;
  dvector totals;
};
thread_local measure_scratch thread_scratch;

// Resizes only when the length differs, then clears, so a vector kept from an earlier pass carries
// nothing over.
void fit(dvector& v, int n) {
  if (v.length() != n) v.resize(n);
  v.fill(0.0);
}

tree* region_tree(const treevector& t, int region) { return region >= 1 && region <= t.length() ? t[region] : nullptr; }

// The tree tested by each error-basis function; no tree tests to nothing.
void tested(evaluator& ev, dvector& out, tree* t) {
  // A length of zero marks the missing term; the defect below checks the lengths and reads such a
  // term as 0.
  if (t) ev.basis_integral(out, t);
  else out.resize(0);
}

}  // namespace

namespace measures {

double measure_ss(pderec* p, dvector2& solution, double factor, bool accumulate) {
  TRACE("measures::measure_ss");
  return measure_zgalerkin(p, solution, factor, accumulate);
}

// Each cell's residuals are solved into variable errors in parallel, then weighted and summed
// serially into MEASURE. With accumulate the new error is added in squares to what MEASURE holds,
// otherwise it replaces it.
double measure_zgalerkin(pderec* p, dvector2& solution, double factor, bool accumulate) {
  TRACE("measures::measure_zgalerkin");
  compmesh& m = problem_mesh(p);
  // This must come before the sweep, whose workers divide by the scales it sets.
  get_range(p, solution);
  const int n = nodal_count(p);
  const int cells = m.NCELLS;
  if (n < 1 || !p->formulas) return 0;
  // Holds n squared errors per cell, cell after cell. The vectors are borrowed after the early
  // return, so that path has nothing to give back. They are cleared because unused cells are
  // skipped in the sweep and would otherwise leave old values.
  dvector& sq = *p->vecpool.get_work(cells * n, cells * n);
  dvector& vol = *p->vecpool.get_work(cells, cells);
  // Each cell's signed volume, summed in cell order after the sweep.
  dvector& signed_vol = *p->vecpool.get_work(cells, cells);
  sq.fill(0.0);
  vol.fill(0.0);
  signed_vol.fill(0.0);
  fit_ops::validate_fits(p, p->phase_lists[pderec::kOwnFits], solution, p->time);
  if (p->progress) p->progress->start("Measure Error", cells, 0);
  const int basis = error_basis(p);
  const eqnvector& eqs = p->formulas->equations;
  const nvector& final_group = p->final_group;
  dtensor& T = p->error_factors;
  pdedat::run_pool(p, cells, "zgalerkinthread", [&](int first, int last, int) {
    evaluator& ev = pdedat::worker_evaluator(p, solution, p->time);
    element& e = *ev.cur_elem;
    measure_scratch& w = thread_scratch;
    dvector &S = w.S, &G = w.G, &R = w.R, &err = w.err, &x = w.x;
    dmatrix& F = w.F;
    if (F.rows != n || F.cols != n) F.Resize(n, n, 0);
    fit(err, n);
    fit(x, n);
    lvector& pivots = w.pivots;
    for (int c = first; c <= last; ++c) {
      if (!m.cell_in_use(c)) continue;
      m.cell_element(e, c);
      ev.volume_points(e, basis);
      if (m.CELLFLAGS[c] & kBoundaryCell) ev.surface_points(e);
      vol[c] = std::fabs(e.qvolume);
      signed_vol[c] = e.qvolume;
      const int r = m.CELLREG[c];
      err.fill(0.0);
      for (int j = 1; j <= n && j <= eqs.used; ++j) {
        const variablerec& v = *p->variables[j];
        // The error of a skipped equation stays at the 0 filled in above, so it adds no residual
        // to the solve.
        if (final_group.find(static_cast<uint16_t>(j)) || !defined_in(p, j, r) || v.mover) continue;
        const equationrec& eq = *eqs.items[j];
        tested(ev, S, region_tree(eq.sources, r));
        tested(ev, G, region_tree(eq.volume_galerkin, r));
        const bool timed = v.time_deriv != 0;
        // For a steady variable R still holds an earlier equation's integrals; the defect reads it
        // only when timed.
        if (timed) tested(ev, R, region_tree(eq.time_galerkin, r));
        const int nb = std::max(G.length(), S.length());
        const auto defect = [&](int i) {
          const double s = i <= S.length() ? S[i] : 0;
          const double g = i <= G.length() ? G[i] : 0;
          // The factor scales the sources of steady equations only: g = 3, s = 2 and a factor of
          // 0.5 leave 2. A time-dependent equation takes its sources in full.
          return timed ? g + (i <= R.length() ? R[i] : 0) - s : g - factor * s;
        };
        const square_scale::scaled_sum s2 = square_scale::sum_of_squares(nb, defect);
        // The root mean square over the basis functions, with the scaling of the squares undone:
        // defects of 3 and 4 give the root of 12.5, about 3.54.
        err[j] = nb > 0 ? std::ldexp(std::sqrt(s2.sum / nb), s2.exponent) : 0;
      }
      // The factors are copied, so the solve is given F and not the stored slice. A cell without
      // factors of the right size uses the identity, and its residuals then count directly as
      // errors.
      if (c <= T.slices && T.rows == n) {
        dmatrixref s = T.slice(c);
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= n; ++j) F(i, j) = s(i, j);
      } else {
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= n; ++j) F(i, j) = i == j ? 1.0 : 0.0;
      }
      // Dividing by the coupling turns a residual into an error of the variable: a lone factor of
      // 4 and a residual of 2 give 0.5.
      F.solve(x, err, pivots);
      for (int j = 1; j <= n; ++j) {
        const double q = x[j] / p->variables[j]->scale;
        // Each cell has its own n entries, so workers do not meet here.
        sq[(c - 1) * n + j] = q * q;
      }
    }
  });
  double total_volume = 0;
  // A serial sum in a fixed order gives the same rounding however the cells were shared among the
  // workers.
  for (int c = 1; c <= cells; ++c) total_volume += signed_vol[c];
  p->vecpool.put_work(&signed_vol);
  const double A = cells > 0 ? total_volume / cells : 0;
  dvector& totals = thread_scratch.totals;
  fit(totals, n);
  lpnorm norm;
  // The exponent passed is a power of two: ENORM = 2 gives 4.
  norm.init(1 << p->ENORM);
  bool finite = true;
  for (int c = 1; c <= cells; ++c) {
    if (!m.cell_in_use(c)) continue;
    // Cells smaller than the mean count less, larger ones are held at 1: with a mean of 2, a
    // volume of 0.5 gives 0.25 and a volume of 3 gives 1.
    const double h = A > vol[c] ? vol[c] / A : 1.0;
    double sum = 0;
    for (int j = 1; j <= n; ++j) {
      const double w = p->variables[j]->error_weight;
      // With weight 1, h = 0.25 and a squared error of 0.04 this is 0.005.
      const double mj = w * w * (h * 0.5) * sq[(c - 1) * n + j];
      totals[j] += mj;
      sum += mj;
    }
    const double prior = accumulate ? m.MEASURE[c] * m.MEASURE[c] : 0;
    // The cell's value is the root of the mean over its n variables; with n = 1, a prior 0.3 and a
    // new 0.4 combine to 0.5.
    m.MEASURE[c] = std::sqrt(prior + sum / n);
    // Once false it stays false, yet the loop runs on, so MEASURE is filled for the remaining
    // cells as well.
    finite = finite && std::isfinite(m.MEASURE[c]);
    norm.add(m.MEASURE[c]);
  }
  FILE* out = thread_out();
  std::fprintf(out, "RMS Spatial Errors ");
  for (int j = 1; j <= n; ++j) std::fprintf(out, " %.8g", totals[j]);
  std::fprintf(out, "\n");
  p->vecpool.put_work(&sq);
  p->vecpool.put_work(&vol);
  if (p->progress) p->progress->update(cells);
  return finite ? norm.norm() : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace measures
