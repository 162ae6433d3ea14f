// Shape and fill helpers of the evaluator's arrays and matrices that reuse storage,
// so that evaluation allocates nothing once its vectors and matrices have grown.
#pragma once
#include <algorithm>

#include "baselib/containers/dvector.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/runtime/thrower.h"

namespace evalarrays {

// v = [x].
inline void set_scalar(dvector& v, double x) {
  if (v.length() != 1) v.resize(1);
  v[1] = x;
}

// n zeros.
inline void set_zeros(dvector& v, int n) {
  if (v.length() != n) v.resize(n);
  v.fill(0.0);
}

// Gives m the shape rows x cols; the storage is reused whenever it holds that many
// values, so a matrix whose shape alternates does not allocate. Values are not kept.
inline void fit_matrix(dmatrix& m, int rows, int cols) {
  if (m.rows == rows && m.cols == cols) return;
  if (cols > 0 && m.size >= rows * cols && !m.is_reference()) {
    m.rows = rows;
    m.cols = cols;
    m.capflag = ((m.size / cols + 1) << 4) | (m.capflag & 15);
    return;
  }
  m.Release();
  m.Create(rows, cols, 0);
}

// out[1..n] += w a, where a holds one value for all n or n values of its own.
inline void add_weighted(dvector& out, int n, double w, const dvector& a) {
  if (a.length() == 1) {
    for (int j = 1; j <= n; ++j) out[j] += w * a[1];
  } else if (a.length() == n) {
    for (int j = 1; j <= n; ++j) out[j] += w * a[j];
  } else {
    Thrower::internal_error("MATRIX MISMATCH");
  }
}

inline void zero_fill(dmatrix& m) { std::fill(m.data, m.data + static_cast<int64_t>(m.rows) * m.cols, 0.0); }

// out += w B over the larger shape, missing entries taken as 0; in place when B fits in out.
inline void add_weighted(dmatrix& out, double w, const dmatrix& B) {
  if (B.rows > out.rows || B.cols > out.cols) {
    out.addw(w, B);
    return;
  }
  for (int i = 1; i <= B.rows; ++i) {
    const double* b = B.row(i);
    double* o = out.row(i);
    for (int j = 0; j < B.cols; ++j) o[j] += w * b[j];
  }
}

// out += w (-B), B no larger than out: the negation a point matrix leaves to its sum.
inline void add_weighted_negated(dmatrix& out, double w, const dmatrix& B) {
  for (int i = 1; i <= B.rows; ++i) {
    const double* b = B.row(i);
    double* o = out.row(i);
    for (int j = 0; j < B.cols; ++j) o[j] += w * -b[j];
  }
}

}  // namespace evalarrays
