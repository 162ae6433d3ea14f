// Elements: set-up by basis, a straight cell in a curved mesh, the sizes of straight
// images and interpolation of the geometric map.
#include <gtest/gtest.h>

#include <random>

#include "engine/expr/element.h"
#include "tests/engine/expr/fem_cells.h"

namespace {

class Elements : public ::testing::Test {
 protected:
  void SetUp() override { fem_tables(); }
};

TEST_F(Elements, DefaultElementHasNoBasis) {
  element e;
  EXPECT_EQ(e.basis, no_basis);
  EXPECT_EQ(e.nodes, 1);
  EXPECT_EQ(e.dim, 0);
  EXPECT_EQ(e.nabor.length(), 1);
  EXPECT_EQ(e.nodix.length(), 1);
}

TEST_F(Elements, StraightCellInACurvedMeshKeepsItsNodes) {
  element e(tet10);
  EXPECT_EQ(e.curved, 1);
  EXPECT_EQ(e.linbasis, tet4);
  for (double c : e.centroid.L) EXPECT_EQ(c, 0.25);
  EXPECT_EQ(e.nabor.length(), 4);
  EXPECT_EQ(e.linvalues.length(), 4);
  EXPECT_EQ(e.lingrads.rows, 3);
  straight_cell(e, tet10, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}});
  EXPECT_EQ(e.xbasis, tet4);
  EXPECT_EQ(e.xnodes, 4);
  EXPECT_EQ(e.curved, 0);
  EXPECT_EQ(e.nodes, 10);
  EXPECT_EQ(e.basis, tet10);
}

TEST_F(Elements, VolumeOfStraightImages) {
  element e;
  // Positive when the fourth vertex lies on the side of (P2 - P1) x (P3 - P1).
  straight_cell(e, tet4, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}});
  EXPECT_DOUBLE_EQ(e.volume(), 1.0 / 6);
  straight_cell(e, tet4, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}});
  EXPECT_DOUBLE_EQ(e.volume(), -1.0 / 3);
  EXPECT_DOUBLE_EQ(e.sarea, -1.0 / 3);
  // A triangle out of the z = 0 plane keeps its true area.
  straight_cell(e, tri3, {{1, 1, 5}, {4, 1, 5}, {1, 3, 5}});
  EXPECT_DOUBLE_EQ(e.volume(), 3.0);
  straight_cell(e, lin3, {{2, 0, 0}, {-1, 0, 0}});
  EXPECT_DOUBLE_EQ(e.volume(), 3.0);
  element none;
  none.sarea = 7;
  EXPECT_EQ(none.volume(), 0);
  EXPECT_EQ(none.sarea, 7);
}

TEST_F(Elements, InterpolatingAtEachReferenceNodeGivesItsPosition) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  for (int b = lin2; b <= tet20; ++b) {
    int dim = basisinfo.dim[b];
    std::vector<dpoint3> vertices = {{0, 0, 0}, {1, 0.2, 0.1}, {0.1, 1, 0.3}, {0.2, 0.1, 1}};
    vertices.resize(dim + 1);
    // A curved cell: every node moved off its straight position.
    std::vector<dpoint3> pos = straight_nodes(b, vertices);
    for (dpoint3& p : pos) p = p + dpoint3{jitter(gen), jitter(gen), jitter(gen)};
    element e(b);
    fill_cell(e, b, pos);
    for (int i = 1; i <= e.nodes; ++i) {
      dpoint3 at;
      e.interpolate_point(at, refcoords[b][i]);
      EXPECT_NEAR(distance(at, pos[i - 1]), 0, 1e-14) << basisinfo.name[b] << " node " << i;
    }
  }
}

}  // namespace
