// Spline curves: natural cubic fits, lines, broken lines and evaluation against matrices.
#include "baselib/numerics/dnurbcurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "support/raised.h"

namespace {

// Fits spline curves to small data sets and compares them with the data, a second spline form,
// difference quotients and point-based evaluation. A fit builds the domain and the control points
// in c.points, and interp then reads both, so the fit has to come first. The helper type turns a
// literal list into a dvector by pushing each number, with entries counted from 1. The matrix
// forms are tested on a bare domain with control points set by hand.
struct values : dvector {
  values(std::initializer_list<double> xs) {
    for (double x : xs) push(x);
  }
};

}  // namespace

TEST(NurbCurve, NaturalCubicInterpolatesWithZeroEndCurvature) {
  values xs{0, 1, 2.5, 3, 4.2, 6};
  values ys{1, -2, 0.5, 3, 2, -1};
  dNurbCurve c;
  c.fit_vector(xs, ys, 3, 0);
  // Six data points and degree 3 need 6 + 3 - 1 = 8 control points; the two extra unknowns are
  // settled by zero second derivatives at the ends, checked below.
  EXPECT_EQ(c.ncoef, 8);
  EXPECT_EQ(c.points.rows, 8);
  EXPECT_EQ(c.points(1, 1), 1);  // clamped: the end control points are the end data
  EXPECT_NEAR(c.points(8, 1), -1, 1e-14);
  for (int i = 1; i <= xs.len; ++i) EXPECT_NEAR(c.interp(xs[i], 0), ys[i], 1e-13) << i;
  EXPECT_NEAR(c.interp(0.0, 2), 0, 1e-12);
  EXPECT_NEAR(c.interp(6.0, 2), 0, 1e-12);

  // The same spline as the second-derivative form of the double vectors.
  dvector y2;
  ys.spline_setup(y2, xs);
  // The step is 1/16, exact in binary, so x lands on 6 itself and on the data point 2.5 without
  // drift.
  for (double x = 0; x <= 6; x += 0.0625) {
    EXPECT_NEAR(c.interp(x, 0), ys.spline_eval(x, y2, xs), 1e-12) << x;
    EXPECT_NEAR(c.interp(x, 1), ys.spline_slope(x, y2, xs), 1e-11) << x;
  }

  // Beyond the data the end cubics continue; nothing is clamped.
  double h = 1e-6;
  EXPECT_NE(c.interp(7.0, 0), -1);
  // Samples on both sides of the last data point differ by slope times distance, so the curve
  // passes the end without a kink.
  EXPECT_NEAR(c.interp(6 + h, 0) - c.interp(6 - h, 0), 2 * h * c.interp(6.0, 1), 1e-10);
}

TEST(NurbCurve, TwoPointsGiveTheLineAndDegreeOneTheBrokenLine) {
  dNurbCurve c;
  // The line through (1, 3) and (3, 7) is 2x + 1; the loop also evaluates it outside the data, at
  // -1 and 5.
  c.fit_vector(values{1, 3}, values{3, 7}, 3, 0);
  for (double x : {-1.0, 1.0, 1.5, 2.0, 3.0, 5.0}) {
    EXPECT_NEAR(c.interp(x, 0), 2 * x + 1, 1e-13) << x;
    EXPECT_NEAR(c.interp(x, 1), 2, 1e-13) << x;
    EXPECT_NEAR(c.interp(x, 2), 0, 1e-13) << x;
  }

  dNurbCurve b;
  b.fit_vector(values{0, 1, 3}, values{2, 4, 0}, 1, 0);
  EXPECT_EQ(b.interp(0.5, 0), 3);
  // One unit into the second piece, whose slope is (0 - 4) / (3 - 1) = -2: 4 - 2 = 2.
  EXPECT_EQ(b.interp(2.0, 0), 2);
  EXPECT_EQ(b.interp(2.0, 1), -2);
}

TEST(NurbCurve, DerivativeOrdersOfACubic) {
  values xs{0, 1, 2, 3.5};
  values ys{0, 1, 0, 2};
  dNurbCurve c;
  c.fit_vector(xs, ys, 3, 0);
  double h = 1e-5;
  // These places keep clear of the data parameters, so both samples of a difference lie in the
  // same cubic piece.
  for (double x : {0.3, 1.3, 1.7, 2.9}) {
    EXPECT_NEAR(c.interp(x, 1), (c.interp(x + h, 0) - c.interp(x - h, 0)) / (2 * h), 1e-8) << x;
    EXPECT_NEAR(c.interp(x, 2), (c.interp(x + h, 1) - c.interp(x - h, 1)) / (2 * h), 1e-6) << x;
  }
  EXPECT_EQ(raised_text([&] { c.interp(1.0, 3); }), "Derivative order not supported");
}

