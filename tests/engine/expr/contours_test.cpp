// Level lines of a two-dimensional table: none above the level, open lines from
// boundary to boundary, closed lines that come back to their start, saddles.
#include <gtest/gtest.h>

#include <functional>

#include "engine/expr/contours.h"
#include "support/lintab_fill.h"

namespace {

// Every point lies on a grid edge where the edge's linear values give the level.
void expect_on_level(dlintab& t, const dpointvector& line, double c) {
  for (int k = 1; k <= line.length(); ++k) EXPECT_NEAR(t.linterp(line[k]), c, 1e-12) << "point " << k;
}

bool segments_cross(dpoint a, dpoint b, dpoint p, dpoint q) {
  auto side = [](dpoint u, dpoint v, dpoint w) { return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x); };
  return side(a, b, p) * side(a, b, q) < 0 && side(p, q, a) * side(p, q, b) < 0;
}

TEST(Contours, NothingAboveTheLevel) {
  dlintab t;
  fill_table(t, 2, {0, 1, 2}, {0, 1}, {}, [](double x, double y, double) { return 1 + x + y; });
  dpointvector2 out;
  EXPECT_EQ(contour_lines(out, t, 0.5), 0);
  EXPECT_EQ(out.length(), 0);
}

TEST(Contours, APlaneGivesOneLineAcrossTheTable) {
  dlintab t;
  fill_table(t, 2, {0, 1, 2}, {0, 0.5, 1}, {}, [](double x, double, double) { return x; });
  dpointvector2 out;
  ASSERT_EQ(contour_lines(out, t, 1.5), 1);
  const dpointvector& line = out[1];
  ASSERT_EQ(line.length(), 3);
  for (int k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(line[k].x, 1.5);
  EXPECT_DOUBLE_EQ(line[1].y, 0);
  EXPECT_DOUBLE_EQ(line[3].y, 1);
  // A level through grid values: the start node equals the level and is not taken twice.
  ASSERT_EQ(contour_lines(out, t, 1), 1);
  expect_on_level(t, out[1], 1);
}

TEST(Contours, AClosedLineRepeatsItsStart) {
  dlintab t;
  fill_table(t, 2, {0, 1, 2}, {0, 1, 2}, {},
             [](double x, double y, double) { return x == 1 && y == 1 ? 2.0 : 0.0; });
  dpointvector2 out;
  ASSERT_EQ(contour_lines(out, t, 1), 1);
  const dpointvector& line = out[1];
  ASSERT_EQ(line.length(), 5);
  EXPECT_DOUBLE_EQ(line[5].x, line[1].x);
  EXPECT_DOUBLE_EQ(line[5].y, line[1].y);
  expect_on_level(t, line, 1);
}

TEST(Contours, TheLinesOfASaddleDoNotCross) {
  for (double c : {0.3, 0.45, 0.6}) {
    SCOPED_TRACE(c);
    dlintab t;
    // Opposite corners above and below the level.
    fill_table(t, 2, {0, 1}, {0, 1}, {}, [](double x, double y, double) {
      return x == y ? (x == 0 ? 1.0 : 0.8) : (x == 0 ? 0.1 : 0.0);
    });
    dpointvector2 out;
    ASSERT_EQ(contour_lines(out, t, c), 2);
    ASSERT_EQ(out[1].length(), 2);
    ASSERT_EQ(out[2].length(), 2);
    EXPECT_FALSE(segments_cross(out[1][1], out[1][2], out[2][1], out[2][2]));
    expect_on_level(t, out[1], c);
    expect_on_level(t, out[2], c);
  }
}

TEST(Contours, ATraceFromAMarkedOrUncrossedEdgeGivesNothing) {
  dlintab t;
  fill_table(t, 2, {0, 1, 2}, {0, 1}, {}, [](double x, double, double) { return x; });
  bvector2 marks;
  marks.resize(2);
  for (int j = 1; j <= 2; ++j) {
    marks[j].resize(3);
    marks[j].fill(0);
  }
  dpointvector line;
  EXPECT_EQ(trace_contour(line, t, marks, {2, 1}, {3, 1}, 0.5), 0);
  EXPECT_EQ(trace_contour(line, t, marks, {1, 1}, {2, 1}, 0.5), 2);
  EXPECT_EQ(trace_contour(line, t, marks, {1, 1}, {2, 1}, 0.5), 0);
}

}  // namespace
