// The 2-D build on layouts filled by hand: regions beside edges, splitting and merging,
// dropped and kept edges, conditions on joints, materials, jumps, fixed points, review pauses.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/domain/domain_messages.h"
#include "engine/record/tree.h"
#include "support/capture_log.h"
#include "tests/engine/domain/build_fixture.h"

namespace {

// Draws small planar layouts, runs build_2d_domain on them and checks the edges, joints, loops,
// materials and messages that result. A layout grows from joints to edges to loops to regions, and
// condition tags, jumps and fixed points are set on it before phoney_sheets and the build run.
// Numbers start at 1, and a loop lists its edges with a sign, negative where it runs against the
// edge. The build may cut, merge and renumber edges, so tests find them afterwards by their end
// joints or through a loop. The last test calls delete_edges alone, without a build.
const char* const kConflict =
    "Boundary Condition Conflict!\nMore than one definition of the BC\nfor a variable at a point or on a boundary.";

TEST_F(DomainBuild, ASquareIsRegionOneOnTheLeftOfEveryEdgeAndItsCornersTakeTheValue) {
  int value = tag(valuebc, 1, 0), natural = tag(naturalbc, 1, 0);
  int a = joint(0, 0), b = joint(1, 0), c = joint(1, 1), e = joint(0, 1);
  int e1 = line(a, b), e2 = line(b, c), e3 = line(c, e), e4 = line(e, a);
  // The bottom and right sides carry the value, the top and left sides the natural condition. So a
  // and c lie between the two kinds, b between two values and e between two naturals.
  d.edges(e1).BCTAG = d.edges(e2).BCTAG = value;
  d.edges(e3).BCTAG = d.edges(e4).BCTAG = natural;
  region(includereg, {loop({e1, e2, e3, e4})});
  d.phoney_sheets();
  EXPECT_EQ(d.build_2d_domain(), 1);
  ASSERT_EQ(d.edges.used, 4);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(d.edges(i).live()) << i;
    EXPECT_EQ(d.edges(i).left_region, 1) << i;
    EXPECT_EQ(d.edges(i).right_region, 0) << i;
  }
  // Corners between the two kinds keep the value; the natural corner stays natural.
  EXPECT_EQ(bc_kind(d.joints(c).BCTAG, 1), valuebc);
  EXPECT_EQ(bc_kind(d.joints(a).BCTAG, 1), valuebc);
  EXPECT_EQ(bc_kind(d.joints(b).BCTAG, 1), valuebc);
  EXPECT_EQ(bc_kind(d.joints(e).BCTAG, 1), naturalbc);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(d.joints(j).live, 1);
    EXPECT_EQ(d.joints(j).regions.length(), 1);
  }
  EXPECT_EQ(d.material_count, 1);
  EXPECT_EQ(rec->var_flags.length(), 2);
  // The first index is the variable and the second the region, so this is variable 2 in region 1.
  EXPECT_EQ(rec->var_flags[2][1], 1);
}

// Two squares side by side, each drawing its own copy of the shared side.
class SideBySide : public DomainBuild {
 protected:
  // Tags the two copies of the shared side separately; a tag of 0 means no condition. Fresh edges
  // make the left square edges 1 to 4 and the right one 5 to 8, while the corner joints are still
  // shared. The build is left to the caller, so that a test can catch the error it raises.
  void draw(int left_tag, int right_tag) {
    int l = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    int r = polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}}, true);
    // The shared side is the second edge of the left square and the fourth of the right.
    d.edges(d.loops(l).loop_edges[2]).BCTAG = left_tag;
    d.edges(d.loops(r).loop_edges[4]).BCTAG = right_tag;
    region(includereg, {l});
    region(includereg, {r});
    d.phoney_sheets();
  }
};

