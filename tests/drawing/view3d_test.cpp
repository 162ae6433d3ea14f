// 3-D views, the plot box, projected emitters and surfaces drawn deepest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <utility>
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
  // Each name stands beside the middle of its edge, on the side away from the box.
  auto name_on = [&](const std::string& name, int i, int j, bool left) {
    const dpoint &pi = d.pcorners[i], &pj = d.pcorners[j];
    const spoint a = d.map_point(pi), b = d.map_point(pj);
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (size_t k = 1; k < cmds.size(); ++k)
      if (cmds[k].op == DLprint && cmds[k].text() == name && cmds[k - 1].op == DLmove) {
        const double px = cmds[k - 1].f(0) - a.x, py = cmds[k - 1].f(1) - a.y;
        const double along = (px * dx + py * dy) / len2, aside = (dx * py - dy * px) / len2;
        return std::fabs(along - 0.5) < 0.1 && (left ? aside > 0 : aside < 0);
      }
    return false;
  };
  EXPECT_TRUE(name_on("X", 1, 2, false));
  EXPECT_TRUE(name_on("Y", 4, 1, false));
  EXPECT_TRUE(name_on("Z", 4, 8, true));
}

namespace {

// The printed texts of a list with the page point each stands at.
std::vector<std::pair<std::string, spoint>> placed_texts(const std::vector<dlcommand>& cmds) {
  std::vector<std::pair<std::string, spoint>> out;
  for (size_t k = 1; k < cmds.size(); ++k)
    if (cmds[k].op == DLprint && cmds[k - 1].op == DLmove)
      out.emplace_back(cmds[k].text(), spoint{cmds[k - 1].f(0), cmds[k - 1].f(1)});
  return out;
}

}  // namespace

// Each labelled edge carries the values at its two ends ("0" and "2" on an x edge over
// [0, 2]), written beside its ends; round values between them stand where they lie.
TEST(PlotBox, EachEdgeCarriesItsEndValuesAndTicksBetween) {
  boundsrec b = box(0, 0, 0, 2, 1, 0.075);
  BoxCanvas d(b);
  d.draw_box3d(b, 0, 0.075, "X", "Y", "Z");
  const auto placed = placed_texts(d.cmds());
  std::vector<std::string> texts;
  for (const auto& t : placed) texts.push_back(t.first);
  auto count = [&](const std::string& s) { return std::count(texts.begin(), texts.end(), s); };
  // Three edges start at 0; x ends at 2, y at 1, z at 0.075.
  EXPECT_GE(count("0"), 3) << ::testing::PrintToString(texts);
  EXPECT_GE(count("2"), 1);
  EXPECT_GE(count("1"), 1);
  EXPECT_EQ(count("0.075"), 1);
  // The x end values stand beside the ends of edge 1-2, the x name beside its middle.
  auto nearest = [&](const std::string& text, const dpoint& at) {
    const spoint p = d.map_point(at);
    double best = 1e9;
    for (const auto& t : placed)
      if (t.first == text) best = std::min<double>(best, std::hypot(t.second.x - p.x, t.second.y - p.y));
    return best;
  };
  const double edge = std::hypot(d.pcorners[2].x - d.pcorners[1].x, d.pcorners[2].y - d.pcorners[1].y);
  EXPECT_LT(nearest("2", d.pcorners[2]), 0.1 * edge);
  // A round value between, x = 1.2, stands beside the projection of (1.2, y0, z0).
  dpoint at;
  dpoint3 w = d.corners[1];
  w.x = 1.2;
  d.projection.project(at, w);
  EXPECT_LT(nearest("1.2", at), 0.1 * edge) << ::testing::PrintToString(texts);
}

// Turned so that an edge is seen nearly end on, the values between its ends are not
// printed over each other or over its end values.
TEST(PlotBox, AShortEdgeGetsNoLabelsOverEachOther) {
  boundsrec b = box(0, 0, 0, 1, 1, 1);
  for (double azimuth : {0.0, 1.0, 89.0, 90.0, 180.0, 269.0, 315.0}) {
    viewrec v;
    v.set_angles(3, 60, azimuth);
    BoxCanvas d(b, v);
    d.draw_box3d(b, 0, 1, "X", "Y", "Z");
    const auto texts = placed_texts(d.cmds());
    const double h = 1.0 / 45;  // a value text's height on the page, about
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = i + 1; j < texts.size(); ++j) {
        // The values at the ends of an edge seen end on stand at its ends, however near.
        auto end_value = [](const std::string& t) { return t == "0" || t == "1"; };
        if (end_value(texts[i].first) && end_value(texts[j].first)) continue;
        const double apart = std::hypot(texts[i].second.x - texts[j].second.x, texts[i].second.y - texts[j].second.y);
        EXPECT_GT(apart, 0.5 * h) << azimuth << ": '" << texts[i].first << "' and '" << texts[j].first << "'";
      }
  }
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
