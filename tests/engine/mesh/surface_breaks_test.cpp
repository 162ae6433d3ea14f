// Creases of a surface mesh: the nearer end of a side moved onto a crease, or the side
// split there, pass by pass; plane sheets, boundary nodes and other regions left alone.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/mesh/surface_breaks.h"
#include "engine/mesh/surface_set.h"
#include "support/surface_trees.h"
#include "tests/engine/mesh/lattices.h"

using lattices::scaled_mesh;
using namespace tb;

namespace {

// The sheet z = 0.5 |x - c|, creased along x = c.
double height(double x, double c) { return 0.5 * std::fabs(x - c); }

class Breaks : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  // Two triangles on the side (0, 0)-(1, 0), apexes above and below it, on the sheet
  // creased at c; region 2 for the lower one when `split_regions`.
  void pair(scaled_mesh& m, double c, bool split_regions = false) {
    auto at = [&](double x, double y) { return m.node(x, y, height(x, c), 0.5); };
    a = at(0, 0);
    e = at(1, 0);
    const int up = at(0.5, 1), down = at(0.5, -1);
    m.new_tri(a, e, up, 1);
    m.new_tri(e, a, down, split_regions ? 2 : 1);
    m.resolve_nabors2();
  }
  void sheet(double c) {
    lists.add(problem.rec.get(), sub(coord(3), mul(num(0.5), op1(absop, sub(coord(1), num(c))))));
    lists.add(problem.rec.get(), sub(coord(3), mul(num(0.5), op1(absop, sub(coord(1), num(c))))));
  }
  surface_problem problem;
  surface_lists lists;
  int a = 0, e = 0;
};

// Where the crease crosses the side decides what is done, and in which pass.
TEST_F(Breaks, NearerEndMovesOrTheSideSplits) {
  struct Case {
    double c;
    bool boundary_a;
    int count, nodes;
    double moved_x;
  };
  // A tenth: pass 1 moves a. A quarter: pass 2 moves a. The middle: pass 2 splits.
  // A boundary node is never moved: its side is split from pass 2 on.
  for (const Case& k : {Case{0.1, false, 1, 4, 0.1}, Case{0.25, false, 1, 4, 0.25}, Case{0.5, false, 1, 5, 0.5},
                        Case{0.15, true, 1, 5, 0.15}}) {
    scaled_mesh m(tri3);
    sheet(k.c);
    surface_set s{lists.surfaces, lists.slopes, &problem.ev()};
    pair(m, k.c);
    if (k.boundary_a) m.NODEKIND[a] = edge_node;
    EXPECT_EQ(surface_breaks::follow(m, m.S, s), k.count) << k.c;
    EXPECT_EQ(m.NODES, k.nodes) << k.c;
    const int n = k.nodes == 5 ? 5 : a;
    EXPECT_NEAR(m.POS[n].x, k.moved_x, 1e-3) << k.c;
    EXPECT_NEAR(m.POS[n].y, 0, 1e-12) << k.c;
    EXPECT_NEAR(m.POS[n].z, height(m.POS[n].x, k.c), 1e-9) << k.c;
    EXPECT_TRUE(m.NODEFLAGS[n] & kBreakNode) << k.c;
    EXPECT_NEAR(m.S[n], 0.5, 1e-12) << k.c;
    lists.surfaces.release(true);
    lists.slopes.release(true);
  }
}

TEST_F(Breaks, PlaneSheetsAndSidesBetweenRegionsAreLeft) {
  {
    scaled_mesh m(tri3);
    lists.add(problem.rec.get(), sub(coord(3), mul(num(0.2), coord(1))));
    surface_set s{lists.surfaces, lists.slopes, &problem.ev()};
    lattices::hexagon hex(m, 2, 1);
    lattices::sizes(m.S, m, 1);
    EXPECT_EQ(surface_breaks::follow(m, m.S, s), 0);
  }
  scaled_mesh m(tri3);
  sheet(0.5);
  surface_set s{lists.surfaces, lists.slopes, &problem.ev()};
  pair(m, 0.5, true);
  EXPECT_EQ(surface_breaks::follow(m, m.S, s), 0);
  EXPECT_EQ(m.NODES, 4);
}

// A cell with two break nodes already lends none of its other nodes to a crease.
TEST_F(Breaks, NodesOfCellsWithTwoBreakNodesAreNotMovable) {
  scaled_mesh m(tri3);
  lattices::hexagon hex(m, 1, 1);
  const int o = hex.at(0, 0);
  EXPECT_TRUE(surface_breaks::movable(m, o));
  m.NODEFLAGS[hex.at(1, 0)] |= kBreakNode;
  EXPECT_TRUE(surface_breaks::movable(m, o));
  m.NODEFLAGS[hex.at(0, 1)] |= kBreakNode;
  EXPECT_FALSE(surface_breaks::movable(m, o));
  EXPECT_FALSE(surface_breaks::movable(m, hex.at(-1, 0)));
}

}  // namespace
