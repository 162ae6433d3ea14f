// dmatrix values, element-wise arithmetic, products and printing; the dmatrixref view.
#include "baselib/numerics/dmatrix.h"

#include <algorithm>
#include <utility>

#include "baselib/runtime/bstring.h"

using matrix_support::dimension_error;
using matrix_support::overwrite_error;

// ---- values of one matrix ----

dmatrix& dmatrix::scale(double x) {
  for (int32_t k = 0; k < size; ++k) data[k] *= x;
  return *this;
}

dmatrix& dmatrix::negate() {
  for (int32_t k = 0; k < size; ++k) data[k] = -data[k];
  return *this;
}

dmatrix& dmatrix::transpose() {
  if (rows != cols) dimension_error();
  for (int i = 1; i <= rows; ++i)
    for (int j = i + 1; j <= cols; ++j) std::swap((*this)(i, j), (*this)(j, i));
  return *this;
}

dmatrix& dmatrix::symmetrize() {
  if (rows != cols) dimension_error();
  for (int i = 1; i <= rows; ++i)
    for (int j = i + 1; j <= cols; ++j) (*this)(i, j) = (*this)(j, i) = ((*this)(i, j) + (*this)(j, i)) / 2;
  return *this;
}

dmatrix& dmatrix::scale_rows(const dvector& v) {
  for (int i = 1; i <= rows; ++i) {
    double* r = row(i);
    for (int j = 0; j < cols; ++j) r[j] *= v[i];
  }
  return *this;
}

dmatrix& dmatrix::scale_columns(const dvector& v) {
  for (int i = 1; i <= rows; ++i) {
    double* r = row(i);
    for (int j = 0; j < cols; ++j) r[j] *= v[j + 1];
  }
  return *this;
}

dmatrix& dmatrix::transpose_from(const dmatrix& src) {
  if (src.rows != src.cols) dimension_error();
  if (&src == this) return transpose();  // copying from itself would read what it has just written
  if (rows != src.rows || cols != src.cols) Resize(src.rows, src.cols, 0);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) (*this)(i, j) = src(j, i);
  return *this;
}

// ---- element-wise ----

// Equal shapes run in place. Otherwise a matrix of the larger shape is built:
// with missing_is_zero an element starts at 0, takes A's value where A has one
// and then op(value, B) where B has one; without it, elements present in both
// get op(A, B) and all others 0. It is then copied into this matrix.
template <class Op>
dmatrix& dmatrix::elementwise(const dmatrix& B, bool missing_is_zero, Op op) {
  if (rows == B.rows && cols == B.cols) {
    int64_t n = static_cast<int64_t>(rows) * cols;
    for (int64_t k = 0; k < n; ++k) data[k] = op(data[k], B.data[k]);
    return *this;
  }
  dmatrix t;
  t.Create(std::max(rows, B.rows), std::max(cols, B.cols), 0);
  for (int i = 1; i <= t.rows; ++i) {
    for (int j = 1; j <= t.cols; ++j) {
      bool in_a = i <= rows && j <= cols, in_b = i <= B.rows && j <= B.cols;
      if (missing_is_zero) {
        double v = in_a ? (*this)(i, j) : 0.0;
        t(i, j) = in_b ? op(v, B(i, j)) : v;
      } else if (in_a && in_b) {
        t(i, j) = op((*this)(i, j), B(i, j));
      }
    }
  }
  return copy(t);
}

dmatrix& dmatrix::add(const dmatrix& B) {
  return elementwise(B, true, [](double a, double b) { return a + b; });
}
dmatrix& dmatrix::sub(const dmatrix& B) {
  return elementwise(B, true, [](double a, double b) { return a - b; });
}
dmatrix& dmatrix::addw(double x, const dmatrix& B) {
  return elementwise(B, true, [x](double a, double b) { return a + x * b; });
}
dmatrix& dmatrix::mul(const dmatrix& B) {
  return elementwise(B, false, [](double a, double b) { return a * b; });
}
dmatrix& dmatrix::div(const dmatrix& B) {
  return elementwise(B, false, [](double a, double b) { return a / b; });
}

// With unequal shapes the sum is formed apart and then copied, so this matrix
// may be A or B.
dmatrix& dmatrix::add3(const dmatrix& A, const dmatrix& B) { return addw3(A, 1.0, B); }

dmatrix& dmatrix::addw3(const dmatrix& A, double x, const dmatrix& B) {
  bool same = A.rows == B.rows && A.cols == B.cols && rows == A.rows && cols == A.cols;
  if (same) {
    int64_t n = static_cast<int64_t>(rows) * cols;
    for (int64_t k = 0; k < n; ++k) data[k] = A.data[k] + x * B.data[k];  // 1 * b is exact
    return *this;
  }
  dmatrix t;
  t.copy(A);
  t.addw(x, B);
  return copy(t);
}

// ---- products with vectors ----

