// Edge size features: interpolation in the feature table, its dump, and the 3-D display of an edge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/domain/domain.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/tree_build.h"
#include "tests/engine/domain/domain_build.h"

using tb::balance;

namespace {

class Features : public testing::Test {
 protected:
  Features() {
    line = L.line(L.joint(0, 0), L.joint(4, 0));
    arc = L.centre_arc(L.joint(1, 5), L.joint(0, 6), {0, 5}, 0);  // quarter circle of radius 1
  }
  // Table entries at the given distances along the x axis, sizes 10 * distance + 1.
  void table(edgerec& e, std::vector<double> distances) {
    for (double d : distances) {
      e.feature_points.push(dpoint3{d, 0, 2 * d});
      e.feature_dists.push(d);
      e.feature_sizes.push(10 * d + 1);
    }
  }

  balance bytes;
  db::layout L;
  int line = 0, arc = 0;
};

TEST_F(Features, SizesAreInterpolatedBetweenTableEntries) {
  edgerec& e = L.d.edges(line);
  table(e, {1, 2, 3});
  struct interp_case {
    const char* what;
    double x;
    double size;
    double out_x;
  };
  const interp_case cases[] = {
      {"between entries", 1.5, 16, 1.5},
      {"at an entry", 2, 21, 2},
      {"beyond the last entry: the last", 3.5, 31, 3},
      {"before the first entry: also the last", 0.5, 31, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dpoint3 out;
    // Lines measure from the first table point.
    EXPECT_DOUBLE_EQ(edges::interp_feature(e, L.d.joints, {c.x + 1, 0, 0}, out), c.size);
    EXPECT_DOUBLE_EQ(out.x, c.out_x);
    EXPECT_DOUBLE_EQ(out.z, 2 * c.out_x);
    EXPECT_DOUBLE_EQ(edges::interp_feature(e, L.d.joints, {c.x + 1, 0, 0}), c.size);
    EXPECT_DOUBLE_EQ(edges::interp_feature(e, c.x), c.size);
  }
}

TEST_F(Features, ATableOfOneEntryAnswersEveryQuery) {
  edgerec& e = L.d.edges(line);
  table(e, {2});
  dpoint3 out;
  for (double x : {0.0, 2.0, 7.0}) {
    EXPECT_EQ(edges::interp_feature(e, L.d.joints, {x, 0, 0}, out), 21);
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(edges::interp_feature(e, x), 21);
  }
  // Two entries at one distance give the first of them, not a division by zero.
  edgerec& a = L.d.edges(arc);
  table(a, {0.5, 0.5, 1});
  a.feature_sizes[2] = 99;
  EXPECT_EQ(edges::interp_feature(a, 0.5), 6);
}

TEST_F(Features, ArcsMeasureAlongTheCurve) {
  edgerec& a = L.d.edges(arc);
  table(a, {0, db::kPi / 2});
  // 60 degrees along the quarter circle: two thirds of the way.
  dpoint3 p{0.5, 5 + std::sqrt(0.75), 0}, out;
  EXPECT_NEAR(edges::interp_feature(a, L.d.joints, p, out), 1 + 10 * db::kPi / 3, 1e-12);
  EXPECT_NEAR(out.x, db::kPi / 3, 1e-12);
}

TEST_F(Features, AnEmptyTableIsAnInternalError) {
  EXPECT_THAT(raised_text([&] { edges::interp_feature(L.d.edges(line), 1.0); }),
              testing::HasSubstr("EMPTY FEATURE TABLE"));
}

TEST_F(Features, TheTableDump) {
  edgerec& e = L.d.edges(line);
  table(e, {1});
  CaptureLog log;
  edges::show_featuretable(e);
  bstring one, two, eleven, zero;
  one.from_double(1);
  two.from_double(2);
  eleven.from_double(11);
  zero.from_double(0);
  char row[200];
  std::snprintf(row, sizeof row, "%6d: (%10s,%10s,%10s) D=%s  S=%s\n", 1, one.c_str(), zero.c_str(), two.c_str(),
                one.c_str(), eleven.c_str());
  EXPECT_EQ(log.text(), std::string("EDGE 1 FEATURE TABLE:\n") + row);
}

// Stand-in for the drawing canvas: records the projected 3-D lines it is asked for.
struct recording_canvas {
  void line3(const dpoint3& a, const dpoint3& b) { lines.push_back({a, b}); }
  std::vector<std::pair<dpoint3, dpoint3>> lines;
};

TEST_F(Features, EdgesAreShownAsChordsAtTheStartHeight) {
  int a = L.d.joints.new_joint(2, 0, 3), b = L.d.joints.new_joint(0, 2, 7);
  int quarter = L.centre_arc(a, b, {0, 0}, 0);
  recording_canvas canvas;
  edges::show_3d_edge(L.d.edges(quarter), canvas, L.d.joints);
  ASSERT_EQ(canvas.lines.size(), 21u);
  EXPECT_EQ(canvas.lines[0].first.x, 2);
  EXPECT_NEAR(canvas.lines[0].second.x, 2, 1e-15);
  for (size_t i = 1; i < canvas.lines.size(); ++i) {
    EXPECT_EQ(canvas.lines[i].first.x, canvas.lines[i - 1].second.x);
    EXPECT_EQ(canvas.lines[i].second.z, 3);
    EXPECT_NEAR(std::hypot(canvas.lines[i].second.x, canvas.lines[i].second.y), 2, 1e-12);
  }
  // The last point stops just short of the end joint.
  double angle = std::atan2(canvas.lines.back().second.y, canvas.lines.back().second.x);
  EXPECT_NEAR(angle, db::kPi / 2 * 20 / 20.01, 1e-12);

  edgerec& empty = L.d.edges(line);
  empty.length = 0;
  recording_canvas none;
  edges::show_3d_edge(empty, none, L.d.joints);
  EXPECT_TRUE(none.lines.empty());
}

}  // namespace
