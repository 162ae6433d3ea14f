// Periodic maps in the build: transforms from the map expressions, pairs of joints and
// edges, and the failures of maps that are singular, not affine or inconsistent.
#include <gtest/gtest.h>

#include "support/capture_log.h"
#include "support/tree_build.h"
#include "tests/engine/domain/build_fixture.h"

namespace {

class PeriodicBuild : public DomainBuild {
 protected:
  // A map record over (x', y') with the edges declared periodic, as the reader leaves it.
  int map(tree* x, tree* y, std::initializer_list<int> declared, int line = 4) {
    int m = d.periodics.one_more();
    periodrec& r = d.periodics(m);
    r.sign = 1;
    r.PMAP = new tree(x, y, tb::coord(3));
    r.PMAP->loc = at(line);
    for (int e : declared) {
      r.ToEdge.push(static_cast<uint16_t>(e));
      d.edges(e).periodic = m;
    }
    return m;
  }
  // The rectangle 0..10 x 0..5 with its right side in two pieces (a joint at y = 2).
  void rectangle() {
    int l = polygon({{0, 0}, {10, 0}, {10, 2}, {10, 5}, {0, 5}, {0, 2}});
    region(includereg, {l});
  }
};

TEST_F(PeriodicBuild, TheRightSideOfARectangleMapsOntoTheLeftSide) {
  rectangle();
  int right1 = edge_between(joint(10, 0), joint(10, 2)), right2 = edge_between(joint(10, 2), joint(10, 5));
  int m = map(tb::sub(tb::coord(1), tb::num(10)), tb::coord(2), {right1, right2});
  d.phoney_sheets();
  d.build_2d_domain();
  const periodrec& r = d.periodics(m);
  EXPECT_EQ(r.warp_to.m[0][3], -10);
  EXPECT_EQ(r.warp_to.m[0][0], 1);
  EXPECT_EQ(r.warp_to.m[1][1], 1);
  EXPECT_EQ(r.warp_from.m[0][3], 10);
  for (double y : {0.0, 2.0, 5.0}) {
    int right = joint(10, y), left = joint(0, y);
    EXPECT_EQ(d.joints(right).pimage, left) << y;
    EXPECT_EQ(d.joints(right).periodic, m);
    EXPECT_EQ(d.joints(left).rimage, right);
  }
  ASSERT_EQ(r.FromEdge.length(), 2);
  EXPECT_EQ(r.FromEdge[1], edge_between(joint(0, 0), joint(0, 2)));
  EXPECT_EQ(r.FromEdge[2], edge_between(joint(0, 2), joint(0, 5)));
  EXPECT_EQ(d.edges(right1).pimage, r.FromEdge[1]);
  EXPECT_EQ(d.edges(r.FromEdge[2]).rimage, right2);
}

struct map_row {
  const char* name;
  tree* (*x)();
  tree* (*y)();
  const char* text;
};

class MapRows : public PeriodicBuild, public testing::WithParamInterface<map_row> {};

// The right side of the square 0..10 declared with each map.
TEST_P(MapRows, MapsThatCannotPairStopAtTheMap) {
  const map_row& r = GetParam();
  CaptureLog log;
  int l = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  region(includereg, {l});
  int m = map(r.x(), r.y(), {d.loops(l).loop_edges[2]}, 6);
  d.phoney_sheets();
  rt_exception e = raised([&] { d.build_2d_domain(); });
  if (!r.text) {
    EXPECT_EQ(e.kind, 0) << (e.text() ? e.text() : "");
    EXPECT_DOUBLE_EQ(d.periodics(m).warp_to.m[0][1], 1);
    return;
  }
  EXPECT_STREQ(e.text(), r.text);
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, MapRows,
    testing::Values(map_row{"reflection", [] { return tb::coord(2); }, [] { return tb::coord(1); }, nullptr},
                    map_row{"singular", [] { return tb::coord(1); }, [] { return tb::num(0); },
                            "Periodic Boundary Transformation is Singular\nTransformations must be invertible"},
                    // Taken as the affine map through x = 0 and x = 1, the identity.
                    map_row{"not_affine", [] { return tb::op1(square, tb::coord(1)); }, [] { return tb::coord(2); },
                            "Periodic Boundaries Don't Match\nThe Boundary is its own Image at (10,0)\nClick 'Domain'"},
                    map_row{"no_image", [] { return tb::sub(tb::coord(1), tb::num(9)); },
                            [] { return tb::coord(2); },
                            "Periodic Boundaries Don't Match\nNo Image of Point(10,0)\nClick 'Domain'"},
                    // A shift below the fuzz: the side found itself as its image, and the
                    // run ended as an internal error of the mesher or as no unique solution.
                    map_row{"own_image", [] { return tb::sub(tb::coord(1), tb::num(1e-9)); },
                            [] { return tb::coord(2); },
                            "Periodic Boundaries Don't Match\nThe Boundary is its own Image at (10,0)\nClick 'Domain'"}),
    [](const testing::TestParamInfo<map_row>& info) { return std::string(info.param.name); });

// A unit square whose right side maps onto the left one (x - 1) and whose top side maps
// onto the left one too, sending the corner (1,1) where the first map does or not.
class CornerMaps : public PeriodicBuild, public testing::WithParamInterface<bool> {};

TEST_P(CornerMaps, ACornerUnderTwoMapsPassesOnlyWhenBothSendItToOneJoint) {
  const bool agree = GetParam();
  CaptureLog log;
  int l = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  region(includereg, {l});
  const lvector& path = d.loops(l).loop_edges;
  map(tb::sub(tb::coord(1), tb::num(1)), tb::coord(2), {path[2]});
  // (x, y) -> (y - 1, x) sends (1,1) to (0,1) as the first map does; (y - 1, 1 - x) to (0,0).
  if (agree) map(tb::sub(tb::coord(2), tb::num(1)), tb::coord(1), {path[3]});
  else map(tb::sub(tb::coord(2), tb::num(1)), tb::sub(tb::num(1), tb::coord(1)), {path[3]});
  d.phoney_sheets();
  rt_exception x = raised([&] { d.build_2d_domain(); });
  if (agree) EXPECT_EQ(x.kind, 0) << (x.text() ? x.text() : "");
  else EXPECT_STREQ(x.text(), "Multiple Periodic Images of Point(1,1)\n\nClick 'Domain'");
}

INSTANTIATE_TEST_SUITE_P(SameOrOther, CornerMaps, testing::Bool());

TEST_F(PeriodicBuild, AnArcWhoseMappedCentreMissesTheImageCentreStops) {
  CaptureLog log;
  // Left arc from (0,0) to (0,2) bulging left about (0,1); right arc about (1.001,1).
  int a = joint(0, 0), b = joint(0, 2), c = joint(1, 0), e = joint(1, 2);
  int left = d.edges.make_arc_edge(d.joints, b, a, 0, 1, dpoint{0, 1}, 0, 0, d.bounds, textlocator{});
  int right = d.edges.make_arc_edge(d.joints, c, e, 0, 1, dpoint{1.001, 1}, 0, 0, d.bounds, textlocator{});
  int l = loop({line(a, c), right, line(e, b), left});
  region(includereg, {l});
  map(tb::sub(tb::coord(1), tb::num(1)), tb::coord(2), {std::abs(right)});
  d.phoney_sheets();
  rt_exception x = raised([&] { d.build_2d_domain(); });
  EXPECT_STREQ(x.text(), "Periodic Arc Centers Don't Match\nClick 'Domain'");
  EXPECT_NE(log.text().find("ARC CENTER (1.001,1) MAPS TO (0.001,1) IMAGE CENTER IS (0,1)"), std::string::npos)
      << log.text();
}

TEST_F(PeriodicBuild, ALineWhoseImageJointsAreJoinedByAnArcHasNoImageEdge) {
  int a = joint(0, 0), b = joint(0, 2), c = joint(1, 0), e = joint(1, 2);
  int left = d.edges.make_arc_edge(d.joints, b, a, 0, 1, dpoint{0, 1}, 0, 0, d.bounds, textlocator{});
  int right = line(c, e);
  int l = loop({line(a, c), right, line(e, b), left});
  region(includereg, {l});
  int m = map(tb::sub(tb::coord(1), tb::num(1)), tb::coord(2), {right});
  d.phoney_sheets();
  EXPECT_EQ(raised([&] { d.build_2d_domain(); }).kind, 0);
  EXPECT_EQ(d.periodics(m).FromEdge[1], 0);
  EXPECT_EQ(d.edges(right).pimage, 0);
  EXPECT_EQ(d.joints(c).pimage, a);
  // The size features pass over the declared edge that found no image.
  EXPECT_EQ(raised([&] { d.build_features(5); }).kind, 0);
}

// A short bottom edge at the left corner makes small cells along the left side; the right
// side, its periodic partner, must take the same small sizes at the mapped places.
TEST_F(PeriodicBuild, SizeFeaturesAreSharedAcrossThePeriodicPair) {
  region(includereg, {polygon({{0, 0}, {0.2, 0}, {10, 0}, {10, 5}, {0, 5}})});
  int right = edge_between(joint(10, 0), joint(10, 5));
  int left = edge_between(joint(0, 0), joint(0, 5));
  map(tb::sub(tb::coord(1), tb::num(10)), tb::coord(2), {right});
  d.phoney_sheets();
  d.build_2d_domain();
  d.build_features(5);
  for (double y : {0.1, 0.3, 1.0}) {
    double l = edges::interp_feature(d.edges(left), d.joints, dpoint3{0, y, 0});
    double r = edges::interp_feature(d.edges(right), d.joints, dpoint3{10, y, 0});
    EXPECT_LT(l, 0.5 * d.domain_size) << y;
    EXPECT_NEAR(r, l, 0.05 * l) << y;
  }
}

}  // namespace
