// Arc edges: the five constructions, reuse of an arc, the arcs that cannot be made and the arc box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/domain/domain.h"
#include "support/raised.h"
#include "support/tree_build.h"
#include "tests/engine/domain/domain_build.h"

using db::kPi;
using tb::balance;

namespace {

// Builds arcs between joints of a small layout and checks the stored geometry, the edge numbers
// and the errors. Most tests go through the edge table, which returns a signed edge number:
// positive for a new arc or one met in the same direction, negative for a known arc run backwards.
// The others work on arc_spec alone, without a layout. The kind number selects the construction,
// and arguments a construction does not use are passed as zero or empty.
class Arcs : public testing::Test {
 protected:
  int arc(int kind, int a, int b, int third, dpoint point, double radius, double angle) {
    return L.d.edges.make_arc_edge(L.d.joints, a, b, third, kind, point, radius, angle, L.d.bounds, textlocator{});
  }
  // Drops the sign first, because a reversed arc shares the record stored under the positive
  // number.
  const arc_spec& spec(int e) { return L.d.edges(e < 0 ? -e : e).arc; }

  // Declared before the layout, so it is constructed first and destroyed last and spans the
  // layout's whole life.
  balance bytes;
  db::layout L;
};

TEST_F(Arcs, RadiusArcsPutTheCentreLeftForPositiveRadii) {
  int a = L.joint(0, 0), b = L.joint(2, 0);
  struct radius_case {
    double r;
    dpoint centre;
    double sweep_magnitude;
  };
  // The chord is 2 long, so half of it is 1. Radius 5 puts the centre sqrt(25 - 1), about 4.9,
  // from the chord, with a sweep of 2 asin(1/5), about 0.403. A negative radius mirrors the centre
  // to the other side, and radius 1 leaves it on the chord with a half turn.
  const radius_case cases[] = {
      {1, {1, 0}, kPi},
      {-1, {1, 0}, kPi},
      {5, {1, std::sqrt(24.0)}, 2 * std::asin(0.2)},
      {-5, {1, -std::sqrt(24.0)}, 2 * std::asin(0.2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    int e = arc(2, a, b, 0, {}, c.r, 0);
    ASSERT_GT(e, 0);
    EXPECT_EQ(L.d.edges(e).type, arc_curve);
    EXPECT_NEAR(spec(e).center.x, c.centre.x, 1e-12);
    EXPECT_NEAR(spec(e).center.y, c.centre.y, 1e-12);
    // The sign of the radius chooses the side and is not stored.
    EXPECT_EQ(spec(e).rad[0], std::fabs(c.r));
    EXPECT_NEAR(std::fabs(spec(e).dang), c.sweep_magnitude, 1e-12);
    EXPECT_NEAR(L.d.edges(e).length, std::fabs(c.r) * c.sweep_magnitude, 1e-12);
    EXPECT_TRUE(L.d.edges(e).flags & edge_curved);
  }
  // Radius 1 and -1 give one circle: the second call reused the first edge.
  EXPECT_EQ(L.d.edges.used, 3);
}

TEST_F(Arcs, ARadiusBelowHalfTheChordRaisesWithoutFuzz) {
  dpoint3 s{0, 0, 0}, e{2, 0, 0};
  arc_spec a;
  arc_spec::make_state state;
  // Called on arc_spec directly, where the failure is of kind 1; through the edge table it becomes
  // kind 100 with the radius and half distance added.
  EXPECT_THAT(raised_text([&] { a.from_radius(state, s, e, 0.999, 0); }),
              testing::HasSubstr("Radius too small for distance."));
  EXPECT_EQ(raised([&] { a.from_radius(state, s, e, 0.999, 0); }).kind, 1);
  // Within twice the fuzz the centre sits on the chord.
  a.from_radius(state, s, e, 0.999999, 1e-5);
  // The radius falls short by 1e-6, which corresponds to a height of sqrt(2e-6), about 1.4e-3, so
  // the tolerance is set just above that.
  EXPECT_NEAR(a.center.y, 0, 2e-3);
  EXPECT_FALSE(state.ambiguous);
}

TEST_F(Arcs, ThreePointArcsSweepTheShortWay) {
  // The third joint fixes the circle but need not lie on the arc: the sweep runs from angle 0 to a
  // quarter turn, while (-1, 0) sits on the rest of the circle.
  int s = L.joint(1, 0), e = L.joint(0, 1), t = L.joint(-1, 0);
  int n = arc(0, s, e, t, {}, 0, 0);
  ASSERT_GT(n, 0);
  EXPECT_NEAR(spec(n).center.x, 0, 1e-15);
  EXPECT_NEAR(spec(n).center.y, 0, 1e-15);
  EXPECT_NEAR(spec(n).dang, kPi / 2, 1e-15);
  EXPECT_NEAR(spec(n).ang, 0, 1e-15);
}

TEST_F(Arcs, TheSameArcAgainGivesTheFirstNumberAndReversedItsNegative) {
  int s = L.joint(1, 0), e = L.joint(0, 1);
  int n = arc(1, s, e, 0, {0, 0}, 0, 0);
  EXPECT_EQ(arc(1, s, e, 0, {0, 0}, 0, 0), n);
  // The ends are exchanged, so the caller gets the known edge with a minus sign instead of a
  // second copy.
  EXPECT_EQ(arc(1, e, s, 0, {0, 0}, 0, 0), -n);
  // Within 1% of the radius the centre still matches.
  EXPECT_EQ(arc(1, e, s, 0, {0.005, 0.005}, 0, 0), -n);
  // Four calls so far, one edge.
  EXPECT_EQ(L.d.edges.used, 1);
  // This centre is about 0.028 away, beyond 1% of the radius 1, so a new edge is made. It is still
  // equally far from both ends and thus a valid circle.
  EXPECT_GT(arc(1, e, s, 0, {0.02, 0.02}, 0, 0), n);
}

TEST_F(Arcs, CentreArcsMakeCirclesOrEllipses) {
  int s = L.joint(1, 0), e = L.joint(0, 1), f = L.joint(0, 3);
  int circle = arc(1, s, e, 0, {0, 0}, 0, 30);
  EXPECT_EQ(L.d.edges(circle).type, arc_curve);
  // The angle argument of 30 sets the tilt mark even though a tilt does not change a circle; the
  // length stays a quarter turn.
  EXPECT_EQ(spec(circle).tilted, 1);
  EXPECT_NEAR(L.d.edges(circle).length, kPi / 2, 1e-12);
  // The ends lie on the axes at distances 1 and 3 from the centre, which gives the two radii
  // directly.
  int ellipse = arc(1, s, f, 0, {0, 0}, 0, 0);
  EXPECT_EQ(L.d.edges(ellipse).type, erc_curve);
  EXPECT_DOUBLE_EQ(spec(ellipse).rad[0], 1);
  EXPECT_DOUBLE_EQ(spec(ellipse).rad[1], 3);
  EXPECT_NEAR(L.d.edges(ellipse).length, erc_length(0, kPi / 2, 1, 3), 1e-12);
}

TEST_F(Arcs, ACentreAndAngleMakeTheEndJoint) {
  int s = L.joint(1, 0);
  // Set before the arc is made, because the new end joint takes its source line from the start
  // joint.
  L.d.joints(s).source.line = 7;
  // The end is passed as 0, since this construction computes that joint itself. The sweep of 0.6
  // pi, or 108 degrees, passes the top of the circle, so the box must reach y = 1 although the end
  // joint lies at about 0.95.
  int n = arc(3, s, 0, 0, {0, 0}, 0, 0.6 * kPi);
  ASSERT_GT(n, 0);
  const edgerec& e = L.d.edges(n);
  EXPECT_EQ(L.d.joints.used, 2);
  EXPECT_EQ(e.to_joint, 2);
  EXPECT_NEAR(L.d.joints(2).position.x, std::cos(0.6 * kPi), 1e-15);
  EXPECT_NEAR(L.d.joints(2).position.y, std::sin(0.6 * kPi), 1e-15);
  EXPECT_EQ(L.d.joints(2).source.line, 7);
  // Exact equality: the given angle is stored as it is, not worked out again from the end joint.
  EXPECT_EQ(e.arc.dang, 0.6 * kPi);
  // The box holds the top of the circle, which lies on the arc.
  EXPECT_NEAR(e.box.ymax, 1, 1e-15);
}

TEST_F(Arcs, AGivenSweepComesBackWithItsOwnSign) {
  int a = L.joint(0, 0), b = L.joint(2, 0);
  // A chord of 2 and a quarter turn give the radius 1 / sin(pi/4) = sqrt(2), with the centre 1
  // above the chord. The negative sweep below puts it 1 underneath.
  int ccw = arc(4, a, b, 0, {}, 0, kPi / 2);
  ASSERT_GT(ccw, 0);
  EXPECT_NEAR(spec(ccw).center.x, 1, 1e-12);
  EXPECT_NEAR(spec(ccw).center.y, 1, 1e-12);
  EXPECT_NEAR(spec(ccw).dang, kPi / 2, 1e-12);
  int cw = arc(4, a, b, 0, {}, 0, -kPi / 2);
  EXPECT_NEAR(spec(cw).center.y, -1, 1e-12);
  EXPECT_NEAR(spec(cw).dang, -kPi / 2, 1e-12);
}

TEST_F(Arcs, ArcsThatCannotBeMadeAddNoEdge) {
  const std::string ambiguous = "Arc Specification is ambiguous\n(More than one ellipse satisfies the specification)";
  struct failing_case {
    const char* what;
    int kind;
    dpoint s, e, t, point;
    double radius, angle;
    std::string text;
    int error_kind;
  };
  // For an ellipse A x^2 + B y^2 = 1 about the origin both A and B must be positive. Ends (1, 1)
  // and (2, -1) give A = 0, a pair of lines; ends (2, 2) and (1, 0.5) give A = 1.25 and B = -1, a
  // hyperbola. Kind 100 marks errors in the script's arc, kind 1 an internal one.
  const failing_case cases[] = {
      {"three collinear joints", 0, {0, 0}, {2, 0}, {1, 0}, {}, 0, 0, ambiguous, 100},
      {"radius arc from a joint to itself", 2, {1, 1}, {1, 1}, {}, {}, 1, 0, ambiguous, 100},
      {"ends at equal heights about the centre", 1, {1, 1}, {2, -1}, {}, {0, 0}, 0, 0, ambiguous, 100},
      {"ends that only a hyperbola passes", 1, {2, 2}, {1, 0.5}, {}, {0, 0}, 0, 0, ambiguous, 100},
      {"a kind outside 0 to 4", 5, {0, 0}, {2, 0}, {}, {}, 0, 0, ambiguous, 100},
      {"a zero half-sweep", 4, {0, 0}, {2, 0}, {}, {}, 0, 0, ambiguous, 100},
      {"a centre on the start joint", 1, {0, 0}, {1, 1}, {}, {0, 0}, 0, 0, "Zero-Radius arc", 100},
      {"a centre and angle about the start joint", 3, {0, 0}, {}, {}, {0, 0}, 0, 1, "Zero-Radius arc", 100},
      // Mended fault: the script's arc, not the program, is at fault.
      {"a radius below half the chord", 2, {0, 0}, {4, 0}, {}, {}, 1, 0,
       "Radius too small for distance.\nArc RADIUS 1 is less than half the distance between its ends (2)", 100},
      {"a sweep beyond a half turn", 4, {0, 0}, {2, 0}, {}, {}, 0, 1.5 * kPi, "ANGLE ERROR", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new layout for each case, so the edge count starts at 0 and no earlier arc can be reused.
    db::layout fresh;
    int s = fresh.joint(c.s.x, c.s.y);
    // Kind 3 gets no end joint because it would make its own; the third joint exists for kind 0
    // alone.
    int e = c.kind == 3 ? 0 : fresh.joint(c.e.x, c.e.y);
    int t = c.kind == 0 ? fresh.joint(c.t.x, c.t.y) : 0;
    int joints = fresh.d.joints.used;
    rt_exception x = raised([&] {
      fresh.d.edges.make_arc_edge(fresh.d.joints, s, e, t, c.kind, c.point, c.radius, c.angle, fresh.d.bounds,
                                  textlocator{});
    });
    EXPECT_EQ(x.kind, c.error_kind);
    // Internal errors carry the notice after the message.
    EXPECT_THAT(std::string(x.text() ? x.text() : ""), testing::HasSubstr(c.text));
    EXPECT_EQ(fresh.d.edges.used, 0);
    // Catches an end joint left behind by a centre-and-angle arc that failed.
    EXPECT_EQ(fresh.d.joints.used, joints);
  }
}

TEST(ArcBox, TheBoxOfAnArcHoldsExactlyItsPoints) {
  struct box_case {
    double a, b, tilt_degrees, ang, dang;
  };
  const box_case cases[] = {
      {2, 1, 0, 0.3, 2.5},      {2, 1, 30, 0.3, 2.5},   {3, 0.5, 120, 4, -2.9}, {1, 4, -45, 5.5, 1.2},
      {2, 2, 10, 1, 3.0},       {5, 1, 75, 0, 3.1},     {1.5, 0.2, 200, 2, -1}, {2, 1, 30, 1.4, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tilt_degrees);
    arc_spec s;
    s.center = {1, -2};
    s.rad[0] = c.a;
    s.rad[1] = c.b;
    s.tilt = c.tilt_degrees * kPi / 180;
    s.tilted = 1;
    // The record is filled by hand, so the cosine and sine must be set to agree with the tilt.
    s.tilt_cos = std::cos(s.tilt);
    s.tilt_sin = std::sin(s.tilt);
    s.ang = c.ang;
    s.dang = c.dang;
    dpoint p0 = s.point_at(c.ang), p1 = s.point_at(c.ang + c.dang);
    // Starts from the two ends; extend_box then has to add the extreme points that lie within the
    // sweep.
    dbox3 box{std::fmin(p0.x, p1.x), std::fmin(p0.y, p1.y), 0, std::fmax(p0.x, p1.x), std::fmax(p0.y, p1.y), 0};
    s.extend_box(box);
    // Begins inside out, so the first sampled point replaces both limits.
    dbox3 sampled{1e300, 1e300, 0, -1e300, -1e300, 0};
    constexpr int kSamples = 200000;
    for (int i = 0; i <= kSamples; ++i) sampled.extend_xy(s.point_at(c.ang + c.dang * i / kSamples));
    // Near an extreme the curve is flat, so the samples miss it by an amount that shrinks with the
    // square of the angular step. The second term allows for that and the first for rounding. For
    // radii 2 and 1 and a sweep of 2.5 the total is about 4e-9.
    double tol = 1e-9 * (c.a + c.b) + 2 * (c.a + c.b) * (c.dang / kSamples) * (c.dang / kSamples);
    // The comparison works both ways: a box that is too large fails just like one that cuts the
    // arc.
    EXPECT_NEAR(box.xmin, sampled.xmin, tol);
    EXPECT_NEAR(box.xmax, sampled.xmax, tol);
    EXPECT_NEAR(box.ymin, sampled.ymin, tol);
    EXPECT_NEAR(box.ymax, sampled.ymax, tol);
  }
}

TEST(ArcContains, EndsAndInteriorWithTolerances) {
  arc_spec s;
  s.rad[0] = s.rad[1] = 1;
  s.ang = kPi / 2;
  s.dang = -kPi / 2;  // clockwise from (0,1) to (1,0)
  // The result tells where the point lies: 1 at the start, 2 at the end, 3 between them and 0 off
  // the arc.
  EXPECT_EQ(s.contains({0, 1}, 0), 1);
  EXPECT_EQ(s.contains({1, 0}, 0), 2);
  EXPECT_EQ(s.contains({0.6, 0.8}, 0), 3);
  // On the circle but outside the sweep, which covers the quarter between (0, 1) and (1, 0).
  EXPECT_EQ(s.contains({-0.6, 0.8}, 0), 0);
  // A negative tolerance shrinks the arc, so even its exact end no longer counts.
  EXPECT_EQ(s.contains({1, 0}, -1e-6), 0);
  // This point lies 1e-8 past the end, within the tolerance of 1e-6, and is reported as the end
  // itself.
  EXPECT_EQ(s.contains({std::cos(-1e-8), std::sin(-1e-8)}, 1e-6), 2);
}

}  // namespace
