// The symmetry test that revises the solver choice, and the row and column scaling
// of the assembled matrices (with its undoing after a first solution).
#include <cmath>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/trace.h"
#include "engine/fem/operate.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/solve/coupling.h"
#include "engine/solve/measures.h"

namespace coupling {

namespace {

// Settles the solver method once the assembled matrix has been tested for symmetry, then fills
// row_scale and column_scale and multiplies the matrices by them. Those two vectors are the state
// that scaling and unscaling share: a matrix can be unscaled only while they still hold the
// factors last applied to it. A rescale therefore undoes the old scaling before it computes new
// factors.
bool on(uint8_t s) { return s == pderec::choice_on; }
bool off(uint8_t s) { return s == pderec::choice_off; }

}  // namespace

// The variables with one value per node.
int nodal_count(const pderec* p) {
  int n = 0;
  for (int v = 1; v <= p->n_vars; ++v) n += operate::nodal_variable(p, v) ? 1 : 0;
  return n;
}

// SYMMETRIC can only be cleared here, not set. A matrix that passes leaves the method alone;
// otherwise a method of 0 becomes 2 with a preconditioner to match, and a non-zero method is kept
// and handed to the solver.
void symmetry_check(pderec* p, SparseMx& A) {
  TRACE("coupling::symmetry_check");
  if (p->SYMMETRIC && !A.check_symmetry(1e-6, p->owner ? p->owner->pool() : nullptr)) p->SYMMETRIC = 0;
  if (p->SYMMETRIC) return;
  if (p->method == 0) {
    p->method = 2;
    // The first match wins, so PRECONDITION off beats any preconditioner switched on. With none
    // chosen, several nodal variables get 3 unless BIPRECON is off, and a single one gets 1.
    if (off(p->PRECONDITION)) p->precon = 0;
    else if (on(p->DIPRECON)) p->precon = 1;
    else if (on(p->ATAPRECON)) p->precon = 2;
    else if (on(p->BIPRECON)) p->precon = 3;
    else if (on(p->ICCG) || on(p->ILUPRECON)) p->precon = 4;
    else p->precon = off(p->BIPRECON) || nodal_count(p) <= 1 ? 1 : 3;
  }
  p->solver.method = p->method;
}

void scale_factors(pderec* p) {
  TRACE("coupling::scale_factors");
  const int n = p->system_matrix.nrows;
  double sum, count;
  if (!p->SCALING) {
    p->SCALING_level = 0;
    sum = count = 1;
  } else {
    if (p->SCALING_level == 0) p->SCALING_level = 11;
    sum = count = 0;
  }
  dvector& rows = p->row_scale;
  dvector& cols = p->column_scale;
  rows.resize(n);
  cols.resize(n);
  const int code = p->SCALING_level;
  // The ones digit picks the column factor and the tens digit the row factor: level 23 gives
  // columns 1/sqrt|S| and rows h * w. A symmetric matrix takes the ones digit for both.
  const int d = code % 10;
  const int e = p->SYMMETRIC ? d : code / 10;
  if (e == 6) p->system_matrix.column_scale_factors(rows, p->SYMMETRIC ? 2 : 1);
  const int nv = p->n_vars;
  for (int i = 1; i <= nv && i <= p->rowmap.length(); ++i) {
    const double h = p->variables[i]->scale;
    const double S = i <= p->var_scales.length() ? p->var_scales[i] : 1.0;
    const double w = i <= p->var_weights.length() ? p->var_weights[i] : 1.0;
    double t = 1, o = w;
    switch (d) {
      case 1: t = std::sqrt(h); break;
      case 2: t = h; break;
      case 3: t = 1 / std::sqrt(std::fabs(S)); break;
      default: break;
    }
    switch (e) {
      case 1: o = std::sqrt(h) * w; break;
      case 2: o = h * w; break;
      case 3: o = 1 / std::sqrt(std::fabs(S)); break;
      case 4: o = 1 / (std::sqrt(h) * S); break;
      case 5: o = 1 / (h * S); break;
      default: break;
    }
    sum += (t * S) * (t * S);
    count += 1;
    const lvector& map = p->rowmap[i];
    for (int k = 1; k <= map.length(); ++k) {
      const int r = map[k];
      if (r <= 0) continue;
      cols[r] = t;
      rows[r] = e == 6 ? w * rows[r] : o;
    }
  }
  // Equal row and column factors keep the matrix symmetric, so the column factors set above are
  // replaced.
  if (p->SYMMETRIC)
    for (int r = 1; r <= n; ++r) cols[r] = std::fabs(rows[r]);
  const double mean = std::sqrt(sum / (count > 0 ? count : 1));
  const int ns = nv - p->n_fieldvars;
  for (int c = 1; c <= p->n_constraints; ++c) {
    const int r = p->rowmap[nv + 1][c];
    const double N = ns + c <= p->scalar_norms.length() ? p->scalar_norms[ns + c] : 0.0;
    // With a mean of 8 and a norm of 2, f is 2: the constraint's column is scaled by 2 and its row
    // by -2. A zero or absent norm gives 1.
    const double f = N != 0 ? std::sqrt(mean / N) : 1.0;
    cols[r] = f;
    rows[r] = -f;
  }
}

void scale_matrix(pderec* p) {
  TRACE("coupling::scale_matrix");
  for (cmatrix* M : {&p->system_matrix, &p->time_matrix}) {
    if (M == &p->time_matrix && !p->timedep) continue;
    M->rowscale(p->row_scale);
    M->columnscale(p->column_scale);
  }
  pdedat::elapsed_status(p, 0);
}

void unscale_matrix(pderec* p) {
  TRACE("coupling::unscale_matrix");
  dvector& w = *p->vecpool.get_work(p->row_scale.length(), 0);
  for (const dvector* s : {&p->row_scale, &p->column_scale}) {
    w.resize(s->length());
    // A zero factor has already wiped its row or column; a finite 1e300 keeps those zeros at zero,
    // where infinity would make them NaN.
    for (int i = 1; i <= s->length(); ++i) w[i] = (*s)[i] != 0 ? 1 / (*s)[i] : 1e300;
    for (cmatrix* M : {&p->system_matrix, &p->time_matrix}) {
      if (M == &p->time_matrix && !p->timedep) continue;
      if (s == &p->row_scale) M->rowscale(w);
      else M->columnscale(w);
    }
  }
  p->vecpool.put_work(&w);
  pdedat::elapsed_status(p, 0);
}

void rescale_matrix(pderec* p) {
  TRACE("coupling::rescale_matrix");
  unscale_matrix(p);
  dvector& r = p->residual;
  // The residual must lose the old row factors before scale_factors overwrites them: an entry of 6
  // under a factor of 2 goes back to 3, and a new factor of 5 makes it 15.
  for (int i = 1; i <= r.length() && i <= p->row_scale.length(); ++i)
    if (p->row_scale[i] != 0) r[i] /= p->row_scale[i];
  measures::get_range(p, p->solution);
  scale_factors(p);
  scale_matrix(p);
  for (int i = 1; i <= r.length() && i <= p->row_scale.length(); ++i) r[i] *= p->row_scale[i];
}

}  // namespace coupling
