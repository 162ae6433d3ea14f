// Cholesky, the symmetric-definite pencil, Jacobi, the inverse root and power iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>

#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dmworkspace.h"
#include "support/matrix_values.h"
#include "support/raised.h"

namespace {

// A random symmetric matrix; with definite set, diagonally dominant and positive definite.
void random_symmetric(dmatrix& a, int n, unsigned seed, bool definite) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  a.Resize(n, n, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) a(i, j) = a(j, i) = u(gen);
  if (definite)
    for (int i = 1; i <= n; ++i) a(i, i) = n + 1 + i;
}

// Largest |A v - lambda B v| over the eigenpairs in the columns of V.
double pencil_residual(const dmatrix& A, const dmatrix& B, const dmatrix& V, const dvector& w) {
  int n = A.rows;
  double worst = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      double av = 0, bv = 0;
      for (int k = 1; k <= n; ++k) {
        av += A(i, k) * V(k, j);
        bv += B(i, k) * V(k, j);
      }
      worst = std::max(worst, std::fabs(av - w[j] * bv));
    }
  return worst;
}

}  // namespace

TEST(Cholesky, FactorWithReciprocalDiagonal) {
  dmatrix b, l;
  set_rows(b, {{4, 2}, {2, 5}});
  ASSERT_TRUE(l.cholesky(b, false));
  EXPECT_EQ(l(1, 1), 0.5);   // 1 / 2
  EXPECT_EQ(l(2, 1), 1);     // 2 / 2
  EXPECT_EQ(l(1, 2), 1);     // mirrored
  EXPECT_EQ(l(2, 2), 0.5);   // 1 / sqrt(5 - 1)
  set_rows(b, {{-4, -2}, {-2, -5}});
  ASSERT_TRUE(l.cholesky(b, true));
  EXPECT_EQ(l(2, 2), 0.5);
  set_rows(b, {{1, 2}, {2, 1}});
  EXPECT_FALSE(l.cholesky(b, false));
}

TEST(SymmetricPencil, IdentityNegatedAndGeneralB) {
  dmatrix a, b, v;
  dvector w;
  set_rows(a, {{2, 1, 0}, {1, -3, 1}, {0, 1, 5}});
  b.Create(3, 3, 0);
  b.identity(0, 1);
  ASSERT_TRUE(v.sym_general_eigen(w, a, b));
  EXPECT_LT(pencil_residual(a, b, v, w), 1e-13);
  for (int j = 1; j < 3; ++j) EXPECT_LE(std::fabs(w[j]), std::fabs(w[j + 1]));
  for (int j = 1; j <= 3; ++j) {
    double len = 0;
    for (int i = 1; i <= 3; ++i) len += v(i, j) * v(i, j);
    EXPECT_NEAR(len, 1, 1e-14);
  }
  dvector plus;
  plus.copy(w);

  b.identity(0, -1);  // B = -I flips every eigenvalue
  ASSERT_TRUE(v.sym_general_eigen(w, a, b));
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(w[j], -plus[j], 1e-13);
  EXPECT_LT(pencil_residual(a, b, v, w), 1e-13);

  random_symmetric(a, 8, 5, false);
  random_symmetric(b, 8, 6, true);
  ASSERT_TRUE(v.sym_general_eigen(w, a, b));
  EXPECT_LT(pencil_residual(a, b, v, w), 1e-12);

  set_rows(a, {{1, 0}, {0, 1}});
  set_rows(b, {{1, 2}, {2, 3}});  // B(2,2) < B(2,1)^2 / B(1,1): not definite
  EXPECT_FALSE(v.sym_general_eigen(w, a, b));
  b.Resize(3, 3, 0);
  EXPECT_EQ(raised_text([&] { v.sym_general_eigen(w, a, b); }), "Dimension Error");
}

TEST(Jacobi, RotatesUntilDiagonal) {
  dmworkspace& work = *dmworkspace_get();
  dmatrix a, v;
  dvector d;
  set_rows(a, {{3, 0}, {0, -1}});
  EXPECT_EQ(a.jacobi_eigen(d, v, work), 0);
  EXPECT_EQ(d[1], 3);
  EXPECT_EQ(v(1, 1), 1);

  dmatrix orig;
  random_symmetric(orig, 10, 11, false);
  a.copy(orig);
  EXPECT_GT(a.jacobi_eigen(d, v, work), 0);
  dmatrix ident;
  ident.Create(10, 10, 0);
  ident.identity(0, 1);
  EXPECT_LT(pencil_residual(orig, ident, v, d), 1e-13);

  set_rows(a, {{1, NAN}, {NAN, 1}});  // a NaN never converges
  EXPECT_EQ(raised_text([&] { a.jacobi_eigen(d, v, work); }), "Convergence Failure.");
}

