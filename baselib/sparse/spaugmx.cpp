// SpaugMx: element access, scaling, products and transposition of the bordered
// sparse matrix, working on views of the two parts of each vector.
#include "baselib/sparse/spaugmx.h"

#include "baselib/runtime/trace.h"

namespace {

void shape(dmatrix& m, int rows, int cols, bool clear) {
  // A block that already has the right shape keeps its old values unless clear is set.
  if (m.rows != rows || m.cols != cols) m.Resize(rows, cols, -1);
  if (clear) m.fill(0.0);
}

// y_j += sum over i of M(i, j) x_i, for a matrix of any shape.
void transposed_add(const dmatrix& m, dvector& y, const dvector& x) {
  for (int i = 1; i <= m.rows; ++i) {
    // Blocks are indexed from 1, but row(i) points at the row's first element, hence r[j - 1]
    // beside the 1-based y and x.
    const double* r = m.row(i);
    for (int j = 1; j <= m.cols; ++j) y[j] += r[j - 1] * x[i];
  }
}

// A view of the augmented part (the m elements after the first n) of v.
dvectorref augmented_part(const dvector& v, int n, int m) {
  // With n = 4 and m = 2 the view starts at buf + 5 and covers elements 5 and 6. It shares v's
  // storage and drops its const, so a view of an input vector must only be read.
  return dvectorref(const_cast<double*>(v.buf) + n + 1, m);
}

}  // namespace

SpaugMx::SpaugMx() = default;

SpaugMx::SpaugMx(int n, int m) : SparseMx(n, -1) {
  TRACE("spaugmx::construct");
  nsparse = n;
  naug = m;
  ntotal = n + m;
  shape_blocks(true);
}

SpaugMx::~SpaugMx() {
  row_augment.Release();
  column_augment.Release();
  diag_augment.Release();
}

// Works from naug and nsparse, so both must be set before the call. Without a border the blocks
// are released.
void SpaugMx::shape_blocks(bool clear) {
  if (naug <= 0) {
    row_augment.Release();
    column_augment.Release();
    diag_augment.Release();
    return;
  }
  shape(row_augment, naug, nsparse, clear);
  shape(column_augment, nsparse, naug, clear);
  shape(diag_augment, naug, naug, clear);
}

void SpaugMx::resize(int n, int m) {
  TRACE("sparsemx::resize");
  nsparse = n;
  naug = m;
  ntotal = n + m;
  SparseMx::resize(n, -1);
  // Nothing is zeroed here, unlike in the constructor, so block values must be stored afresh after
  // a resize.
  shape_blocks(false);
}

void SpaugMx::release() {
  TRACE("spaugmx::release");
  SparseMx::release();
  row_augment.Release();
  column_augment.Release();
  diag_augment.Release();
  // With ntotal at 0 every index is out of range, so element reads give 0 and stores do nothing.
  nsparse = naug = ntotal = 0;
}

// With n = 4 and m = 2, (3, 6) reads C(3, 2), (5, 3) reads R(1, 3) and (6, 5) reads D(2, 1).
double SpaugMx::get_element(int i, int j) const {
  int n = nsparse;
  if (i < 1 || j < 1 || i > ntotal || j > ntotal) return 0;
  if (i <= n) return j <= n ? SparseMx::get_element(i, j) : column_augment(i, j - n);
  return j <= n ? row_augment(i - n, j) : diag_augment(i - n, j - n);
}

int SpaugMx::store_element(int i, int j, double value) {
  int n = nsparse;
  if (i < 1 || j < 1 || i > ntotal || j > ntotal) return 0;
  if (i <= n && j <= n) return SparseMx::store_element(i, j, value, 0);
  if (i <= n) column_augment(i, j - n) = value;
  else if (j <= n) row_augment(i - n, j) = value;
  else diag_augment(i - n, j - n) = value;
  return 0;
}

void SpaugMx::rowscale(const dvector& v) {
  if (v.len != nsparse && v.len != ntotal) return;
  SparseMx::rowscale(v, 1, nsparse);
  if (naug <= 0) return;
  // C lies in the first n rows of the whole matrix, so it takes the same leading factors as the
  // sparse part, even when v has length n.
  column_augment.scale_rows(v);
  if (v.len == ntotal) {
    dvectorref v2 = augmented_part(v, nsparse, naug);
    row_augment.scale_rows(v2);
    diag_augment.scale_rows(v2);
  }
}

void SpaugMx::columnscale(const dvector& v) {
  if (v.len != nsparse && v.len != ntotal) return;
  SparseMx::columnscale(v, 1, nsparse);
  if (naug <= 0) return;
  // R shares the first n columns with the sparse part, so it is scaled for either length of v.
  row_augment.scale_columns(v);
  if (v.len == ntotal) {
    dvectorref v2 = augmented_part(v, nsparse, naug);
    column_augment.scale_columns(v2);
    diag_augment.scale_columns(v2);
  }
}

// Views of the sparse part (first n) and the augmented part (last m) of x and y.
struct SpaugMx::parts {
  parts(dvector& y, const dvector& x, int n, int m)
      : y1(y, n), x1(const_cast<dvector&>(x), n), y2(augmented_part(y, n, m)), x2(augmented_part(x, n, m)) {}
  dvectorref y1, x1, y2, x2;
};

// y must not share storage with x: y's first part is written before R reads x's first part.
void SpaugMx::mv(dvector& y, const dvector& x) const {
  if (y.len != x.len) y.resize(x.len, -1);
  int n = nsparse, m = naug;
  if (x.len == n) {
    SparseMx::mv(y, x);
  } else if (m > 0 && x.len == n + m) {
    // The views point into y's storage, so y must have its final length by now.
    parts v(y, x, n, m);
    SparseMx::mv(v.y1, v.x1);
    column_augment.mv_add(v.y1, v.x2);
    // This product sets the second part of y, so it must come before the one that adds D's share.
    row_augment.mv(v.y2, v.x1);
    diag_augment.mv_add(v.y2, v.x2);
  }
}

void SpaugMx::mtv(dvector& y, const dvector& x) const {
  if (y.len != x.len) y.resize(x.len, -1);
  int n = nsparse, m = naug;
  if (x.len == n) {
    SparseMx::mtv(y, x);
  } else if (m > 0 && x.len == n + m) {
    parts v(y, x, n, m);
    SparseMx::mtv(v.y1, v.x1);
    transposed_add(row_augment, v.y1, v.x2);
    // The first part was set by the sparse product, but this one is only added to and must start
    // from zero.
    v.y2.fill(0.0);
    transposed_add(column_augment, v.y2, v.x1);
    transposed_add(diag_augment, v.y2, v.x2);
  }
}

// other must be a different matrix, since R is overwritten before C is filled from other's R.
void SpaugMx::transpose(const SpaugMx& other) {
  SparseMx::transpose(other);
  if (naug <= 0) return;
  for (int i = 1; i <= naug; ++i)
    for (int j = 1; j <= nsparse; ++j) {
      row_augment(i, j) = other.column_augment(j, i);
      column_augment(j, i) = other.row_augment(i, j);
    }
  for (int i = 1; i <= naug; ++i)
    for (int j = 1; j <= naug; ++j) diag_augment(i, j) = other.diag_augment(j, i);
}

void SpaugMx::print(FILE* file, const char* title) const {
  SparseMx::print(file, title);
  row_augment.print(file, "Row Augment", 10, 10);
  column_augment.print(file, "Column Augment", 10, 10);
  diag_augment.print(file, "Diag Augment", 10, 10);
}
