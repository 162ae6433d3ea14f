// Smoothing passes: the centroid pull of triangles and tetrahedra and the ideal-apex pull,
// on hand-made lattices, sheets and octahedra.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/capture_log.h"
#include "support/surface_trees.h"
#include "tests/engine/mesh/lattices.h"

using namespace tb;
using testing::HasSubstr;

namespace {

std::vector<dpoint3> positions(const coremesh& m) { return {m.POS.buf + 1, m.POS.buf + 1 + m.NODES}; }

void expect_boundary_kept(const coremesh& m, const std::vector<dpoint3>& before) {
  for (int n = 1; n <= m.NODES; ++n)
    if (m.NODEKIND[n] != interior_node) {
      EXPECT_EQ(m.POS[n].x, before[n - 1].x) << n;
      EXPECT_EQ(m.POS[n].y, before[n - 1].y) << n;
      EXPECT_EQ(m.POS[n].z, before[n - 1].z) << n;
    }
}

// A grid of side^3 cubes cut into tetrahedra, its boundary nodes fixed and its interior
// nodes thrown by up to throw_by along each axis; sizes about `size`.
void jittered_grid(coremesh& m, dvector& S, int side, double throw_by, double size) {
  meshes::tet_grid(m, side, side, side);
  S.resize(m.NODES, m.NODES);
  for (int n = 1; n <= m.NODES; ++n) {
    const dpoint3 p = m.POS[n];
    S[n] = size * (1 + 0.2 * std::sin(3.0 * n));
    if (p.x == 0 || p.y == 0 || p.z == 0 || p.x == 1 || p.y == 1 || p.z == 1) m.NODEKIND[n] = edge_node;
    else m.POS[n] = p + throw_by * dpoint3{std::sin(7.0 * n), std::cos(5.0 * n), std::sin(11.0 * n)};
  }
}

void expect_same_positions(const coremesh& a, const coremesh& b) {
  for (int n = 1; n <= b.NODES; ++n) {
    EXPECT_EQ(a.POS[n].x, b.POS[n].x) << n;
    EXPECT_EQ(a.POS[n].y, b.POS[n].y) << n;
    EXPECT_EQ(a.POS[n].z, b.POS[n].z) << n;
  }
}

double largest_move(const coremesh& m, const std::vector<dpoint3>& before) {
  double d = 0;
  for (int n = 1; n <= m.NODES; ++n) d = std::fmax(d, distance(m.POS[n], before[n - 1]));
  return d;
}

class Smoothing : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  int stretch(coremesh& m, double tol = 0.001) { return m.stretch_mesh(tol, S, flat.surfaces, flat.slopes, nullptr, none); }

  dvector S;
  surface_lists flat;
  lvector none;
};

TEST_F(Smoothing, StretchLeavesARegularLatticeAfterOneSweep) {
  recording_mesh m(tri3);
  lattices::hexagon hex(m, 3, 1);
  lattices::sizes(S, m, 1);
  auto before = positions(m);
  EXPECT_EQ(stretch(m), 1);
  EXPECT_LT(largest_move(m, before), 1e-12);
}

TEST_F(Smoothing, StretchPullsANodeBackAndKeepsTheBoundary) {
  recording_mesh m(tri3);
  lattices::hexagon hex(m, 3, 1);
  lattices::sizes(S, m, 1);
  const int o = hex.at(0, 0);
  m.POS[o] = dpoint3{0.3, 0.2, 0};
  auto before = positions(m);
  int sweeps = stretch(m);
  EXPECT_GT(sweeps, 1);
  EXPECT_LE(sweeps, 40);
  EXPECT_LT(m.POS[o].magnitude(), 0.05);
  expect_boundary_kept(m, before);
}

// Nodes that must not move: break nodes, and nodes whose every cell is excluded.
TEST_F(Smoothing, StretchKeepsBreakNodesAndNodesOfExcludedCells) {
  for (bool by_break : {true, false}) {
    recording_mesh m(tri3);
    lattices::hexagon hex(m, 2, 1);
    lattices::sizes(S, m, 1);
    const int o = hex.at(0, 0);
    m.POS[o] = dpoint3{0.3, 0.2, 0};
    lvector excluded;
    if (by_break) {
      m.NODEFLAGS[o] |= kBreakNode;
    } else {
      for (int i = 1; i <= m.NODECELLS[o].length(); ++i) m.CELLREG[m.NODECELLS[o][i]] = 2;
      excluded.push(2);
    }
    m.stretch_mesh(0.001, S, flat.surfaces, flat.slopes, nullptr, excluded);
    EXPECT_EQ(m.POS[o].x, 0.3) << by_break;
    EXPECT_EQ(m.POS[o].y, 0.2) << by_break;
  }
}

