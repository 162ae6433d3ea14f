// Finished 2-D meshes of known geometry: cell measures, boundary and midside nodes on
// their curves, shared side nodes, geometric bases, periodic pairs and their links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <vector>

#include "engine/mesh/celltables.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Grid2 : public GridTest {
 protected:
  // Every side node of side s of cell c, in the side's order (vertices excluded).
  std::vector<int> side_nodes(int c, int s) {
    std::vector<int> out;
    const int order = basisinfo.order[mesh->basis];
    for (int k = 2; k <= order; ++k) out.push_back(mesh->NODIX(c, tri_side_nodes[order][s][k]));
    return out;
  }
};

struct shape_row {
  const char* name;
  const char* path;
  double measure;
  double tolerance;
  double radius;  // boundary on the circle of this radius; 0 for the square
};

TEST_F(Grid2, KnownShapesInEveryTriangleBasis) {
  const shape_row rows[] = {
      {"square", "START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE", 1, 1e-12, 0},
      {"disc", "START(1,0) ARC(CENTER=0,0) ANGLE=360", kPi, 1e-5, 1},
  };
  for (const shape_row& r : rows) {
    for (int basis : {tri3, tri6, tri9}) {
      fresh();
      ASSERT_EQ(grid2(with_u(std::string("REGION 1 ") + r.path), 10, basis).kind, 0) << r.name;
      compmesh& m = *mesh;
      double total = 0;
      for (int c = 1; c <= m.NCELLS; ++c) {
        const double a = m.cell_size(c);
        EXPECT_GT(a, 0) << r.name << " " << c;
        total += a;
      }
      if (r.radius == 0 || basis != tri3) {
        EXPECT_NEAR(total, r.measure, r.tolerance * r.measure) << r.name << " " << basis;
      } else {
        // Straight cells: the inscribed polygon of the boundary nodes.
        std::vector<int> ring = loop_nodes(1);
        double polygon = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
          const dpoint3 &p = m.POS[ring[i]], &q = m.POS[ring[(i + 1) % ring.size()]];
          polygon += 0.5 * (p.x * q.y - q.x * p.y);
        }
        EXPECT_NEAR(total, std::fabs(polygon), 1e-12) << r.name;
        EXPECT_NEAR(total, kPi, 0.05);
      }
      for (int n = 1; n <= m.NODES; ++n) {
        if (m.NODEKIND[n] == interior_node) continue;
        const dpoint3& p = m.POS[n];
        const double off = r.radius > 0 ? std::hypot(p.x, p.y) - r.radius : std::min({p.x, p.y, 1 - p.x, 1 - p.y});
        EXPECT_NEAR(off, 0, 1e-12) << r.name << " node " << n;
      }
      // One set of side nodes per mesh edge, shared in reverse order.
      for (int c = 1; c <= m.NCELLS; ++c)
        for (int s = 1; s <= 3; ++s) {
          const int b = m.NABOR(c, s);
          if (b <= 0) continue;
          std::vector<int> mine = side_nodes(c, s), theirs = side_nodes(b, m.nabor_index(b, c));
          std::reverse(theirs.begin(), theirs.end());
          EXPECT_EQ(mine, theirs) << r.name << " cell " << c;
        }
    }
  }
}

TEST_F(Grid2, CellsWithTwoVerticesOnAnArcAndTheirNeighboursAreCurved) {
  ASSERT_EQ(layout2(with_u("REGION 1 START(1,0) ARC(CENTER=0,0) ANGLE=90 LINE TO CLOSE"), 8).kind, 0);
  fans();
  compmesh& m = *mesh;
  m.set_basis(tri6);
  for (int c = 1; c <= m.NCELLS; ++c) m.XBASIS[c] = tri3;
  for (int c = 1; c <= m.NCELLS; ++c) compmesh2::infer_bdid2(m, c);
  const int arc = std::abs(d().regions(1).loops.length() ? d().loops(d().regions(1).loops[1]).loop_edges[1] : 0);
  for (int c = 1; c <= m.NCELLS; ++c) {
    bool on_arc = false, next_to_arc = false;
    for (int s = 1; s <= 3; ++s) on_arc = on_arc || m.BDID(c, s) == arc;
    for (int s = 1; s <= 3; ++s) {
      const int b = m.NABOR(c, s);
      if (b > 0)
        for (int t = 1; t <= 3; ++t) next_to_arc = next_to_arc || m.BDID(b, t) == arc;
    }
    EXPECT_EQ(m.XBASIS[c], on_arc || next_to_arc ? tri6 : tri3) << c;
  }
  // Without CURVEGRID nothing bends.
  m.CURVEGRID = 0;
  for (int c = 1; c <= m.NCELLS; ++c) m.XBASIS[c] = tri3;
  for (int c = 1; c <= m.NCELLS; ++c) compmesh2::infer_bdid2(m, c);
  for (int c = 1; c <= m.NCELLS; ++c) EXPECT_EQ(m.XBASIS[c], tri3);
}

TEST_F(Grid2, WithoutCurvegridMidsideNodesStayOnTheChord) {
  ASSERT_EQ(layout2(with_u("REGION 1 START(1,0) ARC(CENTER=0,0) ANGLE=360"), 8).kind, 0);
  mesh->CURVEGRID = 0;
  fans();
  compmesh2::midsides2(*mesh, tri6);
  compmesh& m = *mesh;
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int s = 1; s <= 3; ++s) {
      const int p = m.NODIX(c, tri_rotation[s][2]), q = m.NODIX(c, tri_rotation[s][3]);
      const dpoint3 mid = 0.5 * (m.POS[p] + m.POS[q]);
      EXPECT_LT(m.POS[m.NODIX(c, 3 + s)].distance(mid), 1e-15);
    }
}

