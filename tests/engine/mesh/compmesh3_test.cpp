// Tetrahedral meshes of the unit box built by hand: edge and face nodes of tet10 and
// tet20, geometric bases, the quality passes and their tables, 3-D periodic matching
// and the split of a jump interface at an edge where regions only touch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <memory>
#include <set>

#include "engine/mesh/compmesh3.h"
#include "engine/mesh/nodering.h"
#include "engine/record/pderec.h"
#include "support/capture_log.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "tests/engine/fem/box_mesh.h"
#include "tests/engine/fem/tet_shapes.h"

namespace {

class Tets : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  std::unique_ptr<compmesh> box_mesh(int n) {
    auto m = std::make_unique<compmesh>(*rec, tet4, true, true);
    box_grid(*m, box, n);
    m->CURVEGRID = 1;
    return m;
  }
  double volume(compmesh& m) {
    double v = 0;
    for (int c = 1; c <= m.NCELLS; ++c)
      if (m.cell_in_use(c)) v += m.cell_volume(c);
    return v;
  }

  test_owner owner;
  RecordingFrontend frontend;
  std::unique_ptr<pderec> rec = std::make_unique<pderec>(&owner, bstring("box"), bstring("."), 1, false);
  box_domain box;
};

TEST_F(Tets, EdgeAndFaceNodesAreSharedByEveryCellAroundThem) {
  for (int basis : {tet4, tet10, tet20}) {
    auto m = box_mesh(2);
    if (basis != tet4) compmesh3::midsides3(*m, basis);
    EXPECT_EQ(m->basis, basis);
    double total = 0;
    for (int c = 1; c <= m->NCELLS; ++c) {
      compmesh3::set_cell_basis(*m, c);
      EXPECT_EQ(m->XBASIS[c], tet4);  // flat walls and straight edges bend nothing
      const double v = m->cell_size(c);
      EXPECT_GT(v, 0);
      total += v;
    }
    EXPECT_NEAR(total, 1, 1e-12) << basis;
    if (basis == tet4) continue;
    // Each mesh edge has one node (tet10) or one pair (tet20) for its whole shell, the
    // pair in reverse order when a cell runs the edge the other way.
    std::map<std::pair<int, int>, std::array<int, 2>> seen;
    for (int c = 1; c <= m->NCELLS; ++c)
      for (int e = 1; e <= 6; ++e) {
        int p = m->NODIX(c, tet_edge_nodes[1][e][1]), q = m->NODIX(c, tet_edge_nodes[1][e][2]);
        std::array<int, 2> nodes = {m->NODIX(c, 4 + e), basis == tet20 ? m->NODIX(c, 10 + e) : 0};
        if (p > q) {
          std::swap(p, q);
          std::swap(nodes[0], nodes[1]);
          if (basis == tet10) std::swap(nodes[0], nodes[1]);
        }
        auto [it, fresh] = seen.emplace(std::make_pair(p, q), nodes);
        if (!fresh) {
          EXPECT_EQ(it->second, nodes) << "cell " << c << " edge " << e;
        }
        // A node on a box edge or wall knows it.
        const std::vector<int> walls = box_domain::walls_at(m->POS[nodes[0]]);
        EXPECT_EQ(m->NODEKIND[nodes[0]], walls.size() == 2 ? edge_node : walls.size() == 1 ? face_node : interior_node);
      }
  }
}

TEST_F(Tets, ACurvedWallBendsTheCellsWithAFaceOrAnEdgeOnIt) {
  auto m = box_mesh(2);
  compmesh3::midsides3(*m, tet10);
  box.d.faces(1).curved = 1;
  for (int c = 1; c <= m->NCELLS; ++c) {
    compmesh3::set_cell_basis(*m, c);
    // One vertex on the wall leaves the cell straight; an edge on it bends the cell.
    int on_wall = 0;
    for (int k = 1; k <= 4; ++k) on_wall += m->POS[m->NODIX(c, k)].x == 0 ? 1 : 0;
    EXPECT_EQ(m->XBASIS[c] == tet10, on_wall >= 2) << c;
  }
  m->CURVEGRID = 0;
  for (int c = 1; c <= m->NCELLS; ++c) {
    compmesh3::set_cell_basis(*m, c);
    EXPECT_EQ(m->XBASIS[c], tet4);
  }
}

TEST_F(Tets, BoundaryIdsFollowFromTheVertices) {
  auto m = box_mesh(2);
  for (int c = 1; c <= m->NCELLS; ++c) {
    int ids[5];
    for (int f = 1; f <= 4; ++f) ids[f] = m->BDID(c, f);
    compmesh3::infer_bdid3(*m, c);
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(m->BDID(c, f), ids[f]) << c << " face " << f;
  }
}