TEST_F(Smoothing, MeshWithoutFreeNodesIsLeftAfterOneSweep) {
  recording_mesh m(tri3);
  lattices::hexagon hex(m, 2, 1);
  lattices::sizes(S, m, 1);
  for (int n = 1; n <= m.NODES; ++n) m.NODEKIND[n] = edge_node;
  m.POS[hex.at(0, 0)].x = 0.4;
  auto before = positions(m);
  EXPECT_EQ(stretch(m), 1);
  EXPECT_EQ(m.relax_mesh(0.001, S, flat.surfaces, flat.slopes, nullptr), 1);
  EXPECT_EQ(largest_move(m, before), 0);
}

// Surface meshes: every moved node ends on its region's sheet.
TEST_F(Smoothing, SurfacePassesKeepNodesOnTheSheet) {
  surface_problem problem;
  surface_lists sheet;
  sheet.add(problem.rec.get(), tb::sheet(0.3, 0.2, 1));
  auto height = [](const dpoint3& p) { return 0.3 * p.x * p.x + 0.2 * p.y * p.y + 1; };
  for (int pass = 1; pass <= 2; ++pass) {
    recording_mesh m(tri3);
    lattices::hexagon hex(m, 3, 0.5);
    lattices::sizes(S, m, 0.5);
    m.POS[hex.at(1, 0)] = m.POS[hex.at(1, 0)] + dpoint3{0.1, 0.1, 0};
    for (int n = 1; n <= m.NODES; ++n) m.POS[n].z = height(m.POS[n]);
    auto before = positions(m);
    if (pass == 1) m.stretch_mesh(0.001, S, sheet.surfaces, sheet.slopes, &problem.ev(), none);
    else m.relax_mesh(0.001, S, sheet.surfaces, sheet.slopes, &problem.ev());
    EXPECT_GT(largest_move(m, before), 0.01) << pass;
    for (int n = 1; n <= m.NODES; ++n) EXPECT_NEAR(m.POS[n].z, height(m.POS[n]), 1e-6) << pass << " node " << n;
    expect_boundary_kept(m, before);
  }
}

// The apex over a side of length u and size s stands sqrt(0.55 s u) high on a flat sheet,
// on the node's side; without a size, sqrt(0.866 u) with weight 1.
TEST_F(Smoothing, ApexHeightsAndWeights) {
  struct Case {
    double u, s, height, weight;
  };
  for (const Case& c : {Case{1, 1, std::sqrt(0.55), 1}, Case{2, 0.5, std::sqrt(0.55), 2},
                        Case{1, 0, std::sqrt(0.866025), 1}}) {
    dpoint3 acc{1, 1, 1};
    double w = coremesh::ortho2(acc, dpoint3{0, 0, 0}, dpoint3{c.u, 0, 0}, c.s, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, c.weight);
    dpoint3 apex = (1 / w) * (acc - dpoint3{1, 1, 1});
    EXPECT_NEAR(apex.x, c.u / 2, 1e-12);
    EXPECT_NEAR(apex.y, c.height, 0.02 * c.height);
    EXPECT_EQ(apex.z, 0);
  }
}

