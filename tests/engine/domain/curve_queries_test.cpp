// Curve queries over every curve type: arc-length moves and distances agree, projection keeps
// curve points, nearest points and edges, radii of curvature, and the rejected curve types.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/domain/domain.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/tree_build.h"
#include "tests/engine/domain/domain_build.h"

using db::kPi;
using tb::balance;

namespace {

// One edge of each curve type, built on its own joints.
struct curve_zoo {
  // The order of the add calls matters, because the tests below pick curves by index: 0 is the
  // line, 1 to 3 are arc_curve, 4 to 6 are erc_curve and 7 is the spline. A curve put in the
  // middle would upset the type check and the radius test.
  curve_zoo() {
    auto arc_edge = [&](dpoint s, dpoint e, dpoint c, double tilt) {
      return L.centre_arc(L.joint(s.x, s.y), L.joint(e.x, e.y), c, tilt);
    };
    add("line", L.line(L.joint(0, 0), L.joint(3, 4)));
    // The sign of the radius gives the direction, positive for counter-clockwise. The joints are 2
    // apart, so a magnitude below 1 could not reach both.
    add("counter-clockwise arc", L.radius_arc(L.joint(10, 0), L.joint(12, 0), 1.2));
    add("clockwise arc", L.radius_arc(L.joint(10, 5), L.joint(12, 5), -3));
    // Both ends lie 1 from the centre, so this is still an arc_curve in spite of its tilt of 40
    // degrees.
    add("tilted circle", arc_edge({21, 0}, {20, 1}, {20, 0}, 40));
    add("ellipse", arc_edge({32, 0}, {30, 1}, {30, 0}, 0));
    add("clockwise ellipse", arc_edge({33, -10}, {30, -11}, {30, -10}, 0));
    // Radii 3 and 1.5 about (40, 0), turned by 30 degrees: the ends on the ellipse.
    double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    // p0 lies 3 from the centre in the direction of 30 degrees and p1 lies 1.5 from it at 120
    // degrees, so the ends fall on the two axes.
    dpoint p0{40 + 3 * c, 3 * s}, p1{40 - 1.5 * s, 1.5 * c};
    add("tilted ellipse", arc_edge(p0, p1, {40, 0}, 30));
    int a = L.joint(50, 0), b = L.joint(51, 0.3);
    // The spline has its type, shape and length filled in by hand. The same 1.1 goes to
    // spline_init and to length, and it exceeds the chord of about 1.044.
    int sp = L.d.edges.new_edge(a, b);
    edgerec& e = L.d.edges(sp);
    e.type = cubic_curve;
    spline_init(e.spline, {50, 0}, {51, 0.3}, {0, 0}, {0, 2}, 1.1);
    e.length = 1.1;
    add("spline", sp);
  }
  void add(const char* name, int e) {
    names.push_back(name);
    numbers.push_back(e);
  }
  // The index counts from 0, while the stored edge numbers start at 1.
  const edgerec& edge(size_t i) const { return L.d.edges(numbers[i]); }

