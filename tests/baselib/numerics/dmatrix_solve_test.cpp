// Dense LU with implicit scaling, the guarded solve, Gauss-Jordan inversion and the closed-form solvers.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dmworkspace.h"
#include "support/matrix_values.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {

// A random matrix with a dominant diagonal (well conditioned) and a random vector.
void random_system(dmatrix& a, dvector& b, int n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  a.Resize(n, n, 0);
  b.resize(n, -1);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) a(i, j) = u(gen) * std::pow(10.0, (i % 3) - 1);  // rows of unequal scale
    a(i, (i * 7) % n + 1) += 3 * n * std::pow(10.0, (i % 3) - 1);
    b[i] = u(gen);
  }
}

}  // namespace

TEST(DenseLu, ImplicitScalingPivotsAndParity) {
  struct row {
    std::initializer_list<std::initializer_list<double>> a;
    double parity;
    std::vector<int> pivots;
  };
  const row rows[] = {
      {{{0, 1}, {1, 0}}, -1, {2, 2}},
      // Unscaled, 2 would win column 1; scaled by its row's largest (1000) it
      // loses to the second row.
      {{{2, 1000}, {1, 1}}, -1, {2, 2}},
      {{{4, 1}, {1, 3}}, 1, {1, 2}},
      {{{1, 1}, {1, 1}}, 1, {1, 2}},
  };
  for (const row& r : rows) {
    dmatrix a;
    set_rows(a, r.a);
    dvector scale;
    lvector pivots;
    EXPECT_EQ(a.lu_decompose(scale, pivots), r.parity);
    EXPECT_EQ(values_of(pivots), r.pivots);
  }
  dmatrix a;
  set_rows(a, {{2, 1000}, {1, 1}});
  dvector scale;
  lvector pivots;
  double d = a.lu_decompose(scale, pivots);
  EXPECT_DOUBLE_EQ(a.diagonal_product(d), -998);

  set_rows(a, {{1, 1}, {1, 1}});  // the zero pivot becomes 1e-20
  a.lu_decompose(scale, pivots);
  EXPECT_EQ(a(2, 2), 1e-20);

  set_rows(a, {{1, 2}, {0, 0}});
  EXPECT_EQ(a.lu_decompose(scale, pivots), 0);
  dmatrix empty;
  EXPECT_EQ(empty.lu_decompose(scale, pivots), 0);
}

TEST(DenseLu, SolveMatchesTheSystem) {
  for (int n : {1, 2, 7, 40}) {
    dmatrix a, orig;
    dvector b, rhs, x, check;
    lvector pivots;
    random_system(a, b, n, 100 + n);
    orig.copy(a);
    rhs.copy(b);
    a.solve(x, b, pivots);
    orig.mv(check, x);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(check[i], rhs[i], 1e-13) << "n=" << n;

    // The factors solve again, in place.
    dvector again;
    again.copy(rhs);
    a.lu_solve(again, again, pivots);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(again[i], x[i]);
  }
}

// Mended: with the right-hand side as the solution vector, the solve used it as
// the scale vector and overwrote it before solving. Every solve entry takes x = b.
TEST(DenseLu, SolutionMayBeTheRightHandSide) {
  auto system = [](dmatrix& a, dvector& b) {
    set_rows(a, {{4, 1, 0}, {1, 5, 2}, {0, 2, 6}});
    set_values(b, {5, 8, 8});  // solution (1, 1, 1)
  };
  const std::vector<double> ones{1, 1, 1};
  dmatrix a;
  dvector b;
  lvector pivots;
  system(a, b);
  a.solve(b, b, pivots);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(values_of(b)[i], 1.0, 1e-15);
  system(a, b);
  dvector scale;
  a.lu_decompose(scale, pivots);
  a.lu_solve(b, b, pivots);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(values_of(b)[i], 1.0, 1e-15);
  system(a, b);
  set_values(b, {5, 6});
  EXPECT_EQ(a.solve2(b, b), 1);  // leading 2 x 2 block: 4x + y = 5, x + 5y = 6
  EXPECT_DOUBLE_EQ(b[1], 1.0);
  EXPECT_DOUBLE_EQ(b[2], 1.0);
  system(a, b);
  EXPECT_EQ(a.solve3_vectors(b, b), 1);
  EXPECT_EQ(values_of(b), ones);
}

