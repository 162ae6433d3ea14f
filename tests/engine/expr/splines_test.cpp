// Spline segments and the root finder: roots kept by range, nearest points, signed distances,
// ray crossings, curvature, and the per-thread nearest-point cache.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "engine/expr/cubic_spec.h"

namespace {

// Exercises the root finder and the geometry of one cubic spline segment. crossing collects the
// roots that fall in its range, and they are read from index 1. The segment tests fill a
// cubic_spec through spline_init from end points, end second derivatives and a parameter length,
// then query it by parameter or by position. Nearest-point searches are cached per thread, so the
// last test runs several threads on one segment and then changes that segment in place.
std::vector<double> roots_of(crossing& c) {
  std::vector<double> out;
  for (int i = 1; i <= c.length(); ++i) out.push_back(c[i]);
  return out;
}

TEST(Roots, AreKeptInsideTheirRangeOnly) {
  struct root_case {
    const char* what;
    double a, b, c, d, lo, hi;
    std::vector<double> roots;
  };
  // The kept range is open and runs from 0 to 1, with hi shifting the upper end: the first cubic
  // is (x - 1)(x - 0.2)(x - 0.3), and its root 1 is lost with hi = -1e-6 but kept with hi = 0.5. A
  // double root is listed twice.
  const root_case cases[] = {
      {"three real roots, 1 dropped at the upper end", 1, -1.5, 0.56, -0.06, 0, -1e-6, {0.2, 0.3}},
      {"three real roots, all kept", 1, -1.5, 0.56, -0.06, 0, 0.5, {1, 0.2, 0.3}},
      {"one real root", 1, 0, 0, -0.125, 0, 0, {0.5}},
      {"no cubic term: the quadratic", 0, 1, -1, 0.25, 0, 0, {0.5, 0.5}},
      {"a tiny cubic term beside a large square term", 1e-9, 1, -1, 0.25, 0, 0, {0.5, 0.5}},
      {"no square term either: the line", 0, 0, 2, -1, 0, 0, {0.5}},
      {"a constant has no root", 0, 0, 0, 3, 0, 0, {}},
      {"complex roots of the quadratic", 0, 1, 0, 1, 0, 0, {}},
      {"roots at the range ends are not kept", 0, 1, -1, 0, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    crossing x(c.lo, c.hi);
    x.cubic_roots(c.a, c.b, c.c, c.d);
    std::vector<double> got = roots_of(x);
    ASSERT_EQ(got.size(), c.roots.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.roots[i], 1e-7);
  }
}

// Straight from (0,0) to (1,1) when bend is 0; bend gives both ends a second derivative.
cubic_spec segment(double bend) {
  cubic_spec s;
  spline_init(s, {0, 0}, {1, 1}, {bend, -bend}, {bend, -bend}, std::sqrt(2.0));
  return s;
}

TEST(Splines, PointsDerivativesAndNearestPoints) {
  cubic_spec s = segment(0);
  double h = s.h;
  dpoint mid = spline_point(s, h / 2);
  EXPECT_NEAR(mid.x, 0.5, 1e-15);
  EXPECT_NEAR(spline_tangent(s, 0.3).x, 1 / h, 1e-15);
  EXPECT_NEAR(spline_parameter(s, {0.5, 0.5}), h / 2, 1e-5 * h);
  EXPECT_NEAR(spline_parameter(s, {0, 1}), h / 2, 1e-5 * h);
  EXPECT_EQ(spline_parameter(s, {3, 2}), h);
  EXPECT_EQ(spline_parameter(s, {-1, -2}), 0);
  dpoint out;
  EXPECT_NEAR(spline_distance(s, {0, 1}, out), std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(out.y, 0.5, 1e-5);
  // Left of the way is positive.
  EXPECT_NEAR(spline_nearest(s, {0, 1}), std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(spline_nearest(s, {1, 0}), -std::sqrt(0.5), 1e-9);
  dpoint3 n = spline_normal(s, {1, 0});
  EXPECT_NEAR(n.x, 1 / h, 1e-12);
  EXPECT_NEAR(n.y, -1 / h, 1e-12);
  EXPECT_EQ(spline_radius(s, {0.2, 0.3}), 1e37);
  dpoint p{1, 0.5};
  spline_push(s, p);
  // The foot of (1, 0.5) on the diagonal has x = (1 + 0.5) / 2 = 0.75.
  EXPECT_NEAR(p.x, 0.75, 1e-5);

  // The tangent is the derivative of the point also on a bent segment.
  cubic_spec b = segment(3);
  for (double t : {0.0, 0.4, 1.1, b.h}) {
    // At 0 and b.h the step of 1e-6 leaves the segment, so spline_point has to continue the cubic
    // there; clamping would halve the slope.
    dpoint d1 = spline_point(b, t + 1e-6), d0 = spline_point(b, t - 1e-6);
    EXPECT_NEAR(spline_tangent(b, t).x, (d1.x - d0.x) / 2e-6, 1e-7);
    EXPECT_NEAR(spline_tangent(b, t).y, (d1.y - d0.y) / 2e-6, 1e-7);
  }
  EXPECT_NEAR(spline_radius(b, spline_point(b, 0)), 1 / std::hypot(3, 3), 1e-4);
}

TEST(Splines, RayCrossingsLeftOfThePoint) {
  cubic_spec s = segment(0);
  EXPECT_EQ(spline_crossings(s, {2, 0.5}), 1);
  EXPECT_EQ(spline_crossings(s, {0.25, 0.5}), 0);
  // A segment that dips below its ends meets a low ray twice.
  cubic_spec u;
  spline_init(u, {0, 0}, {2, 0}, {0, 6}, {0, 6}, 2);
  EXPECT_LT(spline_point(u, 1).y, -0.5);
  // With second derivative 6 throughout, y = 3t(t - 2) and x = t, so y = -0.5 is met near x = 0.09
  // and x = 1.91. Both lie left of 3, but only the first lies left of 1.
  EXPECT_EQ(spline_crossings(u, {3, -0.5}), 2);
  EXPECT_EQ(spline_crossings(u, {1, -0.5}), 1);
}

TEST(Splines, NearestPointCachesAreKeptPerThread) {
  cubic_spec s = segment(2);
  std::vector<dpoint> queries;
  std::vector<double> expected;
  for (int i = 0; i < 50; ++i) {
    queries.push_back({0.02 * i, 1 - 0.015 * i});
    expected.push_back(spline_nearest(s, queries.back()));
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&, w] {
      // Each worker visits the queries with its own start and stride, so the threads ask for
      // different points at the same time; their results must match the main thread's exactly.
      for (int round = 0; round < 200; ++round)
        for (size_t i = w; i < queries.size(); i += 1 + w) {
          double d = spline_nearest(s, queries[i]);
          dpoint3 n = spline_normal(s, queries[i]);
          dpoint t = spline_tangent(s, spline_parameter(s, queries[i]));
          // Each thread writes only its own counter, which is read after the joins. The normal is
          // the tangent turned to the right, (t.y, -t.x).
          if (d != expected[i] || n.x != t.y || n.y != -t.x) ++wrong[w];
        }
    });
  for (auto& t : workers) t.join();
  for (int w = 0; w < 4; ++w) EXPECT_EQ(wrong[w], 0);
  // A segment set up again in place is never answered from the old search.
  double before = spline_nearest(s, queries[3]);
  spline_init(s, {0, 0}, {1, -1}, {0, 0}, {0, 0}, std::sqrt(2.0));
  cubic_spec fresh;
  spline_init(fresh, {0, 0}, {1, -1}, {0, 0}, {0, 0}, std::sqrt(2.0));
  double after = spline_nearest(s, queries[3]);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, spline_nearest(fresh, queries[3]));
}

}  // namespace