TEST_F(SideBySide, TheSharedSideBecomesOneEdgeInBothLoopsWithBothRegions) {
  draw(0, 0);
  d.build_2d_domain();
  // Eight edges were drawn and the two copies of the shared side become one.
  ASSERT_EQ(d.edges.used, 7);
  int shared = edge_between(joint(1, 0), joint(1, 1));
  ASSERT_GT(shared, 0);
  const edgerec& e = d.edges(shared);
  EXPECT_TRUE(e.live());
  ASSERT_EQ(e.regions.length(), 2);
  EXPECT_EQ(e.regions[1], e.left_region);
  EXPECT_EQ(e.left_region, 1);
  EXPECT_EQ(e.right_region, 2);
  // The left square runs up the shared side and the right square runs down it, so the merged edge
  // keeps its place in both loops but appears negated in the second.
  EXPECT_EQ(d.loops(1).loop_edges.find(shared), 2);
  EXPECT_EQ(d.loops(2).loop_edges.find(-shared), 4);
  // With one edge gone the highest number is 7, so an 8 here would be a reference left over from
  // before the merge.
  for (int l = 1; l <= 2; ++l)
    for (int k = 1; k <= 4; ++k) EXPECT_LE(std::abs(d.loops(l).loop_edges[k]), 7);
  EXPECT_EQ(live_edges(), 7);
}

TEST_F(SideBySide, ConditionsForDifferentVariablesMerge) {
  draw(tag(valuebc, 1, 0), tag(valuebc, 2, 1));
  d.build_2d_domain();
  int shared = edge_between(joint(1, 0), joint(1, 1));
  // Neither variable has a condition on both copies, so the merged tag can hold the two together.
  EXPECT_EQ(bc_kind(d.edges(shared).BCTAG, 1), valuebc);
  EXPECT_EQ(bc_kind(d.edges(shared).BCTAG, 2), valuebc);
}

TEST_F(SideBySide, TwoValuesForOneVariableOnTheSharedSideConflict) {
  CaptureLog log;
  draw(tag(valuebc, 1, 0), tag(valuebc, 1, 1));
  rt_exception e = raised([&] { d.build_2d_domain(); });
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.text(), kConflict);
  // The log names the edges by their numbers as drawn: 2 is the second side of the left square, 8
  // the fourth side of the right.
  EXPECT_NE(log.text().find("BC Conflict Edges (2,8) bctag"), std::string::npos) << log.text();
}

TEST_F(DomainBuild, ATJunctionSplitsTheOtherRegionsEdgeAndItsLoopListsBothParts) {
  // Region 1 is the square below; region 2 stands on the middle of its top side.
  int below = polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  int above = polygon({{0.5, 1}, {1.5, 1}, {1.5, 2}, {0.5, 2}});
  region(includereg, {below});
  region(includereg, {above});
  d.phoney_sheets();
  d.build_2d_domain();
  // The top side (2,1)-(0,1) is cut at 1.5 and 0.5; the loop runs through the parts in order.
  const lvector& path = d.loops(below).loop_edges;
  // Four sides, plus one more part for each of the two cuts in the top side.
  ASSERT_EQ(path.length(), 6);
  const dpoint3 expected[6][2] = {{{0, 0}, {2, 0}}, {{2, 0}, {2, 1}},   {{2, 1}, {1.5, 1}},
                                  {{1.5, 1}, {0.5, 1}}, {{0.5, 1}, {0, 1}}, {{0, 1}, {0, 0}}};
  for (int k = 1; k <= 6; ++k) {
    const edgerec& e = d.edges(std::abs(path[k]));
    // A negative entry walks its edge backwards, so the ends are swapped to give the direction in
    // which the loop passes them.
    int from = path[k] > 0 ? e.from_joint : e.to_joint, to = path[k] > 0 ? e.to_joint : e.from_joint;
    EXPECT_EQ(d.joints(from).position.x, expected[k - 1][0].x) << k;
    EXPECT_EQ(d.joints(to).position.x, expected[k - 1][1].x) << k;
    EXPECT_EQ(d.joints(to).position.y, expected[k - 1][1].y) << k;
  }
  // The piece under region 2 is shared: both regions beside it.
  int middle = edge_between(joint(1.5, 1), joint(0.5, 1));
  EXPECT_EQ(d.edges(middle).regions.length(), 2);
  // Six parts around the lower square and four sides of the upper one, less the one they share.
  EXPECT_EQ(live_edges(), 9);
}

