// The subspace operations of the eigenvalue solver: inverse iteration on every vector,
// projection of the pencil onto the subspace, and the expansion by the reduced
// eigenvectors.
#include <cmath>
#include <cstdio>
#include <vector>

#include "baselib/containers/dvector2.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "baselib/sparse/sparsecg.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/record/tree.h"
#include "engine/fem/operate.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/eigensol.h"
#include "engine/solve/measures.h"

namespace eigensol {

namespace {

// packed[row] = u(v, k) / column scale, wherever variable v has a row at node k.
void gather(pderec* p, dvector& packed, const dvector2& u) {
  packed.fill(0.0);
  const int n = measures::nodal_count(p);
  for (int v = 1; v <= n && v <= u.length() && v <= p->rowmap.length(); ++v) {
    const lvector& rows = p->rowmap[v];
    const dvector& x = u[v];
    for (int k = 1; k <= rows.length() && k <= x.length(); ++k)
      if (const int r = rows[k]; r > 0) packed[r] = x[k] / p->column_scale[r];
  }
}

double dot(const dvector& a, const dvector& b) {
  long double s = 0;
  for (int i = 1; i <= a.length(); ++i) s += static_cast<long double>(a[i]) * b[i];
  return static_cast<double>(s);
}

// M applied to vector i: the source of the equations with the vector in place.
void mass_product(pderec* p, int i) {
  p->mode = i;
  operate::set_bvals(p, p->eigvectors[i], p->time, 0);
  operate::build_source(p, p->time);
}

// Where the source first differs from zero: the equation of the variable of row r.
textlocator equation_at_row(pderec* p, int r) {
  const formulas& f = *p->formulas;
  for (int v = 1; v <= p->rowmap.length(); ++v) {
    const lvector& rows = p->rowmap[v];
    for (int k = 1; k <= rows.length(); ++k)
      if (rows[k] == r && v <= f.equations.used && f.equations.items[v]->equation)
        return f.equations.items[v]->equation->loc;
  }
  return textlocator{};
}

// The equation of the first variable: where the pencil as a whole is written.
textlocator first_equation(pderec* p) {
  const formulas& f = *p->formulas;
  for (int v = 1; v <= f.equations.used; ++v)
    if (f.equations.items[v]->equation) return f.equations.items[v]->equation->loc;
  return textlocator{};
}

// K x = M u without a solution: K is singular, so 0 is an eigenvalue, which inverse
// iteration cannot reach. Said at the equation, with the shift that moves it off 0.
constexpr const char* kSingularPencil =
    "Solver Failed: with lambda = 0 this eigenvalue problem appears to have no unique solution,\n"
    "so 0 is an eigenvalue, which the eigenvalue solver cannot reach.\n"
    "(One common cause is all natural boundary conditions:\n"
    "write (lambda - 1) for lambda, and every eigenvalue comes out larger by 1)";

// The side panel's Mode line follows the vector in hand; the status lock keeps it from a
// panel being rebuilt.
void show_mode(pderec* p, int i) {
  SidePanel* panel = p->sidepanel;
  if (!panel) return;
  MutexLock hold(&p->status_lock, "eigensol::e_solve");
  if (const int line = p->status_lines[pderec::line_set]) panel->report_int(line, nullptr, i);
}

}  // namespace

void refuse_inhomogeneous(pderec* p) {
  TRACE("eigensol::refuse_inhomogeneous");
  if (p->eigvectors.length() < 1) return;
  dvector2& u = p->eigvectors[1];
  std::vector<double> kept;
  for (int v = 1; v <= u.length(); ++v)
    for (int k = 1; k <= u[v].length(); ++k) {
      kept.push_back(u[v][k]);
      u[v][k] = 0;
    }
  auto restore = [&] {
    size_t at = 0;
    for (int v = 1; v <= u.length(); ++v)
      for (int k = 1; k <= u[v].length(); ++k) u[v][k] = kept[at++];
  };
  mass_product(p, 1);
  const bcvector& table = p->formulas->bc_table;
  for (int v = 1; v <= p->value_nodes.length() && v <= u.length(); ++v)
    for (int i = 1; i <= p->value_nodes[v].length(); ++i)
      if (u[v][p->value_nodes[v][i]] != 0) {
        const bcrec& b = *table.items[p->value_bcs[v][i]];
        restore();
        Thrower::parse_error(b.formula ? b.formula->loc : textlocator{},
                             "An Eigenvalue problem needs zero boundary values:\n"
                             "a value that is not zero makes the problem inhomogeneous");
      }
  for (int r = 1; r <= p->source.length(); ++r)
    if (p->source[r] != 0) {
      restore();
      Thrower::parse_error(equation_at_row(p, r),
                           "An Eigenvalue equation must vanish with its eigenfunction:\n"
                           "a term without a variable, or a natural flux that is not zero,\n"
                           "makes the problem inhomogeneous");
    }
  restore();
  p->mode = 0;
}

void e_solve(pderec* p) {
  TRACE("eigensol::e_solve");
  const int s = p->eigvectors.length();
  const int n = measures::nodal_count(p);
  const double tol = p->OVERSHOOT * measures::xerrlim(p);
  // Every vector solves with the same matrix and preconditioner: they are packed for
  // solving once for the sweep.
  kept_views keep(p->solver, p->system_matrix);
  for (int i = 1; i <= s; ++i) {
    p->mode = i;
    show_mode(p, i);
    dvector2& u = p->eigvectors[i];
    fit_ops::invalidate_fits(p, 3, 0);
    fit_ops::validate_fits(p, p->phase_lists[pderec::kOwnFits], u, p->time);
    mass_product(p, i);
    measures::get_range(p, u);
    dvector& b = p->residual;
    b.resize(p->source.length());
    for (int r = 1; r <= b.length(); ++r) b[r] = p->source[r] * p->row_scale[r];
    p->residual_scaled = 1;
    if (!cgsolve::try_solve(p, tol, 0, 1)) Thrower::parse_error(first_equation(p), kSingularPencil);
    pdedat::elapsed_status(p, 0);
    for (int v = 1; v <= n && v <= u.length(); ++v) {
      const lvector& rows = p->rowmap[v];
      dvector& x = u[v];
      for (int k = 1; k <= rows.length() && k <= x.length(); ++k)
        if (const int r = rows[k]; r > 0) x[k] = p->increment[r] * p->column_scale[r];
    }
    if (p->DEBUG_MODES > 1) {
      FILE* out = thread_out();
      std::fprintf(out, "SOLVED UVAR[%d]\n", i);
      for (int v = 1; v <= n && v <= u.length(); ++v) u[v].print(out, "UVAR", 10, 10);
    }
    if (p->stoplevel.load() > 104) break;
  }
}

void subspace(pderec* p, dmatrix& K, dmatrix& M) {
  TRACE("eigensol::subspace");
  const int s = p->eigvectors.length();
  const int L = p->system_size > 0 ? p->system_size : p->row_scale.length();
  if (K.rows != s || K.cols != s) K.Resize(s, s, 0);
  if (M.rows != s || M.cols != s) M.Resize(s, s, 0);
  dvector& r = *p->vecpool.get_work(L, 0);
  dvector& y = *p->vecpool.get_work(L, 0);
  for (int i = 1; i <= s; ++i) {
    mass_product(p, i);
    gather(p, r, p->eigvectors[i]);
    p->system_matrix.mv(y, r);
    for (int k = 1; k <= L; ++k) y[k] /= p->row_scale[k];
    const dvector& b = p->source;
    for (int j = 1; j <= s; ++j) {
      gather(p, r, p->eigvectors[j]);
      K(j, i) = dot(r, y);
      M(j, i) = dot(r, b);
    }
  }
  p->vecpool.put_work(&r);
  p->vecpool.put_work(&y);
}

void eig_expand(pderec* p, const dmatrix& Q) {
  TRACE("eigensol::eig_expand");
  dvector3& e = p->eigvectors;
  const int s = e.length();
  const int n = measures::nodal_count(p);
  dvector mixed(s, s);
  for (int v = 1; v <= n; ++v) {
    const int nodes = e[1][v].length();
    for (int k = 1; k <= nodes; ++k) {
      for (int l = 1; l <= s; ++l) {
        double sum = 0;
        for (int a = 1; a <= s; ++a) sum += e[a][v][k] * Q(a, l);
        mixed[l] = sum;
      }
      for (int l = 1; l <= s; ++l) e[l][v][k] = mixed[l];
    }
  }
  for (int l = 1; l <= s; ++l) {
    long double sq = 0;
    long count = 0;
    for (int v = 1; v <= n; ++v) {
      const dvector& x = e[l][v];
      for (int k = 1; k <= x.length(); ++k) sq += static_cast<long double>(x[k]) * x[k];
      count = x.length();
    }
    // A vector of zeros has no direction to keep; it stays as it is.
    if (sq <= 0 || count == 0 || n == 0) continue;
    const double f = 1 / std::sqrt(static_cast<double>(sq) / count / n);
    for (int v = 1; v <= n; ++v) {
      dvector& x = e[l][v];
      for (int k = 1; k <= x.length(); ++k) x[k] *= f;
    }
  }
}

}  // namespace eigensol
