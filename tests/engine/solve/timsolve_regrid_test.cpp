// Refinement between time steps on tetrahedra: a pulse carried through a box is
// followed by cuts ahead of it and joins behind it, the mesh whole after every regrid and
// each regrid's split and merged cells told in the problem log; the example cube of a
// spreading heat pulse is kept whole the same way.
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
#include "support/test_source.h"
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

// The areas of the six walls of the box [0, L.x] x [0, L.y] x [0, L.z] (x = 0, x = L.x,
// y = 0, y = L.y, z = 0, z = L.z) from the boundary faces of the live cells; -1 in the
// last entry for a face on no wall.
std::array<double, 7> wall_areas(const compmesh& m, const dpoint3& L) {
  const double planes[6][2] = {{0, 0}, {0, L.x}, {1, 0}, {1, L.y}, {2, 0}, {2, L.z}};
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

// After every regrid of the box [0, L.x] x [0, L.y] x [0, L.z]: the mesh check, the box's
// volume, the area of each wall and the cells whose centre lies below x = behind.
class mesh_watch : public recording_display {
 public:
  explicit mesh_watch(dpoint3 box = {kLength, kSide, kSide}, double behind = 0.3) : L(box), behind_x(behind) {}
  void plots_stale(pderec* p, bool meshes) override {
    recording_display::plots_stale(p, meshes);
    if (!meshes) return;
    compmesh& m = problem_mesh(p);
    ++regrids;
    const std::string check = raised_text([&] { m.check_mesh(m.basis, check_shared_sides | check_areas | check_sides); });
    if (check != "<none>") faults.push_back("mesh check: " + check);
    worst_volume = std::max(worst_volume, std::fabs(meshes::total_measure(m) - L.x * L.y * L.z));
    const std::array<double, 7> area = wall_areas(m, L);
    const double exact[6] = {L.y * L.z, L.y * L.z, L.x * L.z, L.x * L.z, L.x * L.y, L.x * L.y};
    for (size_t k = 0; k < 6; ++k) worst_area = std::max(worst_area, std::fabs(area[k] - exact[k]));
    if (area[6] != 0) faults.push_back("a boundary face on no wall");
    int behind = 0;
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      double x = 0;
      for (int v = 1; v <= 4; ++v) x += m.POS[m.NODIX(c, v)].x / 4;
      behind += x < behind_x ? 1 : 0;
    }
    cells_behind.push_back(behind);
  }
  dpoint3 L;
  double behind_x;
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

// The example of a heat pulse spreading from a corner of the unit cube: quadratic cells
// are split around the corner and joined again as the pulse flattens, and through every
// regrid the mesh check stays silent, the cube keeps its volume and each face its area.
TEST_F(TimeRegrid, TheExampleCubeStaysWholeWhileItsCellsAreSplitAndJoined) {
  const std::string script = read_test_source("../examples/pulse_box.pde");
  ASSERT_FALSE(script.empty());
  mesh_watch watch({1, 1, 1});
  prepare(script);
  ASSERT_EQ(mesh().basis, tet10);
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  ASSERT_GE(watch.regrids, 3) << owner.log;
  EXPECT_THAT(watch.faults, testing::IsEmpty());
  EXPECT_LT(watch.worst_volume, 1e-12);
  EXPECT_LT(watch.worst_area, 1e-12);
  const std::vector<int> merged = logged(owner.log, R"(\| Refine: \d+ cells split, (\d+) cells merged\n)");
  EXPECT_GT(std::accumulate(merged.begin(), merged.end(), 0), 0) << owner.log;
}

namespace {

// A round pulse rides a stream along a narrow strip whose walls hold the known answer,
// u = (w^2/s2) exp(-((x - 0.3 - t)^2 + (y - 0.1)^2)/s2), s2 = w^2 + 4e-3 t, w = 0.1:
// the walls are well inside the pulse, so their values change along each wall.
double strip_pulse(double x, double y, double t) {
  const double s2 = 0.01 + 4e-3 * t, dx = x - 0.3 - t, dy = y - 0.1;
  return 0.01 / s2 * std::exp(-(dx * dx + dy * dy) / s2);
}

const char* const kStripPulse =
    "TITLE 'strip pulse'\nSELECT\n  ngrid = 3\n  errlim = 3e-3\n  xerrlim = 3e-4\n  terrlim = 1e-5\n"
    "  smoothinit = off\nVARIABLES\n  u\nDEFINITIONS\n  s2 = 0.01 + 4e-3*t\n"
    "  exact = 0.01/s2*exp(-((x - 0.3 - t)^2 + (y - 0.1)^2)/s2)\nINITIAL VALUES\n  u = exact\n"
    "EQUATIONS\n  dt(u) + dx(u) = 1e-3*div(grad(u))\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
    "    VALUE(u) = exact\n    LINE TO (1, 0) TO (1, 0.2) TO (0, 0.2) TO CLOSE\nTIME 0 TO 0.02\nEND\n";

// After every regrid: how far the wall nodes of the solution and of the newest earlier
// level are from the known answer at their times.
class wall_watch : public recording_display {
 public:
  void plots_stale(pderec* p, bool meshes) override {
    recording_display::plots_stale(p, meshes);
    if (!meshes || p->value_nodes.length() < 1) return;
    ++regrids;
    const compmesh& m = problem_mesh(p);
    const lvector& nodes = p->value_nodes[1];
    for (int i = 1; i <= nodes.length(); ++i) {
      const dpoint3& q = m.POS[nodes[i]];
      worst = std::max(worst, std::fabs(p->solution[1][nodes[i]] - strip_pulse(q.x, q.y, p->time)));
      worst = std::max(worst, std::fabs(p->old_levels[3][1][nodes[i]] - strip_pulse(q.x, q.y, p->time_levels[3])));
    }
  }
  int regrids = 0;
  double worst = 0;
};

// u lives in the left square only and its equation reads v: in the right square u has no
// equation, so the error factors of its cells keep the identity for u. A regrid that joins
// cells renumbers them; the factors of a cell that had been some left cell's stayed with
// the right cell that took its number, and coupled u's error there to v's.
TEST_F(TimeRun, ARegridLeavesNoCellTheErrorFactorsOfAnother) {
  pderec& p = prepare(
      "TITLE 'factors'\nSELECT\n  errlim = 1e-3\nVARIABLES\n  u\n  v (threshold = 0.1)\n"
      "DEFINITIONS\n  xs = 0.2 + 1.6*t\nEQUATIONS\n  u: div(grad(u)) + v = 0\n"
      "  v: div(grad(v)) + 10*exp(-100*((x - xs)^2 + (y - 0.5)^2)) = dt(v)\n"
      "BOUNDARIES\n  REGION 'left'\n    START(0, 0)\n    VALUE(u) = x  VALUE(v) = 0\n"
      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "  REGION 'right' INACTIVE(u)\n    START(1, 0)\n    VALUE(v) = 0\n"
      "    LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE\nTIME 0 TO 1\nEND\n");
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  compmesh& m = mesh();
  const dtensor& T = p.error_factors;
  ASSERT_EQ(T.rows, 2);
  int right = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c) || p.var_flags[1][m.CELLREG[c]] != 0) continue;
    ++right;
    const dmatrixref F = const_cast<dtensor&>(T).slice(c);
    EXPECT_EQ(F(1, 1), 1.0) << "cell " << c;
    EXPECT_EQ(F(1, 2), 0.0) << "cell " << c;
  }
  EXPECT_GT(right, 0);
}

}  // namespace

// Nodes a regrid put on a wall once took the values the old cells interpolate there, not
// the wall's own: the next step jumped to them whatever its size, so steps were retried
// ever smaller (below 1e-11), the mesh grew on the jumps' steep rates and was then joined
// back to a few cells that lost the pulse. Every level keeps its wall values through a regrid.
TEST_F(TimeRegrid, NodesMadeOnAWallHoldTheWallsValuesAtEveryLevel) {
  wall_watch watch;
  prepare(kStripPulse);
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  ASSERT_GE(watch.regrids, 1) << owner.log;
  EXPECT_LT(watch.worst, 1e-12);
  // The steps stay of the size the pulse needs.
  const std::regex step(R"(\| Step \d+ Time= \S+ Dt= (\S+) )");
  double smallest = 1;
  for (auto it = std::sregex_iterator(owner.log.begin(), owner.log.end(), step); it != std::sregex_iterator(); ++it)
    smallest = std::min(smallest, std::stod((*it)[1]));
  EXPECT_GT(smallest, 1e-8) << owner.log;
}
