// Boundary node layout: cells per edge from the integral of ds / (f h), nodes evenly
// spaced in that measure where the size varies, joint nodes, and the line cells of 1-D
// scripts with their midside nodes, end ids and jump points.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/fem/grid_fixture.h"

namespace {

class Layout : public GridTest {
 protected:
  // Replaces the size samples of edge 1 (length 1) by n samples of size h(s).
  void resample(int n, double (*h)(double)) {
    edgerec& e = d().edges(1);
    const dpoint3 a = d().joints(e.from_joint).position, b = d().joints(e.to_joint).position;
    e.feature_points.resize(n);
    e.feature_sizes.resize(n);
    e.feature_dists.resize(n);
    for (int k = 1; k <= n; ++k) {
      const double s = double(k - 1) / (n - 1);
      e.feature_points[k] = (1 - s) * a + s * b;
      e.feature_dists[k] = s;
      e.feature_sizes[k] = h(s);
    }
    compmesh1::edge_layout(*mesh, 1);
  }
  // The cumulative count at arc position s, by the trapezoid sums of the samples.
  double count_at(double s) {
    const edgerec& e = d().edges(1);
    double N = 0;
    for (int k = 1; k < e.feature_dists.length(); ++k) {
      const double s0 = e.feature_dists[k], s1 = e.feature_dists[k + 1];
      const double rate = 1 / (0.5 * (e.feature_sizes[k] + e.feature_sizes[k + 1]));
      if (s >= s1) {
        N += (s1 - s0) * rate;
      } else {
        N += (s - s0) * rate;
        break;
      }
    }
    return N;
  }
  static constexpr const char* kSquare = "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE";
};

TEST_F(Layout, TheRoundedIntegralOfDsOverHGivesTheCellCount) {
  ASSERT_EQ(layout2(with_u(kSquare), 4).kind, 0);
  struct row {
    double integral;
    int cells;
  };
  static double size;
  for (const row r : {row{0.4, 1}, row{2.49, 2}, row{2.5, 3}, row{10, 10}}) {
    size = 1 / r.integral;
    resample(2, [](double) { return size; });
    EXPECT_EQ(mesh->blist[1].length() - 1, r.cells) << r.integral;
    EXPECT_EQ(mesh->blist[1][1], mesh->jnodes[d().edges(1).from_joint]);
    EXPECT_EQ(mesh->blist[1][mesh->blist[1].length()], mesh->jnodes[d().edges(1).to_joint]);
  }
}

TEST_F(Layout, WithSizesVaryingAlongTheEdgeTheCountRisesByOneStepPerNode) {
  ASSERT_EQ(layout2(with_u(kSquare), 4).kind, 0);
  resample(41, [](double s) { return 0.02 + 0.2 * s * s; });
  const lvector& row = mesh->blist[1];
  ASSERT_GT(row.length(), 5);
  const double step = count_at(1) / (row.length() - 1);
  const dpoint3 start = d().joints(d().edges(1).from_joint).position;
  auto arc = [&](int n) { return mesh->POS[n].distance(start); };
  for (int i = 1; i < row.length(); ++i) {
    const double s0 = arc(row[i]), s1 = arc(row[i + 1]);
    EXPECT_NEAR(count_at(s1) - count_at(s0), step, 1e-9) << i;
    EXPECT_EQ(mesh->NODEKIND[row[i + 1]], i + 1 < row.length() ? edge_node : joint_node);
  }
  // Scales follow the samples.
  EXPECT_NEAR(mesh->SCALE[row[2]], 0.02 + 0.2 * std::pow(arc(row[2]), 2), 1e-3);
}

TEST_F(Layout, JointNodesCarryTheirJointAndSize) {
  ASSERT_EQ(layout2(with_u(kSquare), 5).kind, 0);
  for (int j = 1; j <= d().joints.used; ++j) {
    const int n = mesh->jnodes[j];
    ASSERT_GT(n, 0);
    EXPECT_EQ(mesh->NODEKIND[n], joint_node);
    EXPECT_EQ(mesh->KINDEX[n], j);
    EXPECT_EQ(mesh->SCALE[n], d().joints(j).size);
  }
  for (int e = 1; e <= 4; ++e) EXPECT_EQ(mesh->blist[e].length(), 6) << e;
}

// Node numbers need not be joint numbers (here a node made before the layout stands
// first): what stays pending after the layout are the nodes of the points on no edge.
TEST_F(Layout, OnlyThePointsOnNoEdgeStayPendingAsNodes) {
  ASSERT_EQ(build(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nNODE POINT (0.5,0.5)")).kind, 0);
  ASSERT_EQ(raised([&] {
              control::sizes(rec.get());
              d().build_features(5);
              new_mesh();
              mesh->new_node(dpoint3{9, 9, 0}, 0);
              compmesh1::joint_nodes(*mesh);
              compmesh1::grid_edges(*mesh, 0);
            }).kind,
            0);
  const lvector& pending = d().joint_nodes;
  ASSERT_EQ(pending.length(), 1);
  const int n = pending[1];
  EXPECT_EQ(mesh->NODEKIND[n], joint_node);
  EXPECT_EQ(distance(mesh->POS[n], dpoint3{0.5, 0.5, 0}), 0);
  EXPECT_EQ(mesh->jnodes[mesh->KINDEX[n]], n);
}

TEST_F(Layout, AnEdgeWithoutRegionStopsTheLayout) {
  ASSERT_EQ(layout2(with_u(kSquare), 5).kind, 0);
  d().edges(1).regions.resize(0);
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { compmesh1::edge_layout(*mesh, 1); }), testing::HasSubstr("No Region Attached to Edge"));
  EXPECT_NE(log.text().find("EDGE 1 LREGION=0"), std::string::npos);
}

TEST_F(Layout, ARepeatedEdgeCopiesTheRowBelowBetweenItsOwnJoints) {
  ASSERT_EQ(layout2(with_u(kSquare), 5).kind, 0);
  compmesh& m = *mesh;
  const lvector& below = m.blist[1];
  std::vector<dpoint3> places;
  for (int i = 2; i < below.length(); ++i) places.push_back(m.POS[below[i]]);
  m.copy_blist(3, m, 1);
  const lvector& row = m.blist[3];
  ASSERT_EQ(row.length(), below.length());
  EXPECT_EQ(row[1], m.jnodes[d().edges(3).from_joint]);
  EXPECT_EQ(row[row.length()], m.jnodes[d().edges(3).to_joint]);
  for (int i = 2; i < row.length(); ++i) {
    // The flat sheet leaves the copied points where they were.
    EXPECT_LT(m.POS[row[i]].distance(places[static_cast<size_t>(i - 2)]), 1e-15);
    EXPECT_EQ(m.NODEKIND[row[i]], edge_node);
    EXPECT_EQ(m.KINDEX[row[i]], 3);
    EXPECT_EQ(m.SCALE[row[i]], m.SCALE[below[i]]);
  }
}

// Unit interval in lin2, lin3 and lin4: cells of positive length adding to 1, end ids,
// the order of the side nodes and their kind.
TEST_F(Layout, TheUnitIntervalInEveryLineBasis) {
  for (int basis : {lin2, lin3, lin4}) {
    fresh();
    ASSERT_EQ(grid1("COORDINATES cartesian1\nVARIABLES u\nBOUNDARIES\nREGION 1 START(0) LINE TO (1)\nEND\n", 5,
                    basis)
                  .kind,
              0);
    compmesh& m = *mesh;
    EXPECT_EQ(m.basis, basis);
    double total = 0;
    for (int c = 1; c <= m.NCELLS; ++c) {
      const double len = m.cell_size(c);
      EXPECT_GT(len, 0);
      total += len;
      const double a = m.POS[m.NODIX(c, 1)].x, b = m.POS[m.NODIX(c, 2)].x;
      if (basis == lin3) {
        EXPECT_DOUBLE_EQ(m.POS[m.NODIX(c, 3)].x, 0.5 * (a + b));
      }
      if (basis == lin4) {
        EXPECT_NEAR(m.POS[m.NODIX(c, 3)].x, a + (b - a) / 3, 1e-15);
        EXPECT_NEAR(m.POS[m.NODIX(c, 4)].x, a + 2 * (b - a) / 3, 1e-15);
      }
      for (int k = 3; k <= m.nodes_per_cell; ++k) {
        EXPECT_EQ(m.NODEKIND[m.NODIX(c, k)], edge_node);
        EXPECT_EQ(m.KINDEX[m.NODIX(c, k)], 1);
      }
    }
    EXPECT_NEAR(total, 1, 1e-12);
    EXPECT_EQ(m.BDID(1, 2), d().edges(1).from_joint);
    EXPECT_EQ(m.BDID(m.NCELLS, 1), d().edges(1).to_joint);
    EXPECT_EQ(m.NCELLS, 5);
  }
}

TEST_F(Layout, APointContactDoublesItsNodeBetweenTheTwoIntervals) {
  ASSERT_EQ(grid1("COORDINATES cartesian1\nVARIABLES u\nBOUNDARIES\nREGION 1 START(0) LINE TO (1) POINT CONTACT(u) = "
                  "0\nREGION 2 START(1) LINE TO (2)\nEND\n",
                  4, lin2)
                .kind,
            0);
  compmesh& m = *mesh;
  const int joint = joint_at(1, 0);
  const int n = m.jnodes[joint];
  const int copy = m.IMAGE[n];
  ASSERT_GT(copy, 0);
  EXPECT_EQ(m.IMAGE[copy], n);
  int flagged = 0;
  for (int k = 1; k <= m.NODES; ++k) flagged += m.NODEFLAGS[k] & kJumpNode ? 1 : 0;
  EXPECT_EQ(flagged, 2);  // the joint's node and its one copy
  EXPECT_TRUE(m.NODEFLAGS[n] & kJumpNode);
  EXPECT_TRUE(m.NODEFLAGS[copy] & kJumpNode);
  EXPECT_EQ(m.NODECELLS[n].length(), 1);
  EXPECT_EQ(m.NODECELLS[copy].length(), 1);
  const int left = m.NODECELLS[n][1], right = m.NODECELLS[copy][1];
  EXPECT_NE(m.CELLREG[left], m.CELLREG[right]);
  EXPECT_EQ(m.nabor_index(left, -right) > 0, true);
  EXPECT_EQ(m.nabor_index(right, -left) > 0, true);
}

}  // namespace