TEST_F(Tets, TheTablesHoldEveryTriangulationOfAPolygonOnce) {
  const int catalan[10] = {0, 0, 0, 1, 2, 5, 14, 42, 132, 429};
  for (int n = 3; n <= 9; ++n) {
    const auto& all = nodering::triangulations(n);
    ASSERT_EQ(static_cast<int>(all.size()), catalan[n]) << n;
    std::set<std::set<std::array<int, 3>>> distinct;
    for (const auto& t : all) {
      ASSERT_EQ(static_cast<int>(t.size()), n - 2);
      std::set<std::array<int, 3>> tris;
      for (size_t k = 0; k < t.size(); ++k) {
        std::array<int, 3> tri = {t[k] >> 8, (t[k] >> 4) & 15, t[k] & 15};
        // Each triangle but the last cuts off its middle corner along a diagonal.
        if (k + 1 < t.size()) {
          EXPECT_NE((tri[2] - tri[0] + n) % n, 1);
        }
        std::sort(tri.begin(), tri.end());
        tris.insert(tri);
      }
      EXPECT_TRUE(distinct.insert(tris).second) << n;
    }
  }
  EXPECT_TRUE(nodering::triangulations(10).empty());
}

TEST_F(Tets, QualityPassesKeepVolumesWallsAndRegions) {
  auto m = box_mesh(3);
  // The right half is a second region: no shell across the two may change.
  for (int c = 1; c <= m->NCELLS; ++c) {
    double x = 0;
    for (int k = 1; k <= 4; ++k) x += 0.25 * m->POS[m->NODIX(c, k)].x;
    if (x > 0.5) m->CELLREG[c] = 2;
  }
  auto region_volume = [&](int r) {
    double v = 0;
    for (int c = 1; c <= m->NCELLS; ++c)
      if (m->cell_in_use(c) && m->CELLREG[c] == r) v += m->cell_volume(c);
    return v;
  };
  const double v1 = region_volume(1), v2 = region_volume(2);
  const std::vector<double> walls = wall_areas(*m);
  m->removed_from.resize(0);
  m->removed_to.resize(0);
  // A cube's diagonal cannot go (every ring triangulation leaves a flat cell); nothing
  // here may change the volumes or the walls whatever the passes do.
  compmesh3::scan_legs3(*m, 1.5, 0);
  compmesh3::scan_flat_cells(*m, 0, 0);
  for (int c = 1; c <= m->NCELLS; ++c) {
    if (m->cell_in_use(c)) {
      EXPECT_GT(m->cell_volume(c), 0) << c;
    }
  }
  EXPECT_NEAR(region_volume(1), v1, 1e-12);
  EXPECT_NEAR(region_volume(2), v2, 1e-12);
  const std::vector<double> after = wall_areas(*m);
  for (int w = 1; w <= 6; ++w) EXPECT_NEAR(after[static_cast<size_t>(w)], walls[static_cast<size_t>(w)], 1e-12) << w;
  lvector shared;
  for (int i = 1; i <= m->removed_from.length(); ++i)
    EXPECT_EQ(m->common_cells(shared, m->removed_from[i], m->removed_to[i]), 0) << "removed edge " << i;
  m->check_mesh(tet4, check_shared_sides | check_areas);
  EXPECT_TRUE(frontend.messages.empty());
}

TEST_F(Tets, ALongAxisGoesWhenItsRingTriangulatesWell) {
  struct row {
    int ring;
    bool two_regions;
    int removed;
  };
  for (const row r : {row{5, false, 1}, row{9, false, 1}, row{6, true, 0}, row{10, false, 0}}) {
    compmesh m(*rec, tet4, true, true);
    bipyramid(m, r.ring, r.two_regions);
    const double before = volume(m);
    m.removed_from.resize(0);
    m.removed_to.resize(0);
    EXPECT_EQ(compmesh3::scan_legs3(m, 1.5, 0), r.removed) << r.ring;
    int live = 0;
    for (int c = 1; c <= m.NCELLS; ++c)
      if (m.cell_in_use(c)) {
        ++live;
        EXPECT_GT(m.cell_volume(c), 0);
      }
    EXPECT_EQ(live, r.removed ? 2 * (r.ring - 2) : r.ring);
    EXPECT_NEAR(volume(m), before, 1e-12);
    lvector shared;
    EXPECT_EQ(m.common_cells(shared, 1, 2), r.removed ? 0 : r.ring);
    if (r.removed) {
      ASSERT_EQ(m.removed_from.length(), 1);
      EXPECT_EQ(std::min(m.removed_from[1], m.removed_to[1]), 1);
      m.check_mesh(tet4, check_shared_sides | check_areas);
      EXPECT_TRUE(frontend.messages.empty());
    }
  }
}

