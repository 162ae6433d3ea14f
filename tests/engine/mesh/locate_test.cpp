// Point location in one mesh: the neighbour walk, its ring search, and a locator placed
// at a node.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

namespace {

// A recording mesh whose periodic sides may be declared to carry a condition.
class bc_mesh : public recording_mesh {
 public:
  using recording_mesh::recording_mesh;
  bool side_has_bc(int, int) override { return periodic_bc; }
  bool periodic_bc = false;
};

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    meshes::startup_tables();
    meshes::tri_grid(m, 6, 6);
  }
  // The cell whose straight test accepts the point.
  int holder(const dpoint3& p) {
    for (int c = 1; c <= m.NCELLS; ++c)
      if (m.incell_linear(c, p) < -1e-9) return c;
    return 0;
  }
  bc_mesh m{tri3};
  locator loc{m.work_element2};
};

}  // namespace

TEST_F(Walk, PointsOnASideOrBeyondTheBoundaryStopAtOnce) {
  // A point on the side shared by cells 1 and 2 is accepted by the first cell tested.
  int a = 1, b = m.NABOR(1, 1) > 0 ? m.NABOR(1, 1) : m.NABOR(1, 2);
  int k = m.nabor_index(a, b);
  dpoint3 on = 0.5 * (m.POS[m.NODIX(a, tri_rotation[k][2])] + m.POS[m.NODIX(a, tri_rotation[k][3])]);
  EXPECT_EQ(m.seek_cell(on, a, loc, 1e-6), a);
  EXPECT_EQ(m.seek_cell(on, b, loc, 1e-6), b);
  // With tol 0 a point on a side is not accepted, and no side has a negative coordinate.
  EXPECT_EQ(m.seek_cell(on, a, loc, 0), -a);
  // Beyond a boundary side of the start cell the search ends there.
  EXPECT_EQ(m.seek_cell(dpoint3{0.05, -1, 0}, 1, loc, 1e-6), -1);
  ASSERT_EQ(m.visited.length(), 1);
  // A long walk visits its cells in order and ends in the holder.
  dpoint3 p{0.93, 0.88, 0};
  int found = m.seek_cell(p, 1, loc, 1e-6);
  EXPECT_EQ(found, holder(p));
  EXPECT_EQ(m.visited[m.visited.length()], found);
  EXPECT_GT(m.visited.length(), 5);
  double sum = loc.local.L[0] + loc.local.L[1] + loc.local.L[2];
  EXPECT_NEAR(sum, 1, 1e-12);
}

TEST_F(Walk, ACyclingWalkSearchesThreeRingsAroundWhereItStopped) {
  // Every side of s leads to its neighbour t, and every side of t that faces the point
  // leads back to s: the walk returns to s and the ring search starts at t.
  const int s = holder(dpoint3{0.52, 0.47, 0});
  const int t = m.NABOR(s, 1) > 0 ? m.NABOR(s, 1) : m.NABOR(s, 2);
  auto rings_from = [](coremesh& m, int c, std::vector<std::set<int>>& rings) {
    std::set<int> ring;
    for (int k = 1; k <= 3; ++k)
      if (m.NABOR(c, k) > 0) ring.insert(m.NABOR(c, k));
    for (int r = 0; r < 3; ++r) {
      rings.push_back(ring);
      std::set<int> next;
      for (int d : ring)
        for (int k = 1; k <= 3; ++k)
          if (m.NABOR(d, k) > 0) next.insert(m.NABOR(d, k));
      ring = next;
    }
  };
  bool found_third = false, gave_up = false;
  for (int x = 1; x <= m.NCELLS && !(found_third && gave_up); ++x) {
    bc_mesh w(tri3);
    meshes::tri_grid(w, 6, 6);
    dpoint3 p = w.cell_centroid(x, tri3);
    locator at(w.work_element2);
    w.cell_element(w.work_element2, t);
    at.locate(p);
    for (int k = 1; k <= 3; ++k) {
      w.NABOR(s, k) = t;
      if (at.local.L[k - 1] < -1e-6) w.NABOR(t, k) = s;
    }
    std::vector<std::set<int>> rings;
    rings_from(w, t, rings);
    bool early = rings[0].count(x) || rings[1].count(x);
    if (x == s || x == t || early) continue;
    locator l(w.work_element3);
    int r = w.seek_cell(p, s, l, 1e-6);
    ASSERT_EQ(w.visited.length(), 2);
    if (rings[2].count(x)) {
      EXPECT_EQ(r, x) << "s " << s << " t " << t << " rings " << rings[0].size() << " " << rings[1].size() << " " << rings[2].size();
      found_third = true;
    } else {
      EXPECT_EQ(r, -t);
      gave_up = true;
    }
  }
  EXPECT_TRUE(found_third);
  EXPECT_TRUE(gave_up);
}

TEST_F(Walk, PeriodicLinksAreFollowedUnlessTheSideCarriesACondition) {
  // Left and right sides linked periodically: a point left of the mesh sends the walk
  // across the link and round again until it returns to a cell it has seen.
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int k = 1; k <= 3; ++k)
      if (m.NABOR(c, k) == 0 && (m.BDID(c, k) == 2 || m.BDID(c, k) == 4)) {
        double y = m.POS[m.NODIX(c, tri_rotation[k][2])].y + m.POS[m.NODIX(c, tri_rotation[k][3])].y;
        for (int d = 1; d <= m.NCELLS; ++d)
          for (int l = 1; l <= 3; ++l) {
            if (d == c || m.NABOR(d, l) != 0 || m.BDID(d, l) != 6 - m.BDID(c, k)) continue;
            double yd = m.POS[m.NODIX(d, tri_rotation[l][2])].y + m.POS[m.NODIX(d, tri_rotation[l][3])].y;
            if (yd == y) {
              m.NABOR(c, k) = -d;
              m.NABOR(d, l) = -c;
            }
          }
      }
  dpoint3 p{-0.5, 0.52, 0};
  int start = holder(dpoint3{0.6, 0.52, 0});
  int r = m.seek_cell(p, start, loc, 1e-6);
  EXPECT_LT(r, 0);
  int across = m.visited.length();
  m.periodic_bc = true;
  r = m.seek_cell(p, start, loc, 1e-6);
  EXPECT_LT(r, 0);
  EXPECT_LT(m.visited.length(), across);
  // It stopped at the left boundary.
  EXPECT_LT(m.cell_centroid(-r, tri3).x, 1.0 / 6);
}

TEST_F(Walk, ALocatorAtANodeTakesTheCellOfTheHighestRegion) {
  int node = 12;
  const lvector& cells = m.NODECELLS[node];
  ASSERT_GE(cells.length(), 2);
  m.CELLREG[cells[2]] = 4;
  int c = m.locate_node(loc, node, 0);
  EXPECT_EQ(c, cells[2]);
  int i = m.nodix_index(c, node);
  EXPECT_EQ(loc.node, i);
  EXPECT_EQ(loc.local.L[i - 1], 1);
  EXPECT_EQ(distance(loc.point, m.POS[node]), 0);
  // A node in no cell (or only in cells of region 0) leaves the locator as it was.
  int lone = m.new_node(5.0, 5.0, 0);
  EXPECT_EQ(m.locate_node(loc, lone, 0), 0);
  EXPECT_EQ(loc.node, i);
  for (int j = 1; j <= cells.length(); ++j) m.CELLREG[cells[j]] = 0;
  EXPECT_EQ(m.locate_node(loc, node, 0), 0);
  // A given cell is used as it is.
  EXPECT_EQ(m.locate_node(loc, node, cells[1]), cells[1]);
}
