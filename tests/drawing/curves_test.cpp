// Curves with labels and runs, filled cells, contour bands, elliptic arcs and arrows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "support/drawlist_decoder.h"
#include "support/raised.h"

namespace {
// A canvas mapping the unit square onto itself, with text units of one tenth.
struct UnitCanvas : drawing {
  UnitCanvas() {
    setlimits(0, 0, 1, 1, false);
    textunitx = textunity = 0.1;
  }
  std::vector<dlcommand> cmds() const { return decode_load(*list()); }
};

// n points along y = 0.5, kept for the test's life.
const dpointvector& line_points(int n) {
  static dpointvector p;
  p.len = 0;
  for (int i = 1; i <= n; ++i) p.push(dpoint{i / static_cast<double>(n), 0.5});
  return p;
}

int count_op(const std::vector<dlcommand>& c, int op) {
  int n = 0;
  for (auto& x : c) n += x.op == op;
  return n;
}
}  // namespace

TEST(Curves, ShortCurvesAreDrawnWithoutLabels) {
  UnitCanvas c;
  dpointvector labels;
  c.labelcurve(line_points(1), labels, "a");
  EXPECT_TRUE(c.cmds().empty());
  c.labelcurve(line_points(3), labels, "a");
  EXPECT_EQ(opcodes(c.cmds()), std::vector<int>{DLpoly});
  UnitCanvas no_units;
  no_units.textunitx = no_units.textunity = 0;
  no_units.labelcurve(line_points(50), labels, "a");
  EXPECT_EQ(opcodes(no_units.cmds()), std::vector<int>{DLpoly});
  EXPECT_EQ(labels.len, 0);
}

TEST(Curves, LabelsAreGappedAndKeptApart) {
  UnitCanvas c;
  dpointvector labels;
  const dpointvector& p = line_points(100);
  c.labelcurve(p, labels, "a");  // an empty list accepts the first candidate
  ASSERT_EQ(labels.len, 1);
  auto cmds = c.cmds();
  EXPECT_EQ(count_op(cmds, DLpoly), 2);
  EXPECT_EQ(count_op(cmds, DLline), 2);
  ASSERT_EQ(cmds.back().op, DLprint);
  EXPECT_EQ(cmds.back().text(), "a");
  // The label lies on the curve, near its middle.
  EXPECT_NEAR(labels[1].y, 0.5, 1e-12);
  EXPECT_NEAR(labels[1].x, 0.5, 0.47);
  // Labels keep more than sqrt(2) text units apart, or a curve gets none.
  dpointvector crowd;
  for (int i = 1; i <= 100; ++i) crowd.push(dpoint{i / 100.0, 0.5});
  UnitCanvas d;
  d.labelcurve(p, crowd, "b");
  EXPECT_EQ(crowd.len, 100);
  EXPECT_EQ(opcodes(d.cmds()), std::vector<int>{DLpoly});
}

TEST(Curves, MaskedCurvesDrawRuns) {
  UnitCanvas c;
  dvector x, y;
  bvector marks;
  for (int m : {1, 1, 0, 1, 3, 1, 1}) {
    x.push(x.len + 1);
    y.push(0.5);
    marks.push(static_cast<uint8_t>(m));
  }
  dpointvector labels;
  c.maskedcurve(x, y, labels, "a", marks);
  std::vector<int> run_lengths;
  for (auto& cmd : c.cmds()) run_lengths.push_back(cmd.count() / 2);
  EXPECT_EQ(run_lengths, (std::vector<int>{2, 2, 2}));  // points 1-2, 4-5 and 6-7
  EXPECT_EQ(c.cmds()[1].f(0), 4.0f);
  dvector shorter;
  shorter.push(1);
  EXPECT_EQ(raised_text([&] { c.maskedcurve(x, shorter, labels, "a", marks); }), "LENGTH ERROR");
  EXPECT_EQ(raised_text([&] { c.xycurve(x, shorter, labels, nullptr); }), "LENGTH ERROR");
}

TEST(Fills, TrianglesOutlineTheirEdgesInOrder) {
  UnitCanvas c;
  c.filltri_edges({0, 0}, {1, 0}, {0, 1}, 5, 0, 0);
  EXPECT_EQ(opcodes(c.cmds()), (std::vector<int>{DLcolorop, DLpolyfill}));
  UnitCanvas d;
  d.filltri_edges({0, 0}, {1, 0}, {0, 1}, 5, 0, 7);
  auto cmds = d.cmds();
  ASSERT_EQ(opcodes(cmds), (std::vector<int>{DLcolorop, DLpolyfill, DLcolorop, DLline, DLline, DLline}));
  EXPECT_EQ(cmds[1].count(), 8);  // p1, p2, p3, p1
  // p2-p3, p3-p1, p1-p2
  EXPECT_EQ(std::vector<float>({cmds[3].f(0), cmds[3].f(1), cmds[4].f(0), cmds[4].f(1), cmds[5].f(0), cmds[5].f(1)}),
            std::vector<float>({1, 0, 0, 1, 0, 0}));
  UnitCanvas e;
  e.fillcell6({0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}, 5, 0);
  auto cell = e.cmds();
  ASSERT_EQ(opcodes(cell), (std::vector<int>{DLcolorop, DLpolyfill, DLcolorop, DLpoly}));
  EXPECT_EQ(cell[3].count(), 14);  // closed outline of six points
}

