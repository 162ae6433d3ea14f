// Edge bisection of tetrahedra: random splits of a cube in every tetrahedron basis,
// closed and open shells, touching fans, the edge choice, the neighbour-first rule,
// node pairs, and a tetrahedron cut at an inner node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/mesh/corerefine3.h"
#include "support/mesh_builders.h"
#include "support/raised.h"
#include "support/recording_mesh.h"

using testing::HasSubstr;

namespace {

constexpr int kFullCheck = check_shared_sides | check_bdids | check_areas | check_sides;

class Splits3 : public ::testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

double straight_volume(const coremesh& m) {
  double v = 0;
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c)) v += m.tet_volume(m.NODIX(c, 1), m.NODIX(c, 2), m.NODIX(c, 3), m.NODIX(c, 4));
  return v;
}

// Every cell positive, every node of every straight cell at its reference place, and
// every face without a neighbour carrying the id of the box face it lies on.
void expect_sound(recording_mesh& m, double w = 1, double h = 1, double d = 1) {
  m.check_mesh(m.basis, kFullCheck);
  ASSERT_TRUE(m.pauses.empty()) << m.pauses[0];
  for (int c = 1; c <= m.NCELLS; ++c) {
    ASSERT_GT(m.tet_volume(m.NODIX(c, 1), m.NODIX(c, 2), m.NODIX(c, 3), m.NODIX(c, 4)), 0) << "cell " << c;
    for (int j = 5; j <= m.nodes_per_cell; ++j) {
      const lcoords& r = refcoords[m.basis][j];
      dpoint3 want{0, 0, 0};
      for (int k = 0; k < 4; ++k) want = want + r.L[k] * m.POS[m.NODIX(c, k + 1)];
      ASSERT_LT(distance(want, m.POS[m.NODIX(c, j)]), 1e-12) << "cell " << c << " node " << j;
    }
    for (int f = 1; f <= 4; ++f) {
      const uint8_t* t = tet_face_nodes[1][f];
      int id = meshes::box_face({m.POS[m.NODIX(c, t[1])], m.POS[m.NODIX(c, t[2])], m.POS[m.NODIX(c, t[3])]}, w, h, d);
      ASSERT_EQ(m.BDID(c, f), m.NABOR(c, f) == 0 ? id : 0) << "cell " << c << " face " << f;
    }
  }
}

// Nodes of the 2 x 2 x 2 cube grid by their grid indices.
int grid_node(int i, int j, int k) { return (k * 3 + j) * 3 + i + 1; }

}  // namespace

TEST_F(Splits3, RandomSplitsOfACubeKeepTheMeshSound) {
  struct split_case {
    const char* name;
    int basis;
    bool subsplits;
    int splits;
  };
  const split_case cases[] = {{"tet4", tet4, true, 2000},
                              {"tet4 without subsplits", tet4, false, 500},
                              {"tet10", tet10, true, 2000},
                              {"tet20", tet20, true, 2000}};
  for (const split_case& sc : cases) {
    SCOPED_TRACE(sc.name);
    recording_mesh m(tet4);
    meshes::tet_grid(m, 2, 2, 2);
    if (sc.basis != tet4) meshes::raise(m, sc.basis);
    m.subsplits = sc.subsplits ? 1 : 0;
    std::mt19937 gen(7);
    for (int s = 0; s < sc.splits; ++s) {
      std::uniform_int_distribution<int> pick(1, m.NCELLS);
      const int nodes = m.NODES;
      m.split_cell3(pick(gen));
      ASSERT_GT(m.NODES, nodes);
    }
    EXPECT_NEAR(straight_volume(m), 1.0, 1e-12);
    expect_sound(m);
  }
}

