// Moving points onto surfaces: planes, curved sheets, points already there, and points
// where the gradient cannot be computed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/domain/surface_push.h"
#include "support/surface_trees.h"

using namespace tb;

namespace {

class SurfacePush : public testing::Test {
 protected:
  surface_problem problem;
  surface_lists lists;
  dpoint3 pushed(dpoint3 p, double L, int r = 1) {
    push_to_surface(p, lists.surfaces[r], lists.slopes[r], L, problem.ev());
    return p;
  }
};

TEST_F(SurfacePush, PlaneIsReachedWithinTheBisectionTolerance) {
  lists.add(problem.rec.get(), sub(coord(3), num(1)));
  for (double L : {1.0, 0.01, 30.0}) {
    dpoint3 p = pushed({0.25, -0.5, 0}, L);
    EXPECT_EQ(p.x, 0.25);
    EXPECT_EQ(p.y, -0.5);
    EXPECT_NEAR(p.z, 1, 1e-7 * L);
  }
}

TEST_F(SurfacePush, CurvedSheetFromEitherSide) {
  lists.add(problem.rec.get(), sheet(1, 0.5, 0.2));
  for (dpoint3 start : {dpoint3{1, 0, 0}, dpoint3{-0.3, 0.7, 3}, dpoint3{0.5, 0.5, 0.575}}) {
    dpoint3 p = pushed(start, 0.1);
    EXPECT_NEAR(p.z - (p.x * p.x + 0.5 * p.y * p.y + 0.2), 0, 1e-7) << start.x << " " << start.z;
  }
}

TEST_F(SurfacePush, PointOnTheSurfaceStays) {
  lists.add(problem.rec.get(), sub(coord(3), mul(coord(1), coord(2))));
  dpoint3 p = pushed({0.5, 4, 2}, 1);
  EXPECT_EQ(p.x, 0.5);
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(p.z, 2);
}

// The flat surface of a plane domain leaves x and y alone.
TEST_F(SurfacePush, FlatDomainSurfaceKeepsXAndY) {
  lists.add(problem.rec.get(), coord(3));
  dpoint3 p = pushed({3, 7, 0.5}, 2);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 7);
  EXPECT_NEAR(p.z, 0, 2e-7);
}

// A gradient that is nowhere computable used to jitter the point for ever; the push now
// gives up after a bounded number of tries and keeps the point as it was.
TEST_F(SurfacePush, UncomputableGradientKeepsThePoint) {
  lists.add(problem.rec.get(), sub(coord(3), num(1)), new tree(op1(sqrtop, num(-1)), num(0), num(1)));
  lists.add(problem.rec.get(), sub(coord(3), num(1)), new tree(num(NAN), num(0), num(1)));
  for (int r = 1; r <= 2; ++r) {
    dpoint3 p = pushed({0.5, 0.5, 0}, 1, r);
    EXPECT_EQ(p.x, 0.5);
    EXPECT_EQ(p.y, 0.5);
    EXPECT_EQ(p.z, 0);
  }
}

// Where the gradient fails only at the point itself, a jitter finds a direction.
TEST_F(SurfacePush, SingularGradientAtThePointIsJitteredPast) {
  // G = (0, 0, 1 / x) cannot be computed at x = 0 only.
  lists.add(problem.rec.get(), sub(coord(3), num(1)), new tree(num(0), num(0), op2(divop, num(1), coord(1))));
  dpoint3 p = pushed({0, 0, 0}, 1);
  EXPECT_NEAR(p.z, 1, 1e-6);
  EXPECT_LT(std::fabs(p.x), 0.01);
}

}  // namespace
