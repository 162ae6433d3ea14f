// FIT: the smoothed least-squares projection of an expression onto the mesh's basis,
// its matrix u - 4 t^2 div grad u with the boundary flux kept, its solve (checked by
// the true residual), and the validation and invalidation of fit results.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/tree_utils.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/loading.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

constexpr int kFitContext = pderec::kEngineContexts - 1;
// Loads up to this size are solved as they stand: their squares sum far below overflow.
constexpr double kLargestUnscaledLoad = 1e100;
// The relative tolerance of a smoothed fit of initial values, which is solved once.
constexpr double kSmoothedFitTolerance = 1e-12;

dvector& work(pderec* p, int n) { return *p->vecpool.get_work(n, n); }

// Where a fit's errors are placed: its first tree.
tree* first_tree(const treevector& trees) {
  for (int r = 1; r <= trees.length(); ++r)
    if (trees[r]) return trees[r];
  return nullptr;
}

}  // namespace

evaluator& fit_ops::fit_evaluator(pderec* p) {
  evaluator& ev = *p->evals[kFitContext];
  // A record the run stages have not prepared yet integrates by the mesh's order.
  if (ev.vol_rule.count == 0 && p->mesh)
    ev.set_quadrature(p->dimension, p->ORDER > 0 ? p->ORDER : basisinfo.order[p->mesh->basis_id()]);
  ev.locate(*p->elements[kFitContext], *p->locators[kFitContext], p->mesh);
  return ev;
}

void fit_ops::mass_matrix(pderec* p, int selector, tree* smooth, const lvector& fixed, const bitvector& mask,
                          bool boundary) {
  TRACE("fitting::mass_matrix");
  mass_matrix(p, fit_evaluator(p), selector, smooth, fixed, mask, boundary);
}

void fit_ops::mass_matrix(pderec* p, evaluator& ev, int selector, tree* smooth, const lvector& fixed,
                          const bitvector& mask, bool boundary) {
  compmesh& m = problem_mesh(p);
  SparseMx& A = p->fit_matrix;
  lvector& nodes = p->fit_index[0];
  lvector& position = p->fit_index[1];
  loading::link_matrix(p, A, nodes, position, selector, m.basis);
  A.clear();
  element& e = *ev.cur_elem;
  dmatrix M, K, S;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_select(c, selector)) continue;
    if (mask.length() > 0 && (m.CELLREG[c] > mask.length() || !mask.test(m.CELLREG[c]))) continue;
    m.cell_element(e, c);
    ev.volume_points(e, e.basis);
    ev.element_matrix(M, p->fit_trees[0]);
    double w = 0;
    if (smooth) {
      // The cell's mean smoothing length.
      const double t = ev.volume_integral(smooth) / e.qvolume;
      w = 4 * t * t;
      ev.element_matrix(K, p->fit_trees[1]);
      for (int i = 1; i <= M.rows; ++i)
        for (int j = 1; j <= M.cols; ++j) M(i, j) += w * K(i, j);
      if (boundary) {
        bool ready = false;
        for (int k = 1; k <= m.dim + 1; ++k) {
          if (m.BDID(c, k) <= 0 || m.NABOR(c, k) != 0) continue;
          if (!ready) {
            ev.surface_points(e);
            ready = true;
          }
          ev.surface_element_matrix(S, p->fit_trees[2], k);
          for (int i = 1; i <= M.rows; ++i)
            for (int j = 1; j <= M.cols; ++j) M(i, j) -= w * S(i, j);
        }
      }
    }
    for (int i = 1; i <= M.rows; ++i) {
      const int r = position[m.NODIX(c, i)];
      for (int j = 1; j <= M.cols; ++j) A.add_element(r, position[m.NODIX(c, j)], M(i, j), 0);
    }
  }
  // Rows of fixed nodes, and of nodes no selected cell holds, keep their value.
  for (int i = 1; i <= nodes.length(); ++i) {
    if (A.get_element(i, i) != 0) continue;
    A.clear_row(i);
    A.store_element(i, i, 1.0, 0);
  }
  for (int k = 1; k <= fixed.length(); ++k) {
    const int r = fixed[k] >= 1 && fixed[k] <= position.length() ? position[fixed[k]] : 0;
    if (r < 1) continue;
    A.clear_row(r);
    A.store_element(r, r, 1.0, 0);
  }
}

void fit_ops::fit(pderec* p, dvector& result, int selector, evaluator& ev, const treevector& trees,
                  const lvector& fixed, const dvector& values) {
  if (!fit_solves(p, result, selector, ev, trees, fixed, values))
    Thrower::tree_error(first_tree(trees), "FIT Solve Failed");
}

