// Band matrices: storage, product, transpose, Crout and band LU against the dense solve.
#include "baselib/numerics/dbandmx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/raised.h"

namespace {

// A random band matrix (diagonally dominant when asked) and its dense twin.
void random_band(dbandmx& a, dmatrix& dense, int n, int lower, int upper, unsigned seed, bool dominant) {
  // A fixed seed makes each matrix the same on every run, so a failure can be repeated.
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  a.init(n, lower, upper);
  dense.Resize(n, n, 0);
  dense.fill(0);
  for (int i = 1; i <= n; ++i)
    for (int col = std::max(1, i - lower); col <= std::min(n, i + upper); ++col) {
      // A row has at most lower + upper off-diagonal entries, each of size 1 or less, while the
      // raised diagonal is at least lower + upper + 1. It therefore outweighs the rest of its row.
      double v = u(gen) + (dominant && col == i ? lower + upper + 2 : 0);
      a.at(i, col) = v;
      dense(i, col) = v;
    }
}

void random_vector(dvector& v, int n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  v.resize(n, -1);
  for (int i = 1; i <= n; ++i) v[i] = u(gen);
}

// Solves the same system with the dense matrix and compares element by element. The right-hand
// side is copied so that b stays unchanged, and callers do not use dense again afterwards.
void expect_dense_solution(dmatrix& dense, const dvector& b, const dvector& x, double tol) {
  dvector want, rhs;
  lvector piv;
  rhs.copy(b);
  dense.solve(want, rhs, piv);
  ASSERT_EQ(x.len, want.len);
  for (int i = 1; i <= x.len; ++i) EXPECT_NEAR(x[i], want[i], tol) << "row " << i;
}

}  // namespace

TEST(Dbandmx, ConstructionAndSizing) {
  // The negative upper width takes the value of the lower one, so the band has 1 + 1 + 1 = 3
  // columns.
  dbandmx a(5, 1, -1);
  EXPECT_EQ(a.upper, 1);
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(a.rows, 5);
  EXPECT_EQ(a.cols, 3);
  for (int k = 0; k < a.size; ++k) EXPECT_EQ(a.data[k], 0);

  a.at(2, 3) = 7;
  a.resize(6, 1, 1);  // same shape of row: values stay
  EXPECT_EQ(a.at(2, 3), 7);
  a.resize(6, 2, 1);
  EXPECT_EQ(a.width, 4);
  EXPECT_EQ(a.cols, 4);
  // The widths are checked before anything changes, so the matrix keeps its width of 4 after the
  // error.
  EXPECT_EQ(raised_text([&] { a.resize(6, 40000, 40000); }), "Illegal band widths 40000:40000");
  EXPECT_EQ(a.width, 4);
  a.release();
  EXPECT_EQ(a.width, 0);
  EXPECT_EQ(a.data, nullptr);

  dbandmxp p;
  EXPECT_EQ(p.rows, 0);
  EXPECT_EQ(p.width, 1);
  // With no rows there is nothing to exchange and no zero pivot, so the result is 1.
  EXPECT_EQ(p.decompose(), 1);
}

TEST(Dbandmx, ProductAndTranspose) {
  dbandmx id(4, 1, 2);
  id.identity();
  dvector x, y;
  random_vector(x, 4, 1);
  id.mv(y, x);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(y[i], x[i]);
  // Transposing swaps the lower and upper widths, so the in-place form needs them equal; here they
  // are 1 and 2.
  EXPECT_EQ(raised_text([&] { id.transpose(); }), "transpose unsymmetric band matrix");
  dvector shortx;
  random_vector(shortx, 3, 2);
  EXPECT_EQ(raised_text([&] { id.mv(y, shortx); }), "SIZE MISMATCH");

  dbandmx a(0, 0, 0);
  dmatrix dense, dt;
  random_band(a, dense, 7, 2, 1, 3, false);
  dvector want;
  random_vector(x, 7, 4);
  a.mv(y, x);
  dense.mv(want, x);
  for (int i = 1; i <= 7; ++i) EXPECT_NEAR(y[i], want[i], 1e-15);

  random_band(a, dense, 7, 2, 2, 5, false);
  // Transposing only moves entries and does no arithmetic, so the comparisons are exact and a
  // second call must restore the first matrix.
  a.transpose();
  dt.transpose_from(dense);
  for (int i = 1; i <= 7; ++i)
    for (int c = std::max(1, i - 2); c <= std::min(7, i + 2); ++c) EXPECT_EQ(a.at(i, c), dt(i, c));
  a.transpose();
  for (int i = 1; i <= 7; ++i)
    for (int c = std::max(1, i - 2); c <= std::min(7, i + 2); ++c) EXPECT_EQ(a.at(i, c), dense(i, c));
}

