// The mesh debug display keeps its state per run: a picture shown by one run is seen
// by that run's pane during the pause, never by another run's, and is gone afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/plot/status_display.h"
#include "engine/record/pderec.h"
#include "support/drawlist_decoder.h"
#include "support/problem_stand_ins.h"
#include "support/recording_frontend.h"

namespace {

// Looks at both runs' states while the pause is up.
class watching_frontend : public RecordingFrontend {
 public:
  int pausemsg(const char* title, const char* message) override {
    seen_a = mesh_debug_state(a).cell;
    seen_b = mesh_debug_state(b).cell;
    return RecordingFrontend::pausemsg(title, message);
  }
  const pderec* a = nullptr;
  const pderec* b = nullptr;
  int seen_a = -1, seen_b = -1;
};

TEST(MeshDebugDisplay, StateBelongsToOneRun) {
  test_owner owner;
  watching_frontend fe;
  auto a = std::make_unique<pderec>(&owner, bstring("a"), bstring("."), 1, false);
  auto b = std::make_unique<pderec>(&owner, bstring("b"), bstring("."), 1, false);
  fe.a = a.get();
  fe.b = b.get();
  EXPECT_NE(&mesh_debug_state(a.get()), &mesh_debug_state(b.get()));
  compmesh m(*a, tet4, true, true);
  for (dpoint3 p : {dpoint3{0, 0, 0}, dpoint3{1, 0, 0}, dpoint3{0, 1, 0}, dpoint3{0, 0, 1}}) m.new_node(p, 0);
  m.new_tet(1, 2, 3, 4, 1);
  show_dbcell(&m, 1, "Inverted Cell");
  EXPECT_EQ(fe.seen_a, 1);
  EXPECT_EQ(fe.seen_b, 0);
  EXPECT_EQ(mesh_debug_state(a.get()).cell, 0);
  EXPECT_EQ(mesh_debug_state(a.get()).mesh, nullptr);
  ASSERT_FALSE(fe.messages.empty());
  EXPECT_EQ(fe.messages.back().text, "Inverted Cell");
}

// The lines on the pane's shown list.
int lines_on(const fdrawing& pane) {
  if (!pane.page) return 0;
  int lines = 0;
  for (const dlcommand& c : decode_display(*pane.page->list(1)))
    if (c.op == DLline || c.op == DLlinep) ++lines;
  return lines;
}

// Blanks the pane at the picture's pause and has the pane repaint itself, as the GUI does
// while the run waits.
class repainting_frontend : public RecordingFrontend {
 public:
  int pausemsg(const char* title, const char* message) override {
    if (pictures++ == 0) {
      shown = lines_on(*pane);
      pane->uselist(1);
      pane->swap();
      doplot::redraw_mesh_pane(problem);
      repainted = lines_on(*pane);
    }
    return RecordingFrontend::pausemsg(title, message);
  }
  fdrawing* pane = nullptr;
  pderec* problem = nullptr;
  int pictures = 0, shown = -1, repainted = -1;
};

// Mended fault: the pictures of the mesh debug display went to a canvas that no run ever
// gave them, so an inverted tetrahedron found by the mesh check paused on an empty pane.
// They are drawn on the run's mesh pane, and the pane's repaint shows them again.
TEST(MeshDebugDisplay, AnInvertedCellIsDrawnOnTheRunsPaneAndRepaintedDuringThePause) {
  test_owner owner;
  repainting_frontend fe;
  auto p = std::make_unique<pderec>(&owner, bstring("inverted"), bstring("."), 1, false);
  // The run owns its pane, as the run control makes it.
  p->status_drawing = new fdrawing();
  fe.pane = p->status_drawing;
  fe.problem = p.get();
  compmesh m(*p, tet4, true, true);
  for (dpoint3 q : {dpoint3{0, 0, 0}, dpoint3{1, 0, 0}, dpoint3{0, 1, 0}, dpoint3{0, 0, 1}, dpoint3{1, 1, 1}})
    m.new_node(q, 0);
  m.new_tet(1, 2, 3, 4, 1);
  m.new_tet(2, 4, 3, 5, 1);  // turned over, beside the first
  m.check_mesh(tet4, check_areas);
  ASSERT_GE(fe.pictures, 1);
  ASSERT_FALSE(fe.messages.empty());
  EXPECT_EQ(fe.messages.front().text, "Cell 2 Is Inverted!");
  // The six edges of the cell and of each cell around its nodes, and the box around them.
  EXPECT_GE(fe.shown, 12 + 6);
  EXPECT_EQ(fe.repainted, fe.shown);
  // The picture is over: the repaint is the status display's again.
  EXPECT_EQ(mesh_debug_state(p.get()).mesh, nullptr);
}

}  // namespace

