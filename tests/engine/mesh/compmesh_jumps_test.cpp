// CONTACT interfaces of 2-D meshes: every interface node doubled once, the second
// region on the copies, negative links across; joints where regions meet at a corner,
// three-way and partial interfaces, and the condition of a jump joint on a VALUE side.
#include <gtest/gtest.h>

#include <set>

#include "engine/expr/formulas.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

class Jumps : public GridTest {
 protected:
  // The live copies made by the split: nodes carrying the jump flag.
  int jump_nodes() {
    int n = 0;
    for (int i = 1; i <= mesh->NODES; ++i) n += mesh->NODEFLAGS[i] & kJumpNode ? 1 : 0;
    return n;
  }
};

constexpr const char* kTwoSquares =
    "REGION 1 START(0,0) LINE TO (1,0) CONTACT(u)=0 LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\n"
    "REGION 2 START(1,0) VALUE(u)=1 LINE TO (2,0) NATURAL(u)=0 LINE TO (2,1) TO (1,1) CONTACT(u)=0 LINE TO CLOSE";

TEST_F(Jumps, EachNodeOfASharedContactSideGetsOneCopyUsedByTheSecondRegion) {
  for (int basis : {tri3, tri6}) {
    fresh();
    ASSERT_EQ(grid2(with_u(kTwoSquares), 4, basis).kind, 0);
    compmesh& m = *mesh;
    int originals = 0, on_side = 0;
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3& p = m.POS[n];
      if (std::fabs(p.x - 1) > 1e-12) continue;
      ++on_side;
      ASSERT_TRUE(m.NODEFLAGS[n] & kJumpNode) << n;
      const int i = m.IMAGE[n];
      ASSERT_GT(i, 0);
      EXPECT_EQ(m.IMAGE[i], n);
      EXPECT_TRUE(m.NODEFLAGS[i] & kJumpNode);
      EXPECT_EQ(m.POS[i].distance(p), 0);
      // Each node's cells are of one region only.
      std::set<int> regions;
      for (int k = 1; k <= m.NODECELLS[n].length(); ++k) regions.insert(m.CELLREG[m.NODECELLS[n][k]]);
      EXPECT_EQ(regions.size(), 1u);
      if (n < i) ++originals;
    }
    // Every node on x = 1, end joints and midside nodes too, was doubled once.
    EXPECT_GE(originals, basis == tri3 ? 3 : 5);
    EXPECT_EQ(on_side, 2 * originals);
    EXPECT_EQ(jump_nodes(), 2 * originals);
    // The second region's cells use only copies; links across are negative both ways.
    for (int c = 1; c <= m.NCELLS; ++c) {
      for (int k = 1; k <= m.nodes_per_cell; ++k) {
        const int n = m.NODIX(c, k);
        if (m.NODEFLAGS[n] & kJumpNode) {
          EXPECT_EQ(n > m.IMAGE[n], m.CELLREG[c] == 2) << c;
        }
      }
      for (int s = 1; s <= 3; ++s) {
        const int b = m.NABOR(c, s);
        if (b > 0) {
          EXPECT_EQ(m.CELLREG[b], m.CELLREG[c]);
        } else if (b < 0) {
          EXPECT_GT(m.nabor_index(-b, -c), 0);
        }
      }
    }
  }
}

TEST_F(Jumps, AJumpJointOnAnOuterValueSideTakesTheValue) {
  ASSERT_EQ(grid2(with_u(kTwoSquares), 4, tri3).kind, 0);
  compmesh& m = *mesh;
  const int joint = joint_at(1, 0);
  const int n = m.jnodes[joint], copy = m.IMAGE[n];
  ASSERT_GT(copy, 0);
  const formulas& f = *rec->formulas;
  const bcvector& table = f.bc_table;
  const int own = d().joint_bcindex(joint, 1, f);
  ASSERT_GT(own, 0);
  // The copy's cells are the second region's, whose bottom side holds the value;
  // the first region's bottom is natural, so the original keeps the joint's own.
  const int on_copy = m.joint_node_bcindex(copy, joint, 1, f);
  EXPECT_EQ(table.items[on_copy]->kind, table.items[own]->kind == jumpbc ? valuebc : table.items[own]->kind);
  EXPECT_EQ(m.joint_node_bcindex(n, joint, 1, f), own);
}

// Squares touching at (1,1), each cut by a diagonal through that corner; the lower
// diagonal a CONTACT, the upper an ordinary side; written in both orders.
TEST_F(Jumps, RegionsMeetingOnlyAtAJointAreGroupedInAnyEdgeOrder) {
  const char* lower =
      "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) CONTACT(u)=0 LINE TO CLOSE\n"
      "REGION 2 START(0,0) CONTACT(u)=0 LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\n";
  const char* upper =
      "REGION 3 START(1,1) LINE TO (2,1) TO (2,2) TO CLOSE\n"
      "REGION 4 START(1,1) LINE TO (2,2) TO (1,2) TO CLOSE\n";
  for (bool lower_first : {true, false}) {
    fresh();
    std::string text = lower_first ? std::string(lower) + upper : std::string(upper) + lower;
    ASSERT_EQ(grid2(with_u(text), 2, tri3).kind, 0) << lower_first;
    compmesh& m = *mesh;
    const int corner = m.jnodes[joint_at(1, 1)];
    const int copy = m.IMAGE[corner];
    ASSERT_GT(copy, 0) << lower_first;
    // The corner is split once: one side of the CONTACT on each copy, the upper
    // square's regions on the same node as each other.
    std::set<int> on_corner, on_copy;
    for (int k = 1; k <= m.NODECELLS[corner].length(); ++k) on_corner.insert(m.CELLREG[m.NODECELLS[corner][k]]);
    for (int k = 1; k <= m.NODECELLS[copy].length(); ++k) on_copy.insert(m.CELLREG[m.NODECELLS[copy][k]]);
    EXPECT_EQ(on_corner.size() + on_copy.size(), 4u);
    for (int r : on_corner) EXPECT_EQ(on_copy.count(r), 0u);
    EXPECT_EQ(jump_nodes() % 2, 0);
  }
}

TEST_F(Jumps, ThreeContactEdgesAtAJointOrAPartialContactSideStop) {
  struct row {
    const char* text;
    const char* message;
    int line;
  };
  const row rows[] = {
      {"REGION 1 START(0,0) LINE TO (2,0) CONTACT(u)=0 LINE TO (1,1) CONTACT(u)=0 LINE TO CLOSE\n"
       "REGION 2 START(2,0) LINE TO (2,2) TO (1,2) CONTACT(u)=0 LINE TO (1,1) LINE TO CLOSE\n"
       "REGION 3 START(0,0) LINE TO (1,1) TO (1,2) TO (0,2) TO CLOSE",
       "3-way CONTACT boundaries are not supported.", 1},
      {"REGION 1 START(0,0) LINE TO (1,0) CONTACT(u)=0 LINE TO (1,0.5) NATURAL(u)=0 LINE TO (1,1) TO (0,1) TO "
       "CLOSE\nREGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO (1,0.5) CONTACT(u)=0 LINE TO CLOSE",
       "Discontinuous CONTACT boundaries are not supported", 0},
  };
  for (const row& r : rows) {
    fresh();
    rt_exception e = grid2(with_u(r.text), 2, tri3);
    EXPECT_STREQ(e.text(), r.message);
    if (r.line) {
      // At the joint where the three interfaces meet.
      ASSERT_NE(e.location(), nullptr);
      EXPECT_EQ(e.location()->line, d().joints(joint_at(1, 1)).source.line);
    }
  }
}

}  // namespace
