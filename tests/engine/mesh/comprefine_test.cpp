// Adaptive refinement of the computational mesh on hand-built meshes: sound meshes and
// kept measures after split and merge passes, the cap of three splits per call, split
// then merge halving the error, histories, the node limit, and tetrahedra.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"
#include "engine/record/pderec.h"
#include "support/mesh_builders.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

// The computational mesh with its mesh-check reports kept.
class probe_mesh : public compmesh {
 public:
  probe_mesh(pderec& p, int basis) : compmesh(p, basis, true, true) {}
  void pause_quit(const char* message) override { pauses.emplace_back(message ? message : ""); }
  std::vector<std::string> pauses;
};

class Refine : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }

  // An n-cell line, n x n triangle grid or n^3 box of the unit domain; n = 0 in 2-D one
  // triangle of area 1 whose long side is on the boundary.
  std::unique_ptr<probe_mesh> make(int basis, int n) {
    auto m = std::make_unique<probe_mesh>(*rec, basis);
    const int dim = basisinfo.dim[basis];
    if (dim == 1) meshes::line(*m, n, 1.0, basis);
    if (dim == 2 && n == 0) {
      const double s = 1.4142135623730951;
      meshes::ccw_tri(*m, m->new_node(0.0, 0.0, 1), m->new_node(s, 0.0, 1), m->new_node(0.0, s, 1), 1);
      meshes::finish_tris(*m, [](const dpoint3&, const dpoint3&) { return 1; });
    } else if (dim == 2) {
      m->set_basis(tri3);
      meshes::tri_grid(*m, n, n);
      if (basis != tri3) meshes::raise(*m, basis);
    }
    if (dim == 3) {
      m->set_basis(tet4);
      meshes::tet_grid(*m, n, n, n);
      if (basis != tet4) meshes::raise(*m, basis);
    }
    m->split_history = 1;
    return m;
  }

  // The mesh check finds nothing and the live cells fill the unit domain.
  static void expect_sound(probe_mesh& m, double area = 1.0) {
    m.check_mesh(m.basis, check_shared_sides | check_areas | check_sides | (m.dim < 3 ? check_bdids : 0));
    EXPECT_TRUE(m.pauses.empty()) << m.pauses[0];
    EXPECT_NEAR(meshes::total_measure(m), area, 1e-12);
  }

  static int live_cells(const compmesh& m) {
    int n = 0;
    for (int c = 1; c <= m.NCELLS; ++c) n += m.cell_in_use(c) ? 1 : 0;
    return n;
  }

  test_owner owner;
  std::unique_ptr<pderec> rec = std::make_unique<pderec>(&owner, bstring("refine"), bstring("."), 1, false);
};

}  // namespace

TEST_F(Refine, SplitAndMergePassesKeepTheMeshSoundAndItsMeasure) {
  const int bases[] = {lin2, lin3, lin4, tri3, tri6, tri9};
  std::mt19937 gen(5);
  for (int b : bases) {
    SCOPED_TRACE(b);
    auto m = make(b, 4);
    const int cells = live_cells(*m);
    std::uniform_real_distribution<double> err(0.0, 3.0);
    for (int pass = 0; pass < 3; ++pass) {
      for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = err(gen);
      EXPECT_GT(comprefine::refine(*m, 1.0, 0.0, 100000, false), 0);
      expect_sound(*m);
    }
    EXPECT_GT(live_cells(*m), cells);
    // Everything far below the limit: the splits are undone, pass by pass.
    for (int pass = 0; pass < 40; ++pass) {
      for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 1e-6;
      const int merged = comprefine::refine(*m, 1.0, 0.5, 100000, true);
      expect_sound(*m);
      if (merged == 0) break;
    }
    EXPECT_EQ(live_cells(*m), cells);
    EXPECT_EQ(m->NCELLS, cells);  // compacted after merging (DEADSHARE 0)
  }
}

