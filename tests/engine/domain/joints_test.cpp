// Joints: merging within the quanta, feature induction, the merge quanta from the spacing, prints.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/domain/domain.h"
#include "support/capture_file.h"
#include "support/tree_build.h"

using tb::balance;

namespace {

// Drives the joint table: when a new point merges with an earlier joint, what a copied joint
// keeps, how the merge quanta follow from the spacing, and what is printed. The fixture's tests
// add points through one helper that passes the domain's own bounds, so the box and quanta carry
// over from call to call. The spacing and print tests use a bare joint table with no domain around
// it.
class Joints : public testing::Test {
 protected:
  Joints() {
    // Binary-exact quanta, so that "exactly one quantum apart" is exact.
    d.bounds.req_quanta = {0.25, 0.25, 0.25};
  }
  int add(double x, double y) { return d.joints.add_joint(x, y, d.bounds); }

  balance bytes;
  domain d{nullptr};
};

TEST_F(Joints, PointsOneQuantumApartMergeAndSlightlyFartherDoNot) {
  EXPECT_EQ(add(1, 1), 1);
  EXPECT_EQ(d.bounds.quanta.x, 0.25);
  // Both offsets are exactly 0.25 (1.25 - 1 and 1 - 0.75), so the limit itself still merges. The
  // next two points exceed it by 1e-12 on one axis, which is enough for a new joint.
  EXPECT_EQ(add(1.25, 0.75), 1);
  EXPECT_EQ(add(1.25 + 1e-12, 1), 2);
  EXPECT_EQ(add(1, 1.25 + 1e-12), 3);
  EXPECT_EQ(d.joints.used, 3);
  // A point that widens the box is tested against the quanta before it.
  EXPECT_EQ(d.bounds.BOX.xmax, 1.25 + 1e-12);
}

TEST_F(Joints, WithoutFeatureInductionEveryPointIsANewJoint) {
  d.feature_induction = 0;
  EXPECT_EQ(add(2, 3), 1);
  EXPECT_EQ(add(2, 3), 2);
  EXPECT_EQ(d.joints(2).position.x, 2);
}

TEST_F(Joints, TheLowestNumberedJointInTheBoxWins) {
  // The two joints are only 0.2 apart, inside the 0.25 quantum, so merging must be off while they
  // are added.
  d.feature_induction = 0;
  add(0.2, 0);
  add(0, 0);
  d.feature_induction = 2;
  EXPECT_EQ(add(0.1, 0), 1);
  EXPECT_EQ(d.joints.find_joint(0.1, 0, 0.1, 0.1), 1);
  // Joint 1 is 0.25 away in x, outside the 0.1 tolerance, and joint 2 is 0.05 away. The next call
  // is 1 off in z against 0.5, and 0 means nothing was found.
  EXPECT_EQ(d.joints.find_joint(-0.05, 0, 0.1, 0.1), 2);
  EXPECT_EQ(d.joints.find_joint(dpoint3{0, 0, 1}, 1, 1, 0.5), 0);
  // A dead joint still takes part.
  d.joints(1).live = 0;
  // Joint 2 is also within reach, exactly 0.25 away, so a search that skipped dead joints would
  // return 2.
  EXPECT_EQ(add(0.25, 0), 1);
}

TEST_F(Joints, CopiesAreAppendedWithTheirAttributesOnly) {
  int a = add(1, 2);
  jointrec& j = d.joints(a);
  j.BCTAG = 3;
  j.periodic = 5;
  j.pimage = 6;
  j.rimage = 7;
  j.kind = spline_joint;
  j.name = "p";
  j.surface_region = 2;
  j.size = 0.1;
  j.faces.push(4);
  j.source.line = 12;
  int c = d.joints.copy_joint(j);
  EXPECT_EQ(c, 2);
  const jointrec& k = d.joints(c);
  EXPECT_EQ(k.position.y, 2);
  EXPECT_EQ(k.base, a);
  EXPECT_EQ(k.BCTAG, 3);
  EXPECT_EQ(k.periodic, 5);
  EXPECT_EQ(k.pimage, 6);
  EXPECT_EQ(k.kind, spline_joint);
  EXPECT_EQ(k.source.line, 12);
  // From here on, fields given nonzero values in the source must be back at their defaults in the
  // copy.
  EXPECT_EQ(k.rimage, 0);
  EXPECT_EQ(k.surface_region, 0);
  EXPECT_TRUE(k.name.empty());
  EXPECT_EQ(k.size, 0);
  EXPECT_EQ(k.faces.length(), 0);
  EXPECT_EQ(k.has_face(4), 0);
  EXPECT_EQ(j.has_face(4), 4);
  EXPECT_TRUE(j.in_box(1.5, 1.5, 0, 0.5, 0.5, 0));
  EXPECT_FALSE(j.in_box(1.5, 1.5, 0.1, 0.5, 0.5, 0));
}

TEST(JointSpacing, QuantaFollowTheSmallestSpacing) {
  balance bytes;
  struct spacing_case {
    const char* what;
    double second_x;  // the second joint's x; 0 for a table of one joint
    double user_gridlock;
    dpoint3 user_quanta;
    double gridlock;
    dpoint3 quanta;
  };
  const spacing_case cases[] = {
      {"0.3 apart", 0.3, 0, {}, 1e-5, {1e-5, 1e-5, 1e-5}},
      {"30 apart", 30, 0, {}, 1e-3, {1e-3, 1e-3, 1e-3}},
      {"a user gridlock wins", 0.3, 0.01, {}, 0.01, {0.01, 0.01, 0.01}},
      {"user values win per axis", 0.3, 0, {0, 0.5, 0}, 1e-5, {1e-5, 0.5, 1e-5}},
      {"only coincident pairs", 0, 0, {}, 1e145, {1e145, 1e145, 1e145}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jointvec joints;
    boundsrec bounds;
    bounds.req_gridlock = c.user_gridlock;
    bounds.req_quanta = c.user_quanta;
    // new_joint does not merge, so a second_x of 0 leaves two joints at one place.
    joints.new_joint(0, 0);
    joints.new_joint(c.second_x, 0);
    joints.min_spacing(bounds);
    EXPECT_DOUBLE_EQ(bounds.gridlock, c.gridlock);
    EXPECT_DOUBLE_EQ(bounds.quanta.x, c.quanta.x);
    EXPECT_DOUBLE_EQ(bounds.quanta.y, c.quanta.y);
    EXPECT_DOUBLE_EQ(bounds.quanta.z, c.quanta.z);
  }
  jointvec one;
  boundsrec bounds;
  bounds.quanta = {7, 8, 9};
  bounds.gridlock = 3;
  one.new_joint(1, 1);
  one.min_spacing(bounds);
  // A single joint has no spacing: gridlock becomes 0 and the earlier quanta stay.
  EXPECT_EQ(bounds.gridlock, 0);
  EXPECT_EQ(bounds.quanta.y, 8);
}

TEST(JointPrint, LiveAndDeadJoints) {
  balance bytes;
  jointvec joints;
  int a = joints.new_joint(1.5, -2, 0);
  jointrec& j = joints(a);
  j.BCTAG = 2;
  j.pimage = 4;
  j.kind = fixpoint;
  j.edges.push(3);
  j.edges.push(12);
  j.regions.push(1);
  std::string text = capture_file([&](FILE* f) { j.print(f); });
  bstring x, y, z;
  x.from_double(1.5);
  y.from_double(-2);
  z.from_double(0);
  std::string head = std::string("Joint    1 x=") + x.c_str() + " y=" + y.c_str() + " z=" + z.c_str() + "  base=1";
  EXPECT_EQ(text, head + " BCTAG=2 pimage=4 fixpoint\n    2 Edges:     3   12\n    1 Regions:     1\n");
  j.live = 0;
  // The tag, kind and lists are still set, but a dead joint's print stops before them.
  EXPECT_EQ(capture_file([&](FILE* f) { j.print(f); }), head + "  DEAD\n");
}

}  // namespace