TEST(Fills, ContourBandsOfATriangle) {
  plotattr a;
  const palette& pal = palette::standard();
  struct Case {
    const char* what;
    double z1, z2, z3;
    std::vector<double> levels;
    bool no_below;
    std::vector<int> fills;  // colour of each filled polygon, in order
  };
  const std::vector<Case> cases = {
      {"below the lowest level", 0, 0, 0, {1, 2, 3}, false, {a.levelcolor(1, 2)}},
      {"below, not filled", 0, 0, 0, {1, 2, 3}, true, {}},
      {"three regions", 0, 1, 2, {0.5, 1.5}, false, {a.levelcolor(1, 1), a.levelcolor(1, 1)}},
      {"above the highest level", 5, 6, 7, {1, 2}, false, {}},
      {"no levels", 0, 1, 2, {}, false, {}},
  };
  for (const auto& k : cases) {
    UnitCanvas c;
    c.setattr(&a);
    dvector L;
    for (double v : k.levels) L.push(v);
    c.filltriangle({0, 0}, {1, 0}, {0, 1}, k.z1, k.z2, k.z3, L, k.no_below);
    std::vector<int> fills;
    int colour = -1;
    for (auto& cmd : c.cmds()) {
      if (cmd.op == DLcolorop) colour = static_cast<int>(cmd.words[0] & 255);
      if (cmd.op == DLpolyfill) fills.push_back(colour);
    }
    EXPECT_EQ(fills, k.fills) << k.what;
  }
  (void)pal;
}

TEST(Fills, BandBetweenTwoLevelsIsCutWhereTheValuesCrossThem) {
  UnitCanvas c;
  plotattr a;
  c.setattr(&a);
  dvector L;
  L.push(0.25);
  L.push(0.75);
  L.push(2);
  // u = x: the band 0.25 .. 0.75 is the strip between those x.
  c.filltriangle({0, 0}, {1, 0}, {0, 1}, 0, 1, 0, L, true);
  std::vector<dlcommand> fills;
  for (auto& cmd : c.cmds())
    if (cmd.op == DLpolyfill) fills.push_back(cmd);
  ASSERT_EQ(fills.size(), 2u);
  for (size_t f = 0; f < 2; ++f) {
    float lo = 10, hi = -10;
    for (int i = 0; i < fills[f].count(); i += 2) {
      lo = std::min(lo, fills[f].f(i));
      hi = std::max(hi, fills[f].f(i));
    }
    // Cut points carry a value just below their level, which moves later cuts by a little.
    EXPECT_NEAR(lo, f == 0 ? 0.75 : 0.25, 1e-3) << f;
    EXPECT_NEAR(hi, f == 0 ? 1.0 : 0.75, 1e-3) << f;
  }
}

TEST(Arcs, StepsAndArrows) {
  UnitCanvas c;
  c.ellarc({1, 0}, 1, 1, 0, M_PI, 1, 0);
  auto cmds = c.cmds();
  EXPECT_EQ(cmds.size(), 18u);
  // Half a circle from (1, 0) ends near (-1, 0).
  EXPECT_NEAR(cmds.back().f(2), -1, 0.01);
  EXPECT_NEAR(cmds.back().f(3), 0, 0.01);
  UnitCanvas none;
  none.ellarc({1, 0}, 0, 1, 0, M_PI, 1, 0);
  none.ellarc({1, 0}, 1, 1, 0, 0, 1, 0);
  none.ellarc({1, 0}, 1, 1, 0, 1, 0, 0);  // no step length
  EXPECT_TRUE(none.cmds().empty());
  UnitCanvas rotated;
  rotated.ellarc({0, 0}, 1, 1, 0, 0.1, 1, M_PI / 2);
  EXPECT_NEAR(rotated.cmds().back().f(2), -0.1, 1e-3);  // the step (0, 0.1) turned a quarter
  UnitCanvas arrow;
  arrow.arrow({0.5, 0.5}, 0.25, 0, 0);
  auto a = arrow.cmds();
  ASSERT_EQ(opcodes(a), (std::vector<int>{DLline, DLline, DLline}));
  EXPECT_EQ(a[1].words, (std::vector<uint32_t>{a[0].words[2], a[0].words[3], a[0].words[2], a[0].words[3]}));
  UnitCanvas head;
  head.arrow({0, 0}, 1, 0, 0.1);
  auto h = head.cmds();
  EXPECT_NEAR(h[1].f(2), 1 - 0.0943, 1e-6);
  EXPECT_NEAR(h[1].f(3), -0.0333, 1e-6);
  EXPECT_NEAR(h[2].f(3), 0.0333, 1e-6);
}