TEST_F(Refine, ACellFarAboveTheLimitSplitsAtMostThreeTimesPerCall) {
  auto m = make(lin2, 3);
  for (int c = 1; c <= 3; ++c) m->MEASURE[c] = 0;
  m->MEASURE[2] = 1e9;
  comprefine::refine(*m, 1.0, 0.0, 100000, false);
  // 16.16, 4.04, 1.01: three halvings of the middle third, eight pieces of 0.2525.
  EXPECT_EQ(live_cells(*m), 2 + 8);
  for (int c = 1; c <= m->NCELLS; ++c) {
    if (c == 1 || c == 3) continue;
    EXPECT_NEAR(m->MEASURE[c], 0.2525, 1e-12) << c;
  }
}

TEST_F(Refine, SplitThenMergeHalvesTheMeasure) {
  struct row {
    const char* name;
    int basis;
    int n;
    int cell;
  };
  const row rows[] = {
      {"line", lin2, 2, 2}, {"inner side", tri3, 2, 2}, {"boundary side", tri3, 0, 1}, {"edge shell", tet10, 1, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto m = make(r.basis, r.n);
    for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 0.1;
    m->MEASURE[r.cell] = 2.0;
    const int cells = live_cells(*m);
    EXPECT_GT(comprefine::refine(*m, 1.0, 0.05, 100000, false), 0);
    EXPECT_DOUBLE_EQ(m->MEASURE[r.cell], 0.5);
    EXPECT_TRUE(m->CELLFLAGS[r.cell] & kSplitCell);
    EXPECT_GT(comprefine::refine(*m, 10.0, 1.0, 100000, true), 0);
    expect_sound(*m);
    EXPECT_EQ(live_cells(*m), cells);
    // The cell is back whole (wherever compaction put it) with half its old error.
    bool found = false;
    for (int c = 1; c <= m->NCELLS; ++c) found = found || m->MEASURE[c] == 1.0;
    EXPECT_TRUE(found);
  }
}

TEST_F(Refine, WithoutHistoriesOrTheMergeFlagNothingIsMerged) {
  for (int history = 0; history <= 1; ++history) {
    auto m = make(tri3, 2);
    m->split_history = static_cast<uint8_t>(history);
    for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 2.0;
    comprefine::refine(*m, 1.0, 0.0, 100000, false);
    const int cells = live_cells(*m);
    for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 0;
    EXPECT_EQ(comprefine::refine(*m, 1.0, 0.5, 100000, history == 0), 0);
    EXPECT_EQ(live_cells(*m), cells);
  }
}

TEST_F(Refine, PastTheNodeLimitNothingIsSplit) {
  auto m = make(tri3, 2);
  for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 5.0;
  EXPECT_EQ(comprefine::refine(*m, 1.0, 0.0, m->NODES - 1, false), 0);
  // The limit is tested before each split: one split may pass it, no more follow.
  EXPECT_EQ(comprefine::refine(*m, 1.0, 0.0, m->NODES, false), 1);
  // The first split cut a cell and its neighbour across the diagonal: four halves of 1.25.
  EXPECT_EQ(m->NCELLS, 10);
  EXPECT_EQ(comprefine::count_splits(*m, 2.0, 0.0), 6);
  EXPECT_EQ(comprefine::count_splits(*m, 2.0, 1.3), 10);
}

// Only a cell whose measure reaches the split limit can split, so only then does the
// node limit (which a time run reads from the system at some cost) matter.
TEST_F(Refine, TheNodeLimitMattersOnlyWhenSomeCellReachesTheSplitLimit) {
  struct limit_case {
    const char* name;
    double top;  // measure of cell 1; the others 0.5
    bool may_split;
  };
  const limit_case cases[] = {{"all below", 0.9, false}, {"one at the limit", 1.0, true}, {"one above", 3.0, true}};
  for (const limit_case& c : cases) {
    for (int limit : {0, 100000}) {
      auto m = make(tri3, 2);
      for (int k = 1; k <= m->NCELLS; ++k) m->MEASURE[k] = 0.5;
      m->MEASURE[1] = c.top;
      EXPECT_EQ(comprefine::may_split(*m, 1.0), c.may_split) << c.name;
      const int changed = comprefine::refine(*m, 1.0, 0.0, limit, false);
      if (!c.may_split || limit == 0) {
        EXPECT_EQ(changed, 0) << c.name << " limit " << limit;
      }
    }
  }
}

namespace {

// The area of each face of the unit box (boundary ids 1-6) from the boundary faces of
// the live cells.
std::array<double, 7> box_face_areas(const compmesh& m) {
  std::array<double, 7> area{};
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int f = 1; f <= 4; ++f) {
      const int id = m.BDID(c, f);
      if (m.NABOR(c, f) != 0 || id < 1 || id > 6) continue;
      const uint8_t* t = tet_face_nodes[1][f];
      const dpoint3 &a = m.POS[m.NODIX(c, t[1])], &b = m.POS[m.NODIX(c, t[2])], &d = m.POS[m.NODIX(c, t[3])];
      area[static_cast<size_t>(id)] += 0.5 * cross(b - a, d - a).length();
    }
  }
  return area;
}