TEST(NurbCurve, FitsRefuseWhatHasNoCurve) {
  dNurbCurve c;
  // The repeated parameter 1 is the third entry, counted from 1; equal neighbours are refused as
  // well as falling ones.
  EXPECT_EQ(raised_text([&] { c.fit_vector(values{0, 1, 1, 2}, values{0, 1, 2, 3}, 3, 0); }),
            "Spline fit parameters must increase (point 3 of 4)");
  EXPECT_EQ(raised_text([&] { c.fit_vector(values{0}, values{5}, 3, 0); }), "Spline fit needs at least two data points");
  EXPECT_EQ(raised_text([&] { c.fit_vector(values{0, 1, 2}, values{5, 6, 7}, 2, 0); }),
            "Spline fit of degree 2 not supported");
  // The message gives the parameter count before the value count.
  EXPECT_EQ(raised_text([&] { c.fit_vector(values{0, 1, 2}, values{5, 6}, 3, 0); }),
            "Length Error 3:2 in dNurbCurve::datacurfit");
}

TEST(NurbCurve, PlaneCurveThroughPointsAtChordLengths) {
  dpointvector P;
  for (int k = 0; k <= 8; ++k) P.push({std::cos(k * 0.4), std::sin(k * 0.4)});
  dNurbCurve c;
  c.fit_points(P, 3, 0);
  ASSERT_EQ(c.points.cols, 2);
  dvector out;
  double s = 0;
  for (int i = 1; i <= P.len; ++i) {
    // Rebuilds the parameters of the fit as running sums of chord lengths; the first point has no
    // predecessor and sits at 0.
    if (i > 1) s += distance(P[i], P[i - 1]);
    c.interp(out, s, c.points);
    ASSERT_EQ(out.len, 2);
    EXPECT_NEAR(out[1], P[i].x, 1e-13) << i;
    EXPECT_NEAR(out[2], P[i].y, 1e-13) << i;
    EXPECT_EQ(c.interp1(s, c.points, 2), out[2]);
  }
  dpoint3vector Q;
  for (int k = 0; k <= 4; ++k) Q.push({k * 1.0, k * k * 0.5, -k * 1.0});
  c.fit_points3(Q, 1, 0);
  ASSERT_EQ(c.points.cols, 3);
  // Degree 1 adds no control points, so row 3 is the data point for k = 2, with y = 2 * 2 * 0.5 =
  // 2.
  EXPECT_EQ(c.points(3, 2), 2);
}

TEST(NurbCurve, MatrixFormsAgreeWithThePointForms) {
  dNurbDomain d;
  d.build_param(7, 3, 0);
  dpoint4vector P;
  dmatrix M(7, 4, 0);
  for (int k = 1; k <= 7; ++k) {
    // The weights run through 1.5, 2.5 and 0.5, all positive, so the rational forms never divide
    // by zero here.
    dpoint4 p{std::sin(k), k * 0.25, 2.0 / k, 0.5 + (k % 3)};
    P.push(p);
    M(k, 1) = p.x;
    M(k, 2) = p.y;
    M(k, 3) = p.z;
    M(k, 4) = p.w;
  }
  dvector out;
  for (int order = 0; order <= 2; ++order) {
    dpoint4 w = d.winterp(2.2, P, order);
    d.winterp(out, 2.2, M, order);
    EXPECT_DOUBLE_EQ(out[1], w.x);
    EXPECT_DOUBLE_EQ(out[4], w.w);
    double r[3];
    d.rinterp(r, 2.2, P, order);
    d.rinterp(out, 2.2, M, order);
    // The weight column is divided out, leaving three of four columns; out counts from 1 and r
    // from 0.
    ASSERT_EQ(out.len, 3);
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(out[c + 1], r[c]) << order;
  }
  // The workspace outlives the evaluation in the thread record, so the test releases it
  // explicitly.
  EXPECT_NE(thread_record()->nurbs_work, nullptr);
  release_nurb_workspace();
  EXPECT_EQ(raised_text([&] { d.rinterp(out, 2.2, M, 3); }), "Derivative order not supported");
}

TEST(NurbCurve, ReleasedWhole) {
  int64_t start = thread_record()->allocated_bytes;
  {
    dNurbCurve c;
    c.fit_vector(values{0, 1, 2, 3}, values{1, 0, 1, 0}, 3, 0);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, start);
}
