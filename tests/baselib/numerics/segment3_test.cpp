// 3-D nearest points between points, segments and lines; lines from two planes.
#include "baselib/numerics/segment3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "baselib/numerics/dplane.h"
#include "baselib/numerics/line3.h"
#include "support/point_values.h"

// Checks nearest points and distances in space, first on cases worked by hand and then on seeded
// random input compared with brute force or with geometric conditions. The segment tests look at
// the returned distance and at the points it belongs to, because a right distance can hide a point
// off its segment. The line tests build lines from points or planes and then collect crossings in
// a running range whose starting bounds the caller supplies.
TEST(Segment3, PointToSegment) {
  const dpoint3 p{0, 0, 0}, q{2, 0, 0};
  dpoint3 out{9, 9, 9};
  EXPECT_EQ(segment_nearest_point3(out, dpoint3{1, 3, 4}, p, q), 5);
  expect_point(out, 1, 0, 0);
  // The foot at x = 5 is clamped to the end x = 2, leaving the offset (3, 4, 0) of length 5.
  EXPECT_EQ(segment_nearest_point3(out, dpoint3{5, 4, 0}, p, q), 5);
  expect_point(out, 2, 0, 0);
  EXPECT_EQ(segment_nearest_point3(out, dpoint3{-3, 0, 4}, p, q), 5);
  expect_point(out, 0, 0, 0);
  EXPECT_EQ(point_segment_distance(dpoint3{1, 3, 4}, p, q), 5);

  dpoint3 untouched{9, 9, 9};
  // With both ends equal the distance is returned but the output point is not written, so a caller
  // must not read it afterwards.
  EXPECT_EQ(segment_nearest_point3(untouched, dpoint3{0, 3, 4}, p, p), 5);
  expect_point(untouched, 9, 9, 9);
  EXPECT_NEAR(vertex_cosine3(p, dpoint3{1, 0, 0}, dpoint3{1, 1, 0}), std::sqrt(0.5), 1e-15);
}

TEST(Segment3, SegmentToSegmentSpecialCases) {
  dpoint3 P, Q;
  // Crossing perpendicular segments.
  EXPECT_NEAR(segment_nearest3(P, dpoint3{-1, 0, 0}, dpoint3{1, 0, 0}, Q, dpoint3{0, -1, 0}, dpoint3{0, 1, 0}), 0,
              1e-15);
  expect_point(P, 0, 0, 0);
  expect_point(Q, 0, 0, 0);
  // Parallel, overlapping over x in [1, 2], at distance 1.
  EXPECT_EQ(segment_nearest3(P, dpoint3{0, 0, 0}, dpoint3{2, 0, 0}, Q, dpoint3{1, 1, 0}, dpoint3{3, 1, 0}), 1);
  // Each x from 1 to 2 gives the same distance; the middle of the overlap, (1 + 2) / 2 = 1.5, is
  // the one chosen.
  expect_point(P, 1.5, 0, 0);
  expect_point(Q, 1.5, 1, 0);
  // Parallel, apart along their direction.
  EXPECT_EQ(segment_nearest3(P, dpoint3{0, 0, 0}, dpoint3{1, 0, 0}, Q, dpoint3{4, 4, 0}, dpoint3{6, 4, 0}), 5);
  // Without an overlap the facing ends are nearest: (1, 0, 0) to (4, 4, 0) is the offset (3, 4, 0)
  // of length 5.
  expect_point(P, 1, 0, 0);
  expect_point(Q, 4, 4, 0);
  // Degenerate first or second segment.
  EXPECT_EQ(segment_nearest3(P, dpoint3{1, 1, 0}, dpoint3{1, 1, 0}, Q, dpoint3{0, 0, 0}, dpoint3{2, 0, 0}), 1);
  expect_point(Q, 1, 0, 0);
  EXPECT_EQ(segment_nearest3(P, dpoint3{0, 0, 0}, dpoint3{2, 0, 0}, Q, dpoint3{1, 1, 0}, dpoint3{1, 1, 0}), 1);
  expect_point(P, 1, 0, 0);
  expect_point(Q, 1, 1, 0);
}

