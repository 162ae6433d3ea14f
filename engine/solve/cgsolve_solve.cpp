// One linear solve of the steady-state driver, accepted only on evidence, and the
// residual and its update after a linear correction.
#include <cmath>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/fem/operate.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/coupling.h"
#include "engine/solve/measures.h"
#include "engine/solve/steady_messages.h"

namespace cgsolve {

namespace {

// In long double: the squares of an equation far from 1 in size leave the range of doubles.
long double norm2(const dvector& v) {
  long double s = 0;
  for (int i = 1; i <= v.length(); ++i) s += static_cast<long double>(v[i]) * v[i];
  return s;
}

// A solver's success is no evidence: the increment must be finite and leave a true
// residual |b - A x| below |b|.
bool accepted(pderec* p, const SparseMx& A, const dvector& x, const dvector& b) {
  if (x.length() != b.length()) return false;
  for (int i = 1; i <= x.length(); ++i)
    if (!std::isfinite(x[i])) return false;
  dvector& w = *p->vecpool.get_work(b.length(), 0);
  A.mv(w, x);
  long double r = 0;
  for (int i = 1; i <= b.length(); ++i) {
    const long double d = static_cast<long double>(b[i]) - w[i];
    r += d * d;
  }
  p->vecpool.put_work(&w);
  const long double bb = norm2(b);
  if (!std::isfinite(r)) return false;
  return bb == 0 ? r == 0 : r < bb;
}

bool accepted(pderec* p) { return accepted(p, p->system_matrix, p->increment, p->residual); }

bool solver_record(pderec* p, SparseMx& A, dvector& x, dvector& b) { return p->solver.cg(A, x, b); }

linear_solve current = solver_record;

bool run_cg(pderec* p) { return checked_solve(p, p->system_matrix, p->increment, p->residual); }

}  // namespace

bool checked_solve(pderec* p, SparseMx& A, dvector& x, dvector& b) {
  x.resize(b.length());
  x.fill(0.0);
  return current(p, A, x, b) && accepted(p, A, x, b);
}

bool nonsymmetric_retry(pderec* p, SparseMx& A, dvector& x, dvector& b) {
  if (p->method != 4 || p->SYMMETRIC) return false;
  p->method = p->solver.method = 2;
  // A band factor is applied by conjugate gradients only: Lanczos gets its own.
  if (p->precon == 5) coupling::build_precon(p, A);
  p->solver.iteration = 0;
  return checked_solve(p, A, x, b);
}

linear_solve set_linear_solve(linear_solve f) {
  linear_solve old = current;
  current = f ? f : solver_record;
  return old;
}

sparsecg& ready_solver(pderec* p, double tol, double atol, int divisor) {
  sparsecg& s = p->solver;
  s.pool = p->owner ? p->owner->pool() : nullptr;
  s.rel_tol = tol;
  s.abs_tol = atol;
  s.max_iterations = p->ITERATE / (divisor > 0 ? divisor : 1);
  s.system_size = p->system_size;
  s.iteration = 0;
  s.vectors = &p->vecpool;
  s.report = 1;
  s.method = p->method;
  return s;
}

namespace {

// One solve of A increment = residual by the record's method, then by the fallback
// method after a first method that failed; true when the increment is accepted.
bool attempt(pderec* p, double tol, double atol, int divisor) {
  const int L = p->residual.length();
  if (p->ITERATE == 0) {
    const int root = static_cast<int>(std::sqrt(static_cast<double>(L)));
    p->ITERATE = p->method == 3 ? 2 * root + 2000 : root + 1000;
  }
  sparsecg& s = ready_solver(p, tol, atol, divisor);
  if (p->DIRECT) {
    p->increment.resize(L);
    p->bandprecon.solve(p->increment, p->residual);
    return accepted(p);
  }
  bool ok = run_cg(p) || nonsymmetric_retry(p, p->system_matrix, p->increment, p->residual);
  if (!ok && p->method == 2) {
    p->method = s.method = 3;
    s.iteration = 0;
    ok = run_cg(p);
  }
  return ok;
}

}  // namespace

bool solve(pderec* p, double tol, double atol, int divisor) {
  TRACE("cgsolve::solve");
  if (!attempt(p, tol, atol, divisor)) refuse_singular(p);
  return true;
}

bool try_solve(pderec* p, double tol, double atol, int divisor) {
  TRACE("cgsolve::solve");
  return attempt(p, tol, atol, divisor);
}

void residual(pderec* p) {
  TRACE("cgsolve::residual");
  const dvector& s = p->source;
  const dvector& o = p->operator_vec;
  dvector& r = p->residual;
  r.resize(s.length());
  for (int i = 1; i <= r.length(); ++i) r[i] = (s[i] - o[i]) * p->row_scale[i];
  p->residual_scaled = 1;
}

double lupdate(pderec* p) {
  TRACE("cgsolve::lupdate");
  for (int a = 1; a <= p->eq_vars.length(); ++a) {
    const int v = p->eq_vars[a];
    const lvector& rows = p->rowmap[v];
    dvector& u = p->solution[v];
    for (int k = 1; k <= rows.length() && k <= u.length(); ++k)
      if (const int i = rows[k]; i > 0) u[k] += p->increment[i] * p->column_scale[i];
  }
  measures::get_range(p, p->solution);
  dvector& r = p->residual;
  dvector& w = *p->vecpool.get_work(r.length(), 0);
  p->system_matrix.mv(w, p->increment);
  for (int i = 1; i <= r.length(); ++i) r[i] -= w[i];
  p->vecpool.put_work(&w);
  return measures::res_norm(p, p->res_norms, false);
}

}  // namespace cgsolve