TEST_F(Grid2, AMidsideOrderOtherThanTri6OrTri9IsIllegal) {
  ASSERT_EQ(grid2(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (0,1) TO CLOSE"), 2, tri3).kind, 0);
  EXPECT_THAT(raised_text([&] { compmesh2::midsides2(*mesh, tet10); }), testing::HasSubstr("ILLEGAL ORDER"));
}

// ---- periodic sides ----

struct periodic_row {
  const char* name;
  const char* path;
};

TEST_F(Grid2, PeriodicRightSideImagesTheLeftNodeForNode) {
  const periodic_row rows[] = {
      {"counter-clockwise", "START(0,0) LINE TO (10,0) PERIODIC(x-10) LINE TO (10,1) LINE TO (0,1) TO CLOSE"},
      {"clockwise", "START(0,0) LINE TO (0,1) TO (10,1) PERIODIC(x-10) LINE TO (10,0) LINE TO CLOSE"},
  };
  for (const periodic_row& r : rows)
    for (int basis : {tri3, tri6}) {
      fresh();
      ASSERT_EQ(grid2(with_u(std::string("REGION 1 ") + r.path), 20, basis).kind, 0) << r.name;
      compmesh& m = *mesh;
      const double fuzz = d().bounds.fuzz;
      int paired = 0;
      for (int n = 1; n <= m.NODES; ++n) {
        if (std::fabs(m.POS[n].x - 10) > 1e-12) continue;
        const int i = m.IMAGE[n];
        ASSERT_GT(i, 0) << r.name << " node " << n;
        EXPECT_EQ(m.IMAGE[i], n);
        EXPECT_LE(std::hypot(m.POS[i].x - (m.POS[n].x - 10), m.POS[i].y - m.POS[n].y), fuzz);
        ++paired;
      }
      EXPECT_GE(paired, basis == tri6 ? 5 : 3);
      // Each right boundary side is linked both ways to the cell holding its images.
      int linked = 0;
      for (int c = 1; c <= m.NCELLS; ++c)
        for (int s = 1; s <= 3; ++s) {
          const int p = m.NODIX(c, tri_rotation[s][2]), q = m.NODIX(c, tri_rotation[s][3]);
          if (std::fabs(m.POS[p].x - 10) > 1e-12 || std::fabs(m.POS[q].x - 10) > 1e-12) continue;
          const int e = -m.NABOR(c, s);
          ASSERT_GT(e, 0) << r.name;
          EXPECT_GT(m.nabor_index(e, -c), 0);
          EXPECT_GT(m.nodix_index(e, m.IMAGE[p]), 0);
          EXPECT_GT(m.nodix_index(e, m.IMAGE[q]), 0);
          ++linked;
        }
      EXPECT_GT(linked, 0);
    }
}

TEST_F(Grid2, ANodeMovedOffItsImageIsAnImageListMismatch) {
  ASSERT_EQ(layout2(with_u("REGION 1 START(0,0) LINE TO (10,0) PERIODIC(x-10) LINE TO (10,1) LINE TO (0,1) TO "
                           "CLOSE"),
                    20)
                .kind,
            0);
  fans();
  compmesh& m = *mesh;
  int moved = 0;
  for (int n = 1; n <= m.NODES && !moved; ++n)
    if (m.NODEKIND[n] == edge_node && m.POS[n].x == 0) moved = n;
  ASSERT_GT(moved, 0);
  m.POS[moved].y += 10 * d().bounds.fuzz + 1e-6;
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { compmesh2::map_periodics(m); }), testing::HasSubstr("IMAGE LIST MISMATCH"));
  EXPECT_NE(log.text().find("DON'T IMAGE: DISTANCE="), std::string::npos);
}


// A split of a side on an arc put the new side nodes of quadratic and cubic cells where
// the old cell's map has them, a few 1e-6 inside the circle of radius 1 on this grid:
// every later grid kept the first grid's boundary, and a ring's solution stopped near
// 1.8e-5 of its closed form at any ERRLIM. They go onto the arc, as a new vertex does.
TEST_F(Grid2, SplitsOfSidesOnAnArcPutTheirNewNodesOnTheArc) {
  for (int basis : {tri3, tri6, tri9}) {
    SCOPED_TRACE(basis);
    fresh();
    ASSERT_EQ(grid2(with_u("REGION 1 START(1,0) ARC(CENTER=0,0) ANGLE=360"), 8, basis).kind, 0);
    compmesh& m = *mesh;
    const int first_nodes = m.NODES, cells = m.NCELLS;
    for (int c = 1; c <= cells; ++c)
      for (int s = 1; s <= 3; ++s)
        if (m.BDID(c, s) > 0 && m.NABOR(c, s) == 0) {
          if (basis == tri3) m.split_tri3(c, s, 0, 0);
          if (basis == tri6) m.split_tri6(c, s, 0, 0);
          if (basis == tri9) m.split_tri9(c, s, 0, 0);
          break;
        }
    int made = 0;
    double worst = 0;
    for (int n = first_nodes + 1; n <= m.NODES; ++n) {
      if (m.NODEKIND[n] != edge_node) continue;
      ++made;
      worst = std::max(worst, std::fabs(std::hypot(m.POS[n].x, m.POS[n].y) - 1));
    }
    EXPECT_GT(made, 0);
    EXPECT_LT(worst, 1e-12);
  }
}
}  // namespace
