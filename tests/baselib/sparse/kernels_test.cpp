// SparseMx kernels: products, sums, copies and scalings, single-thread and pooled.
#include <gtest/gtest.h>

#include <cstring>

#include "baselib/containers/dvectorv.h"
#include "baselib/sparse/sparsemx.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/sparse_grids.h"

namespace {

// Fills entries 1 to n, since element access is 1-based, with a sine sampled at uneven phases.
// Magnitudes never exceed scale's, signs vary, and every run gets the same numbers.
void ramp(dvector& v, int n, double scale) {
  v.resize(n, -1);
  for (int i = 1; i <= n; ++i) v[i] = scale * std::sin(0.37 * i + 1.0);
}

// Lengths are compared first, so memcmp never reads past the shorter vector. The comparison starts
// at buf + 1, where element 1 lies. Comparing bytes is stricter than ==: 0.0 and -0.0 count as
// different.
bool same_bits(const dvector& a, const dvector& b) {
  return a.len == b.len && std::memcmp(a.buf + 1, b.buf + 1, sizeof(double) * a.len) == 0;
}

// Compares the stored pattern as well as the values: an entry stored as 0 in one matrix and absent
// from the other makes them differ. Row capacities are not compared.
bool same_matrix(const SparseMx& a, const SparseMx& b) {
  if (a.nrows != b.nrows) return false;
  for (int i = 1; i <= a.nrows; ++i) {
    if (a.row[i].len != b.row[i].len) return false;
    for (int k = 1; k <= a.row[i].len; ++k)
      if (a.row[i].keys[k] != b.row[i].keys[k] ||
          std::memcmp(&a.row[i].values[k], &b.row[i].values[k], sizeof(double)) != 0)
        return false;
  }
  return true;
}

}  // namespace

TEST(SparseKernels, ProductsMatchDenseSums) {
  SparseMx a;
  random_sparse(a, 40, 5, 0, 11, false);
  dvector x, y, z;
  ramp(x, 40, 1.0);
  a.mv(y, x);
  a.mtv(z, x);
  for (int i = 1; i <= 40; ++i) {
    double s = 0, t = 0;
    // The reference reads every position through get_element; swapping the indices gives the
    // transposed sum. The tolerance below allows for terms being added in another order.
    for (int j = 1; j <= 40; ++j) {
      s += a.get_element(i, j) * x[j];
      t += a.get_element(j, i) * x[j];
    }
    EXPECT_NEAR(y[i], s, 1e-12);
    EXPECT_NEAR(z[i], t, 1e-12);
  }
  dvector w(y.len, y.len);
  w.copy(y);
  a.mvw_add(w, -2.0, x);  // y - 2 A x = -A x
  // This overwrites the transposed product in z, so it has to follow the loop that checks it.
  a.mv_offdiag(z, x);
  for (int i = 1; i <= 40; ++i) {
    EXPECT_NEAR(w[i], -y[i], 1e-12);
    EXPECT_NEAR(z[i], y[i] - a.get_element(i, i) * x[i], 1e-12);
  }
}

TEST(SparseKernels, LengthErrorIsLoggedAfterSizingY) {
  CaptureLog log;
  SparseMx a;
  poisson5(a, 3);
  // The grid of side 3 gives 9 rows, while x has 5 entries. The product is refused, yet y already
  // has length 9.
  dvector x(5, 5), y;
  EXPECT_EQ(raised_text([&] { a.mv(y, x); }), "VECTOR LENGTH ERROR");
  EXPECT_EQ(y.len, 9);
  EXPECT_NE(log.text().find("VECTOR LENGTH ERROR 5 :: 9\n"), std::string::npos);
}