TEST_F(Splits3, AClosedShellGivesOneNodeAndARingOfNewCells) {
  recording_mesh m(tet4);
  meshes::tet_grid(m, 2, 2, 2);
  // The centre node and a node on the bottom face: the edge lies inside the cube.
  const int P = grid_node(1, 1, 1), Q = grid_node(1, 1, 0);
  lvector cells, edges;
  ASSERT_EQ(m.edge_shell(P, Q, cells, edges), 1);
  const int n = cells.length(), cells_before = m.NCELLS, nodes_before = m.NODES;
  for (int i = 1; i <= n; ++i) ASSERT_GT(cells[i], 0);
  const int M = m.split_pair3(P, Q);
  EXPECT_EQ(M, nodes_before + 1);
  EXPECT_EQ(m.NODES, nodes_before + 1);
  EXPECT_EQ(m.NCELLS, cells_before + n);
  EXPECT_LT(distance(m.POS[M], dpoint3{0.5, 0.5, 0.25}), 1e-15);
  // Each new cell lies between two other new cells, around M.
  for (int c = cells_before + 1; c <= m.NCELLS; ++c) {
    EXPECT_GT(m.NABOR(c, 3), cells_before) << c;
    EXPECT_GT(m.NABOR(c, 4), cells_before) << c;
  }
  EXPECT_EQ(m.NODECELLS[M].length(), 2 * n);
  expect_sound(m);
}

TEST_F(Splits3, AnOpenFanKeepsItsFaceIdsOnBothHalves) {
  recording_mesh m(tet4);
  meshes::tet_grid(m, 2, 2, 2);
  // Two nodes of the bottom face joined by a grid diagonal or side: an open fan.
  const int P = grid_node(0, 0, 0), Q = grid_node(1, 0, 0);
  lvector cells, edges;
  ASSERT_EQ(m.edge_shell(P, Q, cells, edges), 0);
  const int cells_before = m.NCELLS;
  m.split_pair3(P, Q);
  // The first and last new cells are open where the fan is.
  EXPECT_EQ(m.NABOR(cells_before + 1, 4), 0);
  EXPECT_EQ(m.NABOR(m.NCELLS, 3), 0);
  expect_sound(m);
}

TEST_F(Splits3, TwoFansAreCutThreeAreRefused) {
  // Fans of one tetrahedron each around the edge P-Q along the z axis, turned by 120 degrees.
  auto fans = [](recording_mesh& m, int count) {
    const int P = m.new_node(0.0, 0.0, 0.0, 1), Q = m.new_node(0.0, 0.0, 3.0, 1);
    for (int f = 0; f < count; ++f) {
      double a = 2.0943951023931953 * f;
      int u = m.new_node(std::cos(a), std::sin(a), 1.0, 1);
      int v = m.new_node(std::cos(a + 0.5), std::sin(a + 0.5), 1.0, 1);
      if (m.tet_volume(P, Q, u, v) < 0) std::swap(u, v);
      m.CELLMAT[m.new_tet(P, Q, u, v, 1)] = 1;
    }
    m.resolve_nabors3(0);
    return std::pair{P, Q};
  };
  {
    recording_mesh m(tet4);
    auto [P, Q] = fans(m, 2);
    lvector cells, edges;
    ASSERT_EQ(m.edge_shell(P, Q, cells, edges), -1);
    ASSERT_EQ(cells.length(), 3);
    EXPECT_EQ(cells[2], 0);
    m.split_cell3(1);
    EXPECT_EQ(m.NCELLS, 4);
    m.check_mesh(tet4, kFullCheck & ~check_bdids);
    EXPECT_TRUE(m.pauses.empty());
  }
  {
    recording_mesh m(tet4);
    auto [P, Q] = fans(m, 3);
    EXPECT_THAT(raised_text([&] { m.split_cell3(1); }), HasSubstr("Mesh Refinement Error (Hourglass links)"));
    EXPECT_THAT(raised_text([&] { m.split_pair3(P, Q); }), HasSubstr("Mesh Refinement Error (Hourglass links)"));
    EXPECT_EQ(m.NCELLS, 3);
    EXPECT_EQ(m.NODES, 8);
  }
}

TEST_F(Splits3, ANodePairWithoutACellIsRefused) {
  recording_mesh m(tet4);
  meshes::tet_grid(m, 1, 1, 1);
  const int cells = m.NCELLS, nodes = m.NODES;
  // Opposite corners of a face that the cube's diagonal does not join.
  int P = 0, Q = 0;
  for (int a = 1; a <= nodes && !P; ++a)
    for (int b = a + 1; b <= nodes && !P; ++b)
      if (m.common_cell(a, b) == 0) P = a, Q = b;
  ASSERT_GT(P, 0);
  EXPECT_THAT(raised_text([&] { m.split_pair3(P, Q); }), HasSubstr("Mesh Refinement Error"));
  EXPECT_EQ(m.NCELLS, cells);
  EXPECT_EQ(m.NODES, nodes);
}

