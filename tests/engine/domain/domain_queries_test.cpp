// Domain queries: region finding with shared edges, holes and features, region boxes, captions,
// name and tag lookups, the common edge or face of node locations, and the log dump.
#include <gtest/gtest.h>

#include <string>

#include "engine/domain/domain.h"
#include "support/capture_file.h"
#include "support/tree_build.h"
#include "tests/engine/domain/domain_build.h"

using tb::balance;

namespace {

// Two unit squares side by side sharing the edge x = 1, a hole in the right
// one, and a feature region over both.
class RegionFinding : public testing::Test {
 protected:
  // Regions are numbered in the order made, 1 to 4, and later tests use those numbers directly.
  // The right square lists the shared edge with a minus sign because its loop walks it from e back
  // to b. bound_regions comes last so that the boxes cover the finished loops.
  RegionFinding() {
    int a = L.joint(0, 0), b = L.joint(1, 0), c = L.joint(2, 0);
    int d = L.joint(2, 1), e = L.joint(1, 1), f = L.joint(0, 1);
    int shared = L.line(b, e);
    left = L.region(includereg, {L.loop({L.line(a, b), shared, L.line(e, f), L.line(f, a)})});
    right = L.region(includereg, {L.loop({L.line(b, c), L.line(c, d), L.line(d, e), -shared})});
    hole = L.region(excludereg, {L.polygon({{1.4, 0.4}, {1.6, 0.4}, {1.6, 0.6}, {1.4, 0.6}})});
    feature = L.region(featurereg, {L.polygon({{-1, -1}, {3, -1}, {3, 2}, {-1, 2}})});
    L.d.bound_regions();
  }
  int at(double x, double y) { return L.d.find_region(dpoint3{x, y, 0}); }