// Every pooled form gives the very bits of the single-thread form, also with
// more workers than rows.
TEST(SparseKernels, PooledFormsAreBitIdentical) {
  for (int rows : {7, 300}) {
    SparseMx a, b;
    random_sparse(a, rows, 6, 20, 3, false);
    random_sparse(b, rows, 4, 0, 5, false);
    dvector x, v, y1, t1;
    ramp(x, rows, 3.0);
    ramp(v, rows, 0.5);
    a.mv(y1, x);
    a.mtv(t1, x);
    // The single-thread results are computed once, before the loop over worker counts, and serve
    // as the reference for each pool.
    SparseMx s_add, s_addw, s_copyw, s_rows, s_cols;
    s_add.copy(a);
    s_add.add(b);
    s_addw.copy(a);
    s_addw.addw(b, 0.3);
    s_copyw.copyw(b, -1.7);
    s_rows.copy(a);
    s_rows.rowscale(v);
    s_cols.copy(a);
    s_cols.columnscale(v);
    for (int workers : {1, 2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << rows << " rows, " << workers << " workers");
      ServiceThreadVector pool(workers, stdout, stdout);
      dvectorpool vectors(0, 0);
      dvector y2, t2;
      a.mv(y2, x, &pool);
      EXPECT_TRUE(same_bits(y1, y2));
      SparseMx fresh;  // its first pooled product takes the pool: no way has been timed yet
      fresh.copy(a);
      fresh.mtv(t2, x, &pool);
      EXPECT_TRUE(same_bits(t1, t2));
      for (int k = 1; k <= vectors.len; ++k) EXPECT_EQ(vectors.buf[k]->len, 0);  // all given back
      SparseMx p;
      p.pool_least_rows = 1;  // these small matrices take the pooled path too
      p.copy(a, &pool);
      EXPECT_TRUE(same_matrix(p, a));
      p.add(b, &pool);
      EXPECT_TRUE(same_matrix(p, s_add));
      // add changed p in place, so p is reset to A before the next operation is tried.
      p.copy(a, &pool);
      p.addw(b, 0.3, &pool);
      EXPECT_TRUE(same_matrix(p, s_addw));
      // No reset here: p still holds the previous sum, so the match also shows that copyw replaces
      // old contents entirely.
      p.copyw(b, -1.7, &pool);
      EXPECT_TRUE(same_matrix(p, s_copyw));
      p.copy(a, &pool);
      p.rowscale(v, &pool);
      EXPECT_TRUE(same_matrix(p, s_rows));
      p.copy(a, &pool);
      p.columnscale(v, &pool);
      EXPECT_TRUE(same_matrix(p, s_cols));
    }
  }
}

TEST(SparseKernels, MergeInsertsInOrderAndChecksRowCounts) {
  CaptureLog log;
  SparseMx a(2, 0), b(2, 0);
  a.store_element(1, 2, 1.0, 0);
  a.store_element(1, 6, 1.0, 0);
  b.store_element(1, 4, 5.0, 0);  // between two of A's columns
  b.store_element(1, 6, 2.0, 0);
  b.store_element(1, 9, 3.0, 0);  // beyond all of A's columns
  b.store_element(2, 1, 7.0, 0);
  a.sub(b);
  // Row 1 becomes columns 2, 4, 6, 9 with values 1, -5, -1, -3. Column 6 is in both matrices and
  // gives 1 - 2; a column found only in B enters negated.
  const ldvector& r = a.row[1];
  ASSERT_EQ(r.len, 4);
  EXPECT_EQ(r.keys[2], 4);
  EXPECT_EQ(r.values[2], -5.0);
  EXPECT_EQ(r.values[3], -1.0);
  EXPECT_EQ(r.keys[4], 9);
  // Row 2 of A was empty, so it consists of B's negated entry alone.
  EXPECT_EQ(a.get_element(2, 1), -7.0);
  SparseMx c(3, 0);
  EXPECT_EQ(raised_text([&] { a.add(c); }), "MATRIX SIZE MISMATCH");
  EXPECT_EQ(raised_text([&] { a.addw(c, 2.0); }), "MATRIX SIZE MISMATCH");
  EXPECT_NE(log.text().find("ADD SparseMx DEST.LENGTH=2 SRC.LENGTH=3\n"), std::string::npos);
  EXPECT_NE(log.text().find("ADDW SparseMx DEST.LENGTH=2 SRC.LENGTH=3\n"), std::string::npos);
  // Copying onto itself changes nothing; into an empty matrix takes the shape.
  a.copy(a);
  EXPECT_EQ(a.row[1].len, 4);
  SparseMx e;
  e.copy(a);
  EXPECT_EQ(e.nrows, 2);
  // The copied row takes over the source's capacity, not just its length.
  EXPECT_EQ(e.row[1].cap, a.row[1].cap);
}

TEST(SparseKernels, RowMeasures) {
  SparseMx a(3, 0);
  a.store_element(1, 3, 2.0, 0);
  a.store_element(2, 2, 3.0, 0);
  a.store_element(2, 3, 4.0, 0);
  a.store_element(2, 5, 9.0, 0);  // beyond the row count: left out of row_norm2(i, 0)
  EXPECT_EQ(a.row_norm2(1, 0), 4.0);
  // With bound 3 the 4 stored in column 3 is left out, leaving 3 * 3 = 9; with bound 0 it counts,
  // giving 9 + 16 = 25.
  EXPECT_EQ(a.row_norm2(2, 3), 9.0);
  EXPECT_EQ(a.row_norm2(2, 0), 25.0);
  dvector v;
  a.get_diagonal(v);
  // Row 1 stores no diagonal entry, which reads as 0 rather than raising an error.
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[2], 3.0);
  a.column_norm2(v);
  // Column 3 holds 2 and 4 in rows 1 and 2: 4 + 16 = 20.
  EXPECT_EQ(v[3], 20.0);
}