TEST(InverseRoot, SmallCasesAndSymmetricMatrices) {
  dmworkspace& work = *dmworkspace_get();
  dmatrix a, r;
  struct row {
    double a;
    int k;
    double root;
  };
  for (const row& c : {row{4, 1, 0.5}, row{0, 1, 1}, row{16, 2, 0.5}, row{-9, 1, 1.0 / 3}}) {
    set_rows(a, {{c.a}});
    r.inverse_root(a, c.k, work);
    EXPECT_DOUBLE_EQ(r(1, 1), c.root) << c.a;
  }
  set_rows(a, {{4, 0}, {0, 9}});
  r.inverse_root(a, 1, work);
  EXPECT_DOUBLE_EQ(r(1, 1), 0.5);
  EXPECT_DOUBLE_EQ(r(2, 2), 1.0 / 3);
  EXPECT_EQ(r(1, 2), 0);

  // R A R = I for a positive definite A; R may be A itself.
  dmatrix orig, t, p;
  random_symmetric(orig, 6, 3, true);
  a.copy(orig);
  a.inverse_root(a, 1, work);
  t.matmul(a, orig);
  p.matmul(t, a);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(p(i, j), i == j ? 1 : 0, 1e-13);

  dmatrix empty, wide;
  r.inverse_root(empty, 1, work);  // no rows: nothing done
  EXPECT_EQ(r.rows, 2);
  set_rows(wide, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(raised_text([&] { r.inverse_root(wide, 1, work); }), "MATRIX DIMENSION ERROR");
}

TEST(PowerIteration, DominantEigenvalue) {
  dmatrix a;
  a.Create(3, 3, 0);
  EXPECT_EQ(a.max_eigenvalue(0, 1, 0.001), 0);
  set_rows(a, {{2, 0}, {0, 1}});
  EXPECT_NEAR(a.max_eigenvalue(0, 1, 0.001), 2, 0.002);
  set_rows(a, {{2, 1}, {1, 2}});
  EXPECT_NEAR(a.max_eigenvalue(0.5, 1, 1e-12), 3, 1e-9);
}

// The Rayleigh numerator goes as the cube of the entries: a matrix of huge or tiny
// entries (an equation's coefficient of 1e150) gave inf or 0 for its largest eigenvalue.
TEST(PowerIteration, EntriesFarFromOneGiveTheirEigenvalueAndOrdinaryOnesTheSameBits) {
  dmatrix a;
  for (const double scale : {1e150, 1e-150, 1e250, 1e-250}) {
    set_rows(a, {{2 * scale, 0}, {0, scale}});
    EXPECT_NEAR(a.max_eigenvalue(0, 1, 0.001) / scale, 2, 0.002) << scale;
  }
  // Within the ordinary range the scaled iteration is the plain one to the bit.
  set_rows(a, {{2.5, 1.25}, {1.25, 0.75}});
  const double plain = a.max_eigenvalue(0, 1, 1e-9);
  set_rows(a, {{2.5 * 0x1p-300, 1.25 * 0x1p-300}, {1.25 * 0x1p-300, 0.75 * 0x1p-300}});
  EXPECT_EQ(a.max_eigenvalue(0, 0x1p-300, 1e-9), plain * 0x1p-300);
}

TEST(EigenOrder, ExchangeSortsMoveColumnsAlong) {
  dmatrix v;
  set_rows(v, {{1, 2, 3}, {4, 5, 6}});
  dvector w;
  w.resize(3, -1);
  w[1] = -3;
  w[2] = 1;
  w[3] = 2;
  v.sort_eigen(w);
  EXPECT_EQ(w[1], 1);
  EXPECT_EQ(w[3], -3);
  EXPECT_EQ(v(1, 1), 2);
  EXPECT_EQ(v(2, 3), 4);

  dvector re, im;
  re.resize(3, -1);
  im.resize(3, -1);
  re[1] = 0, im[1] = 2;
  re[2] = 1, im[2] = 0;
  re[3] = 1, im[3] = -1;
  v.sort_eigen_complex(re, im);
  EXPECT_EQ(re[1], 1);
  EXPECT_EQ(im[2], -1);
  EXPECT_EQ(im[3], 2);
  EXPECT_EQ(v(1, 3), 2);
}
