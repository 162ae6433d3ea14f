// Mesh size features of built domains: the cell count, arcs, nearby boundaries with and
// without a region between, mesh controls, near misses and the floor.
#include <gtest/gtest.h>

#include <cmath>

#include "support/capture_log.h"
#include "tests/engine/domain/build_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class SizeFeatures : public DomainBuild {
 protected:
  // The three steps must run in this order, as the features are measured on the built 2D domain.
  // Tests set their regions, controls and limits before calling this.
  void build(int ngrid) {
    d.phoney_sheets();
    d.build_2d_domain();
    d.build_features(ngrid);
  }
  // Gives 0 for an edge without samples, which would pass any upper limit, so it suits edges known
  // to be sampled.
  double largest_sample(int e) const {
    double m = 0;
    for (int k = 1; k <= d.edges(e).feature_sizes.length(); ++k) m = std::max(m, d.edges(e).feature_sizes[k]);
    return m;
  }
};

TEST_F(SizeFeatures, AUnitSquareWithNgrid15HasEverySizeOneFifteenth) {
  region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  build(15);
  EXPECT_DOUBLE_EQ(d.domain_size, 1.0 / 15);
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(d.joints(j).size, 1.0 / 15, 1e-15);
  for (int i = 1; i <= 4; ++i) {
    const edgerec& e = d.edges(i);
    int n = e.feature_dists.length();
    // Samples at most 1/150 apart along a side of length 1 need far more than 16. The assert also
    // stops the test before it indexes lists that are too short.
    ASSERT_GT(n, 16);
    EXPECT_EQ(e.feature_dists[1], 0);
    // The samples start at 0 but stop short of the far end.
    EXPECT_LT(e.feature_dists[n], 1);
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(e.feature_sizes[k], 1.0 / 15, 1e-15) << k;
    // Refined until consecutive samples lie a tenth of the size apart.
    for (int k = 1; k < n; ++k) EXPECT_LE(e.feature_dists[k + 1] - e.feature_dists[k], 1.0 / 150 + 1e-15);
  }
}

TEST_F(SizeFeatures, ACircleIsCoveredByCellsOfAtMostThirtyDegrees) {
  const double r = 3;
  int a = joint(r, 0), b = joint(0, r), c = joint(-r, 0), e = joint(0, -r);
  int arcs[4];
  // The first joint is repeated at the end so that the fourth arc closes the circle.
  int ends[5] = {a, b, c, e, a};
  for (int k = 0; k < 4; ++k)
    arcs[k] = d.edges.make_arc_edge(d.joints, ends[k], ends[k + 1], 0, 1, dpoint{0, 0}, 0, 0, d.bounds, textlocator{});
  region(includereg, {loop({arcs[0], arcs[1], arcs[2], arcs[3]})});
  build(2);
  // The length of a 30 degree arc: 3 * pi / 6 is about 1.571. The circle is 6 wide and half of
  // that is 3, so the two cells asked for would not bring sizes down this far by themselves.
  const double limit = r * kPi / 6;
  for (int k = 0; k < 4; ++k) EXPECT_LE(largest_sample(std::abs(arcs[k])), limit * (1 + 1e-12));
  for (int j = 1; j <= 4; ++j) EXPECT_LE(d.joints(j).size, limit * (1 + 1e-12));
}

// Boundaries 1 apart (y = 0 and y = 1) limit the size of a joint between them to 2 only
// when a region lies between; through the gap the farther side (y = -2) limits it to 4.
class NearbyBoundaries : public SizeFeatures, public testing::WithParamInterface<bool> {};

TEST_P(NearbyBoundaries, LimitJointsOnlyAcrossARegion) {
  const bool filled = GetParam();
  // The point (5, 0) is listed as a corner although it lies on a straight side, which puts a joint
  // in the middle to measure at.
  region(includereg, {polygon({{0, -2}, {10, -2}, {10, 0}, {5, 0}, {0, 0}})});
  if (filled) region(includereg, {polygon({{0, 0}, {5, 0}, {10, 0}, {10, 1}, {0, 1}})});
  region(includereg, {polygon({{0, 1}, {10, 1}, {10, 3}, {0, 3}})});
  build(2);
  // The size is twice the distance to the limiting boundary: 1 away gives 2, and 2 away gives 4.
  EXPECT_DOUBLE_EQ(d.joints(joint(5, 0)).size, filled ? 2 : 4);
}

INSTANTIATE_TEST_SUITE_P(GapOrRegion, NearbyBoundaries, testing::Bool());

TEST_F(SizeFeatures, MeshControlsBelowAMillionthOfTheDomainSizeStop) {
  CaptureLog log;
  region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  // The domain size is 1/15, a millionth of which is about 6.7e-8, so 1e-9 falls below the limit.
  tree* spacing = compose(1e-9);
  spacing->loc = at(5, 17);
  d.spacing_index = rec->formulas->spacing_trees.push(spacing);
  // The steps of build are written out so that only build_features runs inside raised; an error
  // from an earlier step would not be mistaken for the expected one.
  d.phoney_sheets();
  d.build_2d_domain();
  rt_exception e = raised([&] { d.build_features(15); });
  EXPECT_STREQ(e.text(), "Mesh Control Size is too small!");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 5);
  EXPECT_EQ(e.location()->column, 17);
}

TEST_F(SizeFeatures, AGlobalMeshControlLimitsEverySize) {
  region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  // The control of 0.01 is smaller than the 1/15 that ngrid gives, so it decides the size on edges
  // and joints alike.
  d.spacing_index = rec->formulas->spacing_trees.push(compose(0.01));
  build(15);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(largest_sample(i), 0.01, 1e-15);
  EXPECT_NEAR(d.joints(1).size, 0.01, 1e-15);
}

TEST_F(SizeFeatures, AJointNearlyOnAnEdgeWarnsAndCapsItsSamples) {
  region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  // The joint lies 1e-5 above the middle of the bottom edge, close but not on it.
  int near = joint(0.5, 1e-5);
  d.joints(near).kind = fixpoint;
  build(15);
  bool warned = false;
  // The message names the point on the edge, (0.5, 0), not the joint's own place.
  for (const auto& m : frontend.messages)
    warned |= m.kind == "pause" && m.text.rfind("A near-miss boundary proximity at (0.5, 0)\n", 0) == 0;
  EXPECT_TRUE(warned);
  // Sizes near the joint are so small that refining to a tenth of them would go on much longer;
  // sampling ends at 2000.
  EXPECT_EQ(d.edges(1).feature_dists.length(), 2000);
}

TEST_F(SizeFeatures, TheFloorRaisesSmallSizes) {
  region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  // The floor lies above 1/15, so each size is raised to exactly 0.2 and can be compared without a
  // tolerance.
  rec->MIN_FEATURE = 0.2;
  build(15);
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= d.edges(i).feature_sizes.length(); ++k) EXPECT_EQ(d.edges(i).feature_sizes[k], 0.2);
  EXPECT_EQ(d.joints(1).size, 0.2);
}

}  // namespace

namespace {

// Two joints at one place (a copy never moved) do not give each other a size of 0.
TEST_F(SizeFeatures, JointsAtOnePlaceLeaveEachOthersSizeAlone) {
  region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  // The copy is at distance 0 from its original, and a size taken from that distance would be 0.
  d.joints.copy_joint(d.joints(joint(0.5, 0.5)));
  build(15);
  for (int j = 1; j <= d.joints.used; ++j) EXPECT_GT(d.joints(j).size, 0) << j;
}

}  // namespace
