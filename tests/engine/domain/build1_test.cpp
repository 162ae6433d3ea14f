// The 1-D build: intervals in their regions, jump points between regions, periodic points,
// and the flat surface every planar region gets.
#include <gtest/gtest.h>

#include "engine/expr/evaluator.h"
#include "support/capture_log.h"
#include "support/tree_build.h"
#include "tests/engine/domain/build_fixture.h"

namespace {

// Lays intervals along the x axis and checks what build_1d_domain leaves in the joints, the edges
// and var_flags; the last test checks the surfaces phoney_sheets gives two squares. The
// constructor sets both dimension fields to 1, over the 2 of the base fixture. The 1-D tests draw
// points and regions, attach a condition or a periodic map where they need one, then call
// phoney_sheets and build_1d_domain in that order. They call joint() again with known coordinates
// to look a point up.
class Build1 : public DomainBuild {
 protected:
  Build1() {
    rec->dimension = 1;
    d.dimension = 1;
  }
  // The points 0, 1, 2 with region 1 over [from1, to1] and region 2 over [from2, to2].
  void layout(double from1, double to1, double from2, double to2) {
    for (double x : {0.0, 1.0, 2.0}) joint(x, 0);
    region(includereg, {loop({line(joint(from1, 0), joint(to1, 0))})});
    region(includereg, {loop({line(joint(from2, 0), joint(to2, 0))})});
  }
};

TEST_F(Build1, APointBetweenTwoRegionsCarriesTheJumpAndAnEndPointCannot) {
  layout(0, 1, 1, 2);
  int middle = joint(1, 0);
  d.joints(middle).BCTAG = tag(jumpbc, 1, 0);
  d.phoney_sheets();
  EXPECT_EQ(d.build_1d_domain(), 1);
  EXPECT_EQ(d.joints(middle).kind, jump_point);
  ASSERT_EQ(d.jump_joints.length(), 1);
  EXPECT_EQ(d.jump_joints[1], middle);
  EXPECT_EQ(d.joints(middle).regions.length(), 2);
  EXPECT_EQ(d.joints(joint(0, 0)).kind, plain_joint);

  CaptureLog log;
  int end = joint(0, 0);
  // Variable 2 this time, on a point that touches region 1 alone. map_jumps1 runs directly on the
  // domain already built.
  d.joints(end).BCTAG = tag(jumpbc, 2, 0);
  d.joints(end).source = at(3);
  rt_exception e = raised([&] { d.map_jumps1(); });
  EXPECT_STREQ(e.text(), "JUMP condition on exterior boundary");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 3);
}

TEST_F(Build1, AnIntervalInTwoPathsBelongsToTheLaterRegionAndListsBoth) {
  layout(0, 2, 1, 2);
  d.phoney_sheets();
  d.build_1d_domain();
  // The line of region 1 spans 0 to 2 and is cut at 1; its right half then coincides with the line
  // of region 2, so two edges remain, not three.
  ASSERT_EQ(d.edges.used, 2);
  int upper = edge_between(joint(1, 0), joint(2, 0)), lower = edge_between(joint(0, 0), joint(1, 0));
  ASSERT_GT(upper, 0);
  ASSERT_GT(lower, 0);
  EXPECT_EQ(d.edges(upper).left_region, 2);
  EXPECT_EQ(d.edges(upper).right_region, 2);
  EXPECT_EQ(d.edges(upper).regions.length(), 2);
  EXPECT_EQ(d.edges(lower).left_region, 1);
  EXPECT_EQ(d.joints(joint(2, 0)).edges.length(), 1);
  EXPECT_EQ(rec->var_flags[1].length(), 2);
}

// The point 0 of the layout 0, 1, 2 declared periodic with x + shift.
class PeriodicPoint : public Build1, public testing::WithParamInterface<double> {};

TEST_P(PeriodicPoint, PairsWithItsImageOrStops) {
  const double shift = GetParam();
  CaptureLog log;
  int a = joint(0, 0), b = joint(1, 0), c = joint(2, 0);
  region(includereg, {loop({line(a, b), line(b, c)})});
  int m = d.periodics.one_more();
  periodrec& map = d.periodics(m);
  map.point = 1;
  map.joint = a;
  // Only the first child moves: x becomes x + shift while the other two coordinates stay. From 0,
  // a shift of 2 lands on c and a shift of 5 lands past the last point.
  map.PMAP = new tree(tb::add(tb::coord(1), tb::num(shift)), tb::coord(2), tb::coord(3));
  map.PMAP->loc = at(8);
  d.joints(a).periodic = m;
  d.phoney_sheets();
  rt_exception e = raised([&] { d.build_1d_domain(); });
  if (shift == 2.0) {
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(map.image_joint, c);
    EXPECT_EQ(d.joints(a).pimage, c);
    EXPECT_EQ(d.joints(c).rimage, a);
    // The image carries no map of its own: marked too, it folded its row back onto the
    // declared point and the two values were never tied.
    EXPECT_EQ(d.joints(c).periodic, 0);
    EXPECT_EQ(d.joints(a).periodic, m);
  } else {
    // Point(0,0) in the text is the declared point, not the place it maps to, and the location is
    // that of the map.
    EXPECT_STREQ(e.text(), "Periodic Boundaries Don't Match\nNo Image of Point(0,0)\nClick 'Domain'");
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(e.location()->line, 8);
    EXPECT_EQ(d.joints(a).pimage, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Shifts, PeriodicPoint, testing::Values(2.0, 5.0));

TEST_F(DomainBuild, FlatSheetsGiveEveryRegionTheZLeafWithGradientZUp) {
  polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}});
  region(includereg, {1});
  region(includereg, {2});
  d.phoney_sheets();
  ASSERT_EQ(d.region_surfaces.length(), 2);
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(d.region_surfaces[r]->op, zcoord);
    // Filled with 9 so that a component left unwritten fails the checks for 0 and 1.
    dpoint3 g{9, 9, 9};
    rec->evals[0]->vector_value_at(g, d.region_gradients[r], dpoint3{0.3, 0.4, 0.5});
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.z, 1);
    EXPECT_EQ(d.threed_feature(dpoint3{0.5, 0.5, 0}, dpoint3{1, 2, 0}, r), 1);
  }
}

}  // namespace