int live_nodes(const compmesh& m) {
  int n = 0;
  for (int i = 1; i <= m.NODES; ++i) n += m.node_in_use(i) ? 1 : 0;
  return n;
}

}  // namespace

// Tetrahedra of every order join back pass by pass: every shell cut undone, the box whole
// after each pass, the node set and cell count back to the start once all is compacted.
// Straight ones once kept every cut, so a run that followed a moving feature only grew.
TEST_F(Refine, TetrahedraOfEveryOrderMergeBackToTheCellsTheyCameFrom) {
  std::mt19937 gen(11);
  for (int b : {tet4, tet10, tet20}) {
    SCOPED_TRACE(b);
    auto m = make(b, 2);
    const int cells = live_cells(*m), nodes = live_nodes(*m);
    const std::array<double, 7> faces = box_face_areas(*m);
    auto expect_box = [&] {
      expect_sound(*m);
      const std::array<double, 7> now = box_face_areas(*m);
      for (size_t f = 1; f <= 6; ++f) EXPECT_NEAR(now[f], faces[f], 1e-12) << "face " << f;
    };
    // No internal error ends a merge pass (straight cells once raised one).
    std::uniform_real_distribution<double> err(0.0, 3.0);
    for (int pass = 0; pass < 2; ++pass) {
      for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = err(gen);
      EXPECT_GT(comprefine::refine(*m, 1.0, 0.0, 100000, false), 0);
      expect_box();
    }
    ASSERT_GT(live_cells(*m), cells);
    int merged = 0;
    for (int pass = 0; pass < 40; ++pass) {
      for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 1e-6;
      int n = 0;
      ASSERT_EQ(raised_text([&] { n = comprefine::refine(*m, 1.0, 0.5, 100000, true); }), "<none>");
      expect_box();
      if (n == 0) break;
      merged += n;
    }
    EXPECT_GT(merged, 0);
    EXPECT_EQ(live_cells(*m), cells);
    EXPECT_EQ(m->NCELLS, cells);
    EXPECT_EQ(live_nodes(*m), nodes);
    EXPECT_EQ(m->NODES, nodes);
  }
}

