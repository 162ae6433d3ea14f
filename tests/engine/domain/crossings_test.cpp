// Crossings: segments with every curve (tilted arcs where they lie), walks and arc pairs, and
// the even-odd ray test against a dense polygon of a mixed loop, joint heights included.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "baselib/numerics/segment2.h"
#include "engine/domain/domain.h"
#include "support/tree_build.h"
#include "tests/engine/domain/domain_build.h"

using db::kPi;
using tb::balance;

namespace {

// Implicit value of the arc's full ellipse at p: 1 on the curve.
double on_ellipse(const arc_spec& a, const dpoint& p) {
  // The point is taken relative to the centre and turned into the arc's own axes, so the formula
  // also holds for a tilted arc. With radii 3 and 1, a frame point (3, 0) gives 1 and (1.5, 0)
  // gives 0.25.
  dpoint f = a.to_frame(p - a.center);
  return (f.x / a.rad[0]) * (f.x / a.rad[0]) + (f.y / a.rad[1]) * (f.y / a.rad[1]);
}

// A closed loop of a line, a circular arc, a tilted elliptic arc, a spline and a line,
// whose bottom joint is a corner both of whose edges rise from it.
struct mixed_loop {
  // The edges are created in loop order, and tests rely on the elliptic arc being edge 3.
  mixed_loop() {
    int A = L.joint(2, -1), B = L.joint(5, 1), C = L.joint(5, 4);
    double a = 2.5, b = 1.2, tilt = 20 * kPi / 180, t1 = 0.2, t2 = 2.0;
    auto frame = [&](double t) {
      double u = a * std::cos(t), v = b * std::sin(t);
      return dpoint{u * std::cos(tilt) - v * std::sin(tilt), u * std::sin(tilt) + v * std::cos(tilt)};
    };
    // The centre is placed so that parameter t1 falls exactly on C; D is then the point at t2 on
    // the same ellipse.
    dpoint centre = dpoint{5, 4} - frame(t1);
    dpoint d = centre + frame(t2);
    int D = L.joint(d.x, d.y), E = L.joint(0.5, 1);
    int ab = L.line(A, B);
    int bc = L.radius_arc(B, C, 2);
    // The tilt is given in degrees here, while the points above were computed with it in radians.
    int cd = L.centre_arc(C, D, centre, 20);
    // new_edge only joins the two joints, so the type, the spline and the length are filled in by
    // hand.
    int de = L.d.edges.new_edge(D, E);
    edgerec& s = L.d.edges(de);
    s.type = cubic_curve;
    // One value serves as both the spline's parameter length and the edge length, so the two
    // agree. It is 10 percent over the straight distance to leave room for the bend.
    double h = 1.1 * d.distance(dpoint{0.5, 1});
    spline_init(s.spline, d, {0.5, 1}, {0.5, -1}, {-0.3, 0.8}, h);
    s.length = h;
    int ea = L.line(E, A);
    loop = L.loop({ab, bc, cd, de, ea});
    region = L.region(includereg, {loop});
    // Comes after the loop and the region are complete, and before any test_region call.
    L.d.bound_regions();
  }
  db::layout L;
  int loop, region;
};

TEST(RayTest, AgreesWithADensePolygonOfAMixedLoop) {
  // Being declared first, it is destroyed last, after everything the test builds.
  balance bytes;
  mixed_loop m;
  const domain& d = m.L.d;
  ASSERT_EQ(d.edges(3).type, erc_curve);
  ASSERT_EQ(d.edges(3).arc.tilted, 1);
  std::vector<dpoint> poly = db::sample_loop(d, m.loop, 1000);
  // The joint heights come first so that some rays run exactly through joints, where a crossing
  // could be missed or counted twice. The regular grid would hardly ever hit them.
  std::vector<double> heights;
  for (int j = 1; j <= d.joints.used; ++j) heights.push_back(d.joints(j).position.y);
  for (double y = -1.3; y < 5.6; y += 0.173) heights.push_back(y);
  int tested = 0, inside = 0;
  for (double y : heights) {
    for (double x = -0.7; x < 8.5; x += 0.0917) {
      dpoint p{x, y};
      // The polygon only approximates the curves, so points this close to it could fall on the
      // other side of the true boundary.
      if (db::polygon_distance(poly, p) < 1e-3) continue;
      // A winding number other than 0 means inside, whichever way the loop runs. test_region
      // answers 1 inside and -1 outside.
      int expected = db::winding(poly, p) != 0 ? 1 : -1;
      EXPECT_EQ(d.test_region(dpoint3{x, y, 0}, m.region), expected) << "at (" << x << ", " << y << ")";
      ++tested;
      inside += expected > 0;
    }
  }
  // Keeps the test from passing with nearly all points skipped; the grid offers about 100 points
  // at each of some 40 heights.
  EXPECT_GT(tested, 3000);
  EXPECT_GT(inside, 500);
}

TEST(RayTest, JointsOnTheRayCountWhereTheBoundaryPassesThem) {
  balance bytes;
  struct shape_case {
    const char* what;
    std::vector<dpoint> corners;
    dpoint p;
    int expected;
  };
  // Expected is 1 inside, -1 outside and 0 on the boundary. In the first shape both edges rise
  // from the corner (0,0), so at height 0 the boundary only touches the ray and must not change
  // the answer. In the third, one edge reaches (1,1) from above and the next leaves it downwards,
  // so the corner counts as one crossing.
  const std::vector<shape_case> cases = {
      {"a bottom corner left of the point", {{0, 0}, {1, 1}, {-1, 1}}, {0.9, 0}, -1},
      {"a top corner left of the point", {{0, 0}, {1, 0}, {0.5, 1}}, {0.9, 1}, -1},
      {"a corner the boundary passes through", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}, {1.5, 1}, 1},
      {"a corner passed on the other side", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}, {0.5, 1}, -1},
      {"a ledge the boundary climbs across", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
       {2.5, 1}, 1},
      {"a ledge beside the shape", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {1.5, 1.5}, -1},
      {"a point on a sloped edge", {{0, 0}, {2, 0}, {0, 2}}, {1, 1}, 0},
      {"a point on a level edge", {{0, 0}, {2, 0}, {0, 2}}, {1, 0}, 0},
      {"a point on a corner", {{0, 0}, {2, 0}, {0, 2}}, {2, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db::layout L;
    int l = L.d.loops.new_loop();
    std::vector<int> js;
    for (const dpoint& q : c.corners) js.push_back(L.joint(q.x, q.y));
    // The modulo joins the last corner back to the first; without it the loop would stay open.
    for (size_t i = 0; i < js.size(); ++i) L.d.loops.add_edge(l, L.line(js[i], js[(i + 1) % js.size()]));
    int r = L.region(includereg, {l});
    L.d.bound_regions();
    EXPECT_EQ(L.d.test_region(dpoint3{c.p.x, c.p.y, 0}, r), c.expected);
  }
}

TEST(RayTest, ArcsTouchingOrEndingOnTheRay) {
  balance bytes;
  db::layout L;
  // Upper half circle from (1,0) to (-1,0) closed by the diameter.
  int a = L.joint(1, 0), b = L.joint(-1, 0);
  int arc = L.centre_arc(a, b, {0, 0}, 0);
  int chord = L.line(b, a);
  int r = L.region(includereg, {L.loop({arc, chord})});
  L.d.bound_regions();
  // The top of the arc is at y = 1: (0, 1) lies on it, (0.5, 1) is level with it but outside, and
  // (0, 0.999999) is just below and inside. At height 0 the ray runs along the diameter and
  // through both joints.
  const struct {
    dpoint p;
    int expected;
  } cases[] = {
      {{0, 0.5}, 1},      {{2, 0.5}, -1},   {{0.5, 0}, 0},  {{2, 0}, -1},
      {{0, 1}, 0},        {{0.5, 1}, -1},   {{0, 0.999999}, 1}, {{0.9, 0.1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(L.d.test_region(dpoint3{c.p.x, c.p.y, 0}, r), c.expected);
  }
  // The point is above the top of the arc, and the answer for that is -1, not 0.
  EXPECT_EQ(edges::cross_yline(L.d.edges(arc), L.d.joints, {0, 1.5, 0}), -1);
}

TEST(SegmentCrossings, ArcsCountInteriorCrossingsNearestTheStartFirst) {
  balance bytes;
  db::layout L;
  int arc = L.centre_arc(L.joint(1, 0), L.joint(-1, 0), {0, 0}, 0);
  const edgerec& e = L.d.edges(arc);
  // Filled beforehand to show that the first call leaves the list alone. Its segment differs only
  // in z and so has no length in the plane.
  dpointvector list(3, 3);
  list[1] = {7, 7};
  EXPECT_EQ(edges::cross_edge(e, list, L.d.joints, {1, 1, 0}, {1, 1, 5}, 0.001), 0);
  EXPECT_EQ(list.length(), 3);
  EXPECT_EQ(list[1].x, 7);
  EXPECT_EQ(edges::cross_edge(e, list, L.d.joints, {-2, 0.5, 0}, {2, 0.5, 0}, 0.001), 2);
  // At y = 0.5 the unit circle has x = ±sqrt(1 - 0.25). The positive one comes first although the
  // segment starts at x = -2, because the order follows the arc, which starts at (1, 0).
  EXPECT_NEAR(list[1].x, std::sqrt(0.75), 1e-12);
  EXPECT_NEAR(list[2].x, -std::sqrt(0.75), 1e-12);
  // Through the end joint (-1,0): not counted.
  EXPECT_EQ(edges::cross_edge(e, list, L.d.joints, {-2, 0, 0}, {0, 0, 0}, 0.001), 0);
  // A real segment without crossings empties the list, unlike the one without length above.
  EXPECT_EQ(list.length(), 0);
  // Slightly higher, the segment meets the arc about 0.01 from the joint, well beyond the 0.001
  // margin. It ends at x = 0 and so misses the other side.
  EXPECT_EQ(edges::cross_edge(e, list, L.d.joints, {-2, 0.01, 0}, {0, 0.01, 0}, 0.001), 1);
}

TEST(SegmentCrossings, TiltedArcsAreMetWhereTheyLie) {
  balance bytes;
  mixed_loop m;
  const edgerec& e = m.L.d.edges(3);
  std::vector<dpoint> poly = db::sample_loop(m.L.d, m.loop, 4000);
  // The ellipse arc is samples [2 * 4000, 3 * 4000] of the loop.
  std::vector<dpoint> arc(poly.begin() + 8000, poly.begin() + 12000);
  // The slice stops one sample before the end of the arc, so the end joint is added to close the
  // last chord.
  arc.push_back({m.L.d.joints(e.to_joint).position.x, m.L.d.joints(e.to_joint).position.y});
  dpointvector list;
  int total = 0;
  for (double y = 3.03; y < 6.0; y += 0.25) {
    for (double slope : {-0.7, 0.0, 0.4}) {
      dpoint3 p{0, y, 0}, q{7, y + 7 * slope, 0};
      int n = edges::cross_edge(e, list, m.L.d.joints, p, q, 0);
      int expected = 0;
      // The reference count adds up the hits of the segment with each chord of the sampled arc.
      for (size_t i = 0; i + 1 < arc.size(); ++i) {
        dpoint hit;
        expected += segment_intersect(arc[i], arc[i + 1], dpoint{p.x, p.y}, dpoint{q.x, q.y}, hit, 0);
      }
      EXPECT_EQ(n, expected) << "y=" << y << " slope=" << slope;
      // The right number of crossings could still be at the wrong places, so each one is also
      // checked against the ellipse.
      for (int k = 1; k <= n; ++k) EXPECT_NEAR(on_ellipse(e.arc, list[k]), 1, 1e-12);
      total += n;
    }
  }
  EXPECT_GT(total, 10);
}

// Crossings of two sampled curves, counted on their polygons.
int polygon_crossings(const std::vector<dpoint>& a, const std::vector<dpoint>& b) {
  // Tests each pair of chords, so the cost grows with the product of the two sample counts; the
  // hit point is overwritten each time and only the count is kept.
  int n = 0;
  dpoint hit;
  for (size_t i = 0; i + 1 < a.size(); ++i)
    for (size_t k = 0; k + 1 < b.size(); ++k) n += segment_intersect(a[i], a[i + 1], b[k], b[k + 1], hit, 0);
  return n;
}

// Returns n + 1 points at equal distances along the edge, both ends included.
std::vector<dpoint> sample_edge(const edgerec& e, const jointvec& joints, int n) {
  std::vector<dpoint> out;
  for (int i = 0; i <= n; ++i) {
    dpoint3 p;
    edges::move_dist(e, joints, e.length * i / n, p);
    out.push_back({p.x, p.y});
  }
  return out;
}

TEST(SegmentCrossings, WalksAndArcPairsFindPointsOnBothCurves) {
  balance bytes;
  db::layout L;
  // Radii 3 and 1 about (1, 1), turned by 35 degrees.
  arc_spec t;
  // This copy of the arc is only used to compute points on it: the two ends for the joints, and q
  // between them, which the line then passes through at its middle.
  t.center = {1, 1};
  t.rad[0] = 3;
  t.rad[1] = 1;
  t.tilt = 35 * kPi / 180;
  t.tilted = 1;
  t.tilt_cos = std::cos(t.tilt);
  t.tilt_sin = std::sin(t.tilt);
  dpoint p0 = t.point_at(-0.4), p1 = t.point_at(1.9), q = t.point_at(0.8);
  int tilted = L.centre_arc(L.joint(p0.x, p0.y), L.joint(p1.x, p1.y), {1, 1}, 35);
  ASSERT_EQ(L.d.edges(tilted).type, erc_curve);
  int line = L.line(L.joint(q.x - 3, q.y + 0.9), L.joint(q.x + 3, q.y - 0.9));
  const edgerec& T = L.d.edges(tilted);
  const edgerec& S = L.d.edges(line);
  dpointvector list;
  EXPECT_EQ(edges::walk_crossing(list, T, S, L.d.joints, 0.001), 1);
  ASSERT_EQ(list.length(), 1);
  dpoint3 hit{list[1].x, list[1].y, 0}, foot;
  // The walk settles the chord's crossing by two rounds of projection: on the
  // walked curve exactly, on the other to the chord's bend.
  EXPECT_NEAR(on_ellipse(T.arc, list[1]), 1, 1e-9);
  EXPECT_NEAR(edges::edge_distance(S, L.d.joints, hit, foot, 0), 0, 1e-4);
  // The same roles swapped: the tilted edge is always the one walked.
  EXPECT_EQ(edges::walk_crossing(list, S, T, L.d.joints, 0.001), 1);
  // A curve against itself shares all its points but must report no crossing.
  EXPECT_EQ(edges::walk_crossing(list, T, T, L.d.joints, 0.001), 0);

  // A circle of radius 2 about (1, 0), upper half, against the tilted arc.
  int circle = L.centre_arc(L.joint(3, 0), L.joint(-1, 0), {1, 0}, 0);
  const edgerec& C = L.d.edges(circle);
  int expected = polygon_crossings(sample_edge(C, L.d.joints, 3000), sample_edge(T, L.d.joints, 3000));
  ASSERT_GT(expected, 0);
  // The count and the points must not depend on which arc is given first.
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    int n = swapped ? edges::cross_arcs(list, T, C, L.d.joints, 0.001) : edges::cross_arcs(list, C, T, L.d.joints, 0.001);
    EXPECT_EQ(n, expected);
    for (int k = 1; k <= n; ++k) {
      EXPECT_NEAR(on_ellipse(C.arc, list[k]), 1, 1e-9);
      EXPECT_NEAR(on_ellipse(T.arc, list[k]), 1, 1e-9);
    }
  }
}

TEST(SegmentCrossings, BoundaryScansListDistinctDistances) {
  balance bytes;
  db::layout L;
  int a = L.joint(0, 0), b = L.joint(2, 0), c = L.joint(2, 2), d = L.joint(0, 2);
  L.line(a, b);
  L.line(b, c);
  L.line(c, d);
  L.line(d, a);
  L.centre_arc(L.joint(3, 1), L.joint(1, 1), {2, 1}, 0);  // circle of radius 1 about (2,1), upper half
  dvector distances;
  // The distances run from x = -1. The sides at x = 0 and x = 2 give 1 and 3; the arc, met 0.5
  // above its centre, gives 3 - sqrt(0.75) and 3 + sqrt(0.75).
  EXPECT_EQ(L.d.edges.list_crossings(distances, L.d.joints, {-1, 1.5, 0}, {4, 1.5, 0}, 0.001), 4);
  EXPECT_DOUBLE_EQ(distances[1], 1);
  EXPECT_NEAR(distances[2], 3 - std::sqrt(0.75), 1e-12);
  EXPECT_DOUBLE_EQ(distances[3], 3);
  EXPECT_NEAR(distances[4], 3 + std::sqrt(0.75), 1e-12);
  dpoint3 out;
  // The segment meets both the bottom and the top side, and the crossing nearest its start is the
  // one returned.
  EXPECT_TRUE(L.d.edges.cross_boundary(L.d.joints, {1, -1, 0}, {1, 3, 0}, out, 0.001));
  EXPECT_EQ(out.x, 1);
  EXPECT_EQ(out.y, 0);
  // This segment stays inside the square and below the arc, which begins at y = 1.
  EXPECT_FALSE(L.d.edges.cross_boundary(L.d.joints, {0.5, 0.5, 0}, {1.5, 0.5, 0}, out, 0.001));
}

}  // namespace