// Parallel segments running in opposite directions: the overlap rule must use
// the second segment's reversed parameter, or its point falls off the segment.
TEST(Segment3, AntiparallelOverlapMeasuresTheGap) {
  dpoint3 P, Q;
  // The second segment runs from x = 3 down to x = 1, so the middle of the overlap at x = 1.5 is
  // parameter 0.75 on it, not 0.25.
  EXPECT_EQ(segment_nearest3(P, dpoint3{0, 0, 0}, dpoint3{2, 0, 0}, Q, dpoint3{3, 1, 0}, dpoint3{1, 1, 0}), 1);
  expect_point(P, 1.5, 0, 0);
  expect_point(Q, 1.5, 1, 0);
  // Here the second segment's last point faces the first one, so its end parameter is 1 rather
  // than 0.
  EXPECT_EQ(segment_nearest3(P, dpoint3{0, 0, 0}, dpoint3{1, 0, 0}, Q, dpoint3{6, 4, 0}, dpoint3{4, 4, 0}), 5);
  expect_point(Q, 4, 4, 0);
  // The mirrored case: the second segment lies on the low side, and the two first points face each
  // other across (3, 4, 0).
  EXPECT_EQ(segment_nearest3(P, dpoint3{5, 0, 0}, dpoint3{6, 0, 0}, Q, dpoint3{2, 4, 0}, dpoint3{1, 4, 0}), 5);
  expect_point(P, 5, 0, 0);
  expect_point(Q, 2, 4, 0);
}

// The lines meet before p0 (s0 < 0) and q's own parameter must be clamped
// too: s has to follow the clamped t, or the answer is |p0 - q0| = sqrt(2).
TEST(Segment3, BothParametersClamped) {
  dpoint3 P, Q;
  // The lines meet at x = -1, so s = -0.1 is clamped to 0. The best t for that point is -3 / 5,
  // clamped to 0, which gives (1, 1, 0). Projecting this back gives s = 0.1 and the distance 1.
  EXPECT_NEAR(segment_nearest3(P, dpoint3{0, 0, 0}, dpoint3{10, 0, 0}, Q, dpoint3{1, 1, 0}, dpoint3{3, 2, 0}), 1,
              1e-15);
  expect_point(P, 1, 0, 0);
  expect_point(Q, 1, 1, 0);
}

TEST(Segment3, SegmentToSegmentMatchesSampling) {
  // The fixed seed repeats the same segments on each run, so a failure can be reproduced.
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  auto rnd = [&] { return dpoint3{u(gen), u(gen), u(gen)}; };
  for (int n = 0; n < 100; ++n) {
    dpoint3 p0 = rnd(), p1 = rnd(), q0 = rnd(), q1 = rnd();
    dpoint3 P, Q;
    double d = segment_nearest3(P, p0, p1, Q, q0, q1);
    EXPECT_NEAR(d, distance(P, Q), 1e-14);
    // The points must lie on their own segments; the distance check above would also accept two
    // points on the endless lines.
    EXPECT_NEAR(point_segment_distance(P, p0, p1), 0, 1e-12);
    EXPECT_NEAR(point_segment_distance(Q, q0, q1), 0, 1e-12);
    double best = 1e300;
    const int k = 200;
    for (int i = 0; i <= k; ++i)
      for (int j = 0; j <= k; ++j)
        best = std::min(best, distance(p0 + (double(i) / k) * (p1 - p0), q0 + (double(j) / k) * (q1 - q0)));
    // Each sampled pair is a real pair of points, so the true minimum cannot exceed the best
    // sample.
    EXPECT_LE(d, best + 1e-12);
    // Coordinates within -1 to 1 limit a segment to length 3.47. The nearest sample is then at
    // most half a step, 0.0087, away on each segment, and the two errors together stay below 0.02.
    EXPECT_GE(d, best - 0.02);
    EXPECT_EQ(segment_distance3(p0, p1, q0, q1), d);
  }
}

