// Spline surfaces: evaluation forms with derivatives, weighted and rational nets,
// and the bilinear and bicubic fits through a grid.
#include <gtest/gtest.h>

#include <cmath>

#include "baselib/numerics/dnurbsurf.h"
#include "support/raised.h"

namespace {

double f(double x, double y) { return std::sin(x) + 0.3 * y * y - 0.2 * x * y; }

struct grid {
  grid(int m, int k) : X(m, m), Y(k, k), F(m, m) {
    for (int i = 1; i <= m; ++i) X[i] = 0.4 * (i - 1) + 0.05 * i * i;
    for (int j = 1; j <= k; ++j) Y[j] = -1.0 + 0.5 * (j - 1);
    for (int i = 1; i <= m; ++i) {
      F[i].resize(k, k);
      for (int j = 1; j <= k; ++j) F[i][j] = f(X[i], Y[j]);
    }
  }
  dvector X, Y;
  dvector2 F;
};

// A degree-2 domain pair over [0, 3] x [0, 2] and a net of 4 x 3 control values.
void small_domains(dNurbDomain2& d) {
  d.u.build_param(4, 2, uint8_t(0));
  d.v.build_param(3, 2, uint8_t(0));
}

}  // namespace

TEST(NurbSurface, BicubicFitInterpolatesTheGrid) {
  for (auto [m, k] : {std::pair{6, 5}, std::pair{2, 2}}) {
    SCOPED_TRACE(testing::Message() << m << " x " << k);
    grid g(m, k);
    dNurbSurf s;
    s.surfit(g.X, g.Y, g.F, 3, 0);
    EXPECT_EQ(s.net.slices, m + 2);
    EXPECT_EQ(s.net.rows, k + 2);
    EXPECT_EQ(s.system.nrows, 0);  // the fitting rows are freed
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= k; ++j) {
        dpoint p{g.X[i], g.Y[j]};
        EXPECT_NEAR(s.interp(p), g.F[i][j], 1e-8);
      }
    EXPECT_NEAR(s.net.m(1, 1), g.F[1][1], 1e-8);  // the corner is its control value
  }
}

TEST(NurbSurface, FittingSystemRows) {
  grid g(2, 2);
  dNurbSurf s;
  s.surfit_matrix(g.X, g.Y, 3, 0);
  ASSERT_EQ(s.system.nrows, 16);
  for (int i = 1; i <= 16; ++i) {
    int len = s.system.row[i].len;
    EXPECT_TRUE(len == 1 || len == 3 || len == 5 || len == 9) << "row " << i << ": " << len;
  }
  EXPECT_EQ(s.system.row[1].len, 1);
  EXPECT_EQ(s.system.row[6].len, 5);  // (2, 2): both start conditions in one equation
}

TEST(NurbSurface, DerivativesOfTheFit) {
  grid g(7, 6);
  dNurbSurf s;
  s.surfit(g.X, g.Y, g.F, 3, 0);
  dtensor D;
  dpoint p{1.1, 0.3};
  EXPECT_EQ(dnurbsurf::interp8(s, D, p, s.net, 5), 3);  // clamped to the degree
  EXPECT_EQ(D.slices, 4);
  EXPECT_EQ(D.rows, 4);
  double h = 1e-4;
  auto at = [&](double x, double y) {
    dpoint q{x, y};
    return s.interp(q);
  };
  EXPECT_NEAR(D.m(1, 1), at(p.x, p.y), 1e-14);
  EXPECT_NEAR(D.m(1 * 4 + 1, 1), (at(p.x + h, p.y) - at(p.x - h, p.y)) / (2 * h), 1e-6);  // d/du
  EXPECT_NEAR(D.m(2, 1), (at(p.x, p.y + h) - at(p.x, p.y - h)) / (2 * h), 1e-6);         // d/dv
  double mixed = (at(p.x + h, p.y + h) - at(p.x + h, p.y - h) - at(p.x - h, p.y + h) + at(p.x - h, p.y - h)) /
                 (4 * h * h);
  EXPECT_NEAR(D.m(1 * 4 + 2, 1), mixed, 1e-5);  // slice 2, row 2
  // The surface is close to the sampled function between the grid points.
  EXPECT_NEAR(at(1.0, 0.2), f(1.0, 0.2), 2e-3);
}

TEST(NurbSurface, BilinearFitAndBadDegree) {
  grid g(4, 3);
  dNurbSurf s;
  s.surfit(g.X, g.Y, g.F, 1, 0);
  dpoint mid{(g.X[2] + g.X[3]) / 2, (g.Y[1] + g.Y[2]) / 2};
  double corners = (g.F[2][1] + g.F[3][1] + g.F[2][2] + g.F[3][2]) / 4;
  EXPECT_NEAR(s.interp(mid), corners, 1e-14);
  dtensor D;
  EXPECT_EQ(dnurbsurf::interp8(s, D, mid, s.net, 2), 1);
  EXPECT_EQ(raised_text([&] { s.surfit(g.X, g.Y, g.F, 2, 0); }), "Unimplemented Nurb Degree");
  EXPECT_EQ(s.net.slices, 4);  // unchanged
}

