// The node relaxer: its barrier constants, balanced lattices and octahedra, stray nodes
// pulled back, and nodes whose Newton system fails.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/fem/compmesh.h"
#include "engine/mesh/relaxer.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"
#include "support/tree_build.h"
#include "tests/engine/mesh/lattices.h"

namespace {

class Relaxer : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  dvector S;
};

TEST_F(Relaxer, BarrierConstantsOfRatioFour) {
  relaxer r(4);
  EXPECT_NEAR(r.rate, 3.2531, 5e-5);
  EXPECT_NEAR(r.quad, 0.062874, 5e-7);
  // Each term is smallest at one scale from its side.
  const double t = r.rate, c = r.quad;
  EXPECT_NEAR(-t * std::exp(-t) + 2 * c, 0, 1e-15);
  EXPECT_EQ(r.pool_capacity, relaxer::kStartPool);
}

TEST_F(Relaxer, ThreadCountOfTheRelaxerBalances) {
  tb::balance bytes;
  relaxer r(4);
}

// An interior node of a regular lattice with equal sizes is where its potentials balance.
TEST_F(Relaxer, LatticeNodesStay) {
  recording_mesh m(tri3);
  lattices::hexagon hex(m, 3, 1);
  lattices::sizes(S, m, 1);
  std::vector<dpoint3> before(m.POS.buf + 1, m.POS.buf + 1 + m.NODES);
  EXPECT_EQ(relaxer::relax2(&m, 0.01, 0, S), 1);
  for (int n = 1; n <= m.NODES; ++n) EXPECT_LT(distance(m.POS[n], before[n - 1]), 1e-9) << n;
  EXPECT_EQ(m.polls, 1);
}

TEST_F(Relaxer, StrayNodeReturnsAndOtherRegionsAndTheBoundaryStay) {
  recording_mesh m(tri3);
  lattices::hexagon hex(m, 3, 1);
  lattices::sizes(S, m, 1);
  const int o = hex.at(0, 0), other = hex.at(1, 1);
  m.KINDEX[other] = 2;
  m.POS[o] = dpoint3{0.25, 0.15, 0};
  std::vector<dpoint3> before(m.POS.buf + 1, m.POS.buf + 1 + m.NODES);
  int sweeps = relaxer::relax2(&m, 1e-6, 1, S);
  EXPECT_GT(sweeps, 1);
  EXPECT_LE(sweeps, relaxer::kSweeps);
  EXPECT_LT(m.POS[o].magnitude(), 1e-3);
  // A node of another region stays even when it is out of balance.
  m.POS[other].x += 0.2;
  const dpoint3 moved = m.POS[other];
  relaxer::relax2(&m, 1e-6, 1, S);
  EXPECT_EQ(distance(m.POS[other], moved), 0);
  for (int n = 1; n <= m.NODES; ++n) {
    if (m.NODEKIND[n] != interior_node) {
      EXPECT_EQ(distance(m.POS[n], before[n - 1]), 0) << n;
    }
  }
}

TEST_F(Relaxer, SweepsStopAtTwentyWhateverTheTolerance) {
  recording_mesh m(tri3);
  lattices::hexagon hex(m, 4, 1);
  lattices::sizes(S, m, 1);
  for (int n = 1; n <= m.NODES; ++n)
    if (m.NODEKIND[n] == interior_node) m.POS[n].x += 0.2 * std::sin(7.0 * n);
  EXPECT_EQ(relaxer::relax2(&m, -1, 0, S), relaxer::kSweeps);
  EXPECT_EQ(m.polls, relaxer::kSweeps);
}

TEST_F(Relaxer, MeshWithoutFreeNodesEndsAfterOneSweep) {
  recording_mesh m(tri3);
  lattices::hexagon hex(m, 2, 1);
  lattices::sizes(S, m, 1);
  for (int n = 1; n <= m.NODES; ++n) m.NODEKIND[n] = joint_node;
  EXPECT_EQ(relaxer::relax2(&m, 0, 0, S), 1);
}