TEST(DenseLu, SolveFailures) {
  dmatrix a;
  dvector x, b;
  lvector pivots;
  set_rows(a, {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}});
  set_values(b, {1, 2, 3});
  rt_exception e = raised([&] { a.solve(x, b, pivots); });
  EXPECT_STREQ(e.text(), "Singular Matrix");
  EXPECT_EQ(e.kind, 1);

  set_rows(a, {{1, 1}, {1, 1}});  // singular without a zero row: the tiny pivot answers
  set_values(b, {2, 2});
  a.solve(x, b, pivots);
  EXPECT_EQ(values_of(x), (std::vector<double>{2, 0}));

  set_values(b, {1, 2, 3});
  EXPECT_EQ(raised_text([&] { a.lu_solve(x, b, pivots); }), "MATRIX DIMENSION ERROR");
}

TEST(DenseInvert, SmallCasesAndRandomMatrices) {
  dmworkspace& work = *dmworkspace_get();
  dmatrix a;
  set_rows(a, {{0}});
  EXPECT_FALSE(a.invert(work));
  set_rows(a, {{2}});
  EXPECT_TRUE(a.invert(work));
  EXPECT_EQ(a(1, 1), 0.5);
  set_rows(a, {{1, 2}, {2, 4}});
  EXPECT_FALSE(a.invert(work));
  set_rows(a, {{0, 2}, {4, 0}});  // pivots off the diagonal: columns exchanged back
  EXPECT_TRUE(a.invert(work));
  EXPECT_EQ(a(1, 2), 0.25);
  EXPECT_EQ(a(2, 1), 0.5);
  EXPECT_EQ(a(1, 1), 0);
  set_rows(a, {{NAN, NAN}, {NAN, NAN}});
  EXPECT_FALSE(a.invert(work));

  for (int n : {3, 12}) {
    dmatrix m, inv, prod;
    dvector unused;
    random_system(m, unused, n, 7 * n);
    inv.copy(m);
    ASSERT_TRUE(inv.invert(work));
    prod.matmul(m, inv);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) EXPECT_NEAR(prod(i, j), i == j ? 1 : 0, 1e-13);
  }
  EXPECT_EQ(dmworkspace_get(), &work);
  dmworkspace_release();
  EXPECT_EQ(thread_record()->matrix_work, nullptr);
}

TEST(ClosedForm, TwoAndThreeUnknowns) {
  double x = 7, y = 8, z = 9;
  EXPECT_EQ(solve_2x2(x, y, 1, 2, 2, 4, 1, 1), 0);  // a d = c b: nothing written
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(solve_2x2(x, y, 2, 1, 1, 3, 3, 5), 1);
  EXPECT_DOUBLE_EQ(x, 0.8);
  EXPECT_DOUBLE_EQ(y, 1.4);
  dpoint p{7, 8};
  EXPECT_EQ(solve_2x2_rows(p, {2, 1}, {1, 3}, {3, 5}), 1);
  EXPECT_DOUBLE_EQ(p.y, 1.4);

  EXPECT_EQ(det3(2, 0, 0, 0, 3, 0, 0, 0, 4), 24);
  EXPECT_EQ(triple_product({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1);
  EXPECT_EQ(triple_product({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), -1);
  EXPECT_EQ(solve_3x3(x, y, z, 1, 2, 3, 2, 4, 6, 0, 0, 1, 1, 2, 3), 0);
  EXPECT_EQ(x, 0.8);
  EXPECT_EQ(solve_3x3(x, y, z, 2, 0, 0, 0, 4, 0, 1, 0, 1, 2, 8, 4), 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 3);
  dpoint3 q;
  EXPECT_EQ(solve_3x3_rows(q, {2, 0, 0}, {0, 4, 0}, {1, 0, 1}, {2, 8, 4}), 1);
  EXPECT_EQ(q.z, 3);

  // The matrix forms read the leading blocks of a larger matrix.
  dmatrix m;
  set_rows(m, {{2, 1, 0, 9}, {1, 3, 0, 9}, {0, 0, 5, 9}, {9, 9, 9, 9}});
  double out[2], rhs[2] = {3, 5};
  EXPECT_EQ(m.solve2(out, rhs), 1);
  EXPECT_DOUBLE_EQ(out[1], 1.4);
  dvector vo, vr;
  set_values(vr, {3, 5, 10});
  set_values(vo, {0, 0, 0});
  EXPECT_EQ(m.solve2(vo, vr), 1);
  EXPECT_DOUBLE_EQ(vo[1], 0.8);
  EXPECT_EQ(m.solve3_vectors(vo, vr), 1);
  EXPECT_DOUBLE_EQ(vo[3], 2);
  dpoint3 po;
  EXPECT_EQ(m.solve3_vectors(po, dpoint3{3, 5, 10}), 1);
  EXPECT_DOUBLE_EQ(po.y, 1.4);
}