TEST(Parline3, SetAndPlaneIntersection) {
  parline3 line;
  line.set(dpoint3{1, 1, 1}, dpoint3{1, 4, 5});
  EXPECT_EQ(line.length, 5);
  expect_point(line.direction, 0, 0.6, 0.8);

  dplane x0(dpoint3{0, 0, 0}, dpoint3{0, 1, 0}, dpoint3{0, 0, 1});
  dplane y0(dpoint3{0, 0, 0}, dpoint3{0, 0, 1}, dpoint3{1, 0, 0});
  parline3 axis;
  EXPECT_EQ(axis.plane_intersection(x0, y0), 1);
  expect_point(axis.origin, 0, 0, 0);
  expect_point(axis.direction, 0, 0, 1);
  // Swapping the planes turns the cross product of the normals round to -z, yet the direction must
  // remain +z.
  EXPECT_EQ(axis.plane_intersection(y0, x0), 1);  // the sign follows the divisor
  expect_point(axis.direction, 0, 0, 1);

  dplane x1(dpoint3{1, 0, 0}, dpoint3{1, 1, 0}, dpoint3{1, 0, 1});
  parline3 kept;
  kept.origin = {7, 7, 7};
  // x = 0 and x = 1 are parallel and share no line; the call reports 0 and keeps the earlier
  // origin.
  EXPECT_EQ(kept.plane_intersection(x0, x1), 0);
  expect_point(kept.origin, 7, 7, 7);

  // Random planes: the origin lies on both, the direction is across both normals.
  std::mt19937_64 gen(9);
  std::uniform_real_distribution<double> u(-2, 2);
  auto rnd = [&] { return dpoint3{u(gen), u(gen), u(gen)}; };
  for (int n = 0; n < 50; ++n) {
    dplane a(rnd(), rnd(), rnd()), b(rnd(), rnd(), rnd());
    parline3 l;
    // An assertion that stops the test, since the checks below would mean nothing for a line that
    // was not set.
    ASSERT_EQ(l.plane_intersection(a, b), 1);
    EXPECT_NEAR(a.distance(l.origin), 0, 1e-9);
    EXPECT_NEAR(b.distance(l.origin), 0, 1e-9);
    EXPECT_NEAR(dot(l.direction, a.N), 0, 1e-12);
    EXPECT_NEAR(dot(l.direction, b.N), 0, 1e-12);
    EXPECT_NEAR(l.direction.magnitude(), 1, 1e-15);
  }
}

TEST(Parline3x, SegmentCrossing) {
  parline3x line;
  line.direction = {0, 0, 1};
  // The range starts inverted, so the first crossing replaces both bounds. The origin is not set
  // here and is relied on to start at zero.
  line.lowest = 1e37;
  line.highest = -1e37;
  EXPECT_EQ(line.segment_nearest(dpoint3{-1, 0, 2}, dpoint3{1, 0, 2}, 0), 1);
  expect_point(line.hit, 0, 0, 2);
  EXPECT_EQ(line.last, 2);
  EXPECT_EQ(line.segment_nearest(dpoint3{0, -2, -1}, dpoint3{0, 2, -1}, 0), 1);
  EXPECT_EQ(line.lowest, -1);
  EXPECT_EQ(line.highest, 2);
  EXPECT_EQ(line.segment_nearest(dpoint3{1, 0, 5}, dpoint3{3, 0, 5}, 0), 0);  // v = -0.5
  // A positive margin widens the segment here, the reverse of segment_intersect: v = -0.5 is
  // accepted because it is above -0.6.
  EXPECT_EQ(line.segment_nearest(dpoint3{1, 0, 5}, dpoint3{3, 0, 5}, 0.6), 1);
  EXPECT_EQ(line.segment_nearest(dpoint3{0, 0, 5}, dpoint3{0, 0, 6}, 0), 0);  // parallel
  // A parallel segment leaves a huge marker in hit instead of the previous crossing, and the range
  // is not stretched to its z = 6.
  EXPECT_EQ(line.hit.x, 1e300);
  EXPECT_EQ(line.highest, 5);
}
