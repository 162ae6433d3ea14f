// 2-D segment crossings with margins, line equations, segment coordinates and nearest points.
#include "baselib/numerics/segment2.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks plane segment geometry on hand-computed cases, starting from crossings and going on to
// line equations and distances. The crossing tests share one output point that is reset before the
// first rejected crossing, so a failed call that wrote to it would show. Later tests contrast
// results clamped to a segment with those that treat it as an endless line, and zero-length
// segments are tried in each group of distance functions.
TEST(Segment2, CrossingWithMargin) {
  const dpoint a{0, 0}, b{2, 2}, c{0, 2}, d{2, 0};
  dpoint out{-1, -1};
  EXPECT_EQ(segment_intersect(a, b, c, d, out, 0), 1);
  EXPECT_DOUBLE_EQ(out.x, 1);
  EXPECT_DOUBLE_EQ(out.y, 1);
  out = {-1, -1};
  // The crossing lies at parameter 0.5 on both segments. A margin of 0.6 demands more than 0.6 and
  // less than 0.4, so nothing can pass.
  EXPECT_EQ(segment_intersect(a, b, c, d, out, 0.6), 0);
  EXPECT_EQ(out.x, -1);  // untouched without a crossing
  EXPECT_EQ(segment_intersect(a, b, dpoint{1, 1}, dpoint{3, 3}, out, 0), 0);   // collinear overlap
  EXPECT_EQ(segment_intersect(a, a, c, d, out, 0), 0);                        // degenerate
  EXPECT_EQ(segment_intersect(a, b, dpoint{0, 1}, dpoint{2, 3}, out, 0), 0);  // parallel

  // A negative margin counts crossings just beyond the ends: here t = 1.005.
  const dpoint p1{0, 0}, p2{1, 0}, q1{1.005, -1}, q2{1.005, 1};
  EXPECT_EQ(segment_intersect(p1, p2, q1, q2, out, 0), 0);
  EXPECT_EQ(segment_intersect(p1, p2, q1, q2, out, -0.01), 1);
  EXPECT_DOUBLE_EQ(out.x, 1.005);
  // End points touching are not inside the open segments.
  EXPECT_EQ(segment_intersect(a, b, b, dpoint{3, 0}, out, 0), 0);

  EXPECT_EQ(segments_cross(0, 0, 2, 2, 0, 2, 2, 0, 0), 1);
  EXPECT_EQ(segments_cross(0, 0, 2, 2, 0, 2, 2, 0, 0.6), 0);
  EXPECT_EQ(segments_cross(0, 0, 1, 0, 1.005, -1, 1.005, 1, -0.01), 1);
  EXPECT_EQ(segments_cross(0, 0, 2, 2, 0, 1, 2, 3, 0), 0);
  // Only an exactly zero denominator is rejected here.
  EXPECT_EQ(segments_cross(0, 0, 1, 0, 0.5, -1, 0.5 + 1e-7, 1, 0), 1);
  // The second line climbs 2e-6 over a run of 1000 and meets y = 0 at x = 500.5, far past the end
  // at x = 1.
  EXPECT_EQ(segment_intersect(dpoint{0, 0}, dpoint{1, 0}, dpoint{0.5, -1e-6}, dpoint{1000.5, 1e-6}, out, 0), 0);
}

TEST(Segment2, LineEquationAndCoordinates) {
  dpoint3 abc;
  line_equation(abc, dpoint{0, 0}, dpoint{1, 0});
  EXPECT_EQ(abc.x, 0);
  EXPECT_EQ(abc.y, -1);
  EXPECT_EQ(abc.z, 0);
  // The coefficients are divided by the segment length: (3, 0, -3) over length 3 becomes (1, 0,
  // -1).
  line_equation(abc, dpoint{1, 1}, dpoint{1, 4});
  EXPECT_EQ(abc.x, 1);
  EXPECT_EQ(abc.y, 0);
  EXPECT_EQ(abc.z, -1);  // x - 1 = 0

  dpoint uv;
  // Both coordinates are in units of the segment length 2, so one unit along and one unit across
  // each give 0.5.
  segment_coords(uv, dpoint{1, 1}, dpoint{0, 0}, dpoint{2, 0});
  EXPECT_EQ(uv.x, 0.5);
  EXPECT_EQ(uv.y, 0.5);
  // The parameter is not clamped: 3 / 2 = 1.5 lies beyond the end.
  EXPECT_EQ(segment_param(dpoint{3, 7}, dpoint{0, 0}, dpoint{2, 0}), 1.5);
  EXPECT_EQ(segment_offset(dpoint{3, -2}, dpoint{0, 0}, dpoint{2, 0}), -1);
}

TEST(Segment2, NearestPointsAndDistances) {
  const dpoint p{0, 0}, q{4, 0};
  dpoint out{9, 9};
  EXPECT_EQ(point_segment_nearest2(out, dpoint{1, 3}, p, q), 3);
  EXPECT_EQ(out.x, 1);
  EXPECT_EQ(out.y, 0);
  EXPECT_EQ(point_segment_nearest2(out, dpoint{7, 4}, p, q), 5);
  EXPECT_EQ(out.x, 4);
  EXPECT_EQ(point_segment_nearest2(out, dpoint{-3, -4}, p, q), 5);
  EXPECT_EQ(out.x, 0);
  out = {9, 9};
  // A zero-length segment still yields the distance to its point, but the output point is left as
  // it was.
  EXPECT_EQ(point_segment_nearest2(out, dpoint{3, 4}, p, p), 5);
  EXPECT_EQ(out.x, 9);

  EXPECT_EQ(point_segment_distance2(dpoint{1, -3}, p, q), 3);
  EXPECT_EQ(point_segment_distance2(dpoint{7, 4}, p, q), 5);
  EXPECT_EQ(point_segment_distance2(dpoint{3, 4}, p, p), 5);  // no NaN for a point segment

  // The distance is to the endless line, so x = 9 beyond the end at 4 adds nothing.
  EXPECT_EQ(signed_line_distance(dpoint{9, 2}, p, q), 2);
  EXPECT_EQ(signed_line_distance(dpoint{9, -2}, p, q), -2);
  EXPECT_EQ(signed_line_distance(dpoint{3, 4}, p, p), 5);
}