  db::layout L;
  std::vector<const char*> names;
  std::vector<int> numbers;
};

// At 41 evenly spaced lengths move_dist makes a point, and the other queries must agree with it:
// get_dist gives the length back, push_to_bdry leaves the point in place and edge_distance finds
// no gap. On the line of length 5, k = 8 gives s = 1 and the point (0.6, 0.8).
TEST(CurveQueries, ArcLengthMovesAndDistancesAgreeOnEveryCurve) {
  balance bytes;
  curve_zoo z;
  for (size_t i = 0; i < z.numbers.size(); ++i) {
    SCOPED_TRACE(z.names[i]);
    const edgerec& e = z.edge(i);
    ASSERT_GT(z.numbers[i], 0);
    ASSERT_EQ(e.type, i == 0 ? line_curve : (i < 4 ? arc_curve : (i < 7 ? erc_curve : cubic_curve)));
    double L = e.length;
    ASSERT_GT(L, 0);
    // The spline's nearest-point search settles to 1e-5 of its length.
    double tol = e.type == cubic_curve ? 2e-5 * L : 1e-9 * L;
    dpoint3 start;
    edges::move_dist(e, z.L.d.joints, 0, start);
    EXPECT_NEAR(start.distance(dpoint{z.L.d.joints(e.from_joint).position.x, z.L.d.joints(e.from_joint).position.y}),
                0, tol);
    for (int k = 0; k <= 40; ++k) {
      double s = L * k / 40;
      dpoint3 p;
      edges::move_dist(e, z.L.d.joints, s, p);
      // Taking fabs leaves the sign of get_dist open, so the check is on its size alone.
      EXPECT_NEAR(std::fabs(edges::get_dist(e, z.L.d.joints, p)), s, tol) << "s=" << s;
      dpoint3 q = p;
      edges::push_to_bdry(e, q);
      // The second term allows for rounding that grows with the coordinate, as for the curves near
      // x = 50.
      EXPECT_NEAR(q.x, p.x, tol + 1e-12 * std::fabs(p.x));
      EXPECT_NEAR(q.y, p.y, tol + 1e-12 * std::fabs(p.y));
      dpoint3 near;
      EXPECT_NEAR(edges::edge_distance(e, z.L.d.joints, p, near, 1e-9), 0, tol);
    }
    dpoint3 end;
    edges::move_dist(e, z.L.d.joints, L, end);
    const dpoint3& E = z.L.d.joints(e.to_joint).position;
    EXPECT_NEAR(end.x, E.x, 10 * tol);
    EXPECT_NEAR(end.y, E.y, 10 * tol);
  }
}

// On a unit circle the arc length equals the angle in radians. Angles past 90 degrees matter here:
// 120 degrees must give 2.0944, where a measure based on the sine alone would fold back to 60
// degrees.
TEST(CurveQueries, ArcDistanceCountsTheWholeAngleFromTheStart) {
  balance bytes;
  db::layout L;
  int e = L.centre_arc(L.joint(1, 0), L.joint(-1, 0), {0, 0}, 0);
  const edgerec& arc = L.d.edges(e);
  for (double degrees : {30.0, 90.0, 120.0, 179.0}) {
    SCOPED_TRACE(degrees);
    double t = degrees * kPi / 180;
    dpoint3 p{std::cos(t), std::sin(t), 0};
    EXPECT_NEAR(edges::get_dist(arc, L.d.joints, p), t, 1e-14);
    // Off the curve the distance is that of p's place on it.
    dpoint3 far{3 * std::cos(t), 3 * std::sin(t), 0};
    EXPECT_NEAR(edges::get_dist(arc, L.d.joints, far), t, 1e-14);
  }
}

// The edge is filled in without a layout: radii 1 and 100, a start at parameter angle 1.2 and a
// sweep of a quarter turn. Length changes very unevenly with angle on such a shape, so a step in
// angle taken from the length could overshoot the sweep.
TEST(CurveQueries, EccentricEllipseMovesSettleInsideTheSweep) {
  balance bytes;
  edgerec e;
  e.type = erc_curve;
  e.arc.rad[0] = 1;
  e.arc.rad[1] = 100;
  e.arc.ang = 1.2;
  e.arc.dang = kPi / 2;
  e.length = erc_length(1.2, kPi / 2, 1, 100);
  jointvec joints;
  joints.new_joint(e.arc.point_at(1.2).x, e.arc.point_at(1.2).y);
  // The table holds one joint, numbered 1, placed at the start of the sweep.
  e.from_joint = 1;
  for (double fraction : {0.5, 0.1, 0.9, 1.0}) {
    SCOPED_TRACE(fraction);
    double s = fraction * e.length;
    dpoint3 p;
    edges::move_dist(e, joints, s, p);
    // Turning the point back into its angle lets erc_length measure the distance covered without
    // relying on get_dist.
    double t = e.arc.param_angle(p);
    EXPECT_GE(t, 1.2 - 1e-9);
    EXPECT_LE(t, 1.2 + kPi / 2 + 1e-9);
    EXPECT_NEAR(erc_length(1.2, t - 1.2, 1, 100), s, 1e-6 * e.length);
  }
}

// The line is 2 long. A move of 5 stops at the end (1, 3), but a move of -1 runs back past the
// start to (1, 0). The z of 7 put in beforehand must survive the first move.
TEST(CurveQueries, MovesAlongALineAreNotClampedBelowTheStart) {
  balance bytes;
  db::layout L;
  int e = L.line(L.joint(1, 1), L.joint(1, 3));
  dpoint3 p{0, 0, 7};
  edges::move_dist(L.d.edges(e), L.d.joints, 5, p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 3);
  EXPECT_EQ(p.z, 7);
  edges::move_dist(L.d.edges(e), L.d.joints, -1, p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 0);
}

// Beyond the end of the line the answer is the joint (2, 0), so (3, 1) is sqrt(2) away, while
// (1.5, -2) still projects inside. For the arc, (6, 0.5) is sqrt(4.25) from the centre, less the
// radius of 1. The point near the centre is equally far from both joints.
TEST(CurveQueries, NearestPointsFallBackToTheNearerJoint) {
  balance bytes;
  db::layout L;
  int line = L.line(L.joint(0, 0), L.joint(2, 0));
  dpoint3 out;
  EXPECT_DOUBLE_EQ(edges::edge_distance(L.d.edges(line), L.d.joints, {3, 1, 0}, out, 0), std::sqrt(2.0));
  EXPECT_EQ(out.x, 2);
  EXPECT_EQ(out.y, 0);
  EXPECT_DOUBLE_EQ(edges::edge_distance(L.d.edges(line), L.d.joints, {1.5, -2, 0}, out, 0), 2);
  EXPECT_EQ(out.x, 1.5);
  // An arc point at the start angle itself goes to the nearer joint.
  int arc = L.centre_arc(L.joint(5, 0), L.joint(4, 1), {4, 0}, 0);
  EXPECT_DOUBLE_EQ(edges::edge_distance(L.d.edges(arc), L.d.joints, {6, 0, 0}, out, 0), 1);
  EXPECT_EQ(out.x, 5);
  EXPECT_DOUBLE_EQ(edges::edge_distance(L.d.edges(arc), L.d.joints, {6, 0.5, 0}, out, 0),
                   std::sqrt(4 + 0.25) - 1);
  // Within the tolerance of the centre: the nearer joint.
  EXPECT_DOUBLE_EQ(edges::edge_distance(L.d.edges(arc), L.d.joints, {4.1, 0.1, 0}, out, 0.5),
                   std::hypot(0.9, 0.1));
}

TEST(CurveQueries, FindEdgeTakesTheFirstWithinToleranceFromTheLast) {
  balance bytes;
  db::layout L;
  dpoint3 out{9, 9, 9};
  // With no edges the result is 0 and the output point keeps its old value.
  EXPECT_EQ(L.d.edges.find_edge(L.d.joints, {0, 0, 0}, out, 1), 0);
  EXPECT_EQ(out.x, 9);
  int a = L.joint(0, 0), b = L.joint(2, 0), c = L.joint(2, 2);
  int first = L.line(a, b), second = L.line(b, c);
  // The point is 0.5 from the second edge and 0.4 from the first. With a tolerance of 1 the later
  // edge wins although the first is nearer.
  EXPECT_EQ(L.d.edges.find_edge(L.d.joints, {1.5, 0.4, 3}, out, 1), second);
  EXPECT_EQ(out.x, 2);
  EXPECT_EQ(out.z, 0);
  // Neither edge is within 0.1, so the nearer one is returned.
  EXPECT_EQ(L.d.edges.find_edge(L.d.joints, {1.5, 0.4, 3}, out, 0.1), first);
  EXPECT_EQ(out.x, 1.5);
  EXPECT_EQ(out.y, 0);
}

TEST(CurveQueries, RadiusOfCurvature) {
  balance bytes;
  curve_zoo z;
  dpoint3 p;
  edges::move_dist(z.edge(1), z.L.d.joints, 0.7, p);
  EXPECT_NEAR(edges::erc_rad(z.edge(1), p), 1.2, 1e-12);
  // The ellipse of radii 2 and 1 at its ends: b^2/a and a^2/b.
  const edgerec& ellipse = z.edge(4);
  EXPECT_NEAR(edges::erc_rad(ellipse, {32, 0, 0}), 0.5, 1e-12);
  EXPECT_NEAR(edges::erc_rad(ellipse, {30, 1, 0}), 4, 1e-12);
  // Tilted: the same values at the axis ends.
  const edgerec& tilted = z.edge(6);
  // The from joint is the end of the long axis, where the radius is 1.5 squared over 3, or 0.75.
  EXPECT_NEAR(edges::erc_rad(tilted, z.L.d.joints(tilted.from_joint).position), 0.75, 1e-12);
}

// The two joints differ in z alone, which makes a vertical edge. Three of the queries raise on it,
// and p must come through push_to_bdry unchanged, since the later distance check uses it again.
TEST(CurveQueries, CurveTypesWithoutAQueryRaise) {
  balance bytes;
  db::layout L;
  int a = L.d.joints.new_joint(0, 0, 0), b = L.d.joints.new_joint(0, 0, 1);
  int v = L.d.edges.make_vline_edge(L.d.joints, a, b, L.d.bounds);
  const edgerec& vline = L.d.edges(v);
  dpoint3 p{0.5, 0.5, 0}, out;
  EXPECT_THAT(raised_text([&] { edges::get_dist(vline, L.d.joints, p); }), testing::HasSubstr("BAD EDGE SHAPE"));
  EXPECT_THAT(raised_text([&] { edges::push_to_bdry(vline, p); }), testing::HasSubstr("ILLEGAL CURVE TYPE"));
  EXPECT_THAT(raised_text([&] { edges::move_dist(vline, L.d.joints, 0.5, out); }),
              testing::HasSubstr("BAD CURVETYPE"));
  EXPECT_EQ(p.x, 0.5);
  // A vertical edge is measured to its nearer joint.
  EXPECT_NEAR(edges::edge_distance(vline, L.d.joints, p, out, 0), std::sqrt(0.5), 1e-15);
  // vline refers to this same record, so it sees the new type without being fetched again.
  L.d.edges(v).type = eqn_curve;
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { edges::edge_distance(vline, L.d.joints, p, out, 0); }),
              testing::HasSubstr("ILLEGAL SHAPE"));
  EXPECT_THAT(log.text(), testing::HasSubstr("ILLEGAL SHAPE=5\n"));
}

}  // namespace
