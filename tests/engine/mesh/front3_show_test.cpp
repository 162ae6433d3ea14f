// The 3-D front's picture on the run's mesh pane: what it draws, the mark by which the
// pane's redraw shows the front again, and what ends that mark (the picture's end, a
// status display, the front's end), and the failed growth's single pause on it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/plot/status_display.h"
#include "engine/record/program_switches.h"
#include "engine/record/runpage.h"
#include "support/drawlist_decoder.h"
#include "support/front3_shapes.h"
#include "support/raised.h"
#include "support/recording_frontend.h"

namespace {

class RecordingPanel : public PDEPanel {
 public:
  void set_problem(pderec*) override {}
  void setrotate(int pane, int flag) override { marks.emplace_back(pane, flag); }
  std::vector<std::pair<int, int>> marks;
};

// The red sides and the numbers the pane shows.
struct picture {
  int sides = 0;
  std::vector<std::string> numbers;
};

class FrontPictureTest : public testing::Test {
 protected:
  FrontPictureTest() : cube(0.5) {
    cube.add_box({0, 0, 0}, {1, 1, 1}, 1);
    cube.activate();
    cube.problem->status_drawing = &pane;
    cube.problem->plotpanel = &panel;
  }
  ~FrontPictureTest() override {
    cube.problem->status_drawing = nullptr;
    cube.problem->plotpanel = nullptr;
  }
  picture shown() const {
    picture out;
    if (!pane.page) return out;
    bool red = false, numbers = false;
    for (const dlcommand& c : decode_display(*pane.page->list(1))) {
      if (c.op == DLcolorop) red = static_cast<int>(c.words.at(0) & 0xFFFF) == palette::standard().red;
      if (c.op == DLtxfont) numbers = ((c.words.at(0) >> 16) & 255) == 80;  // the font size
      if (red && (c.op == DLline || c.op == DLlinep)) ++out.sides;
      if (numbers && c.op == DLprint) out.numbers.push_back(c.text());
    }
    return out;
  }
  // Lines drawn in each pen, and the numbers written in each pen.
  struct pens_used {
    std::map<int, int> lines;
    std::map<int, std::vector<std::string>> numbers;
  };
  pens_used by_pen() const {
    pens_used out;
    if (!pane.page) return out;
    int pen = -1;
    for (const dlcommand& c : decode_display(*pane.page->list(1))) {
      if (c.op == DLcolorop) pen = static_cast<int>(c.words.at(0) & 0xFFFF);
      if (c.op == DLline || c.op == DLlinep) ++out.lines[pen];
      if (c.op == DLprint) out.numbers[pen].push_back(c.text());
    }
    return out;
  }
  void blank() {
    pane.uselist(1);
    pane.swap();
  }
  const dbmesh_state& state() const { return mesh_debug_state(cube.problem.get()); }

  RecordingFrontend front_end;
  front3::shape cube;
  fdrawing pane;
  RecordingPanel panel;
};

}  // namespace

TEST_F(FrontPictureTest, TheFrontIsDrawnWithEachSideOnceAndItsNodeNumbers) {
  nodefront3& f = *cube.front;
  f.show_front("look", false);
  // A closed surface of twelve triangles has eighteen sides; eight corners are numbered.
  const picture p = shown();
  EXPECT_EQ(p.sides, 18);
  EXPECT_EQ(p.numbers.size(), 8u);
  EXPECT_TRUE(front_end.messages_copy().empty());  // not forced: no pause
  // The picture is done: the pane is the status display's again, and not rotatable.
  EXPECT_EQ(state().front_mark, 0);
  EXPECT_EQ(state().front, nullptr);
  ASSERT_FALSE(panel.marks.empty());
  EXPECT_EQ(panel.marks.back(), std::make_pair(0, 0));
}

TEST_F(FrontPictureTest, WhileMarkedThePaneRedrawsTheFrontUntilAStatusDisplayTakesIt) {
  nodefront3& f = *cube.front;
  // As while the picture's pause is up.
  dbmesh_state& s = mesh_debug_state(cube.problem.get());
  s.front = &f;
  s.front_mark = 1;
  blank();
  doplot::redraw_mesh_pane(cube.problem.get());
  EXPECT_EQ(shown().sides, 18);

  // A status display ends the front's hold: the redraw no longer shows the front.
  doplot::status_mesh(cube.target.get(), 3, "Final 3D Mesh", 0, 0, 0, 0);
  EXPECT_EQ(state().front_mark, 0);
  blank();
  doplot::redraw_mesh_pane(cube.problem.get());
  EXPECT_EQ(shown().sides, 0);

  // A front that ends while marked takes its mark with it.
  s.front = &f;
  s.front_mark = 1;
  cube.front.reset();
  EXPECT_EQ(state().front, nullptr);
  EXPECT_EQ(state().front_mark, 0);
  doplot::redraw_mesh_pane(cube.problem.get());
}

