// Refinement between time steps on tetrahedra at a periodic wall and at a CONTACT wall:
// the cells a spreading pulse had split on both faces of the wall are joined again as it
// flattens, and after every regrid the two faces of the wall still match node for node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "engine/expr/basisinfo.h"
#include "engine/mesh/celltables.h"
#include "support/test_source.h"
#include "time_fixture.h"

namespace {

// After every regrid: the mesh check, every linked face against the face it names, and
// the nodes on the wall x = wall.
class wall_links_watch : public recording_display {
 public:
  // shift: how far the image of a node lies along x (1 across the periodic wall, 0 on
  // the two faces of a CONTACT wall).
  wall_links_watch(double wall_x, double shift_x) : wall(wall_x), shift(shift_x) {}
  void plots_stale(pderec* p, bool meshes) override {
    recording_display::plots_stale(p, meshes);
    if (!meshes) return;
    compmesh& m = problem_mesh(p);
    const std::string check =
        raised_text([&] { m.check_mesh(m.basis, check_shared_sides | check_areas | check_sides); });
    if (check != "<none>") faults.push_back("mesh check: " + check);
    int on_wall = 0;
    for (int n = 1; n <= m.NODES; ++n) {
      if (!m.node_in_use(n)) continue;
      const int image = n <= m.IMAGE.length() ? m.IMAGE[n] : 0;
      if (image > 0 && (!m.node_in_use(image) || m.IMAGE[image] != n))
        faults.push_back("node " + std::to_string(n) + ": its image is gone or not its own");
      on_wall += std::fabs(m.POS[n].x - wall) < 1e-9 ? 1 : 0;
    }
    wall_nodes.push_back(on_wall);
    const int order = basisinfo.order[m.basis];
    const int face_nodes = order == 1 ? 3 : order == 2 ? 6 : 9;
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      for (int f = 1; f <= 4; ++f) {
        const int link = m.NABOR(c, f);
        if (link >= 0) continue;
        const int d = -link;
        int back = 0;
        for (int g = 1; g <= 4; ++g)
          if (d <= m.NCELLS && m.cell_in_use(d) && m.NABOR(d, g) == -c) back = g;
        if (back == 0) {
          faults.push_back("cell " + std::to_string(c) + " names " + std::to_string(d) + ", which does not name it");
          continue;
        }
        // Every node of the face has its image on the linked face, where the wall puts it.
        for (int j = 1; j <= face_nodes; ++j) {
          const int x = m.NODIX(c, tet_face_nodes[order][f][j]);
          const int y = m.IMAGE[x];
          bool on_face = false;
          for (int k = 1; k <= face_nodes; ++k) on_face = on_face || m.NODIX(d, tet_face_nodes[order][back][k]) == y;
          const dpoint3 gap = m.POS[y] - m.POS[x];
          const bool placed = std::fabs(std::fabs(gap.x) - shift) < 1e-9 && std::fabs(gap.y) < 1e-9 && std::fabs(gap.z) < 1e-9;
          if (!on_face || !placed)
            faults.push_back("face " + std::to_string(f) + " of cell " + std::to_string(c) + ": node " +
                             std::to_string(x) + " has no image on the linked face");
        }
        ++linked_faces;
      }
    }
  }
  double wall, shift;
  std::vector<int> wall_nodes;
  std::vector<std::string> faults;
  long linked_faces = 0;
};

int merged_cells(const std::string& log) {
  const std::regex re(R"(\| Refine: \d+ cells split, (\d+) cells merged\n)");
  int total = 0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
    total += std::stoi((*it)[1]);
  return total;
}

class TimeRegridWalls : public TimeRun {};

}  // namespace

// A joined edge on either face of the wall once kept its cut for good (the image shell
// could not follow), so the wall stayed as fine as the pulse had made it. The examples
// join both faces in step, and every regrid leaves them linked face for face.
TEST_F(TimeRegridWalls, CellsSplitOnAPeriodicOrContactWallAreJoinedInStep) {
  struct row {
    const char* example;
    const char* order;  // a SELECT line, or "" for the examples' quadratic cells
    double wall, shift;
  };
  const row rows[] = {
      {"periodic_pulse", "", 0, 1},
      {"contact_pulse", "", 1, 0},
      {"contact_pulse", "  order = 3\n", 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.example) + r.order);
    std::string script = read_test_source("../examples/" + std::string(r.example) + ".pde");
    ASSERT_FALSE(script.empty());
    script.replace(script.find("SELECT\n"), 7, std::string("SELECT\n") + r.order);
    owner.log.clear();
    wall_links_watch watch(r.wall, r.shift);
    prepare(script);
    ASSERT_EQ(solve(), control::state_final_plots) << message;
    ASSERT_GE(watch.wall_nodes.size(), 3u) << owner.log;
    EXPECT_THAT(watch.faults, testing::IsEmpty());
    EXPECT_GT(watch.linked_faces, 0);
    EXPECT_GT(merged_cells(owner.log), 0) << owner.log;
    // The wall lost nodes the pulse had made on it.
    const int most = *std::max_element(watch.wall_nodes.begin(), watch.wall_nodes.end());
    EXPECT_LT(watch.wall_nodes.back(), most) << owner.log;
  }
}
