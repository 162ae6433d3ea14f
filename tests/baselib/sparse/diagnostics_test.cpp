// SparseMx symmetry tests, eigenvalue estimate, product checks and pictures; the bordered matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "baselib/containers/dvectorv.h"
#include "baselib/numerics/ranfgen.h"
#include "baselib/runtime/bthread.h"
#include "baselib/sparse/spaugmx.h"
#include "baselib/sparse/sparsemx.h"
#include "support/capture_file.h"
#include "support/capture_log.h"
#include "support/sparse_grids.h"

TEST(SparseDiagnostics, SymmetryTests) {
  SparseMx a;
  random_sparse(a, 30, 4, 0, 2, true);
  EXPECT_TRUE(a.check_symmetry(1e-6, 0, 0));
  dvectorpool pool(0, 0);
  EXPECT_TRUE(a.probe_symmetry(pool, 1e-6, 1, nullptr, nullptr, nullptr));
  double v = a.get_element(3, 7);
  a.store_element(3, 7, v + 1e-9, 0);
  EXPECT_TRUE(a.check_symmetry(1e-6, 0, 0));
  a.store_element(3, 7, v + 5.0, 0);
  EXPECT_FALSE(a.check_symmetry(1e-6, 0, 0));
  EXPECT_TRUE(a.check_symmetry(1e-6, 1, 2));  // rows and columns beyond 2 are not looked at
  EXPECT_FALSE(a.probe_symmetry(pool, 1e-6, 1, nullptr, nullptr, nullptr));
  for (int k = 1; k <= pool.len; ++k) EXPECT_EQ(pool.buf[k]->len, 0);
}

// The check over runs of rows on a pool finds what the walk of one thread
// finds: a mirror that differs, or an entry without one, in the first row, a
// row at a run's start or end, or the last row.
TEST(SparseDiagnostics, PooledSymmetryCheckFindsWhatOneThreadFinds) {
  SparseMx base;
  random_sparse(base, 40000, 4, 0, 7, true);
  const int n = base.nrows;
  ASSERT_GE(n, base.pool_least_rows);
  ServiceThreadVector two(2, stdout, stdout), four(4, stdout, stdout);
  struct flaw {
    int row;
    bool lone;  // an entry with no mirror, else a mirror that differs
  };
  const flaw flaws[] = {{0, false}, {1, false}, {1, true}, {n / 4, false}, {n / 4 + 1, true},
                        {n / 2, false}, {n / 2 + 1, false}, {n, false}, {n, true}};
  for (const flaw& f : flaws) {
    SCOPED_TRACE(testing::Message() << "row " << f.row << (f.lone ? ", lone entry" : ", mirror differs"));
    SparseMx a;
    a.copy(base);
    if (f.row > 0) {
      const ldvector& r = a.row[f.row];
      const int j = r.keys[r.len == 1 || r.keys[1] != f.row ? 1 : 2];
      if (f.lone) {
        // A column with no entry in this row: its mirror is missing too.
        int c = f.row == 1 ? n : 1;
        while (a.get_element(f.row, c) != 0 || a.get_element(c, f.row) != 0) c += f.row == 1 ? -1 : 1;
        a.store_element(f.row, c, 1.0, 0);
      } else {
        a.store_element(f.row, j, a.get_element(f.row, j) + 5.0, 0);
      }
    }
    const bool expected = a.check_symmetry(1e-6, 0, 0);
    EXPECT_EQ(expected, f.row == 0);
    for (ServiceThreadVector* pool : {static_cast<ServiceThreadVector*>(nullptr), &two, &four})
      EXPECT_EQ(a.check_symmetry(1e-6, pool), expected) << (pool ? pool->count() : 1) << " workers";
  }
}

TEST(SparseDiagnostics, DominantEigenvalue) {
  dvectorpool pool(0, 0);
  SparseMx id(5, 0), zero(5, 0);
  for (int i = 1; i <= 5; ++i) id.store_element(i, i, 1.0, 0);
  EXPECT_DOUBLE_EQ(id.big_eigen(pool, 1.0, 0.5, 1e-8, false, nullptr), 1.0);
  EXPECT_EQ(zero.big_eigen(pool, 0.0, 1.0, 1e-8, false, nullptr), 0.0);
  SparseMx p;
  poisson5(p, 6);
  // The power iteration starts from random values; about one start in a hundred
  // barely touches the top (alternating) eigenvector and needs more than the
  // iteration cap, so the test fixes its start.
  program_ranfgen().seed(1);
  dvector ratios;
  double big = p.big_eigen(pool, 1.0, 0.0, 1e-10, false, &ratios);
  EXPECT_NEAR(big, 4 + 4 * std::cos(M_PI / 7), 1e-3);  // the largest eigenvalue of the 6 x 6 grid
  EXPECT_EQ(ratios.len, 36);
  EXPECT_NEAR(p.big_eigen(pool, 1.0, 0.0, 1e-10, true, nullptr), big, 1e-2);
  for (int k = 1; k <= pool.len; ++k) EXPECT_EQ(pool.buf[k]->len, 0);
}