TEST_F(FrontPictureTest, AFailedGrowthPausesOnceOnThePictureOfItsFront) {
  cube.problem->batch = 0;  // someone is there to answer
  nodefront3& f = *cube.front;
  f.region = 1;
  f.build_scales();
  f.build_boxes();
  f.active_nodes = 1;
  // Twelve triangles are too many to close around a centre: the front stays.
  const rt_exception e = raised([&] { f.end_growth(3, 2); });
  EXPECT_EQ(e.kind, 0) << (e.text() ? e.text() : "");
  EXPECT_EQ(thread_trace()->pending(), 0);  // answered Continue
  const auto said = front_end.messages_copy();
  ASSERT_EQ(said.size(), 1u);
  // The first node left on the front is the cube's corner, where the size is the front's largest.
  EXPECT_EQ(said[0].text,
            "Mesh Construction Has Failed\nin Layer 3 Region 2!\n(this will leave holes in the mesh)\n"
            "It could not be closed near (0, 0, 0), where the cell size is 0.5:\n"
            "a MESH_SPACING that changes more gradually there, or a larger one, may let it close.");
  EXPECT_EQ(shown().sides, 18);
  EXPECT_EQ(state().front_mark, 0);
}

// Each highlight of the front's picture in its pens: a node with the lines to its ring
// and its advance direction, a taco's four nodes with the closing line and a segment,
// two triangles joined corner to corner, listed nodes along their ring links, a target
// node; the front's sides go to pen 14 behind them. Under LINKHALT, or when forced, the
// picture pauses once; after it nothing stays highlighted.
TEST_F(FrontPictureTest, HighlightsAreDrawnInTheirPensAndPauseUnderLinkHalt) {
  cube.problem->batch = 0;
  nodefront3& f = *cube.front;
  compmesh& F = *f.front_mesh;
  f.node_resize();
  for (int n = 1; n <= F.NODES; ++n) f.rebuild_vertex(n);
  const palette& pens = palette::standard();
  const int corner = cube.front_node_at({0, 0, 0});
  const int a = cube.front_node_at({1, 0, 0}), b = cube.front_node_at({0, 1, 0}), c = cube.front_node_at({0, 0, 1}),
            d = cube.front_node_at({1, 1, 1});
  ASSERT_GT(corner * a * b * c * d, 0);
  // The nodes sharing a triangle with the corner, the corner itself among them.
  std::set<int> around;
  for (int i = 1; i <= F.NODECELLS[corner].length(); ++i)
    for (int k = 1; k <= 3; ++k) around.insert(F.NODIX(F.NODECELLS[corner][i], k));
  const int ring_links = [&] {
    int links = 0;
    for (int x : {corner, a, b})
      for (int y : {corner, a, b})
        if (x < y && f.ring[x].find(y) > 0) ++links;
    return links;
  }();
  lvector listed;
  for (int x : {corner, a, b}) listed.push(x);

  struct row {
    const char* name;
    std::function<void()> show;
    bool halt;
    size_t pauses;
    std::map<int, int> lines;  // pen: lines; the sides' pen is checked apart
    int side_pen;
  };
  const int orange = pens.orange, magenta = pens.magenta, red = pens.red, green = pens.green, black = pens.black;
  const row rows[] = {
      {"node", [&] { f.debug_state[3] = 1, f.show_debug(corner, "node", false); }, false, 0,
       {{red, 0}, {orange, 1}, {magenta, static_cast<int>(around.size()) - 1}, {green, 1}}, 14},
      {"node forced", [&] { f.show_debug(corner, "node", true); }, false, 1, {}, 14},
      {"taco", [&] { f.show_taco2(a, b, c, d, "taco", true, false); }, false, 0,
       {{red, 4}, {black, 1}, {magenta, 1}, {green, 0}}, 14},
      {"taco with segment", [&] { f.show_taco(a, b, c, d, corner, a, "taco", false, false); }, true, 1,
       {{red, 4}, {black, 0}, {magenta, 1}, {green, 1}}, 14},
      {"triangles", [&] { f.show_cells(1, 1, 2, 2, "pair"); }, true, 1, {{red, 6}, {green, 3}}, 14},
      {"triangles without halt", [&] { f.show_cells(1, 1, 2, 2, "pair"); }, false, 0, {{red, 6}, {green, 3}}, 14},
      {"listed", [&] { f.show_ring_links(listed, "list"); }, true, 1, {{red, ring_links}}, 14},
      {"target node", [&] { f.show_mesh_node(corner, "mesh node"); }, false, 0, {}, red},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    blank();
    program_switches.LINKHALT = r.halt ? 1 : 0;
    const size_t before = front_end.messages_copy().size();
    r.show();
    program_switches.LINKHALT = 0;
    f.debug_state[3] = 0;
    EXPECT_EQ(front_end.messages_copy().size() - before, r.pauses);
    const pens_used used = by_pen();
    // Every side once, in the pen the highlight asks for.
    EXPECT_EQ(used.lines.count(r.side_pen) ? used.lines.at(r.side_pen) : 0, 18);
    for (const auto& [pen, count] : r.lines) {
      const int drawn = used.lines.count(pen) ? used.lines.at(pen) : 0;
      EXPECT_EQ(drawn - (pen == r.side_pen ? 18 : 0), count) << "pen " << pen;
    }
    // Nothing stays highlighted.
    const dbmesh_state& s = state();
    EXPECT_EQ(s.front_mark, 0);
    EXPECT_EQ(s.group[0] + s.group[1] + s.group[2] + s.group[3] + s.pair_cells[0] + s.pair_cells[1], 0);
    EXPECT_EQ(s.list_on, 0);
    EXPECT_EQ(f.debug_state[0] + f.debug_state[2], 0);
  }
  // The target node's number is written in pen 12.
  blank();
  f.show_mesh_node(corner, "mesh node");
  const pens_used used = by_pen();
  ASSERT_EQ(used.numbers.count(12), 1u);
  EXPECT_EQ(used.numbers.at(12), std::vector<std::string>{std::to_string(f.mesh_node[corner])});
}

