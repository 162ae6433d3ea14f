// dvector tables, extremes, fills and the members of its own.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/numerics/ranfgen.h"
#include "support/capture_file.h"
#include "support/vector_values.h"

namespace {
using reals = std::vector<double>;
}  // namespace

TEST(DvectorTable, LocateWithAndWithoutHint) {
  dvector xs;
  set_values(xs, {0, 1, 2, 3, 4});
  EXPECT_EQ(xs.locate(-5), 1);
  EXPECT_EQ(xs.locate(9), 4);
  EXPECT_EQ(xs.locate(2), 3);  // an interior knot opens its own interval
  EXPECT_EQ(xs.locate(2.5), 3);
  int hint = 2;
  EXPECT_EQ(xs.locate(2, &hint), 2);  // equal to this[h+1]: stays in h
  hint = 1;
  EXPECT_EQ(xs.locate(3.5, &hint), 4);
  EXPECT_EQ(hint, 4);
  hint = 4;
  EXPECT_EQ(xs.locate(0.5, &hint), 1);
  // A stale hint from a longer table is no hint (fault mended: it read past the table).
  hint = 9;
  EXPECT_EQ(xs.locate(1.5, &hint), 2);
  EXPECT_EQ(hint, 2);
}

TEST(DvectorTable, NaturalCubicSpline) {
  dvector xs, y, y2;
  set_values(xs, {0, 1, 2});
  set_values(y, {0, 1, 0});
  y.spline_setup(y2, xs);
  EXPECT_EQ(values_of(y2), (reals{0, -3, 0}));
  EXPECT_DOUBLE_EQ(y.spline_eval(0.5, y2, xs), 0.6875);
  EXPECT_EQ(y.spline_eval(1, y2, xs), 1.0);
  EXPECT_EQ(y.spline_eval(-1, y2, xs), 0.0);  // outside: the end values
  EXPECT_EQ(y.spline_eval(7, y2, xs), 0.0);
  EXPECT_DOUBLE_EQ(y.spline_slope(0, y2, xs), 1.5);

  // A straight line is reproduced exactly, second derivatives zero.
  set_values(xs, {0, 1, 3, 4});
  set_values(y, {1, 3, 7, 9});
  y.spline_setup(y2, xs);
  int hint = 0;
  for (double x : {0.25, 1.5, 2.0, 3.75}) EXPECT_DOUBLE_EQ(y.spline_eval(x, y2, xs, &hint), 1 + 2 * x);

  dvector none, none2;
  none.spline_setup(none2, none);  // no knots: nothing written
  EXPECT_EQ(none2.len, 0);
}

TEST(DvectorTable, LinearAndParabolicInterpolation) {
  dvector xs, y, a, b;
  set_values(xs, {0, 1, 2, 3});
  set_values(y, {0, 1, 4, 9});
  EXPECT_EQ(y.interp_linear(1.5, xs), 2.5);
  EXPECT_EQ(y.interp_linear(-1, xs), 0.0);
  EXPECT_EQ(y.interp_linear(5, xs), 9.0);
  dvector unused;
  EXPECT_EQ(unused.interp_table(4, y, xs), 14.0);  // the last line continued

  y.parabola_setup(a, b, xs);
  EXPECT_EQ(values_of(a), (reals{0, 1, 1, 0}));
  EXPECT_EQ(values_of(b), (reals{0, 2, 4, 0}));
  for (double x : {0.5, 1.25, 2.5}) EXPECT_DOUBLE_EQ(y.parabola_eval(x, a, b, xs), x * x);
  EXPECT_EQ(y.parabola_eval(-2, a, b, xs), 0.0);

  // Two knots hold no parabola: the line through them (fault mended: it gave y[2] everywhere).
  set_values(xs, {0, 2});
  set_values(y, {1, 5});
  y.parabola_setup(a, b, xs);
  EXPECT_EQ(y.parabola_eval(1, a, b, xs), 3.0);
}