// Sign 0: y = product, 1: y += product, -1: y -= product; each element summed
// in extended precision and rounded once.
template <int Sign>
dvector& dmatrix::product(dvector& y, const dvector& x, bool transposed) const {
  if (transposed ? (rows != cols || x.len != rows) : x.len != cols) dimension_error();
  if (y.len != rows) y.resize(rows, rows);
  for (int i = 1; i <= rows; ++i) {
    long double s = 0;
    if (transposed)
      for (int j = 1; j <= rows; ++j) s += static_cast<long double>((*this)(j, i)) * x[j];
    else {
      const double* r = row(i);
      for (int j = 1; j <= cols; ++j) s += static_cast<long double>(r[j - 1]) * x[j];
    }
    if constexpr (Sign == 0) y[i] = static_cast<double>(s);
    else if constexpr (Sign > 0) y[i] = static_cast<double>(y[i] + s);
    else y[i] = static_cast<double>(y[i] - s);
  }
  return y;
}

dvector& dmatrix::mv(dvector& y, const dvector& x) const { return product<0>(y, x, false); }
dvector& dmatrix::mv_add(dvector& y, const dvector& x) const { return product<1>(y, x, false); }
dvector& dmatrix::mv_sub(dvector& y, const dvector& x) const { return product<-1>(y, x, false); }
dvector& dmatrix::mtv(dvector& y, const dvector& x) const { return product<0>(y, x, true); }
dvector& dmatrix::mtv_add(dvector& y, const dvector& x) const { return product<1>(y, x, true); }
dvector& dmatrix::mtv_sub(dvector& y, const dvector& x) const { return product<-1>(y, x, true); }

void dmatrix::column_product(dvector2& out, const dvector2& in, bool transposed) const {
  if (rows != cols || in.len != cols || out.len != cols) dimension_error();
  for (int j = 1; j <= rows; ++j) {
    int m = in[j].len;
    for (int k = 1; k <= m; ++k) {
      long double s = 0;
      for (int l = 1; l <= cols; ++l)
        s += static_cast<long double>(transposed ? (*this)(l, j) : (*this)(j, l)) * in[l][k];
      out[j][k] = static_cast<double>(s);
    }
  }
}

void dmatrix::mv_columns(dvector2& out, const dvector2& in) const { column_product(out, in, false); }
void dmatrix::mtv_columns(dvector2& out, const dvector2& in) const { column_product(out, in, true); }

// ---- products of matrices ----

namespace {

// Common frame of the four products: the overwrite test before anything else,
// then the shape rule, then the result's shape.
void prepare_product(dmatrix& C, const dmatrix& A, const dmatrix& B, bool shapes_ok, int r, int c) {
  if (&C == &A || &C == &B) overwrite_error();
  if (!shapes_ok) dimension_error();
  if (C.rows != r || C.cols != c) C.Resize(r, c, 0);
}

}  // namespace

dmatrix& dmatrix::matmul(const dmatrix& A, const dmatrix& B) {
  prepare_product(*this, A, B, A.cols == B.rows, A.rows, B.cols);
  for (int i = 1; i <= rows; ++i) {
    const double* a = A.row(i);
    for (int j = 1; j <= cols; ++j) {
      long double s = 0;
      for (int k = 1; k <= A.cols; ++k) s += static_cast<long double>(a[k - 1]) * B(k, j);
      (*this)(i, j) = static_cast<double>(s);
    }
  }
  return *this;
}

dmatrix& dmatrix::tmatmul(const dmatrix& A, const dmatrix& B) {
  prepare_product(*this, A, B, A.rows == B.rows, A.cols, B.cols);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) {
      long double s = 0;
      for (int k = 1; k <= A.rows; ++k) s += static_cast<long double>(A(k, i)) * B(k, j);
      (*this)(i, j) = static_cast<double>(s);
    }
  return *this;
}

dmatrix& dmatrix::matmul_t(const dmatrix& A, const dmatrix& B) {
  prepare_product(*this, A, B, A.rows == B.rows && A.cols == B.cols, A.rows, B.rows);
  for (int i = 1; i <= rows; ++i) {
    const double* a = A.row(i);
    for (int j = 1; j <= cols; ++j) {
      const double* b = B.row(j);
      double s = 0;
      for (int k = 0; k < A.cols; ++k) s += a[k] * b[k];
      (*this)(i, j) = s;
    }
  }
  return *this;
}

dmatrix& dmatrix::hadamard(const dmatrix& A, const dmatrix& B) {
  bool square = A.rows == A.cols && B.rows == B.cols && A.rows == B.rows;
  prepare_product(*this, A, B, square, A.rows, A.cols);
  int64_t n = static_cast<int64_t>(rows) * cols;
  for (int64_t k = 0; k < n; ++k) data[k] = A.data[k] * B.data[k];
  return *this;
}

// ---- printing ----

void dmatrix::put_element(FILE* file, const double& x, int digits) {
  bstring text;
  text.from_real(x, digits, false, false);
  std::fprintf(file, " %s", text.c_str());
}

// ---- view ----

dmatrixref::dmatrixref(double* p, int r, int c) {
  data = p;
  rows = r;
  cols = c;
  size = r * c;
  capflag = (r << 4) | 1;
}

dmatrixref::~dmatrixref() {
  forget();
  capflag = 0;
}