// An edge goes exactly when its ring's best triangulation has diagonals shorter than the
// factor asks, however many corners the ring has: just above that length it goes, just
// below it stays, as its whole shell does.
TEST_F(Tets, AnAxisGoesExactlyWhenItsRingsDiagonalsAreShortEnough) {
  for (int n = 4; n <= nodering::kLargestRing; ++n) {
    SCOPED_TRACE(n);
    double value = 0;
    {
      compmesh m(*rec, tet4, true, true);
      bipyramid(m, n, false);
      lvector ring, blocked;
      for (int i = 3; i <= n + 2; ++i) ring.push(i);
      nodering nr;
      for (int apex : {1, 2})
        if (nr.triangulate(m, apex, ring, blocked, 0) > 0) value = nr.value;
    }
    ASSERT_GT(value, 0);
    for (const double share : {1.01, 0.99}) {
      compmesh m(*rec, tet4, true, true);
      bipyramid(m, n, false);
      m.removed_from.resize(0);
      m.removed_to.resize(0);
      EXPECT_EQ(compmesh3::remove_edge(m, 1, 2, share * value), share > 1) << share;
      lvector shared;
      EXPECT_EQ(m.common_cells(shared, 1, 2), share > 1 ? 0 : n) << share;
    }
  }
}

// A sliver in an octahedron: its opposite edges a-c (z = -h) and b-d (z = +h) cross 2h
// apart, apex cells above and below; every edge of the sliver either runs along the
// hull or (with target size 3) leaves cells too small when removed.
void octahedron(compmesh& m, double h) {
  const int a = m.new_node(-1.0, 0.0, -h, 1), b = m.new_node(0.0, -1.0, h, 1);
  const int c = m.new_node(1.0, 0.0, -h, 1), d = m.new_node(0.0, 1.0, h, 1);
  const int T = m.new_node(0.0, 0.0, 1.0, 1), B = m.new_node(0.0, 0.0, -1.0, 1);
  const int cells[5][4] = {{a, b, c, d}, {a, b, d, T}, {c, b, d, T}, {a, c, b, B}, {a, c, d, B}};
  for (const auto& row : cells) {
    int v[4] = {row[0], row[1], row[2], row[3]};
    if (m.tet_volume(v[0], v[1], v[2], v[3]) < 0) std::swap(v[2], v[3]);
    m.new_tet(v[0], v[1], v[2], v[3], 1);
  }
  m.resolve_nabors3(0);
  for (int k = 1; k <= m.NODES; ++k) m.SCALE[k] = 3;
}

TEST_F(Tets, AFlatCellNoRemovalFixesIsSplitAndCollapsedWhenItsEdgesNearlyTouch) {
  struct row {
    double h;
    int treated;
  };
  // 2h below 0.05 of the shortest edge (sqrt 2) is cut; 2h = 0.2 is flat but stays.
  for (const row r : {row{0.01, 1}, row{0.1, 0}}) {
    compmesh m(*rec, tet4, true, true);
    octahedron(m, r.h);
    const double before = volume(m);
    EXPECT_EQ(compmesh3::scan_flat_cells(m, 0, 0), r.treated) << r.h;
    int live = 0;
    for (int c = 1; c <= m.NCELLS; ++c)
      if (m.cell_in_use(c)) {
        ++live;
        EXPECT_GT(m.cell_volume(c), 0) << r.h;
      }
    EXPECT_NEAR(volume(m), before, 1e-12) << r.h;
    if (r.treated) {
      // The eight hull faces around the merged midpoint; nothing flat is left.
      EXPECT_EQ(live, 8);
      int used = 0;
      for (int n = 1; n <= m.NODES; ++n) used += m.node_in_use(n) ? 1 : 0;
      EXPECT_EQ(used, 7);
      EXPECT_EQ(compmesh3::scan_flat_cells(m, 0, 0), 0);
      m.check_mesh(tet4, check_shared_sides | check_areas);
    } else {
      EXPECT_EQ(live, 5);
    }
    EXPECT_TRUE(frontend.messages.empty()) << r.h;
  }
}