TEST(DvectorTable, Integrals) {
  dvector xs, y, c;
  set_values(xs, {0, 1, 3});
  set_values(y, {0, 1, 3});
  EXPECT_EQ(y.trapezoid(xs), 4.5);
  set_values(y, {1, 1, 1});
  c.cumulative_trapezoid(y, xs);
  EXPECT_EQ(values_of(c), (reals{0, 1, 3}));
  // Fewer than two points hold no interval (fault mended: it read outside the table).
  set_values(y, {2});
  EXPECT_EQ(y.trapezoid(xs), 0.0);
  dvector empty;
  EXPECT_EQ(empty.trapezoid(xs), 0.0);
}

TEST(Dvector, ReciprocalRampAndExtremes) {
  dvector v, r;
  set_values(v, {0, 4});
  r.reciprocal(v);
  EXPECT_EQ(values_of(r), (reals{1e300, 0.25}));

  EXPECT_EQ(r.ramp(0, 0.5, 2), 5);
  EXPECT_EQ(values_of(r), (reals{0, 0.5, 1, 1.5, 2}));
  r.ramp(0, 0.3, 1);
  EXPECT_EQ(values_of(r), (reals{0, 0.3, 2 * 0.3, 3 * 0.3, 1}));

  dvector empty;
  const double big = std::numeric_limits<double>::max();
  EXPECT_EQ(empty.min_max(), std::make_pair(big, -big));
  set_values(v, {3, -1, 7, -1, 7});
  EXPECT_EQ(v.min_max(), std::make_pair(-1.0, 7.0));

  vector_extremes<double> e;
  dvector::min_max_index(e, v, false);
  EXPECT_EQ(e.min_index, 2);  // the first occurrence wins
  EXPECT_EQ(e.max_index, 3);
  set_values(r, {-5});
  dvector::min_max_index(e, r, true);
  EXPECT_EQ(e.min_index, 1);
  EXPECT_EQ(e.min, -5.0);
  EXPECT_EQ(e.max, 7.0);
  dvector::min_max_index(e, empty, false);
  EXPECT_EQ(e.min_index, 0);
  EXPECT_EQ(e.min, big);
}

TEST(Dvector, NormTypes) {
  dvector v;
  set_values(v, {1, -2, 3, -4});
  EXPECT_EQ(v.norm(1), 2.5);
  EXPECT_EQ(v.norm(2), 7.5);
  EXPECT_EQ(v.norm(4), 88.5);
  EXPECT_EQ(v.norm(0), 4.0);
  dvector empty;
  EXPECT_EQ(empty.norm(2), 0.0);
}

TEST(Dvector, RandomFillFollowsTheSeed) {
  dvector a, b;
  a.resize(50, -1);
  b.resize(50, -1);
  ranf_seed(77);
  a.random_fill(2, 3);
  ranf_seed(77);
  b.random_fill(2, 3);
  EXPECT_EQ(values_of(a), values_of(b));
  for (int i = 1; i <= 50; ++i) EXPECT_TRUE(a[i] >= 2 && a[i] < 3);
  b.random_fill(0, 10);
  for (int i = 1; i <= 50; ++i) EXPECT_TRUE(b[i] >= 0 && b[i] < 10);
}

TEST(Dvector, ListOperationsOnReals) {
  dvector v;
  set_values(v, {2, std::numeric_limits<double>::quiet_NaN(), -0.5});
  EXPECT_EQ(v.find(std::numeric_limits<double>::quiet_NaN()), 0);  // NaN equals nothing
  EXPECT_EQ(v.find_abs(0.5), 3);
  lvector perm;
  set_values(v, {3.5, -1, 2, 0.25});
  v.sort_index(perm);
  EXPECT_EQ(std::vector<int32_t>(perm.buf + 1, perm.buf + 5), (std::vector<int32_t>{2, 4, 3, 1}));
  v.negate();
  EXPECT_EQ(values_of(v), (reals{-3.5, 1, -2, -0.25}));

  CaptureFile f;
  set_values(v, {1.0});
  v.print_hex(f.get(), "x", 17, 4);
  EXPECT_EQ(f.text(), "x 3ff0000000000000\n");
}
