// Refinement between time steps on tetrahedra: a pulse carried through a box is
// followed by cuts ahead of it and joins behind it, the mesh whole after every regrid and
// each regrid's split and merged cells told in the problem log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/mesh/celltables.h"
#include "support/mesh_builders.h"
#include "time_fixture.h"

namespace {

// A round pulse of width 0.07 rides a stream of speed 1 through the box 0.6 x 0.3 x 0.3
// of straight tetrahedra, from x = 0.3 to the far wall.
constexpr double kLength = 0.6, kSide = 0.3;

std::string box_pulse(int order, const std::string& select) {
  return "TITLE 'box pulse'\nSELECT\n  ngrid = 2\n  order = " + std::to_string(order) +
         "\n  errlim = 3e-2\n  smoothinit = off\n" + select +
         "COORDINATES\n  cartesian3\nVARIABLES\n  u\nDEFINITIONS\n  s2 = 0.0049 + 4e-3*t\n"
         "  exact = (0.0049/s2)^1.5*exp(-((x - 0.3 - t)^2 + (y - 0.15)^2 + (z - 0.15)^2)/s2)\n"
         "INITIAL VALUES\n  u = exact\nEQUATIONS\n  dt(u) + dx(u) = 1e-3*div(grad(u))\nEXTRUSION\n  z = 0, 0.3\n"
         "BOUNDARIES\n  SURFACE 1 VALUE(u) = exact\n  SURFACE 2 VALUE(u) = exact\n  REGION 1\n    START(0, 0)\n"
         "    VALUE(u) = exact\n    LINE TO (0.6, 0) TO (0.6, 0.3) TO (0, 0.3) TO CLOSE\nTIME 0 TO 0.3\nEND\n";
}

// The areas of the box's six walls (x = 0, x = 0.6, y = 0, y = 0.3, z = 0, z = 0.3) from
// the boundary faces of the live cells; -1 in the last entry for a face on no wall.
std::array<double, 7> wall_areas(const compmesh& m) {
  const double planes[6][2] = {{0, 0}, {0, kLength}, {1, 0}, {1, kSide}, {2, 0}, {2, kSide}};
  std::array<double, 7> area{};
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int f = 1; f <= 4; ++f) {
      if (m.NABOR(c, f) != 0) continue;
      const uint8_t* t = tet_face_nodes[1][f];
      const dpoint3 &a = m.POS[m.NODIX(c, t[1])], &b = m.POS[m.NODIX(c, t[2])], &d = m.POS[m.NODIX(c, t[3])];
      int wall = 6;
      for (int k = 0; k < 6; ++k) {
        const int axis = static_cast<int>(planes[k][0]);
        auto at = [&](const dpoint3& q) { return std::fabs((axis == 0 ? q.x : axis == 1 ? q.y : q.z) - planes[k][1]) < 1e-12; };
        if (at(a) && at(b) && at(d)) wall = k;
      }
      if (wall == 6) area[6] = -1;
      else area[static_cast<size_t>(wall)] += 0.5 * cross(b - a, d - a).length();
    }
  }
  return area;
}

// After every regrid: the mesh check, the box's volume and the area of each wall.
class mesh_watch : public recording_display {
 public:
  void plots_stale(pderec* p, bool meshes) override {
    recording_display::plots_stale(p, meshes);
    if (!meshes) return;
    compmesh& m = problem_mesh(p);
    ++regrids;
    const std::string check = raised_text([&] { m.check_mesh(m.basis, check_shared_sides | check_areas | check_sides); });
    if (check != "<none>") faults.push_back("mesh check: " + check);
    worst_volume = std::max(worst_volume, std::fabs(meshes::total_measure(m) - kLength * kSide * kSide));
    const std::array<double, 7> area = wall_areas(m);
    const double across = kSide * kSide, along = kLength * kSide;
    const double exact[6] = {across, across, along, along, along, along};
    for (size_t k = 0; k < 6; ++k) worst_area = std::max(worst_area, std::fabs(area[k] - exact[k]));
    if (area[6] != 0) faults.push_back("a boundary face on no wall");
    // The cells where the pulse started, which it leaves behind.
    int behind = 0;
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      double x = 0;
      for (int v = 1; v <= 4; ++v) x += m.POS[m.NODIX(c, v)].x / 4;
      behind += x < 0.3 ? 1 : 0;
    }
    cells_behind.push_back(behind);
  }
  std::vector<int> cells_behind;
  int regrids = 0;
  double worst_volume = 0, worst_area = 0;
  std::vector<std::string> faults;
};

// The number each match of the pattern captures, in the order of the log.
std::vector<int> logged(const std::string& log, const char* pattern) {
  std::vector<int> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1]));
  return out;
}

class TimeRegrid : public TimeRun {};

}  // namespace

// Straight tetrahedra once kept every cut a passing pulse made, so a run only grew (to
// hundreds of thousands of cells on a fine limit); before that the first join ended it.
TEST_F(TimeRegrid, TetrahedraBehindAPulseAreJoinedAndTheBoxStaysWhole) {
  struct row {
    const char* name;
    int order;
    const char* select;
    bool merges;
  };
  const row rows[] = {{"straight", 1, "", true}, {"straight, merge off", 1, "  merge = off\n", false}, {"quadratic", 2, "", true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    owner.log.clear();
    mesh_watch watch;
    prepare(box_pulse(r.order, r.select));
    ASSERT_EQ(mesh().basis, r.order == 1 ? tet4 : tet10);
    ASSERT_EQ(solve(), control::state_final_plots) << message;
    EXPECT_THAT(watch.faults, testing::IsEmpty());
    EXPECT_LT(watch.worst_volume, 1e-12);
    EXPECT_LT(watch.worst_area, 1e-12);
    const std::vector<int> merged = logged(owner.log, R"(\| Refine: \d+ cells split, (\d+) cells merged\n)");
    const int merges = std::accumulate(merged.begin(), merged.end(), 0);
    EXPECT_EQ(merges > 0, r.merges) << owner.log;
    // Without joins the cells the pulse leaves behind stay; with them they go.
    if (!r.merges && watch.cells_behind.empty()) continue;
    ASSERT_GE(watch.regrids, 3) << owner.log;
    const int most = *std::max_element(watch.cells_behind.begin(), watch.cells_behind.end());
    if (r.merges) EXPECT_LT(watch.cells_behind.back(), most * 3 / 4);
    else EXPECT_EQ(watch.cells_behind.back(), most);
  }
}