TEST_F(DomainBuild, FeatureLinesCrossingInAnXBecomeFourEdgesThatStay) {
  polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  region(includereg, {1});
  // Two lines inside the square crossing at (2, 2), drawn as the paths of a FEATURE.
  int a = joint(1, 1), b = joint(3, 3), c = joint(1, 3), e = joint(3, 1);
  // Neither line has a joint at (2, 2), so the build has to find the crossing, make a joint there
  // and cut both lines.
  int first = loop({line(a, b)}), second = loop({line(c, e)});
  region(featurereg, {first, second});
  d.phoney_sheets();
  d.build_2d_domain();
  int centre = d.joints.find_joint(2, 2, 1e-9, 1e-9);
  ASSERT_GT(centre, 0);
  int pieces = 0;
  for (int i = 1; i <= d.edges.used; ++i) {
    const edgerec& E = d.edges(i);
    if (E.from_joint != centre && E.to_joint != centre) continue;
    ++pieces;
    EXPECT_EQ(E.left_region, 1);
    EXPECT_EQ(E.right_region, 1);
    EXPECT_TRUE(E.live());
    // Each line is 2 * sqrt(2) long and is cut in half, so the length must be recomputed for the
    // parts.
    EXPECT_DOUBLE_EQ(E.length, std::sqrt(2.0));
  }
  EXPECT_EQ(pieces, 4);
  EXPECT_EQ(d.loops(first).loop_edges.length(), 2);
  EXPECT_EQ(live_edges(), 8);
}

// A line x = 1 inside a region: shared by the region's two closed paths (0), a FEATURE
// path (1), or shared with GHOST_BOUNDARIES selected (2).
class LineAcross : public DomainBuild, public testing::WithParamInterface<int> {};

TEST_P(LineAcross, ItIsDroppedUnlessItIsAFeatureOrAGhostBoundary) {
  const int kept = GetParam();
  rec->GHOST_BOUNDARIES = kept == 2;
  if (kept == 1) {
    // The outline has joints at (1, 0) and (1, 1), so the feature line ends on existing joints and
    // does not cut the bottom or top side.
    region(includereg, {polygon({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}})});
    region(featurereg, {loop({line(joint(1, 0), joint(1, 1))})});
  } else {
    region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}})});
  }
  d.phoney_sheets();
  d.build_2d_domain();
  const edgerec& across = d.edges(edge_between(joint(1, 0), joint(1, 1)));
  EXPECT_EQ(across.left_region, 1);
  EXPECT_EQ(across.right_region, 1);
  EXPECT_EQ(across.live(), kept != 0);
  // For a ghost boundary nothing in the drawing sets edge_feature, so there the flag must come
  // from the build. For a feature path the fixture has already set it in region().
  EXPECT_EQ((across.flags & edge_feature) != 0, kept != 0);
}

INSTANTIATE_TEST_SUITE_P(Drawn, LineAcross, testing::Values(0, 1, 2));

TEST_F(DomainBuild, ARegionCoveredByALaterOneLosesItsInnerEdges) {
  int small = polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}});
  int big = polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  region(includereg, {small});
  region(includereg, {big});
  d.phoney_sheets();
  d.build_2d_domain();
  for (int k = 1; k <= 4; ++k) {
    // The inner edges stay in their loop after being dropped, so they can still be reached through
    // it; only live() tells that they are out of use.
    const edgerec& e = d.edges(std::abs(d.loops(small).loop_edges[k]));
    EXPECT_EQ(e.left_region, 2);
    EXPECT_EQ(e.right_region, 2);
    EXPECT_FALSE(e.live());
  }
  EXPECT_EQ(live_edges(), 4);
}