TEST_F(Tets, APeriodicBoxPairsEveryNodeOfItsDeclaredWall) {
  for (int basis : {tet4, tet10}) {
    auto m = box_mesh(2);
    make_periodic_x(box);
    if (basis == tet10) compmesh3::midsides3(*m, tet10);
    m->match_periodics();
    for (int n = 1; n <= m->NODES; ++n) {
      if (std::fabs(m->POS[n].x - 1) > 1e-12) continue;
      const int i = m->IMAGE[n];
      ASSERT_GT(i, 0) << n;
      EXPECT_EQ(m->IMAGE[i], n);
      EXPECT_LT(m->POS[i].distance(m->POS[n] - dpoint3{1, 0, 0}), 1e-12);
    }
    CaptureLog log;
    m->check_periodics();
    EXPECT_TRUE(frontend.messages.empty()) << basis;
    EXPECT_EQ(log.text().find("EEK!"), std::string::npos);
  }
}

TEST_F(Tets, AFaceNodeCutOffFromEveryMatchedNodeStaysUnmatched) {
  auto m = box_mesh(2);
  make_periodic_x(box);
  const int lonely = m->new_node(1.0, 0.25, 0.75, 0);
  m->NODEKIND[lonely] = face_node;
  m->KINDEX[lonely] = 2;
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { m->match_periodics(); }), testing::HasSubstr("Unmatched Periodic Face Node"));
  EXPECT_NE(log.text().find("Unmatched Periodic Face Node " + std::to_string(lonely)), std::string::npos);
}

// Four wedges around the z axis, two on each side and touching only along it: regions
// 1|2 meet on a CONTACT wall, 3|4 on an ordinary one; the axis is a domain edge.
TEST_F(Tets, RegionsTouchingOnlyAlongAnEdgeAreGroupedInAnyFaceOrder) {
  for (bool jump_first : {true, false}) {
    ::domain d{nullptr};
    for (int r = 1; r <= 4; ++r) d.regions.new_region(0, 0, 1);
    const int jump = d.faces.new_face(sidewall_face);
    d.faces(jump).regions[0] = 1;
    d.faces(jump).regions[1] = 2;
    d.faces(jump).jump = 1;
    const int plain = d.faces.new_face(sidewall_face);
    d.faces(plain).regions[0] = 3;
    d.faces(plain).regions[1] = 4;
    const int a = d.joints.new_joint(0, 0, 0), b = d.joints.new_joint(0, 0, 1);
    const int axis = d.edges.new_edge(a, b);
    d.edges(axis).faces.push(jump_first ? jump : plain);
    d.edges(axis).faces.push(jump_first ? plain : jump);
    compmesh m(*rec, tet4, true, true);
    m.domain = &d;
    const int p = m.new_node(0.0, 0.0, 0.5, 0), q = m.new_node(0.0, 0.0, 1.5, 0);
    for (int n : {p, q}) {
      m.NODEKIND[n] = edge_node;
      m.KINDEX[n] = axis;
    }
    // Ring nodes at angles 0, 40, 80 (first wedge pair) and 180, 220, 260 degrees.
    std::vector<int> ring;
    for (double deg : {0.0, 40.0, 80.0, 180.0, 220.0, 260.0})
      ring.push_back(m.new_node(std::cos(deg * 0.0174533), std::sin(deg * 0.0174533), 1.0, 0));
    const int regions[4] = {1, 2, 3, 4};
    const int firsts[4] = {0, 1, 3, 4};
    for (int w = 0; w < 4; ++w) {
      int v[4] = {p, q, ring[static_cast<size_t>(firsts[w])], ring[static_cast<size_t>(firsts[w] + 1)]};
      if (m.tet_volume(v[0], v[1], v[2], v[3]) < 0) std::swap(v[2], v[3]);
      m.new_tet(v[0], v[1], v[2], v[3], regions[w]);
    }
    m.resolve_nabors3(0);
    m.split_jumps();
    for (int n : {p, q}) {
      const int copy = m.IMAGE[n];
      ASSERT_GT(copy, 0) << jump_first;
      std::set<int> kept, moved;
      for (int k = 1; k <= m.NODECELLS[n].length(); ++k) kept.insert(m.CELLREG[m.NODECELLS[n][k]]);
      for (int k = 1; k <= m.NODECELLS[copy].length(); ++k) moved.insert(m.CELLREG[m.NODECELLS[copy][k]]);
      EXPECT_EQ(moved.size(), 1u);
      EXPECT_EQ(kept.size(), 3u);
      EXPECT_TRUE(moved.count(1) + moved.count(2) == 1);
    }
  }
}

}  // namespace
