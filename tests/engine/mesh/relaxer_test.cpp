// The node relaxer: its barrier constants, balanced lattices and octahedra, stray nodes
// pulled back, and nodes whose Newton system fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/relaxer.h"
#include "engine/record/pderec.h"
#include "engine/solve/pool_owner.h"
#include "support/problem_stand_ins.h"
#include "support/tree_build.h"
#include "tests/engine/mesh/lattices.h"

namespace {

class Relaxer : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  dvector S;
};

// Mended fault: a failure a pause left pending (a front that did not close, in a
// silent run) was raised by the traced call of the next destructor, and a throw out
// of a destructor ended the program. It now waits for the next traced call after it.
TEST_F(Relaxer, GoneWhileAFailureIsPendingItLeavesTheFailureToTheNextTracedCall) {
  EXPECT_EXIT(
      {
        auto* r = new relaxer(4);
        TBtable* t = thread_trace();
        t->set_pending(1);
        delete r;
        bool raised = false;
        try {
          TRACE("test::next");
        } catch (const rt_exception& e) {
          raised = e.kind == 1;
        }
        std::exit(raised && t->pending() == 0 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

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

// A sweep reads each node's ring from a table built once per call; node by node in the
// same order, the minimiser searching the ring itself moves every node to the same bits.
TEST_F(Relaxer, SweepsMoveNodesExactlyAsTheNodeMinimiserDoes) {
  auto jittered = [&](recording_mesh& m) {
    meshes::tet_grid(m, 5, 4, 3);
    S.resize(m.NODES, m.NODES);
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3 p = m.POS[n];
      S[n] = 0.2 + 0.05 * std::sin(3.0 * n);
      const bool edge = p.x == 0 || p.y == 0 || p.z == 0 || p.x == 1 || p.y == 1 || p.z == 1;
      if (edge) m.NODEKIND[n] = edge_node;
      else m.POS[n] = p + 0.04 * dpoint3{std::sin(7.0 * n), std::cos(5.0 * n), std::sin(11.0 * n)};
      m.KINDEX[n] = p.z < 0.5 ? 1 : 2;
    }
  };
  for (int region : {0, 2}) {
    SCOPED_TRACE(region);
    recording_mesh swept(tet4), single(tet4);
    jittered(swept);
    jittered(single);
    // A tolerance no sweep reaches: exactly one sweep.
    EXPECT_EQ(relaxer::relax3(&swept, 1e30, region, S, nullptr), 1);
    relaxer r(4);
    r.mesh = &single;
    int moved = 0;
    for (int n = 1; n <= single.NODES; ++n) {
      if (single.NODEKIND[n] != interior_node || (region != 0 && single.KINDEX[n] != region)) continue;
      const dpoint3 before = single.POS[n];
      r.meshmin3(n, S);
      moved += distance(single.POS[n], before) > 1e-3;
    }
    EXPECT_GT(moved, 5);
    for (int n = 1; n <= single.NODES; ++n) {
      EXPECT_EQ(swept.POS[n].x, single.POS[n].x) << n;
      EXPECT_EQ(swept.POS[n].y, single.POS[n].y) << n;
      EXPECT_EQ(swept.POS[n].z, single.POS[n].z) << n;
    }
  }
}

// A pool's workers share the sweeps (the first runs on the caller, the second on the
// pool, the rest where they ran cheaper) and move every node to the one-thread sweeps'
// bits on any number of workers: also where a node's own cell list lacks cells its ring
// nodes list (their rings then name it, its ring not them).
TEST_F(Relaxer, SharedSweepsMoveNodesToTheOneThreadBits) {
  auto jittered = [&](recording_mesh& m, bool trim) {
    meshes::tet_grid(m, 7, 6, 5);
    S.resize(m.NODES, m.NODES);
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3 p = m.POS[n];
      S[n] = 0.15 + 0.05 * std::sin(3.0 * n);
      const bool edge = p.x == 0 || p.y == 0 || p.z == 0 || p.x == 1 || p.y == 1 || p.z == 1;
      if (edge) {
        m.NODEKIND[n] = edge_node;
        continue;
      }
      m.POS[n] = p + 0.03 * dpoint3{std::sin(7.0 * n), std::cos(5.0 * n), std::sin(11.0 * n)};
      m.KINDEX[n] = p.z < 0.5 ? 1 : 2;
      if (trim && n % 3 == 0) m.remove_nodecell(n, m.NODECELLS[n][1]);
    }
  };
  for (const bool trim : {false, true})
    for (const int region : {0, 2}) {
      recording_mesh plain(tet4);
      jittered(plain, trim);
      const int sweeps = relaxer::relax3(&plain, 1e-9, region, S, nullptr);
      ASSERT_GT(sweeps, 2);
      for (const int workers : {1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << "trim " << trim << " region " << region << " workers " << workers);
        pool_owner owner(workers);
        pderec rec(&owner, bstring("relax"), bstring("."), 1, false);
        rec.pool_least_cells = 0;
        recording_mesh shared(tet4);
        jittered(shared, trim);
        EXPECT_EQ(relaxer::relax3(&shared, 1e-9, region, S, &rec), sweeps);
        for (int n = 1; n <= plain.NODES; ++n) {
          ASSERT_EQ(shared.POS[n].x, plain.POS[n].x) << n;
          ASSERT_EQ(shared.POS[n].y, plain.POS[n].y) << n;
          ASSERT_EQ(shared.POS[n].z, plain.POS[n].z) << n;
        }
      }
    }
}

// The Newton terms in wide lanes, and the ring sums skipped for faces whose ring lies
// plainly off their plane, give the plain form's bits: every interior node of a jittered
// grid moved by each against the plain form summing every ring, with stars of 24 faces
// and of 17 to 23 (the lanes past the last face unused; 17 to 20 faces leave a last
// group of four lanes alone), and sizes up to twice the spacing (the ring limits many).
TEST_F(Relaxer, WideLanesAndSkippedRingSumsMoveNodesToThePlainFormsBits) {
  auto jittered = [&](recording_mesh& m) {
    meshes::tet_grid(m, 4, 4, 4);
    S.resize(m.NODES, m.NODES);
    int trimmed = 0;
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3 p = m.POS[n];
      S[n] = 0.25 + 0.25 * std::sin(3.0 * n) * std::sin(3.0 * n);
      const bool edge = p.x == 0 || p.y == 0 || p.z == 0 || p.x == 1 || p.y == 1 || p.z == 1;
      if (edge) {
        m.NODEKIND[n] = edge_node;
        continue;
      }
      m.POS[n] = p + 0.04 * dpoint3{std::sin(7.0 * n), std::cos(5.0 * n), std::sin(11.0 * n)};
      // The node's own list loses up to seven cells: its star has fewer faces.
      for (int k = 0; k < trimmed % 8; ++k) m.remove_nodecell(n, m.NODECELLS[n][1]);
      ++trimmed;
    }
  };
  const struct {
    bool wide, bounds;
  } forms[] = {{true, true}, {false, true}, {true, false}};
  for (const auto& form : forms) {
    SCOPED_TRACE(testing::Message() << "wide " << form.wide << " bounds " << form.bounds);
    recording_mesh tried(tet4), plain(tet4);
    jittered(tried);
    jittered(plain);
    relaxer w(4), p(4);
    w.mesh = &tried;
    w.wide_lanes = w.wide_lanes && form.wide;
    w.ring_bounds = form.bounds;
    p.mesh = &plain;
    p.wide_lanes = false;
    p.ring_bounds = false;
    for (int sweep = 0; sweep < 2; ++sweep)
      for (int n = 1; n <= tried.NODES; ++n) {
        if (tried.NODEKIND[n] != interior_node) continue;
        EXPECT_EQ(w.meshmin3(n, S), p.meshmin3(n, S)) << n;
        EXPECT_EQ(tried.POS[n].x, plain.POS[n].x) << n;
        EXPECT_EQ(tried.POS[n].y, plain.POS[n].y) << n;
        EXPECT_EQ(tried.POS[n].z, plain.POS[n].z) << n;
      }
  }
}

}  // namespace