TEST_F(DomainBuild, AnExcludedHoleIsOutsideWithTheSurroundingRegionOnItsRim) {
  int outer = polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  int hole = polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}});
  region(includereg, {outer});
  region(excludereg, {hole});
  d.phoney_sheets();
  d.build_2d_domain();
  EXPECT_EQ(d.find_region(dpoint3{1.5, 1.5, 0}), 0);
  EXPECT_EQ(d.find_region(dpoint3{0.5, 1.5, 0}), 1);
  for (int k = 1; k <= 4; ++k) {
    const edgerec& e = d.edges(std::abs(d.loops(hole).loop_edges[k]));
    EXPECT_TRUE(e.live());
    // The excluded region is not listed beside its own rim, although it has region number 2.
    EXPECT_EQ(e.regions.length(), 1);
    EXPECT_EQ(e.regions[1], 1);
  }
  ASSERT_EQ(d.exclude_regions.length(), 1);
  EXPECT_EQ(d.region_materials[1], 1);
  // An excluded region keeps its place in the numbering but gets material 0, so materials are
  // counted over the included ones.
  EXPECT_EQ(d.region_materials[2], 0);
}

TEST_F(DomainBuild, RegionsAlikeShareAMaterialAndOneActiveDifferenceMakesAnother) {
  polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}});
  polygon({{2, 0}, {3, 0}, {3, 1}, {2, 1}});
  for (int l = 1; l <= 3; ++l) region(includereg, {l});
  // The fixture switches both variables on in each region. Turning variable 2 off in region 3
  // alone leaves regions 1 and 2 identical, hence materials 1, 1 and 2.
  d.regions(3).variable_flags[2] = 0;
  d.phoney_sheets();
  d.build_2d_domain();
  formulas& f = *rec->formulas;
  d.sort_materials(f, rec->var_flags);
  EXPECT_EQ(rec->var_flags[2][3], 0);
  EXPECT_EQ(d.region_materials[1], 1);
  EXPECT_EQ(d.region_materials[2], 1);
  EXPECT_EQ(d.region_materials[3], 2);
  EXPECT_EQ(d.material_count, 2);
}

TEST_F(DomainBuild, AJumpOnAnOuterEdgeStopsAtTheEdge) {
  CaptureLog log;
  int l = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  region(includereg, {l});
  int e = d.loops(l).loop_edges[1];
  d.edges(e).BCTAG = tag(jumpbc, 1, 0);
  d.edges(e).source = at(7);
  d.phoney_sheets();
  rt_exception x = raised([&] { d.build_2d_domain(); });
  EXPECT_STREQ(x.text(), "JUMP condition on exterior boundary");
  ASSERT_NE(x.location(), nullptr);
  EXPECT_EQ(x.location()->line, 7);
}

TEST_F(DomainBuild, AJumpOnASharedEdgeMarksItOnceForAllItsVariables) {
  region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  region(includereg, {polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}})});
  // The second square reuses the side the first one drew, so there is nothing to merge and the
  // number found before the build still names the edge after it.
  int shared = edge_between(joint(1, 0), joint(1, 1));
  bcvector& table = rec->formulas->bc_table;
  // The fixture's tag() sets one variable at a time, so a tag with a jump for both is put together
  // here. The edge must still enter jump_edges once.
  nvector both(2, 2);
  both[1] = static_cast<uint16_t>(bcs::unique_bc(table, compose(0.0), jumpbc, 1, 0));
  both[2] = static_cast<uint16_t>(bcs::unique_bc(table, compose(0.0), jumpbc, 2, 0));
  d.edges(shared).BCTAG = bcs::add_tag(table, both);
  d.phoney_sheets();
  d.build_2d_domain();
  EXPECT_TRUE(d.edges(shared).flags & edge_jump);
  ASSERT_EQ(d.jump_edges.length(), 1);
  EXPECT_EQ(d.jump_edges[1], shared);
}

TEST_F(DomainBuild, AFixedPointOutsideTheDomainStopsAtItsPlace) {
  CaptureLog log;
  polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  region(includereg, {1});
  int inside = joint(0.5, 0.5), outside = joint(3, 3);
  d.joints(inside).kind = fixpoint;
  d.joints(outside).kind = fixpoint;
  d.joints(outside).source = at(12, 4);
  d.phoney_sheets();
  rt_exception e = raised([&] { d.build_2d_domain(); });
  EXPECT_STREQ(e.text(), "Fixed Point is Outside Domain!\nClick 'Domain'");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 12);
  EXPECT_EQ(e.location()->column, 4);
  // The inside point was drawn first and had already been placed in its region when the outside
  // one stopped the build.
  EXPECT_EQ(d.joints(inside).live, 1);
  ASSERT_EQ(d.joints(inside).regions.length(), 1);
}

