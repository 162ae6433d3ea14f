// The 3-D front's picture on the run's mesh pane: what it draws, the mark by which the
// pane's redraw shows the front again, and what ends that mark (the picture's end, a
// status display, the front's end), and the failed growth's single pause on it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/plot/status_display.h"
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
  EXPECT_EQ(said[0].text, "Mesh Construction Has Failed\nin Layer 3 Region 2!\n(this will leave holes in the mesh)");
  EXPECT_EQ(shown().sides, 18);
  EXPECT_EQ(state().front_mark, 0);
}
