// Point distances, norms, printing and the sign-transfer function.
#include "baselib/numerics/dpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "baselib/numerics/asignb.h"
#include "support/capture_file.h"

// Checks point and vector arithmetic, printing and sign transfer, with lengths such as 3-4-5 and
// 2-3-6-7 that come out whole. Of the functions tested, normalize is the one that changes its
// object. It returns the length from before the scaling, and a zero length leaves the coordinates
// as they were.
TEST(Dpoint, DistancesAndMagnitudes) {
  dpoint a{1, 2}, b{4, 6};
  EXPECT_DOUBLE_EQ(distance(a, b), 5);
  EXPECT_DOUBLE_EQ(a.distance(b), 5);
  EXPECT_DOUBLE_EQ(a.distance2(b), 25);
  EXPECT_DOUBLE_EQ((dpoint{3, 4}).magnitude(), 5);

  dpoint3 p{1, 2, 3}, q{3, 5, 9};
  EXPECT_DOUBLE_EQ(distance(p, q), 7);
  EXPECT_DOUBLE_EQ(p.distance(q), 7);
  EXPECT_DOUBLE_EQ(distance2(p, q), 49);
  EXPECT_DOUBLE_EQ(p.distance2(q), 49);
  EXPECT_DOUBLE_EQ((dpoint3{2, 3, 6}).magnitude(), 7);
  EXPECT_DOUBLE_EQ((dpoint3{2, 3, 6}).length(), 7);
  EXPECT_DOUBLE_EQ((dpoint3{2, 3, 6}).magnitude2(), 49);
  // The mixed form measures in the plane only.
  EXPECT_DOUBLE_EQ((dpoint3{0, 0, 5}).distance(dpoint{3, 4}), 5);
}

TEST(Dpoint, NormalizeScalesOrLeavesZeroAlone) {
  dpoint a{3, 4};
  EXPECT_DOUBLE_EQ(a.normalize(), 5);
  EXPECT_DOUBLE_EQ(a.x, 0.6);
  EXPECT_DOUBLE_EQ(a.y, 0.8);

  dpoint zero{0, 0};
  EXPECT_EQ(zero.normalize(), 0);
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);

  // The form with an argument stores that argument's unit vector in target and returns the
  // argument's length, so a zero argument leaves 7 and 8 in place.
  dpoint target{7, 8};
  EXPECT_EQ(target.normalize(dpoint{0, 0}), 0);
  EXPECT_EQ(target.x, 7);
  EXPECT_DOUBLE_EQ(target.normalize(dpoint{0, -2}), 2);
  EXPECT_EQ(target.x, 0);
  EXPECT_EQ(target.y, -1);

  dpoint3 p{2, 3, 6};
  EXPECT_DOUBLE_EQ(p.normalize(), 7);
  EXPECT_DOUBLE_EQ(p.magnitude(), 1);
  dpoint3 z3{0, 0, 0};
  EXPECT_EQ(z3.normalize(), 0);
  EXPECT_EQ(z3.x, 0);
  dpoint3 t3{1, 1, 1};
  EXPECT_EQ(t3.normalize(dpoint3{}), 0);
  EXPECT_EQ(t3.z, 1);
  EXPECT_DOUBLE_EQ(t3.normalize(dpoint3{0, 0, 4}), 4);
  EXPECT_EQ(t3.z, 1);
  EXPECT_EQ(t3.x, 0);

  // A NaN length is not 0, so the coordinates are divided (and become NaN).
  dpoint n{std::numeric_limits<double>::quiet_NaN(), 1};
  EXPECT_TRUE(std::isnan(n.normalize()));
  EXPECT_TRUE(std::isnan(n.y));
}

TEST(Dpoint, VectorHelpers) {
  dpoint3 a{1, 0, 0}, b{0, 1, 0};
  dpoint3 c = cross(a, b);
  EXPECT_EQ(c.z, 1);
  EXPECT_EQ(dot(a, b), 0);
  EXPECT_EQ(cross(dpoint{1, 0}, dpoint{0, 1}), 1);
}

TEST(Dpoint, PrintForms) {
  // The last argument sets the decimals, two fewer than its value: 4 prints 1.50 and 3 prints 1.0.
  // A blank stands where a minus sign would go.
  std::string two = capture_file([](FILE* f) { dpoint{1.5, -2}.print(f, "P", "|", 4); });
  EXPECT_EQ(two, "P( 1.50,-2.00) |");
  std::string three = capture_file([](FILE* f) { dpoint3{1, 2, 3}.print(f, " GC=", "", 3); });
  EXPECT_EQ(three, " GC=( 1.0, 2.0, 3.0) ");
}

TEST(Asignb, SignTransfer) {
  struct Case {
    double a, b, expected;
  } cases[] = {{2, -0.0, 2}, {-2, 1, 2}, {2, -1, -2}, {-2, -1, -2}, {-2, 0, 2}};
  for (const Case& c : cases) EXPECT_EQ(asignb(c.a, c.b), c.expected) << c.a << " " << c.b;
  // A NaN is not below 0, so it takes the plus side. So does -0.0, unlike in std::copysign, which
  // would read its sign bit.
  double r = asignb(-2, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(r, 2);
  EXPECT_FALSE(std::signbit(asignb(-2, -0.0)));
}