TEST_F(DomainBuild, AReviewRunPausesOnEachRegionThenOnTheBoundaries) {
  polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}});
  polygon({{0, 1}, {1, 1}, {1, 2}, {0, 2}});
  region(includereg, {1});
  region(includereg, {2});
  region(includereg, {3});
  // A tag replaces the region number in the title, so region 2 is shown as Region 5. Region 3 has
  // no tag and keeps its number, with its name on a second line.
  d.regions(2).tag = 5;
  d.regions(3).name = "core";
  rec->domain_only = 1;
  d.phoney_sheets();
  d.build_2d_domain();
  std::vector<std::string> titles;
  for (const auto& m : frontend.messages)
    if (m.kind == "pause") titles.push_back(m.text);
  EXPECT_EQ(titles, (std::vector<std::string>{"Region 1", "Region 5", "Region 3\ncore", "Domain Boundaries"}));

  // The same domain is built a second time with the pauses switched off, so the old messages are
  // cleared first.
  frontend.messages.clear();
  rec->domain_only = 0;
  d.build_2d_domain();
  EXPECT_TRUE(frontend.messages.empty());
}

TEST_F(DomainBuild, HistoryPointsNearTheBoundaryPassAndFarOnesStop) {
  polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  region(includereg, {1});
  d.phoney_sheets();
  d.build_2d_domain();
  textlocator at{nullptr, 3, 9};
  EXPECT_EQ(raised([&] { d.check_history_point(dpoint3{5, 5, 0}, at); }).kind, 0);
  EXPECT_EQ(raised([&] { d.check_history_point(dpoint3{10, 5, 0}, at); }).kind, 0);
  // This point is 0.05 outside a square 10 wide and still passes; the one below, 0.5 outside, does
  // not.
  EXPECT_EQ(raised([&] { d.check_history_point(dpoint3{10.05, 5, 0}, at); }).kind, 0);
  CaptureLog log;
  rt_exception e = raised([&] { d.check_history_point(dpoint3{10.5, 5, 0}, at); });
  EXPECT_STREQ(e.text(), "History point is outside domain.\n(10.5,5)\nClick 'Domain'");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 9);
}

}  // namespace

namespace {

// Deleting an edge of no length closes up the loops and the periodic declarations alike.
TEST_F(DomainBuild, DeletingAShortEdgeRenumbersLoopsAndPeriodicLists) {
  int a = joint(0, 0), b = joint(1, 0), c = joint(1, 1);
  // A second joint at the place of b gives the edge between the two no length. It is made with
  // new_edge, since a line from b to b would not have two different ends.
  int copy = d.joints.copy_joint(d.joints(b));
  int e1 = line(a, b), tiny = d.edges.new_edge(b, copy), e3 = line(copy, c), e4 = line(c, a);
  int l = loop({e1, tiny, e3, e4});
  int m = d.periodics.one_more();
  // The list holds edges 2 and 4. Edge 2 is deleted and must leave the list, while 4 moves down to
  // 3, so a single 3 remains.
  d.periodics(m).ToEdge.push(static_cast<uint16_t>(tiny));
  d.periodics(m).ToEdge.push(static_cast<uint16_t>(e4));
  d.delete_edges();
  ASSERT_EQ(d.edges.used, 3);
  const lvector& path = d.loops(l).loop_edges;
  ASSERT_EQ(path.length(), 3);
  EXPECT_EQ(path[1], 1);
  EXPECT_EQ(path[2], 2);
  EXPECT_EQ(path[3], 3);
  ASSERT_EQ(d.periodics(m).ToEdge.length(), 1);
  EXPECT_EQ(d.periodics(m).ToEdge[1], 3);
  // The number stored in each edge has to follow it to its new place as well.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d.edges(i).number, i);
}

}  // namespace