bool fit_ops::fit_solves(pderec* p, dvector& result, int selector, evaluator& ev, const treevector& trees,
                         const lvector& fixed, const dvector& values) {
  TRACE("fitting::fit");
  compmesh& m = problem_mesh(p);
  SparseMx& A = p->fit_matrix;
  const lvector& nodes = p->fit_index[0];
  const lvector& position = p->fit_index[1];
  const int n = nodes.length();
  tree* first = first_tree(trees);
  const bool one = trees.length() == 1;
  if (!first || (!one && trees.length() != p->n_regions)) Thrower::tree_error(first, "Incomplete Regional Tree List");
  dvector& rhs = work(p, n);
  dvector& x = work(p, n);
  dvector& r = work(p, n);
  rhs.fill(0.0);
  element& e = *ev.cur_elem;
  dvector load;
  // The load of a cell: the argument weighted by each basis function.
  tree weighted_load(integral, 0);
  weighted_load.arity = 1;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if ((c & 0xffff) == 0) pdedat::check_interrupt(p);
    if (!m.cell_select(c, selector)) continue;
    tree* t = one ? trees[1] : trees[m.CELLREG[c]];
    if (!t) continue;
    m.cell_element(e, c);
    ev.volume_points(e, e.basis);
    weighted_load.child1 = t;
    ev.basis_integral(load, &weighted_load);
    for (int i = 1; i <= load.length(); ++i) rhs[position[m.NODIX(c, i)]] += load[i];
  }
  weighted_load.child1 = nullptr;
  for (int k = 1; k <= fixed.length(); ++k) {
    const int row = fixed[k] >= 1 && fixed[k] <= position.length() ? position[fixed[k]] : 0;
    if (row >= 1) rhs[row] = k <= values.length() ? values[k] : 0;
  }
  // Data past about 1e150 overflow the solver's sums of squares, and no fit of them
  // would hold: such loads are solved scaled by an exact power of two, and the fit
  // scaled back; smaller ones as they stand.
  double largest = 0;
  for (int i = 1; i <= n; ++i) largest = std::max(largest, std::fabs(rhs[i]));
  const double scale = std::isfinite(largest) && largest > kLargestUnscaledLoad ? std::exp2(std::ilogb(largest)) : 1;
  if (scale != 1)
    for (int i = 1; i <= n; ++i) rhs[i] /= scale;
  const bool symmetric = A.probe_symmetry(p->vecpool, 1e-6, 0, nullptr, nullptr, nullptr);
  sparsecg& s = p->solver;
  s.method = symmetric ? sparsecg::kOrthomin : sparsecg::kLanczos;
  s.preconditioner = sparsecg::kDInv;
  A.diag_inverse(r, symmetric);
  dvector D;
  D.copy(r);
  s.D = &D;
  s.rel_tol = p->fit_tolerance > 0 ? p->fit_tolerance : 1e-6;
  s.abs_tol = 0;
  s.max_iterations = p->fit_iterations > 0 ? p->fit_iterations : 500;
  s.vectors = &p->vecpool;
  x.fill(0.0);
  s.cg(A, x, rhs);
  s.D = nullptr;
  // The solver's own report is no evidence: the fit stands only when it is finite and
  // its true residual is below that of the zero vector.
  A.mv(r, x);
  double bb = 0, rr = 0;
  bool finite = true;
  for (int i = 1; i <= n; ++i) {
    finite = finite && std::isfinite(x[i]);
    bb += rhs[i] * rhs[i];
    rr += (rhs[i] - r[i]) * (rhs[i] - r[i]);
  }
  const bool solved = finite && (bb == 0 ? rr == 0 : rr < bb);
  if (solved) {
    result.resize(m.NODES);
    for (int i = 1; i <= n; ++i) result[nodes[i]] = bb == 0 ? 0 : x[i] * scale;
  }
  p->vecpool.put_work(&rhs);
  p->vecpool.put_work(&x);
  p->vecpool.put_work(&r);
  return solved;
}

// The smoothed fit keeps the boundary flux free. Its system then also holds, near
// nothing, the layers of width about 2t along the boundary that the smoothing leaves
// free; once the cells at a boundary are finer than that (a step in the data refined
// there, as a time run's first grids are), no solve holds. The fit then takes the
// field's normal slope as zero on the boundary, with the held nodes at their values:
// u - 4 t^2 div grad u with those conditions always has its solution.
//
// A solve can also hold and still be no smoothing: in 1-D a step at a held end gave -51
// for data between 0 and 1. Smoothing keeps to the data's range, give or take a tenth of
// its width, so a fit beyond that is taken as no stable solution.
void fit_ops::smoothed_fit(pderec* p, dvector& result, evaluator& ev, tree* smooth, const treevector& trees,
                           const lvector& held, const dvector& held_values, double lo, double hi) {
  // The solver stops once the norm of its iterate settles, and the smoothing makes the
  // system near a Laplacian whose far nodes settle last: a uniform start of 1 came out
  // 0.99997, and 1.0005 near one end of a bar. The smoothed start is solved through.
  struct tolerance_guard {
    pderec* p;
    double kept;
    ~tolerance_guard() { p->fit_tolerance = kept; }
  } guard{p, p->fit_tolerance};
  p->fit_tolerance = kSmoothedFitTolerance;
  const lvector none;
  const bitvector all;
  const dvector no_values;
  mass_matrix(p, ev, 0, smooth, none, all, true);
  const bool bounded = std::isfinite(lo) && std::isfinite(hi);
  if (!bounded) {
    if (fit_solves(p, result, 0, ev, trees, none, no_values)) return;
  } else {
    // The data may be the result itself: the trial keeps it for the fit below.
    dvector trial;
    if (fit_solves(p, trial, 0, ev, trees, none, no_values)) {
      const double slack = std::max(0.1 * (hi - lo), 1e-6 * std::max(std::fabs(lo), std::fabs(hi)));
      bool within = true;
      for (int i = 1; i <= trial.length() && within; ++i) within = trial[i] >= lo - slack && trial[i] <= hi + slack;
      if (within) {
        result.copy(trial);
        return;
      }
    }
  }
  if (!smooth) Thrower::tree_error(first_tree(trees), "FIT Solve Failed");
  mass_matrix(p, ev, 0, smooth, held, all, false);
  fit(p, result, 0, ev, trees, held, held_values);
}