// A side of no length adds nothing; a slope that gives no direction used to keep the
// apex search going for ever and now ends at the side's middle; a slope that cannot be
// computed adds nothing.
TEST_F(Smoothing, ApexSearchEndsOnDegenerateInput) {
  surface_problem problem;
  surface_lists lists;
  lists.add(problem.rec.get(), coord(3), new tree(num(0), num(0), num(0)));
  lists.add(problem.rec.get(), coord(3), new tree(num(NAN), num(0), num(1)));
  evaluator& ev = problem.ev();
  dpoint3 acc{0, 0, 0};
  EXPECT_EQ(coremesh::ortho2(acc, dpoint3{1, 1, 0}, dpoint3{1, 1, 0}, 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(acc.magnitude(), 0);
  EXPECT_EQ(coremesh::ortho2(acc, dpoint3{0, 0, 0}, dpoint3{1, 0, 0}, 2, lists.surfaces[1], lists.slopes[1], &ev), 0.5);
  EXPECT_NEAR(acc.x, 0.25, 1e-12);
  EXPECT_EQ(acc.y, 0);
  acc = dpoint3{};
  EXPECT_EQ(coremesh::ortho2(acc, dpoint3{0, 0, 0}, dpoint3{1, 0, 0}, 2, lists.surfaces[2], lists.slopes[2], &ev), 0);
  EXPECT_EQ(acc.magnitude(), 0);
}

TEST_F(Smoothing, RelaxKeepsALatticeNearlyInPlaceAndPullsAStrayNodeBack) {
  recording_mesh m(tri3);
  lattices::hexagon hex(m, 3, 1);
  lattices::sizes(S, m, 1);
  auto before = positions(m);
  m.relax_mesh(0.001, S, flat.surfaces, flat.slopes, nullptr);
  // The apexes balance up to the 1% of their randomised search.
  EXPECT_LT(largest_move(m, before), 0.02);
  const int o = hex.at(0, 0);
  m.POS[o] = dpoint3{0.3, -0.2, 0};
  m.relax_mesh(0.001, S, flat.surfaces, flat.slopes, nullptr);
  EXPECT_LT(m.POS[o].magnitude(), 0.05);
  expect_boundary_kept(m, before);
}

TEST_F(Smoothing, Stretch3PullsTheCentreBackAndLogsItsTime) {
  recording_mesh m(tet4);
  lattices::octahedron(m);
  lattices::sizes(S, m, 1);
  auto before = positions(m);
  {
    CaptureLog log;
    EXPECT_EQ(m.stretch_mesh3(1e-6, 0, S), 1);
    EXPECT_THAT(log.text(), HasSubstr("STRETCH_MESH3 TIME = "));
  }
  EXPECT_EQ(largest_move(m, before), 0);
  m.POS[1] = dpoint3{0.2, -0.1, 0.3};
  {
    CaptureLog log;
    EXPECT_EQ(m.stretch_mesh3(1e-6, 2, S), 1);
    EXPECT_THAT(log.text(), HasSubstr("STRETCH_MESH3 TIME = "));
  }
  EXPECT_EQ(m.POS[1].x, 0.2);
  CaptureLog log;
  int sweeps = m.stretch_mesh3(1e-6, 1, S);
  EXPECT_GT(sweeps, 1);
  EXPECT_LE(sweeps, 101);
  EXPECT_LT(m.POS[1].magnitude(), 1e-5);
  expect_boundary_kept(m, before);
}

// A mesh still growing has cells on one side of a node only: the pull of a large cell
// beyond a face must not carry the node through the face of its small cell. The node
// goes only as far as leaves both cells positive.
TEST_F(Smoothing, Stretch3NeverTurnsACellOver) {
  recording_mesh m(tet4);
  const int a = m.new_node(dpoint3{0, 0, 0}, 1), b = m.new_node(dpoint3{1, 0, 0}, 1);
  const int c = m.new_node(dpoint3{0, 1, 0}, 1), e = m.new_node(dpoint3{0.5, -10, -1}, 1);
  const int k = m.new_node(dpoint3{0.2, 0.2, 0.05}, 1);
  for (int n : {a, b, c, e}) m.NODEKIND[n] = face_node;
  const int small = m.new_tet(a, b, c, k, 1), large = m.new_tet(b, a, e, k, 1);
  ASSERT_GT(m.cell_volume(small), 0);
  ASSERT_GT(m.cell_volume(large), 0);
  lattices::sizes(S, m, 1);
  auto before = positions(m);
  CaptureLog log;
  m.stretch_mesh3(1e-6, 0, S);
  EXPECT_GT(m.cell_volume(small), 0);
  EXPECT_GT(m.cell_volume(large), 0);
  // It still moves toward the large cell's centre.
  EXPECT_LT(m.POS[k].y, 0.2);
  expect_boundary_kept(m, before);
}

// The pull in 256-bit lanes moves every node to the plain form's bits, sweep after sweep.
TEST_F(Smoothing, Stretch3InLanesMovesNodesToThePlainFormsBits) {
  recording_mesh wide(tet4), plain(tet4);
  jittered_grid(wide, S, 4, 0.04, 0.25);
  jittered_grid(plain, S, 4, 0.04, 0.25);
  auto before = positions(plain);
  CaptureLog log;
  EXPECT_EQ(wide.stretch_mesh3(0, 0, S, true), plain.stretch_mesh3(0, 0, S, false));
  EXPECT_GT(largest_move(plain, before), 0.01);
  expect_same_positions(wide, plain);
}

// A tangled mesh (nodes thrown up to most of a cell's width, so that cells start turned
// over and pulls are blocked and halved) moves to the same bits in lanes as in the plain
// form, whichever cells of a node's list block it.
TEST_F(Smoothing, Stretch3InLanesBlocksAndHalvesStepsAsThePlainForm) {
  for (const double throw_by : {0.08, 0.15}) {
    SCOPED_TRACE(throw_by);
    recording_mesh wide(tet4), plain(tet4);
    jittered_grid(wide, S, 5, throw_by, 0.2);
    jittered_grid(plain, S, 5, throw_by, 0.2);
    int turned = 0;
    for (int c = 1; c <= plain.NCELLS; ++c) turned += plain.cell_volume(c) <= 0;
    EXPECT_GT(turned, 0);
    CaptureLog log;
    EXPECT_EQ(wide.stretch_mesh3(0, 0, S, true), plain.stretch_mesh3(0, 0, S, false));
    expect_same_positions(wide, plain);
  }
}

}  // namespace