TEST(Dbandmxp, TridiagonalDecomposesWithoutExchanges) {
  const int n = 6;
  dbandmxp a;
  a.init(n, 1, 1);
  for (int i = 1; i <= n; ++i) {
    a.at(i, i) = 2;
    if (i > 1) a.at(i, i - 1) = -1;
    if (i < n) a.at(i, i + 1) = -1;
  }
  // The result is 1 after no exchanges, -1 after a single one and 0 for a singular matrix, as the
  // tests below show.
  EXPECT_EQ(a.decompose(), 1);
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(a.pivots[k], k);
    // Each pivot is 2 - 1 / (previous pivot): 2, 3/2, 4/3 and so on. They all stay above 1 in
    // size, larger than the -1 below them, so no row is exchanged.
    EXPECT_DOUBLE_EQ(a(k, 1), (k + 1.0) / k);  // U's diagonal, left-justified
    if (k < n) {
      EXPECT_EQ(a(k, 2), -1);
      EXPECT_DOUBLE_EQ(a.multipliers(k, 1), -k / (k + 1.0));
    }
    // An exchange could bring an entry into this third column; without one it stays 0.
    EXPECT_EQ(a(k, 3), 0);
  }
}

TEST(Dbandmxp, ExchangesRowsAndSolvesLikeTheDenseSolve) {
  dbandmxp s;
  s.init(2, 1, 1);
  // The matrix is {0, 1; 1, 0}. Its first pivot is 0, so elimination cannot start without
  // exchanging the rows, and solving swaps the two right-hand values.
  s.at(1, 2) = 1;
  s.at(2, 1) = 1;
  EXPECT_EQ(s.decompose(), -1);
  EXPECT_EQ(s.pivots[1], 2);
  dvector b, x;
  b.resize(2, -1);
  b[1] = 3;
  b[2] = 5;
  s.solve(b, b);  // in place
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(b[2], 3);
  b.resize(3, -1);
  rt_exception e = raised([&] { s.solve(x, b); });
  EXPECT_STREQ(e.text(), "SIZE MISMATCH");
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(raised_text([&] { s.backward(x, b); }), "SIZE MISMATCH");

  struct shape {
    int n, lower, upper;
  };
  for (shape sh : {shape{1, 0, 0}, shape{9, 1, 1}, shape{20, 3, 1}, shape{20, 1, 4}, shape{30, 5, 5},
                    shape{4, 9, 9}, shape{3, 60, 1}}) {  // bands wider than the matrix
    dbandmxp a;
    dmatrix dense;
    // Not made diagonally dominant, so row exchanges can be needed; less favourable matrices also
    // explain the looser tolerance of 1e-9.
    random_band(a, dense, sh.n, sh.lower, sh.upper, 10 + sh.n + sh.lower, false);
    random_vector(b, sh.n, 20 + sh.n);
    a.decompose();
    a.solve(x, b);
    expect_dense_solution(dense, b, x, 1e-9);
  }
}

TEST(Dbandmx, CroutSolveEqualsTheDenseSolve) {
  struct shape {
    int n, lower, upper;
  };
  // The equal widths the curve fit uses, and unequal ones, whose sums used to
  // reach positions outside the band.
  for (shape sh : {shape{1, 1, 1}, shape{12, 1, 1}, shape{15, 2, 2}, shape{15, 1, 3}, shape{15, 3, 1}}) {
    dbandmx a(0, 0, 0);
    dmatrix dense;
    random_band(a, dense, sh.n, sh.lower, sh.upper, 40 + sh.n + sh.upper, true);
    dvector b, x;
    random_vector(b, sh.n, 50 + sh.n);
    // crout must run before crout_solve, which works on the factors it leaves in the matrix.
    // Dominant matrices keep the elimination stable without row exchanges, which allows the tight
    // tolerance.
    a.crout();
    a.crout_solve(x, b);
    expect_dense_solution(dense, b, x, 1e-13);
  }
  dbandmx a(3, 1, 1);
  dvector b, x;
  b.resize(2, -1);
  // The length is checked against the 3 rows before any solving, so no factorization is needed to
  // reach this error.
  EXPECT_EQ(raised_text([&] { a.crout_solve(x, b); }), "SIZE MISMATCH");
}

TEST(Dbandmxp, ASingularBandDecomposesToZero) {
  struct singular_case {
    const char* name;
    double a22;
  };
  // An exact zero pivot, and one below n eps times the largest entry.
  for (const singular_case c : {singular_case{"zero pivot", 1.0}, singular_case{"tiny pivot", std::nextafter(1.0, 2.0)}}) {
    dbandmxp a;
    a.init(2, 1, 1);
    a.at(1, 1) = 1;
    a.at(1, 2) = 1;
    a.at(2, 1) = 1;
    a.at(2, 2) = c.a22;
    // Eliminating the first column leaves a22 - 1 as the second pivot. That is 0 in the first case
    // and 2^-52 in the second, below the limit of 2 * 2^-52 * 1.
    EXPECT_EQ(a.decompose(), 0) << c.name;
  }
  dbandmxp zero;
  zero.init(3, 1, 1);
  EXPECT_EQ(zero.decompose(), 0);
}