TEST_F(Splits3, TheEdgeChoice) {
  // Edges: BC = 1.25 the longest, AC = 1 exactly 0.8 of it, DC a little above.
  recording_mesh m(tet4);
  const int A = m.new_node(0.0, 0.0, 0.0, 1), B = m.new_node(0.75, 0.0, 0.0, 1);
  const int C = m.new_node(0.0, 1.0, 0.0, 1), D = m.new_node(0.0, 0.0, 0.1, 1);
  int a = m.new_tet(A, B, C, D, 1);
  if (m.cell_volume(a) < 0) std::swap(m.NODIX(a, 3), m.NODIX(a, 4));
  auto ends = [&](int p) {
    int x = m.NODIX(a, edge_ends[p][0]), y = m.NODIX(a, edge_ends[p][1]);
    return std::pair{std::min(x, y), std::max(x, y)};
  };
  struct choice_case {
    const char* name;
    int P, Q;
    std::pair<int, int> want;
  };
  const choice_case cases[] = {{"no preference", 0, 0, {B, C}},
                               {"preferred at exactly 0.8 of the longest", A, C, {B, C}},
                               {"preferred above 0.8", D, C, {C, D}},
                               {"preferred given the other way round", C, D, {C, D}}};
  for (const choice_case& cc : cases) EXPECT_EQ(ends(m.split_edge3(a, cc.P, cc.Q)), cc.want) << cc.name;

  // tet10: of the three equal longest chords the first in order wins, unless another
  // of them is curved.
  recording_mesh q(tet4);
  const int O = q.new_node(0.0, 0.0, 0.0, 1), X = q.new_node(1.0, 0.0, 0.0, 1);
  const int Y = q.new_node(0.0, 1.0, 0.0, 1), Z = q.new_node(0.0, 0.0, 1.0, 1);
  q.new_tet(O, X, Y, Z, 1);
  meshes::raise(q, tet10);
  EXPECT_EQ(q.split_edge3(1, 0, 0), 5);
  q.POS[q.NODIX(1, 10)].z += 0.05;
  EXPECT_EQ(q.split_edge3(1, 0, 0), 10);
}

TEST_F(Splits3, ANeighbourPreferringALongerEdgeIsSplitFirst) {
  for (int on = 0; on <= 1; ++on) {
    SCOPED_TRACE(on ? "subsplits on" : "subsplits off");
    recording_mesh m(tet4);
    m.subsplits = static_cast<uint8_t>(on);
    // A small cell whose longest edge A-B is also an edge of a long cell reaching far up.
    const int A = m.new_node(0.0, 0.0, 0.0, 1), B = m.new_node(1.0, 0.0, 0.0, 1);
    const int C = m.new_node(0.4, 0.8, 0.0, 1), D = m.new_node(0.4, 0.3, 0.5, 1);
    const int E = m.new_node(0.4, 0.3, -6.0, 1);
    int small = m.new_tet(A, B, C, D, 1), tall = m.new_tet(A, B, E, C, 1);
    for (int c : {small, tall})
      if (m.cell_volume(c) < 0) std::swap(m.NODIX(c, 3), m.NODIX(c, 4));
    m.resolve_nabors3(0);
    const double volume = straight_volume(m);
    m.split_cell3(small);
    // Off: the one edge A-B is cut; on: the tall cell is cut first on its own edges.
    if (on) EXPECT_GT(m.NODES, 6);
    else EXPECT_EQ(m.NODES, 6);
    EXPECT_NEAR(straight_volume(m), volume, 1e-12);
    m.check_mesh(tet4, kFullCheck & ~check_bdids);
    EXPECT_TRUE(m.pauses.empty());
  }
}

TEST_F(Splits3, ATetrahedronCutAtAnInnerNodeMakesFourLinkedCells) {
  recording_mesh m(tet4);
  meshes::tet_grid(m, 1, 1, 1);
  const int a = 3, cells_before = m.NCELLS;
  dpoint3 centre{0, 0, 0};
  for (int k = 1; k <= 4; ++k) centre = centre + 0.25 * m.POS[m.NODIX(a, k)];
  const int x = m.new_node(centre, 1);
  m.split_tet_at_node(a, x);
  EXPECT_EQ(m.NCELLS, cells_before + 3);
  EXPECT_EQ(m.NODECELLS[x].length(), 4);
  EXPECT_NEAR(straight_volume(m), 1.0, 1e-15);
  expect_sound(m);
}