// A node between two parallel sides has a singular Newton system, and sizes of 0 give no
// finite step: the node used to be left wherever the iteration went; it now stays.
TEST_F(Relaxer, FailedNewtonStepLeavesTheNodeInPlace) {
  struct Case {
    const char* name;
    double size;
  };
  for (const Case& c : {Case{"parallel sides", 1}, Case{"zero sizes", 0}}) {
    recording_mesh m(tri3);
    const int a = m.new_node(0.5, 0.7, 1);
    const int h1 = m.new_node(0.0, 0.0, 1), f1 = m.new_node(1.0, 0.0, 1);
    const int h2 = m.new_node(1.0, 2.0, 1), f2 = m.new_node(0.0, 2.0, 1);
    for (int n : {h1, f1, h2, f2}) m.NODEKIND[n] = edge_node;
    m.new_tri(a, h1, f1, 1);
    m.new_tri(a, h2, f2, 1);
    if (c.size == 0) m.POS[f2] = dpoint3{-1, 3, 0};
    lattices::sizes(S, m, c.size);
    relaxer r(4);
    r.mesh = &m;
    EXPECT_FALSE(r.meshmin2(a, S)) << c.name;
    EXPECT_EQ(m.POS[a].x, 0.5) << c.name;
    EXPECT_EQ(m.POS[a].y, 0.7) << c.name;
  }
}

TEST_F(Relaxer, OctahedronCentreStaysAndReturns) {
  recording_mesh m(tet4);
  lattices::octahedron(m, 1);
  lattices::sizes(S, m, 1);
  EXPECT_EQ(relaxer::relax3(&m, 1e-6, 0, S, nullptr), 1);
  EXPECT_LT(m.POS[1].magnitude(), 1e-12);
  m.POS[1] = dpoint3{0.2, -0.15, 0.1};
  EXPECT_EQ(relaxer::relax3(&m, 1e-6, 2, S, nullptr), 1);
  EXPECT_EQ(m.POS[1].x, 0.2);
  relaxer::relax3(&m, 1e-6, 1, S, nullptr);
  EXPECT_LT(m.POS[1].magnitude(), 1e-4);
  for (int n = 2; n <= 7; ++n) EXPECT_EQ(m.POS[n].magnitude(), 1) << n;
}

// The computational mesh's form reads its own sizes and polls its problem.
TEST_F(Relaxer, ComputationalMeshUsesItsOwnSizes) {
  test_owner owner;
  pderec rec(&owner, bstring("relax"), bstring("."), 1, false);
  compmesh m(rec, tet4, true, true);
  lattices::octahedron(m, 1);
  m.SCALE.fill(1);
  m.POS[1] = dpoint3{0.2, -0.15, 0.1};
  relaxer::relax3(&m, 1e-6, 0);
  EXPECT_LT(m.POS[1].magnitude(), 1e-4);
}

// More cells about a node than the pool holds: the pool grows and the node still balances.
TEST_F(Relaxer, PoolGrowsForABusyNode) {
  recording_mesh m(tet4);
  const int o = m.new_node(dpoint3{0, 0, 0}, 1);
  const int top = m.new_node(dpoint3{0, 0, 1}, 1), bottom = m.new_node(dpoint3{0, 0, -1}, 1);
  m.NODEKIND[top] = m.NODEKIND[bottom] = face_node;
  const int k = 60;
  std::vector<int> rim;
  for (int i = 0; i < k; ++i) {
    const double a = 6.283185307179586 * i / k;
    rim.push_back(m.new_node(dpoint3{std::cos(a), std::sin(a), 0}, 1));
    m.NODEKIND[rim.back()] = face_node;
  }
  for (int i = 0; i < k; ++i)
    for (int apex : {top, bottom}) {
      int b = rim[i], c = rim[(i + 1) % k];
      if (m.tet_volume(o, b, c, apex) < 0) std::swap(b, c);
      m.new_tet(o, b, c, apex, 1);
    }
  lattices::sizes(S, m, 1);
  m.POS[o] = dpoint3{0.1, 0.05, -0.1};
  relaxer r(4);
  r.mesh = &m;
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(r.meshmin3(o, S));
  EXPECT_EQ(r.pool_capacity, 2 * k + 20);
  EXPECT_LT(m.POS[o].magnitude(), 1e-6);
}

}  // namespace