void fit_ops::refit(pderec* p, dvector& result, int selector, double time, const treevector& trees,
                    const lvector& fixed, const dvector& values) {
  TRACE("fitting::refit");
  fit(p, result, selector, fit_evaluator_at(p, time), trees, fixed, values);
}

evaluator& fit_ops::fit_evaluator_at(pderec* p, double time) {
  evaluator& ev = fit_evaluator(p);
  ev.time = time;
  ev.values = &p->solution;
  ev.rates = &p->udot;
  return ev;
}

void fit_ops::validate_fit(pderec* p, int index, evaluator& ev) {
  TRACE("fitting::validate_fit");
  fitting& table = p->formulas->fit_table;
  fitrec& f = *table.record(index);
  f.problem = p;
  fitcache& cache = p->fit_cache;
  if (f.fit_deps.length() > 0) {
    nvector deps;
    for (int k = 1; k <= f.fit_deps.length(); ++k)
      if (f.fit_deps[k] != index) deps.push(f.fit_deps[k]);
    validate_fits(p, deps, *ev.values, ev.time);
    // The dependencies ran on the fit evaluator: bind this one to the mesh again.
    ev.locate(*ev.cur_elem, *ev.cur_loc, p->mesh);
  }
  compmesh& m = problem_mesh(p);
  switch (f.kind) {
    case fitfun: {
      dvector& result = cache.nodal[index];
      result.resize(m.NODES);
      smoothed_fit(p, result, ev, f.second, f.region_trees, lvector(), dvector());
      p->fit_basis[index] = m.basis;
      break;
    }
    case SAVE:
      do_save(p, f, cache.nodal[index], ev);
      p->fit_basis[index] = m.basis;
      break;
    case LUMP:
      do_lump(p, f, cache.nodal[index], ev);
      p->fit_basis[index] = m.basis;
      break;
    case globalmin:
    case globalmax:
    case timemin:
    case timemax:
      find_minmax(p, f, ev);
      break;
    case volint:
      cache.values[index] = do_volint(f, ev);
      break;
    case surfint:
      cache.values[index] = do_surfint(f, ev);
      break;
    case bdryint:
      cache.values[index] = m.dim >= 2 ? do_bdryint(f, ev) : do_volint(f, ev);
      break;
    case timeint:
      break;
    case jelem:
      p->fit_basis[index] = m.basis;
      if (cache.nodal[index].length() != m.NODES) return;
      break;
    case valop:
      cache.values[index] = evalat(p, f, ev);
      break;
    case error:
      // The nodal error is read from the driver's cell errors: nothing to compute.
      p->fit_basis[index] = m.basis;
      break;
    case resolfun:
      return;
    default:
      Thrower::internal_error("Illegal FIT operator");
  }
  cache.valid[index] = 1;
}

void fit_ops::validate_fits(pderec* p, const nvector& list, dvector2& solution, double time) {
  TRACE("fitting::validate_fits");
  if (!p->formulas || list.length() == 0) return;
  evaluator& ev = fit_evaluator(p);
  ev.values = &solution;
  ev.rates = &p->udot;
  ev.time = time;
  const fitcache& cache = p->fit_cache;
  for (int k = 1; k <= list.length(); ++k) {
    const int f = list[k];
    if (f < 1 || f > cache.valid.length() || cache.valid[f] || cache.has_arguments[f]) continue;
    validate_fit(p, f, ev);
  }
}

void fit_ops::invalidate_fits(pderec* p, int threshold, int variable) {
  TRACE("fitting::invalidate_fits");
  if (!p->formulas) return;
  const fitting& table = p->formulas->fit_table;
  bvector& valid = p->fit_cache.valid;
  for (int f = 1; f <= table.used && f <= valid.length(); ++f) {
    const fitrec& r = *table.items[f];
    if (r.rhsclass < threshold && r.timeclass != 2) continue;
    if (variable > 0 && !r.var_deps.find(static_cast<uint16_t>(variable))) continue;
    valid[f] = 0;
  }
}