// A cut is undone only as a whole: while one half around the middle node is above the
// merge threshold every half stays; once all are below, they join.
TEST_F(Refine, AnEdgeShellJoinsOnlyWhenEveryHalfIsBelowTheThreshold) {
  auto m = make(tet10, 1);
  m->set_subsplits(false);  // one cut, of cell 1's shell
  for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 0;
  m->MEASURE[1] = 2.0;
  ASSERT_GT(comprefine::refine(*m, 1.0, 0.0, 100000, false), 0);
  const int cells = live_cells(*m);
  int high = 0;
  for (int c = 1; c <= m->NCELLS; ++c)
    if (m->cell_in_use(c) && m->top_split(c) >= 0) high = c;
  ASSERT_GT(high, 0);
  for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = c == high ? 0.6 : 0.01;
  EXPECT_EQ(comprefine::refine(*m, 10.0, 0.5, 100000, true), 0);
  EXPECT_EQ(live_cells(*m), cells);
  m->MEASURE[high] = 0.4;
  EXPECT_GT(comprefine::refine(*m, 10.0, 0.5, 100000, true), 0);
  expect_sound(*m);
  EXPECT_EQ(live_cells(*m), 6);
}

// A cut whose ends have moved so that the cell it would join back into is turned over
// (as nodes of a moving mesh may) keeps its halves; put back, the halves join.
TEST_F(Refine, HalvesThatWouldJoinIntoATurnedOverCellStayApart) {
  auto m = std::make_unique<probe_mesh>(*rec, tet4);
  // Edge A-B is the longest, so the one cut halves it.
  const int U = m->new_node(0.0, 0.0, 0.0, 1), V = m->new_node(0.0, 1.0, 0.0, 1);
  const int A = m->new_node(1.0, 0.5, 0.0, 1), B = m->new_node(0.0, 0.5, 1.0, 1);
  int v[4] = {A, B, U, V};
  if (m->tet_volume(v[0], v[1], v[2], v[3]) < 0) std::swap(v[2], v[3]);
  m->CELLMAT[m->new_tet(v[0], v[1], v[2], v[3], 1)] = 1;
  m->resolve_nabors3(0);
  for (int f = 1; f <= 4; ++f) m->BDID(1, f) = 1;
  m->split_history = 1;
  m->MEASURE[1] = 2.0;
  ASSERT_GT(comprefine::refine(*m, 1.0, 0.0, 100000, false), 0);
  ASSERT_EQ(live_cells(*m), 2);
  int M = 0;
  for (int n = 1; n <= m->NODES; ++n)
    if (m->node_in_use(n) && n != A && n != B && n != U && n != V) M = n;
  ASSERT_GT(M, 0);
  ASSERT_NEAR(m->POS[M].distance(dpoint3{0.5, 0.5, 0.5}), 0.0, 1e-12);
  // Around the axis U-V: A at 0 degrees, M at 100, B at 200. Each half is still sound, the
  // joined cell would span 200 degrees.
  auto at = [](double deg) { return dpoint3{std::cos(deg * std::numbers::pi / 180), 0.5, std::sin(deg * std::numbers::pi / 180)}; };
  m->POS[M] = at(100);
  m->POS[B] = at(200);
  for (int c = 1; c <= 2; ++c) EXPECT_GT(std::fabs(m->tet_volume(m->NODIX(c, 1), m->NODIX(c, 2), m->NODIX(c, 3), m->NODIX(c, 4))), 1e-3);
  for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 0;
  EXPECT_EQ(raised_text([&] { EXPECT_EQ(comprefine::refine(*m, 1.0, 0.5, 100000, true), 0); }), "<none>");
  EXPECT_EQ(live_cells(*m), 2);
  m->POS[B] = dpoint3{0.0, 0.5, 1.0};
  m->POS[M] = dpoint3{0.5, 0.5, 0.5};
  for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 0;
  EXPECT_GT(comprefine::refine(*m, 1.0, 0.5, 100000, true), 0);
  EXPECT_EQ(live_cells(*m), 1);
  m->check_mesh(m->basis, check_shared_sides | check_areas | check_sides);
  EXPECT_TRUE(m->pauses.empty()) << m->pauses[0];
}

namespace {

class PeriodicRefine : public GridTest {};

}  // namespace

