// The mesh debug display keeps its state per run: a picture shown by one run is seen
// by that run's pane during the pause, never by another run's, and is gone afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "engine/fem/basisinfo.h"
#include "engine/fem/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/record/pderec.h"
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

}  // namespace