TEST(NurbSurface, NetFormsAgree) {
  dNurbDomain2 d;
  small_domains(d);
  int nu = d.u.ncoef, nv = d.v.ncoef;
  dvector2 plain(nu, nu);
  dpointvector2 pts(nu, nu), weighted(nu, nu);
  dpoint3vector2 p3(nu, nu);
  dpoint4vector2 p4(nu, nu);
  dtensor t;
  t.resize(nu, nv, 2, 0);
  for (int a = 1; a <= nu; ++a) {
    plain[a].resize(nv, nv);
    pts[a].resize(nv, nv);
    weighted[a].resize(nv, nv);
    p3[a].resize(nv, nv);
    p4[a].resize(nv, nv);
    for (int b = 1; b <= nv; ++b) {
      double c = a * 0.7 - b * b * 0.3;
      plain[a][b] = c;
      pts[a][b] = {c, -c};
      weighted[a][b] = {c, 1.0};
      p3[a][b] = {c, 2 * c, 1.0};
      p4[a][b] = {c, 2 * c, 3 * c, 1.0};
      t.m((a - 1) * nv + b, 1) = c;
      t.m((a - 1) * nv + b, 2) = 2 * c;
    }
  }
  dpoint p{1.3, 0.8};
  double value = dnurbsurf::interp(d, p, plain);
  EXPECT_DOUBLE_EQ(dnurbsurf::interp3(d, p, pts).y, -value);
  EXPECT_DOUBLE_EQ(dnurbsurf::interp5(d, p, p3).y, 2 * value);
  dvector two(2, 2);
  dnurbsurf::interp7(d, two, p, t);
  EXPECT_DOUBLE_EQ(two[2], 2 * value);
  // Weights of 1: the rational forms give the plain values and derivatives.
  EXPECT_NEAR(dnurbsurf::rinterp(d, p, weighted), value, 1e-14);
  EXPECT_NEAR(dnurbsurf::rinterp(d, p, p3).y, 2 * value, 1e-14);
  EXPECT_NEAR(dnurbsurf::rinterp(d, p, p4).z, 3 * value, 1e-14);
  dmatrix plain_d, rational_d;
  EXPECT_EQ(dnurbsurf::interp2(d, p, plain, 3, plain_d), 2);
  dnurbsurf::rinterp(d, p, weighted, 2, rational_d);
  for (auto [i, j] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 2}, std::pair{3, 1}, std::pair{1, 3},
                      std::pair{2, 2}})
    EXPECT_NEAR(rational_d(i, j), plain_d(i, j), 1e-12) << i << "," << j;
  dpoint4matrix sums;
  dnurbsurf::winterp(d, p, p4, 1, sums);
  EXPECT_NEAR(sums(1, 1).w, 1.0, 1e-14);  // the basis sums to one
  EXPECT_NEAR(sums(2, 1).w, 0.0, 1e-14);
  dpoint pair{0.5, 0.5};
  dnurbsurf::winterp(d, p, weighted, pair);  // adds into the caller's sums
  EXPECT_NEAR(pair.x, value + 0.5, 1e-14);
  EXPECT_NEAR(pair.y, 1.5, 1e-14);
}

TEST(NurbSurface, SingleCoordinateGridIsRefused) {
  grid g(1, 3);
  dNurbSurf s;
  for (int p : {1, 3}) EXPECT_NE(raised_text([&] { s.surfit(g.X, g.Y, g.F, p, 0); }), "no error");
}

// A function linear in each coordinate meets every row of the fit (its second
// derivatives along u and v are 0), so the fit is that function everywhere, on
// every grid shape; small grids broke the unpreconditioned solve down.
TEST(NurbSurface, BicubicFitOfABilinearFunctionIsTheFunction) {
  auto h = [](double x, double y) { return 3 + x - 2 * y + x * y; };
  for (auto [m, k] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{2, 7}, std::pair{6, 5}, std::pair{40, 30}}) {
    SCOPED_TRACE(testing::Message() << m << " x " << k);
    grid g(m, k);
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= k; ++j) g.F[i][j] = h(g.X[i], g.Y[j]);
    dNurbSurf s;
    s.surfit(g.X, g.Y, g.F, 3, 0);
    dtensor D;
    for (double a : {0.1, 0.5, 0.93})
      for (double b : {0.2, 0.5, 0.81}) {
        dpoint p{g.X[1] + a * (g.X[m] - g.X[1]), g.Y[1] + b * (g.Y[k] - g.Y[1])};
        EXPECT_NEAR(s.interp(p), h(p.x, p.y), 1e-9);
        ASSERT_EQ(dnurbsurf::interp8(s, D, p, s.net, 1), 1);
        EXPECT_NEAR(D.m(3, 1), 1 + p.y, 1e-8);   // d/dx: slice 2, row 1
        EXPECT_NEAR(D.m(2, 1), -2 + p.x, 1e-8);  // d/dy: slice 1, row 2
        EXPECT_NEAR(D.m(4, 1), 1, 1e-8);         // d2/dxdy: slice 2, row 2
      }
  }
}
