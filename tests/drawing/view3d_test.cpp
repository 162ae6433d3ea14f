// 3-D views, the plot box, projected emitters and surfaces drawn deepest first.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/frontend.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/palette.h"
#include "drawing/surfplot.h"
#include "drawing/viewrec.h"
#include "support/drawlist_decoder.h"
#include "support/raised.h"
#include "support/recording_frontend.h"

namespace {
constexpr double kPi = std::numbers::pi;

boundsrec box(double x0, double y0, double z0, double x1, double y1, double z1) {
  boundsrec b;
  b.BOX = dbox3{x0, y0, z0, x1, y1, z1};
  b.adjust_bounds();
  return b;
}

// A canvas set up on a box as the 3-D plots do: box, view, then the range adapted to the window.
struct BoxCanvas : drawing {
  explicit BoxCanvas(const boundsrec& b, viewrec v = viewrec()) {
    uselist(1);
    setbox3d(b, 0, true, false, 1.1);
    setview(v);
    setrange(frame, true);
  }
  std::vector<dlcommand> cmds() const { return decode_load(*list()); }
};
}  // namespace

TEST(Views, ResolveTurnsEveryKindIntoAngles) {
  boundsrec b = box(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5);
  viewrec eye;
  eye.set_eyepoint(10, 0, 0);
  eye.resolve(b);
  EXPECT_EQ(eye.kind, 1);
  EXPECT_NEAR(eye.azimuth, 0, 1e-15);
  EXPECT_NEAR(eye.eye_radius, 10, 1e-12);
  EXPECT_NEAR(eye.distance, 10 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(eye.polar, kPi / 2, 1e-15);
  EXPECT_NEAR(eye.vx, 10, 1e-12);

  viewrec point;
  point.set_viewpoint(1, 1, 30);
  point.resolve(b);
  EXPECT_NEAR(point.azimuth, kPi / 4, 1e-15);
  EXPECT_NEAR(point.polar, kPi / 3, 1e-15);
  EXPECT_EQ(point.distance, 3);

  viewrec snapped;
  snapped.set_viewpoint(std::cos(0.3), std::sin(0.3), 10);
  snapped.resolve(b);
  EXPECT_NEAR(snapped.azimuth, kPi * 12 / 128, 1e-15);

  viewrec unset;
  unset.kind = 0;
  unset.distance = 9;
  unset.resolve(b);
  EXPECT_EQ(unset.distance, 3);
  EXPECT_NEAR(unset.azimuth, 1.375 * kPi, 1e-15);
  EXPECT_NEAR(unset.vz, 3 * std::cos(kPi / 3), 1e-12);

  viewrec angles;
  angles.set_angles(4, 90, 180);
  angles.place(b, false);
  EXPECT_NEAR(angles.vx, -4 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(angles.vz, 0, 1e-12);
}

TEST(PlotBox, UnitCubeAndDegenerateBoxes) {
  drawing d;
  d.setbox3d(box(0, 0, 0, 1, 1, 1), 0, true, false, 1.1);
  EXPECT_NEAR(d.frame.xmax, 0.55 * std::sqrt(3.0) * 1.1, 1e-12);
  EXPECT_NEAR(d.limits.xmin, -1.0479, 1e-4);
  EXPECT_NEAR(d.corners[7].x, 1.05, 1e-12);
  EXPECT_NEAR(d.corners[1].z, -0.05, 1e-12);

  drawing single;
  rt_exception e = raised([&] { single.setbox3d(box(1, 2, 3, 1, 2, 3), 0, true, false, 1.1); });
  EXPECT_EQ(e.kind, 1);
  EXPECT_STREQ(e.text(), "BAD X-Coordinate Range(1,1) in 3D Plot");
  EXPECT_STREQ(raised_text([&] { single.setbox3d(boundsrec(), 0, true, false, 1.1); }).c_str(),
               "BAD X-Coordinate Range(1e+300,-1e+300) in 3D Plot");

  drawing flat;
  flat.setbox3d(box(0, 0, 2, 4, 2, 2), 0, false, false, 1.1);  // no error: a thin box
  EXPECT_NEAR(flat.span3z, 0.004, 1e-15);

  drawing equal;
  equal.setbox3d(box(0, 0, 0, 2, 1, 5), 0, true, false, 1.1);
  EXPECT_EQ(equal.span3y, 2);
  equal.setbox3d(box(0, 0, 0, 2, 1, 5), 0, true, true, 1.1);
  EXPECT_EQ(equal.span3x, 5);
  EXPECT_EQ(equal.span3y, 5);
  EXPECT_EQ(equal.span3z, 5);
  drawing logs;
  logs.setbox3d(box(1, -1, 1, 100, 1, 10), drawing::kLogX | drawing::kLogY, false, false, 1.1);
  EXPECT_EQ(logs.log3x, 1);
  EXPECT_EQ(logs.log3y, 0);  // a non-positive minimum stays linear
  EXPECT_NEAR(logs.box3.xmax, std::log(100.0), 1e-15);
}

TEST(PlotBox, DefaultViewHidesCorner5AndLabelsTheFrontEdges) {
  boundsrec b = box(0, 0, 0, 1, 1, 1);
  BoxCanvas d(b);
  d.draw_box3d(b, 0, 1, "X", "Y", "Z");
  auto cmds = d.cmds();
  auto is_edge = [&](const dlcommand& c, int i, int j) {
    spoint p = d.map_point(d.pcorners[i]), q = d.map_point(d.pcorners[j]);
    return c.op == DLline && c.f(0) == p.x && c.f(1) == p.y && c.f(2) == q.x && c.f(3) == q.y;
  };
  const int edges[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 6}, {6, 7}, {7, 8}, {8, 5}};
  std::vector<std::string> drawn;
  for (auto& c : cmds)
    for (auto& e : edges)
      if (is_edge(c, e[0], e[1])) drawn.push_back(std::to_string(e[0]) + "-" + std::to_string(e[1]));
  EXPECT_EQ(drawn, (std::vector<std::string>{"1-2", "2-3", "3-4", "4-1", "2-6", "3-7", "4-8", "6-7", "7-8"}));
  // Each name stands at the middle of its edge, moved a twentieth of the edge aside.
  auto name_on = [&](const std::string& name, int i, int j, bool left) {
    const dpoint &pi = d.pcorners[i], &pj = d.pcorners[j];
    double dx = pj.x - pi.x, dy = pj.y - pi.y;
    dpoint o = left ? dpoint{-0.05 * dy, 0.05 * dx} : dpoint{0.05 * dy, -0.05 * dx};
    spoint at = d.map_point(dpoint{pi.x + dx / 2 + o.x, pi.y + dy / 2 + o.y});
    for (size_t k = 1; k < cmds.size(); ++k)
      if (cmds[k].op == DLprint && cmds[k].text() == name)
        return cmds[k - 1].op == DLmove && std::fabs(cmds[k - 1].f(0) - at.x) < 1e-6 &&
               std::fabs(cmds[k - 1].f(1) - at.y) < 1e-6;
    return false;
  };
  EXPECT_TRUE(name_on("X", 1, 2, false));
  EXPECT_TRUE(name_on("Y", 4, 1, false));
  EXPECT_TRUE(name_on("Z", 4, 8, true));
}

TEST(Projection, EmittersOfProjectedPoints) {
  BoxCanvas d(box(0, 0, 0, 1, 1, 1));
  d.label3({0, 0, 0}, "");
  dvector x, y, z;
  x.push(0.5);
  y.push(0.5);
  z.push(0.5);
  d.polyline3(x, y, z);
  EXPECT_TRUE(d.cmds().empty());
  dpoint3vector one;
  one.push({0.5, 0.5, 0.5});
  d.polyline3(one);
  EXPECT_EQ(opcodes(d.cmds()), std::vector<int>{DLmove});
  for (double sweep : {0.1, kPi}) {
    BoxCanvas a(box(0, 0, 0, 1, 1, 1));
    a.arc3z({0.5, 0.5}, 0.5, 0.2, 0.2, 0, sweep);
    auto c = a.cmds();
    EXPECT_EQ(c.size(), sweep < 1 ? 6u : 19u) << sweep;  // a move and 5 or 18 chords
    dbox clip{{0, 0, 0.55, 1}};
    BoxCanvas b(box(0, 0, 0, 1, 1, 1));
    b.arc3z({0.7, 0.5}, 0.5, 0.2, 0.2, 0, kPi, &clip);
    for (auto& l : b.cmds()) EXPECT_EQ(l.op, DLline);
  }
  BoxCanvas o(box(0, 0, 0, 1, 1, 1));
  o.orientbox(3, kPi / 3, 1.375 * kPi);
  auto ops = opcodes(o.cmds());
  int moves = 0, draws = 0, lines = 0;
  for (int op : ops) {
    moves += op == DLmove;
    draws += op == DLdraw;
    lines += op == DLline;
  }
  EXPECT_EQ(moves, 4);
  EXPECT_EQ(draws, 10 + 6 + 6 + 6);
  EXPECT_EQ(lines, 4);
}

TEST(Surfaces, FacesDeepestFirstAndCullingDropsBackFacesOnly) {
  RecordingFrontend fe;
  viewrec view;
  view.set_eyepoint(0.5, 0.5, 10);  // looking down on three stacked squares' triangles
  auto build = [](surfplot& s) {
    s.setnodecount(9);
    for (int level = 0; level < 3; ++level) {
      double z = 0.25 * level;
      int n = 3 * level;
      s.addnode(n + 1, {0, 0, z});
      s.addnode(n + 2, {1, 0, z});
      s.addnode(n + 3, {0, 1, z});
      // Counter-clockwise from above faces the eye; the middle one is turned over.
      if (level == 1) s.addface(n + 1, n + 3, n + 2, 10 + level, 0);
      else s.addface(n + 1, n + 2, n + 3, 10 + level, 0);
    }
  };
  for (bool cull : {false, true}) {
    surfplot s;
    build(s);
    EXPECT_EQ(s.addnode(1, {5, 5, 5}), 1);  // a mapped node keeps its point
    s.setnode(99, {5, 5, 5});
    EXPECT_EQ(s.points.len, 9);
    boundsrec b = box(0, 0, 0, 1, 1, 0.5);
    BoxCanvas d(b, view);
    s.show_3d_surface(d, view, cull);
    std::vector<int> colours;
    int colour = -1;
    for (auto& c : d.cmds()) {
      if (c.op == DLcolorop) colour = static_cast<int>(c.words[0] & 255);
      if (c.op == DLpolyfill) colours.push_back(colour);
    }
    EXPECT_EQ(colours, cull ? std::vector<int>({10, 12}) : std::vector<int>({10, 11, 12})) << cull;
  }
  EXPECT_TRUE(fe.messages.empty());
}
