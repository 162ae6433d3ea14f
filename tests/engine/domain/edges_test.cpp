// Domain edges: line and vertical edges with their reuse, copies, splits, joint lists and prints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/domain/domain.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/tree_build.h"
#include "tests/engine/domain/domain_build.h"

using tb::balance;

namespace {

// Checks how the edge table creates, finds, copies, splits and prints edges, working on a small
// layout that each test fills from scratch. Tests place joints first, then join them, and address
// edges by number from 1. A negative number means the same edge run from its end to its start, so
// it must lose its sign before it can index the table. The arc tests therefore assert a positive
// number before they use it.
class Edges : public testing::Test {
 protected:
  // Declared before the layout, so it is constructed first and destroyed last: the layout is
  // already gone when its destructor runs.
  balance bytes;
  db::layout L;
};

TEST_F(Edges, LineEdgesAreReusedWithTheirDirection) {
  int j1 = L.joint(0, 0), j2 = L.joint(3, 4), j3 = L.joint(3, 0), j5 = L.joint(1, 1);
  (void)j1;
  // The first call creates edge 1 from (1,1) to (3,0); the reversed request returns -1 and adds
  // nothing.
  EXPECT_EQ(L.line(j5, j3), 1);
  EXPECT_EQ(L.line(j3, j5), -1);
  EXPECT_EQ(L.line(j5, j3), 1);
  EXPECT_EQ(L.d.edges.used, 1);
  // A dead edge still matches.
  L.d.edges(1).flags = 0;
  EXPECT_EQ(L.line(j3, j5), -1);
  EXPECT_EQ(L.d.edges.used, 1);
  // An arc between the same joints is no match: the line beside it is new.
  int arc = L.radius_arc(j1, j2, 5);
  int line = L.line(j1, j2);
  EXPECT_NE(arc, line);
  EXPECT_EQ(L.d.edges(line).type, line_curve);
  EXPECT_DOUBLE_EQ(L.d.edges(line).length, 5);
  const double* abc = L.d.edges(line).line_params;
  // Unit normal to the right of the way from (0,0) to (3,4).
  EXPECT_DOUBLE_EQ(abc[0], 0.8);
  EXPECT_DOUBLE_EQ(abc[1], -0.6);
  // The line passes through the origin, so the constant term vanishes; the far end agrees, 0.8 * 3
  // - 0.6 * 4 = 0.
  EXPECT_DOUBLE_EQ(abc[2], 0);
  // The bounds keep the shortest length met so far. The line from (1,1) to (3,0) measures sqrt(4 +
  // 1), about 2.236, and the later one of length 5 does not replace it.
  EXPECT_EQ(L.d.bounds.shortseg, std::fmin(5, std::sqrt(5.0)));
}

TEST_F(Edges, VerticalEdgesJoinTheirJointsIn3D) {
  int a = L.d.joints.new_joint(1, 2, 0), b = L.d.joints.new_joint(1, 2, 3);
  int v = L.d.edges.make_vline_edge(L.d.joints, a, b, L.d.bounds);
  EXPECT_EQ(L.d.edges(v).type, vline_curve);
  EXPECT_EQ(L.d.edges(v).length, 3);
  EXPECT_EQ(L.d.edges(v).vline_seg.p1.z, 3);
  EXPECT_EQ(L.d.edges.make_vline_edge(L.d.joints, b, a, L.d.bounds), -v);
  // Reuse compares the curve type as well as the joints, so a plain line between the ends of a
  // vertical edge gets the next number.
  EXPECT_EQ(L.d.edges.make_line_edge(L.d.joints, a, b, L.d.bounds), v + 1);
}

TEST_F(Edges, CopiesBeginTheirBaseWithTheSource) {
  int a = L.joint(0, 0), b = L.joint(2, 0);
  int e = L.line(a, b);
  edgerec& s = L.d.edges(e);
  // Each field set here differs from its cleared state, so the checks below can tell what the copy
  // carries over from what it resets.
  s.BCTAG = 3;
  s.layer = 2;
  s.merge = 9;
  s.bloops.push(1);
  s.splits.push(4);
  s.name = "bottom";
  s.edge_trees[1] = tb::num(1);
  s.feature_sizes.push(0.1);
  s.attribute = 6;
  int c = L.d.edges.copy_edge(s);
  const edgerec& k = L.d.edges(c);
  EXPECT_EQ(k.number, c);
  ASSERT_EQ(k.base.length(), 1);
  EXPECT_EQ(k.base[1], e);
  EXPECT_EQ(k.BCTAG, 3);
  EXPECT_EQ(k.attribute, 6);
  EXPECT_EQ(k.name, "bottom");
  EXPECT_EQ(k.line_params[1], s.line_params[1]);
  EXPECT_EQ(k.layer, 0);
  EXPECT_EQ(k.merge, 0);
  EXPECT_EQ(k.bloops.length(), 0);
  EXPECT_EQ(k.splits.length(), 0);
  // The copy starts without the source's expression tree, so the two records do not share one
  // tree.
  EXPECT_EQ(k.edge_trees[1], nullptr);
  EXPECT_EQ(k.feature_sizes.length(), 0);
}

TEST_F(Edges, SplittingALineGivesTheNewEdgeTheFirstPart) {
  int f = L.joint(0, 0), t = L.joint(4, 0), j = L.joint(1, 0);
  int e = L.line(f, t);
  L.d.edges(e).bloops.push(2);
  // The old number stays with the part that ends at the old end joint: edge e shrinks from 0..4 to
  // 1..4, and k takes 0..1.
  int k = L.d.edges.split(e, L.d.joints, j, L.d.bounds);
  const edgerec& first = L.d.edges(k);
  const edgerec& rest = L.d.edges(e);
  EXPECT_EQ(first.from_joint, f);
  EXPECT_EQ(first.to_joint, j);
  EXPECT_EQ(rest.from_joint, j);
  EXPECT_EQ(rest.to_joint, t);
  EXPECT_EQ(first.length, 1);
  EXPECT_EQ(rest.length, 3);
  EXPECT_EQ(first.box.xmax, 1);
  EXPECT_EQ(rest.box.xmin, 0);  // the old edge keeps its box
  // Unlike a plain copy, a split hands the loop list on to the new edge.
  EXPECT_EQ(first.bloops[1], 2);
  // The edge that was split lists its own number here, not that of the new part; the new part
  // refers back through its base.
  EXPECT_EQ(rest.splits.length(), 1);
  EXPECT_EQ(rest.splits[1], e);
  EXPECT_EQ(first.base[1], e);
  // The joint lists follow every edge, dead ones too, ascending.
  L.d.edges(k).flags = 0;
  L.d.edges.joinings(L.d.joints);
  EXPECT_EQ(L.d.joints(j).edges.length(), 2);
  EXPECT_EQ(L.d.joints(j).edges[1], e);
  EXPECT_EQ(L.d.joints(j).edges[2], k);
  EXPECT_EQ(L.d.joints(f).has_edge(k), k);
  // Edge e now starts at j, so the rebuilt list of its former start joint holds only k.
  EXPECT_EQ(L.d.joints(f).has_edge(e), 0);
}

TEST_F(Edges, SplittingAnArcKeepsItsCircleAndAdjustsTheSweeps) {
  int f = L.joint(1, 0), t = L.joint(-1, 0), j = L.joint(0, 1);
  int e = L.centre_arc(f, t, dpoint{0, 0}, 0);
  ASSERT_GT(e, 0);
  // Three joints that fix a half circle: the sweep from (1,0) to (-1,0) is a half turn.
  EXPECT_NEAR(std::fabs(L.d.edges(e).arc.dang), db::kPi, 1e-12);
  int k = L.d.edges.split(e, L.d.joints, j, L.d.bounds);
  EXPECT_NEAR(L.d.edges(k).length, db::kPi / 2, 1e-12);
  EXPECT_NEAR(L.d.edges(e).length, db::kPi / 2, 1e-12);
  // The remaining part starts at the angle of (0,1), a quarter turn on, and both parts have length
  // pi / 2 on the unit circle.
  EXPECT_NEAR(L.d.edges(e).arc.ang, db::kPi / 2, 1e-12);
}

TEST_F(Edges, SplineEdgesCannotBeSplitAndNothingIsAdded) {
  int f = L.joint(0, 0), t = L.joint(1, 0), j = L.joint(0.5, 0);
  int e = L.line(f, t);
  // Overwriting the type is enough to reach the spline refusal without building a real spline.
  L.d.edges(e).type = cubic_curve;
  rt_exception x = raised([&] { L.d.edges.split(e, L.d.joints, j, L.d.bounds); });
  EXPECT_EQ(x.kind, 1);
  EXPECT_THAT(x.text(), testing::HasSubstr("Illegal Spline Split"));
  // The refusal has to come before the new edge is added, or the table would keep a stray entry.
  EXPECT_EQ(L.d.edges.used, 1);
}

TEST_F(Edges, PrintsOfLiveDeadAndMergedEdges) {
  int a = L.joint(0, 0), b = L.joint(2, 0);
  int e = L.line(a, b);
  edgerec& r = L.d.edges(e);
  r.regions.push(1);
  r.regions.push(2);
  r.spaces.push(3);
  r.bloops.push(1);
  bstring len;
  len.from_double(2);
  EXPECT_EQ(capture_file([&](FILE* f) { edges::print(r, f); }),
            std::string("Edge     1  Joints    1 to    2 BCTAG=0  type=line  base=(1) bloops=(1) length=") + len.c_str() +
                " regions=(1 2 ) spaces=(3)  interior\n    2 Regions:     1    2\n");
  r.flags |= edge_feature | edge_jump | edge_marked;
  r.name = "lid";
  r.merge = 4;
  std::string text = capture_file([&](FILE* f) { edges::print(r, f); });
  EXPECT_NE(text.find(" name=lid feature jump merge 4 X\n"), std::string::npos) << text;
  r.flags = 0;
  // Without its flags an edge prints a short line, where a nonzero merge number takes the place of
  // DEAD. On a live edge the same number is just one more item.
  r.merge = 7;
  EXPECT_EQ(capture_file([&](FILE* f) { edges::print(r, f); }), "Edge     1  Joints    1 to    2  MERGE 7\n");
  r.merge = 0;
  EXPECT_EQ(capture_file([&](FILE* f) { edges::print(r, f); }), "Edge     1  Joints    1 to    2 DEAD\n");
}

TEST_F(Edges, PrintsOfArcsShowTheirTiltOnlyWhenTilted) {
  int a = L.joint(2, 0), b = L.joint(0, 1);
  int plain = L.centre_arc(a, b, dpoint{0, 0}, 0);
  ASSERT_GT(plain, 0);
  EXPECT_EQ(L.d.edges(plain).arc.tilted, 0);
  std::string text = capture_file([&](FILE* f) { edges::print(L.d.edges(plain), f); });
  // The joints (2,0) and (0,1) lie on the axes of an ellipse about the origin, which gives radii 2
  // and 1 and a sweep of pi / 2.
  EXPECT_NE(text.find("      center=(0,0) rad=(2,1) ang=0 dang=1.5708\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("tilt="), std::string::npos);
  int c = L.joint(0, -3), e = L.joint(2, 0);
  int tilted = L.centre_arc(c, e, dpoint{0, 0}, 90);
  ASSERT_GT(tilted, 0);
  text = capture_file([&](FILE* f) { edges::print(L.d.edges(tilted), f); });
  // The tilt prints as the cosine and sine of 90 degrees; the cosine is not exactly zero in double
  // precision, hence 6.12323e-17.
  EXPECT_NE(text.find(" tilt=(6.12323e-17,1)\n"), std::string::npos) << text;
}

}  // namespace