TEST_F(PeriodicRefine, SplitsAtAPeriodicBoundaryKeepImagesAndLinksAndMergeBack) {
  ASSERT_EQ(grid2(with_u("REGION 1 START(0,0) LINE TO (10,0) PERIODIC(x-10) LINE TO (10,1) LINE TO (0,1) TO CLOSE"),
                  20, tri3)
                .kind,
            0);
  compmesh& m = *mesh;
  m.split_history = 1;
  const int cells = m.NCELLS;
  const double area = total_measure();
  for (int pass = 0; pass < 2; ++pass) {
    for (int c = 1; c <= m.NCELLS; ++c) {
      bool right = false;
      for (int i = 1; i <= 3; ++i) right = right || m.POS[m.NODIX(c, i)].x > 9.5;
      m.MEASURE[c] = right ? 3.0 : 0.0;
    }
    EXPECT_GT(comprefine::refine(m, 1.0, 0.0, 100000, false), 0);
    EXPECT_NEAR(total_measure(), area, 1e-9);
  }
  // Every node on the right side has its image on the left, both ways, and every side
  // there is linked to the cell that holds the images of its ends.
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || std::fabs(m.POS[n].x - 10) > 1e-12) continue;
    const int i = m.IMAGE[n];
    ASSERT_GT(i, 0) << n;
    EXPECT_EQ(m.IMAGE[i], n);
    EXPECT_NEAR(m.POS[i].x, 0.0, 1e-12);
    EXPECT_NEAR(m.POS[i].y, m.POS[n].y, 1e-12);
  }
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int s = 1; s <= 3; ++s) {
      const int p = m.NODIX(c, tri_rotation[s][2]), q = m.NODIX(c, tri_rotation[s][3]);
      if (std::fabs(m.POS[p].x - 10) > 1e-12 || std::fabs(m.POS[q].x - 10) > 1e-12) continue;
      const int e = -m.NABOR(c, s);
      ASSERT_GT(e, 0) << c;
      EXPECT_GT(m.nabor_index(e, -c), 0);
      EXPECT_TRUE(m.nodix_index(e, m.IMAGE[p]) > 0 && m.nodix_index(e, m.IMAGE[q]) > 0) << c;
    }
  for (int pass = 0; pass < 20; ++pass) {
    for (int c = 1; c <= m.NCELLS; ++c) m.MEASURE[c] = 0;
    if (comprefine::refine(m, 1.0, 0.5, 100000, true) == 0) break;
    EXPECT_NEAR(total_measure(), area, 1e-9);
  }
  EXPECT_EQ(m.NCELLS, cells);
}

// A cubic cut once made a fresh node at each cut face's centre and left the face's own
// node there behind, in no cell: the solve then stopped on an unlinked node.
TEST_F(Refine, CubicTetrahedraSplitWithoutLeavingNodesBehind) {
  auto m = make(tet20, 1);
  for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 3.0;
  EXPECT_GT(comprefine::refine(*m, 1.0, 0.0, 100000, false), 0);
  expect_sound(*m);
  m->check_mesh(m->basis, check_duplicates);
  EXPECT_TRUE(m->pauses.empty()) << m->pauses[0];
  for (int n = 1; n <= m->NODES; ++n) {
    if (m->node_in_use(n)) {
      EXPECT_GT(m->NODECELLS[n].length(), 0) << "node " << n;
    }
  }
}