// A node of a one-degree wedge's mesh whose ring of twenty cells is a thin layer: the
// potential's minimum lies beyond one of its faces. The node does not go there.
TEST_F(Relaxer, ANodeNeverTurnsACellInsideOut) {
  const dpoint3 ring[] = {
      {0.028465357915338635, 0.00048747473131458387, 0.033210281289876062},
      {0.035137364548536942, 0.00034482811699190606, 0.026970869394004584},
      {0.037943485910446079, 0.00066230452128063341, 0.020285482069737765},
      {0.04240390964834382, 0.00060361973221767376, 0.030997234278281917},
      {0.034967101650531886, 0.00056459184357339335, 0.031335921240290297},
      {0.048691545186558501, 0.00084991408268662166, 0.041783700512625359},
      {0.037894015069762567, 0.0003847670600214153, 0.03330244693083096},
      {0.039990602693763817, 0.00042713631875239627, 0.024212989110824024},
      {0.037542650617874908, 0.00020513300718095643, 0.028523953367043307},
      {0.040174095577343735, 0.00041228732886850654, 0.029313822946076665},
      {0.040273454141904606, 0.00014064034496625552, 0.031902484211253253},
      {0.039058260360043437, 0.00025880496960940553, 0.032658394385434032},
  };
  const int faces[][3] = {{0, 1, 2},  {3, 4, 5},  {3, 5, 2},   {5, 4, 0},  {5, 0, 2},  {6, 4, 3},  {7, 2, 1},
                          {2, 7, 3},  {8, 7, 1},  {7, 9, 3},   {1, 6, 8},  {9, 6, 3},  {7, 8, 9},  {10, 8, 11},
                          {9, 10, 11}, {1, 4, 6}, {0, 4, 1},   {6, 11, 8}, {9, 11, 6}, {10, 9, 8}};
  recording_mesh m(tet4);
  const int a = m.new_node(dpoint3{0.036454469133214609, 0.0006175352470387561, 0.028173692236776463}, 1);
  for (const dpoint3& p : ring) m.NODEKIND[m.new_node(p, 1)] = face_node;
  for (const auto& f : faces) {
    int b = f[0] + 2, c = f[1] + 2, d = f[2] + 2;
    if (m.tet_volume(a, b, c, d) < 0) std::swap(c, d);
    m.new_tet(a, b, c, d, 1);
  }
  m.resolve_nabors3(0);
  for (int c = 1; c <= m.NCELLS; ++c) ASSERT_GT(m.cell_volume(c), 0) << c;
  lattices::sizes(S, m, 0.024390243902439025);
  relaxer r(4);
  r.mesh = &m;
  r.meshmin3(a, S);
  for (int c = 1; c <= m.NCELLS; ++c) EXPECT_GT(m.cell_volume(c), 0) << c;
}
