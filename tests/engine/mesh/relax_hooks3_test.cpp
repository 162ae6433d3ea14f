// The smoothing hooks after the 3-D front on hand-made tetrahedra: fresh target sizes,
// the relaxation chosen by RELAX3, the scans with compression, and a stop request.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront3.h"
#include "engine/mesh/relax_hooks3.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/problem_stand_ins.h"
#include "support/recording_frontend.h"
#include "tests/engine/fem/box_mesh.h"
#include "tests/engine/fem/tet_shapes.h"

namespace {

class Hooks3 : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  // The front's largest size is the target size every interior node gets.
  int run(compmesh& m, double size) {
    nodefront3 front(rec.get(), &m, nullptr, size, 4.0);
    return mesh3::relax_hooks3(front, 1);
  }
  static int live_cells(const compmesh& m) {
    int n = 0;
    for (int c = 1; c <= m.NCELLS; ++c) n += m.cell_in_use(c) ? 1 : 0;
    return n;
  }
  static double volume(compmesh& m) {
    double v = 0;
    for (int c = 1; c <= m.NCELLS; ++c)
      if (m.cell_in_use(c)) v += m.cell_volume(c);
    return v;
  }

  test_owner owner;
  RecordingFrontend frontend;
  std::unique_ptr<pderec> rec = std::make_unique<pderec>(&owner, bstring("hooks"), bstring("."), 1, false);
};

// A bipyramid over a ring of three: its axis, three times the target size, goes and the
// three cells become two. A stop request leaves the dead row; otherwise it is compressed.
TEST_F(Hooks3, ALongAxisGoesAndTheMeshIsCompressedUnlessTheRunStops) {
  struct row {
    const char* name;
    int ring;
    bool stop;
    int result;
    int rows;
    int live;
  };
  const row rows[] = {
      {"removed", 3, false, 1, 2, 2},
      {"stopped", 3, true, 0, 3, 2},
      {"ring too large", 10, false, 0, 10, 10},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    compmesh m(*rec, tet4, true, true);
    bipyramid(m, r.ring, false);
    rec->RELAX3 = 0;
    rec->stoplevel.store(r.stop ? 1 : 0);
    const double before = volume(m);
    EXPECT_EQ(run(m, 1), r.result);
    EXPECT_EQ(m.NCELLS, r.rows);
    EXPECT_EQ(live_cells(m), r.live);
    EXPECT_NEAR(volume(m), before, 1e-12);
    for (int c = 1; c <= m.NCELLS; ++c)
      if (m.cell_in_use(c)) {
        EXPECT_GT(m.cell_volume(c), 0) << c;
      }
    if (!r.stop) m.check_mesh(tet4, check_shared_sides | check_areas);
  }
  rec->stoplevel.store(0);
  EXPECT_TRUE(frontend.messages.empty());
}

// The box's centre node moved off the middle: RELAX3 = 3 pulls it back, any other value
// leaves it; either way only the region's interior nodes get the new target size, the
// scans find nothing, and the GRID3 switch times the hooks.
TEST_F(Hooks3, TheRelaxationFollowsRelax3AndOnlyInteriorNodesAreResized) {
  for (int type : {3, 0, 2}) {
    SCOPED_TRACE(type);
    box_domain box;
    compmesh m(*rec, tet4, true, true);
    box_grid(m, box, 2);
    int centre = 0;
    for (int n = 1; n <= m.NODES; ++n)
      if (m.NODEKIND[n] == interior_node) centre = n;
    ASSERT_GT(centre, 0);
    m.KINDEX[centre] = 1;
    m.POS[centre] = dpoint3{0.6, 0.5, 0.5};
    rec->RELAX3 = type;
    program_switches.GRID3[0] = 1;
    CaptureLog log;
    EXPECT_EQ(run(m, 1), 0);
    program_switches.GRID3[0] = 0;
    EXPECT_NE(log.text().find("RELAX_HOOKS3 TIME = "), std::string::npos);
    const double off = m.POS[centre].distance(dpoint3{0.5, 0.5, 0.5});
    if (type == 3) {
      EXPECT_LT(off, 0.02);
    } else {
      EXPECT_NEAR(off, 0.1, 1e-15);
    }
    for (int n = 1; n <= m.NODES; ++n) EXPECT_EQ(m.SCALE[n], n == centre ? 1 : 0.5) << n;
    EXPECT_EQ(live_cells(m), m.NCELLS);
  }
}

}  // namespace
