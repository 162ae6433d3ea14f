// Solid angle at a tetrahedron corner.
#include "baselib/numerics/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Van Oosterom and Strackee: tan(omega / 2) = |triple| / (1 + sum of cosines), unit edges.
double reference_fraction(dpoint3 a, dpoint3 b, dpoint3 c) {
  a.normalize();
  b.normalize();
  c.normalize();
  double omega = 2 * std::atan2(std::fabs(dot(a, cross(b, c))), 1 + dot(a, b) + dot(b, c) + dot(c, a));
  if (omega < 0) omega += 2 * std::numbers::pi;
  return omega / (4 * std::numbers::pi);
}

}  // namespace

TEST(SolidAngle, CubeCornerIsAnEighth) {
  const dpoint3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  EXPECT_NEAR(vertex_solid_angle(o, x, y, z), 0.125, 1e-15);
  // Independent of the order of the three other corners.
  EXPECT_NEAR(vertex_solid_angle(o, y, x, z), 0.125, 1e-15);
  EXPECT_NEAR(vertex_solid_angle(o, z, y, x), 0.125, 1e-15);
}

TEST(SolidAngle, DegenerateCorners) {
  const dpoint3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
  EXPECT_NEAR(vertex_solid_angle(o, x, y, dpoint3{1, 1, 0}), 0, 1e-12);   // flat, inside the angle
  EXPECT_NEAR(vertex_solid_angle(o, x, y, dpoint3{-1, 1, 0}), 0, 1e-12);  // flat, outside it
  EXPECT_EQ(vertex_solid_angle(o, x, dpoint3{2, 0, 0}, y), 0);            // coincident directions
  // A zero-length edge has no angle; it must not give NaN.
  EXPECT_EQ(vertex_solid_angle(o, o, x, y), 0);
}

TEST(SolidAngle, MatchesClosedForm) {
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<double> u(-1, 1);
  auto rnd = [&] { return dpoint3{u(gen), u(gen), u(gen)}; };
  for (int n = 0; n < 200; ++n) {
    dpoint3 p0 = rnd(), p1 = rnd(), p2 = rnd(), p3 = rnd();
    double got = vertex_solid_angle(p0, p1, p2, p3);
    EXPECT_NEAR(got, reference_fraction(p1 - p0, p2 - p0, p3 - p0), 1e-9);
    EXPECT_NEAR(vertex_solid_angle(p0, p3, p1, p2), got, 1e-12);
    EXPECT_NEAR(vertex_solid_angle(p0, p2, p1, p3), got, 1e-12);
  }
}
