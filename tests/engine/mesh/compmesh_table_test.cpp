// Table domains: edge rows on the table lines (one node at a table corner an edge runs
// through) and the triangle mesh on the table grid, on a square, an L and a triangle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/lintab_fill.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

class Table : public GridTest {
 protected:
  // The heights: linear, so the table gives them exactly anywhere.
  static double height(double x, double y, double) { return 1 + 2 * x + 3 * y; }

  // Reads the boundary, lays its edges out on a table of quarter steps and meshes it.
  rt_exception table_grid(const std::string& boundary) {
    rt_exception e = build(with_u(boundary));
    if (e.kind) return e;
    return raised([&] {
      control::sizes(rec.get());
      d().build_features(4);
      d().tabled_sheets = 1;
      fill_table(d().sheet_table, 2, {0, 0.25, 0.5, 0.75, 1}, {0, 0.25, 0.5, 0.75, 1}, {}, height);
      new_mesh();
      compmesh1::joint_nodes(*mesh);
      compmesh1::grid_edges(*mesh, 0);
      compmesh2::tablemesh(*mesh);
    });
  }
};

TEST_F(Table, TheGridMeshFillsTheDomainWithTheTableHeights) {
  struct row {
    const char* boundary;
    double area;
    int cells;
  };
  const row rows[] = {
      {"REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE", 1, 32},
      {"REGION 1 START(0,0) LINE TO (1,0) TO (1,0.5) TO (0.5,0.5) TO (0.5,1) TO (0,1) TO CLOSE", 0.75, 24},
      {"REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE", 0.5, 16},
  };
  for (const row& r : rows) {
    fresh();
    ASSERT_EQ(table_grid(r.boundary).kind, 0) << r.boundary;
    compmesh& m = *mesh;
    int cells = 0;
    double area = 0;
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      ++cells;
      // The plan area: the cells lie on the sloped table surface.
      const dpoint3 &a = m.POS[m.NODIX(c, 1)], &b = m.POS[m.NODIX(c, 2)], &e = m.POS[m.NODIX(c, 3)];
      const double plan = 0.5 * ((b.x - a.x) * (e.y - a.y) - (e.x - a.x) * (b.y - a.y));
      EXPECT_GT(plan, 0) << r.boundary << " cell " << c;
      area += plan;
      EXPECT_EQ(m.CELLREG[c], 1);
    }
    EXPECT_EQ(cells, r.cells) << r.boundary;
    EXPECT_NEAR(area, r.area, 1e-12) << r.boundary;
    // Every boundary node is a corner of the grid: none is left out of the cells, and
    // every node but the joints' (which keep their own place) carries the table's height.
    for (int n = 1; n <= m.NODES; ++n) {
      EXPECT_GT(m.NODECELLS[n].length(), 0) << r.boundary << " node " << n;
      if (m.NODEKIND[n] != joint_node) {
        EXPECT_NEAR(m.POS[n].z, height(m.POS[n].x, m.POS[n].y, 0), 1e-12) << r.boundary << " node " << n;
      }
    }
    // Sides on the rim carry their edge; interior sides none.
    for (int c = 1; c <= m.NCELLS; ++c)
      for (int s = 1; s <= 3; ++s) EXPECT_EQ(m.NABOR(c, s) == 0, m.BDID(c, s) > 0) << r.boundary << " cell " << c;
    EXPECT_TRUE(frontend.messages.empty()) << r.boundary;
  }
}

TEST_F(Table, AnEdgeThroughTableCornersGetsOneNodeAtEach) {
  ASSERT_EQ(table_grid("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE").kind, 0);
  compmesh& m = *mesh;
  const int diagonal = edge_between(1, 1, 0, 0);
  ASSERT_GT(diagonal, 0);
  const lvector& row = m.blist[diagonal];
  // The x and y lines meet the diagonal at the same three corners.
  ASSERT_EQ(row.length(), 5);
  for (int i = 2; i <= 4; ++i) {
    const dpoint3& p = m.POS[row[i]];
    EXPECT_DOUBLE_EQ(p.x, p.y);
    EXPECT_NEAR(std::fmod(p.x, 0.25), 0, 1e-15);
    EXPECT_EQ(m.NODEKIND[row[i]], edge_node);
    EXPECT_EQ(m.KINDEX[row[i]], diagonal);
    EXPECT_DOUBLE_EQ(m.SCALE[row[i]], 1.4 * 0.25);
  }
  // The rows run from their start joint; joints take the local spacing.
  const lvector& bottom = m.blist[edge_between(0, 0, 1, 0)];
  ASSERT_EQ(bottom.length(), 5);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(m.POS[bottom[i]].x, 0.25 * (i - 1), 1e-15);
  EXPECT_DOUBLE_EQ(m.SCALE[bottom[1]], 0.25);
  EXPECT_EQ(m.NODEKIND[bottom[1]], joint_node);
}

TEST_F(Table, AnEdgeOffTheTableLinesTakesOneNodePerCrossing) {
  // The slanted edge from (1,0) to (0,0.6) crosses four x lines and two y lines apart.
  ASSERT_EQ(table_grid("REGION 1 START(0,0) LINE TO (1,0) TO (0,0.6) TO CLOSE").kind, 0);
  const lvector& row = mesh->blist[edge_between(1, 0, 0, 0.6)];
  ASSERT_EQ(row.length(), 2 + 3 + 2);
  double last = -1;
  for (int i = 1; i <= row.length(); ++i) {
    const dpoint3& p = mesh->POS[row[i]];
    EXPECT_NEAR(0.6 * p.x + p.y, 0.6, 1e-12);  // on the edge
    const double s = std::hypot(p.x - 1, p.y);
    EXPECT_GT(s, last);  // in order from the start joint
    last = s;
  }
}

}  // namespace