// Nobody answers a batch child's pauses: a picture that LINKHALT asked for is passed and
// the run goes on; a forced picture, which shows a failure, ends the run at the next call.
TEST_F(FrontPictureTest, AnUnansweredRunGoesOnPastALinkHaltPictureButNotPastAFailure) {
  cube.problem->batch = 1;
  nodefront3& f = *cube.front;
  const int corner = cube.front_node_at({0, 0, 0});
  ASSERT_GT(corner, 0);
  auto traced = [] { TRACE("front3_show_test::traced"); };
  program_switches.LINKHALT = 1;
  f.show_cells(1, 1, 2, 2, "pair");
  traced();
  f.show_debug(corner, "node", false);
  traced();
  f.show_debug(corner, "ILLEGAL LINK", true);
  EXPECT_EQ(raised(traced).kind, 1);
  program_switches.LINKHALT = 0;
  f.show_front("Mesh Construction Has Failed", true);
  EXPECT_EQ(raised(traced).kind, 1);
  EXPECT_TRUE(front_end.messages_copy().empty());
  cube.problem->batch = 0;
}

TEST_F(FrontPictureTest, AFailedSheetLinkPausesWithItsPattern) {
  cube.problem->batch = 0;
  cube.front->sheet_link_failed(0x12);
  const auto said = front_end.messages_copy();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].text, "SHEET_LINK 012 FAILED!");
}

TEST_F(FrontPictureTest, StepsAreShownByRegionThenHaltOrMovieThenTheVertexRange) {
  nodefront3& f = *cube.front;
  f.region = 2;
  struct row {
    int region, halt, movie, first, last, step;
    bool shown;
  };
  const row rows[] = {
      {0, 0, 0, 0, 0, 0, true},   {0, 0, 0, 1, 5, 0, false}, {0, 0, 0, 1, 5, 3, true}, {0, 0, 0, 1, 5, 6, false},
      {3, 1, 1, 0, 0, 0, false},  {2, 1, 0, 1, 5, 9, true},  {0, 0, 1, 1, 5, 9, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.region << r.halt << r.movie << r.first << r.last << r.step);
    program_switches.SHOWREGION = r.region;
    program_switches.LINKHALT = static_cast<uint8_t>(r.halt);
    program_switches.LINKMOVIE = static_cast<uint8_t>(r.movie);
    program_switches.SHOWVERTEX = r.first;
    program_switches.SHOWVERTEX2 = r.last;
    EXPECT_EQ(f.step_shown(r.step), r.shown);
  }
  program_switches.SHOWREGION = 0;
  program_switches.LINKHALT = 0;
  program_switches.LINKMOVIE = 0;
  program_switches.SHOWVERTEX = 0;
  program_switches.SHOWVERTEX2 = 0;
}