namespace {

// A wedge of two tetrahedra around the z axis whose side walls through the axis are
// linked as images of each other under a quarter turn; with `paired` their nodes off the
// axis are each other's images.
void wedge(compmesh& m, int b, bool paired) {
  m.set_basis(tet4);
  const int P = m.new_node(0.0, 0.0, 0.0, 1), Q = m.new_node(0.0, 0.0, 1.0, 1);
  const int X1 = m.new_node(0.5, 0.0, 0.5, 1), Xm = m.new_node(0.35, 0.35, 0.5, 1);
  const int X2 = m.new_node(0.0, 0.5, 0.5, 1);
  const std::array<int, 2> sides[2] = {{X1, Xm}, {Xm, X2}};
  for (const auto& side : sides) {
    int v[4] = {P, Q, side[0], side[1]};
    if (m.tet_volume(v[0], v[1], v[2], v[3]) < 0) std::swap(v[2], v[3]);
    m.CELLMAT[m.new_tet(v[0], v[1], v[2], v[3], 1)] = 1;
  }
  m.resolve_nabors3(0);
  for (int c = 1; c <= 2; ++c)
    for (int f = 1; f <= 4; ++f)
      if (m.NABOR(c, f) == 0) m.BDID(c, f) = 1;
  const int f1 = m.nodix_index(1, Xm), f2 = m.nodix_index(2, Xm);
  m.NABOR(1, f1) = -2;
  m.NABOR(2, f2) = -1;
  if (b != tet4) meshes::raise(m, b);
  if (!paired) return;
  for (int n = 1; n <= m.NODES; ++n) {
    const dpoint3& q = m.POS[n];
    if (std::fabs(q.y) > 1e-12 || q.x < 1e-12) continue;
    for (int k = 1; k <= m.NODES; ++k)
      if (m.POS[k].distance(dpoint3{-q.y, q.x, q.z}) < 1e-12) {
        m.IMAGE[n] = k;
        m.IMAGE[k] = n;
      }
  }
}

}  // namespace

// The wedge's axis edge is its own image: its cut must link the new halves of the two
// walls to each other and pair their new nodes.
TEST_F(Refine, AnEdgeThatIsItsOwnImageLinksTheNewHalvesOfItsWalls) {
  for (int b : {tet4, tet10}) {
    SCOPED_TRACE(b);
    auto m = std::make_unique<probe_mesh>(*rec, b);
    wedge(*m, b, true);
    auto turn = [](const dpoint3& q) { return dpoint3{-q.y, q.x, q.z}; };
    auto turned_back = [](const dpoint3& q) { return dpoint3{q.y, -q.x, q.z}; };
    for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 3.0;
    EXPECT_GT(comprefine::refine(*m, 1.0, 0.0, 100000, false), 0);
    EXPECT_EQ(m->NCELLS, 4);
    m->check_mesh(m->basis, check_shared_sides | check_areas);
    m->check_periodics();
    EXPECT_TRUE(m->pauses.empty()) << m->pauses[0];
    int links = 0;
    for (int c = 1; c <= m->NCELLS; ++c)
      for (int f = 1; f <= 4; ++f) links += m->NABOR(c, f) < 0 ? 1 : 0;
    EXPECT_EQ(links, 4);
    for (int n = 1; n <= m->NODES; ++n) {
      const int i = m->IMAGE[n];
      const dpoint3& q = m->POS[n];
      const bool wall = (std::fabs(q.y) < 1e-12 || std::fabs(q.x) < 1e-12) && q.x + q.y > 1e-12;
      EXPECT_EQ(i > 0, wall) << "node " << n;
      if (i <= 0) continue;
      EXPECT_EQ(m->IMAGE[i], n);
      EXPECT_LT(std::min(m->POS[i].distance(turn(q)), m->POS[i].distance(turned_back(q))), 1e-12) << "node " << n;
    }
  }
}

// Linked walls whose nodes are not images of each other (one image per node, as where a
// CONTACT wall crosses a periodic one) cannot be cut alike: the cells stay whole instead
// of the run ending on an internal error.
TEST_F(Refine, LinkedWallsWithoutImagesLeaveTheirCellsWhole) {
  auto m = std::make_unique<probe_mesh>(*rec, tet10);
  wedge(*m, tet10, false);
  for (int c = 1; c <= m->NCELLS; ++c) m->MEASURE[c] = 3.0;
  EXPECT_EQ(raised_text([&] { EXPECT_EQ(comprefine::refine(*m, 1.0, 0.0, 100000, false), 0); }), "<none>");
  EXPECT_EQ(m->NCELLS, 2);
}