TEST(SparseDiagnostics, ProductChecksMarkOnlyTheBadElement) {
  CaptureLog log;
  SparseMx a;
  poisson5(a, 2);
  dvector x(4, 4), y;
  for (int i = 1; i <= 4; ++i) x[i] = i;
  a.mv(y, x);
  EXPECT_TRUE(a.check_mv(y, x));
  y[3] += 1.0;
  EXPECT_FALSE(a.check_mv(y, x));
  std::string text = log.text();
  EXPECT_NE(text.find("MV Mismatch RMS"), std::string::npos);
  EXPECT_EQ(text.find(" *"), text.rfind(" *"));
  EXPECT_NE(text.find(" 3 "), std::string::npos);
}

TEST(SparseDiagnostics, Pictures) {
  SparseMx p;
  poisson5(p, 10);
  std::string pattern = capture_file([&](FILE* f) { p.print_pattern(f, "P"); });
  EXPECT_EQ(pattern.find("\nP\n(Each X represents 1 elements)\n"), 0u);
  int lines = 0;
  for (char ch : pattern) lines += ch == '\n';
  EXPECT_EQ(lines, 3 + 100);
  std::string profile = capture_file([&](FILE* f) { p.print_profile(f, "Q"); });
  EXPECT_NE(profile.find("   12|  -10 X        XOX        X +10\n"), std::string::npos);
  std::string dense = capture_file([&](FILE* f) { p.print_dense(f, 1, 2, "D"); });
  EXPECT_EQ(dense.find("\nD\n                 1         2    \n------------------------------\n     1 | "), 0u);
}

TEST(SparseAugmented, BlocksAndProducts) {
  SpaugMx m(3, 2);
  m.store_element(4, 2, 1.5);  // R(1, 2)
  m.store_element(2, 5, 2.5);  // C(2, 2)
  m.store_element(5, 5, 3.5);  // D(2, 2)
  for (int i = 1; i <= 3; ++i) m.store_element(i, i, i);
  EXPECT_EQ(m.row_augment(1, 2), 1.5);
  EXPECT_EQ(m.column_augment(2, 2), 2.5);
  EXPECT_EQ(m.diag_augment(2, 2), 3.5);
  EXPECT_EQ(m.get_element(6, 1), 0.0);
  dvector u(5, 5), v(5, 5), mv, mtu;
  for (int i = 1; i <= 5; ++i) {
    u[i] = i - 2.5;
    v[i] = 0.5 * i;
  }
  m.mv(mv, v);
  m.mtv(mtu, u);
  double left = u.dot(mv), right = mtu.dot(v);
  EXPECT_NEAR(left, right, 1e-12);
  double dense = 0;
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) dense += u[i] * m.get_element(i, j) * v[j];
  EXPECT_NEAR(left, dense, 1e-12);
  SpaugMx t;
  t.resize_like(m);
  t.transpose(m);
  EXPECT_EQ(t.get_element(2, 4), 1.5);
  EXPECT_EQ(t.get_element(5, 2), 2.5);
  dvector odd(4, 4);
  odd.fill(2.0);
  m.rowscale(odd);  // neither n nor n + m: nothing
  EXPECT_EQ(m.get_element(2, 2), 2.0);
  m.rowscale(v);
  EXPECT_EQ(m.get_element(4, 2), 1.5 * 2.0);
  EXPECT_EQ(m.diag_augment(2, 2), 3.5 * 2.5);
  m.resize(3, 3);  // the old blocks stay in the overlap
  EXPECT_EQ(m.diag_augment(2, 2), 3.5 * 2.5);
  EXPECT_EQ(m.diag_augment(3, 3), 0.0);
  SpaugMx plain(5, 0);
  dvector five(5, 5), out;
  five.fill(1.0);
  plain.store_element(2, 4, 3.0);
  plain.mv(out, five);
  EXPECT_EQ(out[2], 3.0);
  // Columns by a vector of length n + m: A and R by its first n, C and D by its last m.
  SpaugMx c(2, 1);
  for (int i : {1, 3})
    for (int j : {2, 3}) c.store_element(i, j, 1.0);
  dvector w(3, 3);
  w[1] = 2;
  w[2] = 3;
  w[3] = 5;
  c.columnscale(w);
  EXPECT_EQ(c.get_element(1, 2), 3.0);
  EXPECT_EQ(c.row_augment(1, 2), 3.0);
  EXPECT_EQ(c.column_augment(1, 1), 5.0);
  EXPECT_EQ(c.diag_augment(1, 1), 5.0);
}