  // Members are destroyed in reverse order, so bytes outlives the layout and what it owns.
  balance bytes;
  db::layout L;
  int left = 0, right = 0, hole = 0, feature = 0;
};

// test_region gives 0 for a point on the boundary, here for both squares. find_region then settles
// the tie in favour of the higher number, so the order of creation in the fixture decides the
// answer.
TEST_F(RegionFinding, ThePointOnASharedEdgeBelongsToTheHigherRegion) {
  dpoint3 p{1, 0.5, 0};
  EXPECT_EQ(L.d.test_region(p, left), 0);
  EXPECT_EQ(L.d.test_region(p, right), 0);
  EXPECT_EQ(at(1, 0.5), right);
  EXPECT_EQ(at(0.5, 0.5), left);
  EXPECT_EQ(at(1.2, 0.5), right);
}

// exclude_point has three results: 1 inside a hole, 0 on its rim and -1 outside. A rim point such
// as (1.4, 0.5) still belongs to the right square. The hole region itself fails check_region even
// for a point inside it.
TEST_F(RegionFinding, HolesExcludeTheirInsideButNotTheirRim) {
  EXPECT_EQ(at(1.5, 0.5), 0);
  EXPECT_EQ(L.d.exclude_point(dpoint3{1.5, 0.5, 0}), 1);
  EXPECT_EQ(at(1.4, 0.5), right);
  EXPECT_EQ(L.d.exclude_point(dpoint3{1.4, 0.5, 0}), 0);
  EXPECT_EQ(L.d.exclude_point(dpoint3{0.5, 0.5, 0}), -1);
  EXPECT_FALSE(L.d.check_region(right, 1.5, 0.5));
  EXPECT_TRUE(L.d.check_region(right, 1.4, 0.5));
  EXPECT_FALSE(L.d.check_region(left, 1.2, 0.5));
  EXPECT_FALSE(L.d.check_region(hole, 1.45, 0.5));
}

// The point is inside the feature but outside both squares. test_region reports the plain
// geometry, 1 for inside, while find_region and check_region also weigh the kind of region.
TEST_F(RegionFinding, FeatureRegionsAreNeverFound) {
  EXPECT_EQ(L.d.test_region(dpoint3{2.5, 1.5, 0}, feature), 1);
  EXPECT_EQ(at(2.5, 1.5), 0);
  EXPECT_FALSE(L.d.check_region(feature, 2.5, 1.5));
}

// A shift of 0.2 in x moves the first point to (1.7, 0.5), clear of the hole, which ends at 1.6.
// For the second, a shift of 0.05 in x leaves y at 1.1, but going down by 0.2 reaches y = 0.9.
TEST_F(RegionFinding, ShiftedRetriesTakeTheFirstThatFindsARegion) {
  // (1.5, 0.5) is in the hole; +dx lands in the right square.
  EXPECT_EQ(L.d.find_region(dpoint3{1.5, 0.5, 0}, 0.2, 0.2), right);
  // Above the squares only the shift down by dy finds the left one.
  EXPECT_EQ(L.d.find_region(dpoint3{0.5, 1.1, 0}, 0.05, 0.2), left);
  // This point lies in the feature region, which still does not count as a find.
  EXPECT_EQ(L.d.find_region(dpoint3{-0.5, 1.5, 0}, 0.1, 0.1), 0);
}

TEST_F(RegionFinding, BoxesAreWidenedByAThousandthOfTheirExtent) {
  const dbox3& box = L.d.regions(right).box;
  EXPECT_DOUBLE_EQ(box.xmin, 1 - 0.001);
  EXPECT_DOUBLE_EQ(box.xmax, 2 + 0.001);
  EXPECT_DOUBLE_EQ(box.ymax, 1 + 0.001);
  // A region without loops keeps an inverted box, its minimum above its maximum, so test_region
  // answers -1 for outside.
  int empty = L.d.regions.new_region(includereg, 0, 1);
  L.d.bound_regions();
  EXPECT_GT(L.d.regions(empty).box.xmin, L.d.regions(empty).box.xmax);
  EXPECT_EQ(L.d.test_region(dpoint3{0.5, 0.5, 0}, empty), -1);
}

// The number shown is the tag if there is one, then the base, then the region's own number: 7 for
// the hole, 5 for the right square and 1 for the left once its base is 0. Each call replaces the
// text left by the one before.
TEST_F(RegionFinding, CaptionsShowTheDisplayNumberAndName) {
  regionrec& r3 = L.d.regions(hole);
  r3.tag = 7;
  r3.name = "core";
  bstring caption;
  L.d.region_caption(caption, hole);
  EXPECT_EQ(std::string(caption.c_str()), " Region 7('core')");
  L.d.regions(left).base = 0;
  L.d.region_caption(caption, left);
  EXPECT_EQ(std::string(caption.c_str()), " Region 1");
  L.d.regions(right).base = 5;
  L.d.region_caption(caption, right);
  EXPECT_EQ(std::string(caption.c_str()), " Region 5");
  L.d.dimension = 3;
  // The empty entry takes number 1, which makes "Top" layer 2.
  L.d.layer_names.append("");
  L.d.layer_names.append("Top");
  L.d.region_caption(caption, hole, 2);
  EXPECT_EQ(std::string(caption.c_str()), "Layer 2('Top') Region 7('core')");
  // An unnamed layer shows spaces where the quoted name would stand.
  L.d.region_caption(caption, left, 1);
  EXPECT_EQ(std::string(caption.c_str()), "Layer 1   Region 1");
}

TEST_F(RegionFinding, NamesAndTagsAreLookedUp) {
  L.d.layer_names.append("");
  L.d.layer_names.append("Top");
  // Names match without regard to case but must match in full, so "To" does not find "Top". An
  // empty name finds no layer although layer 1 is unnamed.
  EXPECT_EQ(L.d.find_layer_name(bstring("TOP")), 2);
  EXPECT_EQ(L.d.find_layer_name(bstring("")), 0);
  EXPECT_EQ(L.d.find_layer_name(bstring("To")), 0);
  L.d.surface_names.append("base");
  EXPECT_EQ(L.d.find_sheet_name(bstring("Base")), 1);
  L.d.region_names.append("");
  L.d.region_names.append("Iron");
  EXPECT_EQ(L.d.find_region_name(bstring("iron")), 2);
  EXPECT_EQ(L.d.find_region_name(bstring("")), 1);  // unnamed entries take part here

  EXPECT_EQ(L.d.find_region_tag(2), right);  // by its base
  // A tag set on a region is found ahead of the fallback to plain numbers.
  L.d.regions(left).tag = 9;
  EXPECT_EQ(L.d.find_region_tag(9), left);
  // Neither tag nor base: the number itself, for ordinary regions only.
  L.d.regions(right).base = 20;
  // Moving the bases to 20, 30 and 40 leaves 2, 3 and 4 to be read as plain region numbers. Region
  // 2 is ordinary and is accepted, 3 is a hole and 4 a feature, and 5 is past the last region. A
  // match by base has no such limit on kind, so 40 finds the feature.
  L.d.regions(hole).base = 30;
  L.d.regions(feature).base = 40;
  EXPECT_EQ(L.d.find_region_tag(2), right);
  EXPECT_EQ(L.d.find_region_tag(3), 0);
  EXPECT_EQ(L.d.find_region_tag(4), 0);
  EXPECT_EQ(L.d.find_region_tag(5), 0);
  EXPECT_EQ(L.d.find_region_tag(40), feature);
}

TEST(NodeLocations, CommonEdgesAndFaces) {
  balance bytes;
  db::layout L;
  int a = L.joint(0, 0), b = L.joint(1, 0), c = L.joint(1, 1);
  int ab = L.line(a, b), bc = L.line(b, c);
  // This has to follow both lines, as it can take in just the edges already in the table.
  L.d.edges.joinings(L.d.joints);
  domain& d = L.d;
  EXPECT_EQ(d.common_edge(joint_location, a, joint_location, b), ab);
  EXPECT_EQ(d.common_edge(joint_location, a, joint_location, c), 0);
  EXPECT_EQ(d.common_edge(joint_location, c, edge_location, bc), bc);
  EXPECT_EQ(d.common_edge(edge_location, ab, joint_location, c), 0);
  // Edge numbers are compared by their low 16 bits: bc is 2, and 65538 has the same low half. The
  // result is the plain number.
  EXPECT_EQ(d.common_edge(edge_location, bc, edge_location, bc + 65536), bc);
  EXPECT_EQ(d.common_edge(face_location, 1, face_location, 1), 0);

  // The face lists are set by hand: ab has 4 and 6, bc has 6, c has 6 and 8, and a has 4. The
  // answers below are intersections of these lists, with a face location standing for its own
  // number.
  d.edges(ab).faces.push(4);
  d.edges(ab).faces.push(6);
  d.edges(bc).faces.push(6);
  d.joints(c).faces.push(6);
  d.joints(c).faces.push(8);
  d.joints(a).faces.push(4);
  EXPECT_EQ(d.common_face(edge_location, ab, edge_location, bc), 6);
  EXPECT_EQ(d.common_face(edge_location, ab, face_location, 4), 4);
  EXPECT_EQ(d.common_face(face_location, 8, edge_location, ab), 0);
  EXPECT_EQ(d.common_face(edge_location, ab, joint_location, c), 6);
  EXPECT_EQ(d.common_face(joint_location, c, joint_location, a), 0);
  EXPECT_EQ(d.common_face(joint_location, c, face_location, 8), 8);
  EXPECT_EQ(d.common_face(face_location, 3, face_location, 3), 3);
  // With three locations the result is a count, and the shared faces are left in face_work from
  // index 1. Here 4 and 6, 6 and 8, and 6 have just 6 in common.
  EXPECT_EQ(d.common_face(edge_location, ab, joint_location, c, edge_location, bc), 1);
  EXPECT_EQ(d.face_work[1], 6);
  EXPECT_EQ(d.common_face(edge_location, ab, joint_location, a, face_location, 4), 1);
  EXPECT_EQ(d.common_face(edge_location, ab, joint_location, c, face_location, 4), 0);
  // A location kind of 0 gives no common face, whatever the other two are.
  EXPECT_EQ(d.common_face(edge_location, ab, 0, 1, face_location, 4), 0);
}

TEST(DomainPrint, HeadingCountsBoundsAndEveryRecord) {
  balance bytes;
  db::layout L;
  L.d.dimension = 2;
  int l = L.polygon({{0, 0}, {2, 0}, {2, 1}});
  L.region(includereg, {l});
  std::string text = capture_file([&](FILE* f) { L.d.print(f, "AFTER BUILD"); });
  char head[200];
  // The heading holds the address of the domain, so the expected text has to be built at run time.
  std::snprintf(head, sizeof head, "AFTER BUILD\n2D DOMAIN @%p has %5d Regions, %5d Loops, %5d Faces, %5d Edges, %5d Joints\n",
                static_cast<const void*>(&L.d), 1, 1, 0, 3, 3);
  // Searching backwards from position 0 can match at the very start alone, so this also proves
  // that nothing is printed before the heading.
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_NE(text.find("Bounds (0,0,"), std::string::npos) << text;
  EXPECT_NE(text.find("\nRegion    1 Tag=0, Layer=1, Base Region=1 includereg\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Loop    1 has    3 Edges"), std::string::npos);
  // The third edge closes the triangle, running from joint 3 back to joint 1.
  EXPECT_NE(text.find("Edge     3  Joints    3 to    1"), std::string::npos);
  EXPECT_NE(text.find("Joint    3"), std::string::npos);
}

}  // namespace
