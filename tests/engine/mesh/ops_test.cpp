// Base mesh operations: compression after random changes, the neighbour and node-list
// patches, centroids by basis and the point-in-cell measures of the cell primitives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "baselib/numerics/dplane.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/raised.h"
#include "support/recording_mesh.h"

using testing::HasSubstr;

namespace {

class Ops : public ::testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

// One straight cell of the basis with its nodes at their reference positions.
int one_cell(coremesh& m, int basis, const std::vector<dpoint3>& v) {
  int c = m.new_cell(1);
  for (int i = 1; i <= basisinfo.nodes[basis]; ++i) {
    dpoint3 p;
    for (int k = 0; k <= basisinfo.dim[basis]; ++k) p = p + refcoords[basis][i].L[k] * v[k];
    m.NODIX(c, i) = m.new_node(p, 1);
    m.new_nodecell(m.NODIX(c, i), c);
  }
  return c;
}

// What a live cell holds, by the tags that travel with nodes and cells.
struct cell_state {
  std::multiset<int> nodes;
  std::vector<int> nabors;  // neighbour tags, signed, 0 none
};

std::map<int, cell_state> states(recording_mesh& m) {
  std::map<int, cell_state> out;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    cell_state s;
    for (int j = 1; j <= 3; ++j) s.nodes.insert(m.node_tag[m.NODIX(c, j)]);
    for (int k = 1; k <= 3; ++k) {
      int e = m.NABOR(c, k);
      int t = e == 0 || !m.cell_in_use(std::abs(e)) ? 0 : m.cell_tag[std::abs(e)];
      s.nabors.push_back(e < 0 ? -t : t);
    }
    out[m.cell_tag[c]] = s;
  }
  return out;
}

}  // namespace

TEST_F(Ops, CompressionsAfterRandomChangesRenumberEverythingAndLeaveTheCheckSilent) {
  std::mt19937 gen(7);
  for (int round = 0; round < 5; ++round) {
    recording_mesh m(tri3);
    meshes::tri_grid(m, 8, 8);
    // Two periodic pairs across the left and right sides; the second loses a partner.
    auto rim = [&](double x, double y) {
      for (int c = 1; c <= m.NCELLS; ++c)
        for (int k = 1; k <= 3; ++k) {
          const dpoint3& a = m.POS[m.NODIX(c, tri_rotation[k][2])];
          const dpoint3& b = m.POS[m.NODIX(c, tri_rotation[k][3])];
          if (m.NABOR(c, k) == 0 && a.x == x && b.x == x && std::min(a.y, b.y) == y) return std::make_pair(c, k);
        }
      return std::make_pair(0, 0);
    };
    auto [l1, lk1] = rim(0, 0.25);
    auto [r1, rk1] = rim(1, 0.25);
    auto [l2, lk2] = rim(0, 0.5);
    auto [r2, rk2] = rim(1, 0.5);
    m.NABOR(l1, lk1) = -r1;
    m.NABOR(r1, rk1) = -l1;
    m.NABOR(l2, lk2) = -r2;
    m.NABOR(r2, rk2) = -l2;
    std::uniform_int_distribution<int> pick(1, m.NCELLS);
    std::set<int> protect = {l1, r1, l2};
    for (int i = 0; i < 12; ++i) {
      int c = pick(gen);
      if (!m.cell_in_use(c) || protect.count(c)) continue;
      if (i % 2 == 0) {
        m.remove_cell(c);
      } else {
        // Gone as a collapse leaves it: the flag cleared, its rows kept for the compression.
        for (int k = 1; k <= 3; ++k) m.replace_nabor(m.NABOR(c, k), c, 0);
        m.CELLFLAGS[c] = 0;
      }
    }
    m.remove_cell(r2);
    // Added rows: a detached triangle and nodes in use by no cell, some dropped again.
    int a = m.new_node(3.0, 0.0, 0), b = m.new_node(4.0, 0.0, 0), c = m.new_node(3.0, 1.0, 0);
    m.new_tri(a, b, c, 2);
    for (int i = 0; i < 6; ++i) {
      int n = m.new_node(5.0 + i, 5.0, 0);
      if (i % 2) m.drop_node(n);
    }
    auto before = states(m);
    int live_nodes = 0;
    for (int n = 1; n <= m.NODES; ++n) live_nodes += m.node_in_use(n);

    lvector cell_map, node_map;
    m.compress_cells(cell_map);
    m.compress_nodes(node_map);
    ASSERT_EQ(m.cell_maps.size(), 1u);
    ASSERT_EQ(m.node_maps.size(), 1u);
    EXPECT_EQ(m.cell_maps[0], std::vector<int>(cell_map.buf + 1, cell_map.buf + 1 + cell_map.length()));
    EXPECT_EQ(m.node_maps[0], std::vector<int>(node_map.buf + 1, node_map.buf + 1 + node_map.length()));
    EXPECT_EQ(m.NCELLS, static_cast<int>(before.size()));
    EXPECT_EQ(m.NODES, live_nodes);
    EXPECT_EQ(m.cell_tag.length(), m.NCELLS);
    EXPECT_EQ(m.dead_cells, 0);
    EXPECT_FALSE(m.finder.built);
    // Every cell holds the same nodes and neighbours; the link to the removed partner is
    // gone and the kept periodic link keeps its sign.
    auto after = states(m);
    for (auto& [tag, state] : before) {
      auto it = after.find(tag);
      ASSERT_NE(it, after.end());
      EXPECT_EQ(it->second.nodes, state.nodes);
      EXPECT_EQ(it->second.nabors, state.nabors);
    }
    int nl1 = cell_map[l1], nr1 = cell_map[r1], nl2 = cell_map[l2];
    EXPECT_EQ(m.NABOR(nl1, lk1), -nr1);
    EXPECT_EQ(m.NABOR(nr1, rk1), -nl1);
    EXPECT_EQ(m.NABOR(nl2, lk2), 0);
    m.check_mesh(tri3, check_shared_sides | check_areas | check_sides);
    EXPECT_TRUE(m.pauses.empty()) << (m.pauses.empty() ? "" : m.pauses[0]);
  }
}

TEST_F(Ops, CompressingAMeshWithoutDeadRowsIsTheIdentity) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 3, 3);
  lvector map;
  m.compress_cells(map);
  for (int i = 1; i <= m.NCELLS; ++i) EXPECT_EQ(map[i], i);
  m.compress_nodes(map);
  for (int i = 1; i <= m.NODES; ++i) EXPECT_EQ(map[i], i);
}

// A named point follows its node through compaction: the node moves to a lower number
// when nodes before it are gone, and a point whose node is gone is tied to none.
TEST_F(Ops, NamedPointsKeepTheirNodesThroughCompaction) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 3, 3);
  const int dead = m.new_node(9.0, 9.0, 0), kept = m.new_node(7.0, 8.0, 0);
  m.tie_named_point(2, kept);
  m.tie_named_point(5, dead);
  m.drop_node(dead);
  dpoint3 at;
  EXPECT_FALSE(m.named_point(1, at));
  EXPECT_FALSE(m.named_point(5, at));
  lvector map;
  m.compress_nodes(map);
  ASSERT_TRUE(m.named_point(2, at));
  EXPECT_EQ(at.x, 7.0);
  EXPECT_EQ(at.y, 8.0);
  EXPECT_EQ(m.point_nodes[2], map[kept]);
  EXPECT_FALSE(m.named_point(5, at));
  EXPECT_FALSE(m.named_point(6, at));
}

// A node made at the place of an existing one, as the front does when it clones or
// pinches a node: past each capacity boundary the arrays move while the new row is
// written, so the place must be taken before they do (ASan sees the old read).
TEST_F(Ops, ANodeCopiedFromItsOwnMeshKeepsThePlaceAcrossEveryGrowth) {
  recording_mesh m(tet4);
  m.new_node(dpoint3{0.5, -1.25, 3.0}, 7);
  int boundaries = 0;
  while (boundaries < 6) {
    const int last = m.NODES;
    const bool full = m.NODES == m.node_capacity;
    const int n = m.new_node(m.POS[last], m.KINDEX[last]);
    ASSERT_EQ(n, last + 1);
    ASSERT_EQ(m.POS[n].x, 0.5) << "node " << n;
    ASSERT_EQ(m.POS[n].y, -1.25) << "node " << n;
    ASSERT_EQ(m.POS[n].z, 3.0) << "node " << n;
    ASSERT_EQ(m.KINDEX[n], 7);
    if (full) ++boundaries;
  }
}

TEST_F(Ops, NodeAndNeighbourPatches) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 2, 2);
  // unique_node matches within the tolerance on every axis; a tolerance of 0 never does.
  EXPECT_EQ(m.unique_node(dpoint3{0.5, 0.5, 0}, 1e-9, 0), 5);
  EXPECT_EQ(m.unique_node(dpoint3{0.5, 0.5, 0}, 0, 0), 10);
  EXPECT_EQ(m.unique_node(0.5, 0.5, 0, 0), 11);
  // Deleting past the rows only tells the derived mesh.
  int clears = m.clears, dead = m.dead_cells;
  m.delete_cell(m.NCELLS + 4);
  EXPECT_EQ(m.clears, clears + 1);
  EXPECT_EQ(m.dead_cells, dead);
  // fix_nabor: cell 0 nothing, a periodic reference rewrites the partner's negative entry.
  m.fix_nabor(0, 1, 2);
  int k = 0;
  for (int s = 1; s <= 3 && !k; ++s)
    if (m.NABOR(1, s) == 0) k = s;
  m.NABOR(1, k) = -5;
  m.fix_nabor(-1, 5, 6);
  EXPECT_EQ(m.NABOR(1, k), -6);
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { m.fix_nabor(1, 99, 3); }), HasSubstr("BAD NEIGHBOR PATCH"));
  EXPECT_THAT(log.text(), HasSubstr("FIX_NABOR cell 1  from 99 to 3 ("));
  // A node-list patch for a cell the node does not hold reports and pauses, no error.
  m.fix_nodecell(1, 77, 78);
  ASSERT_EQ(m.pauses.size(), 1u);
  EXPECT_EQ(m.pauses[0], "Bad Nodecell Patch");
  EXPECT_THAT(log.text(), HasSubstr("FIX_NODECELL NODE 1 FROM 77 TO 78\n NODECELLS:"));
  EXPECT_THAT(log.text(), HasSubstr(" BAD NODECELL PATCH  GRID REPORT   tri3 (tri3)"));
  EXPECT_THAT(raised_text([&] { m.new_nodecell(m.NODES + 1, 1); }), HasSubstr("BAD NODECELL"));
  // Lists of two nodes.
  lvector list;
  int shared = m.common_cells(list, 1, 5);
  EXPECT_EQ(shared, list.length());
  EXPECT_GE(shared, 1);
  EXPECT_EQ(m.common_cell(1, 5), list[1]);
  EXPECT_EQ(m.last_common_cell(1, 5), list[list.length()]);
  EXPECT_EQ(m.common_cell(0, 5), 0);
  std::vector<int> ring(m.NODECELLS[5].buf + 1, m.NODECELLS[5].buf + 1 + m.NODECELLS[5].length());
  m.roll_nodecells(5);
  std::rotate(ring.begin(), ring.begin() + 1, ring.end());
  EXPECT_EQ(std::vector<int>(m.NODECELLS[5].buf + 1, m.NODECELLS[5].buf + 1 + m.NODECELLS[5].length()), ring);
}

TEST_F(Ops, StraightCellsHaveTheirVertexCentroidForEveryBasis) {
  const std::vector<dpoint3> v = {{0.2, 0.1, 0.3}, {1.4, 0.0, 0.1}, {0.1, 1.2, 0.0}, {0.3, 0.4, 1.5}};
  for (int basis : {lin2, lin3, lin4, tri3, tri6, tri9, tet4, tet10, tet20}) {
    recording_mesh m(basis);
    int c = one_cell(m, basis, v);
    int dim = basisinfo.dim[basis];
    dpoint3 mean;
    for (int k = 0; k <= dim; ++k) mean = mean + v[k] / (dim + 1);
    if (dim == 1) mean = dpoint3{mean.x, 0, 0};
    EXPECT_NEAR(distance(m.cell_centroid(c, basis), mean), 0, 1e-14) << basisinfo.name[basis];
  }
  recording_mesh m(tri3);
  int c = one_cell(m, tri3, v);
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { m.cell_centroid(c, tri10); }), HasSubstr("Illegal Basis"));
  EXPECT_THAT(log.text(), HasSubstr("MESH BASIS=tri3  CELL BASIS=tri10\n"));
}

TEST_F(Ops, PrimitiveMeasuresAndMakers) {
  recording_mesh t(tri3);
  int c = one_cell(t, tri3, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
  double out[3] = {9, 9, 9};
  EXPECT_EQ(t.intri3(c, dpoint3{0, 0, 0}, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{0, 1, 0}));
  EXPECT_NEAR(t.intri3(c, dpoint3{2.0 / 3, 2.0 / 3, 0}, out), -1.0 / 3, 1e-15);
  for (double x : out) EXPECT_NEAR(x, 1.0 / 3, 1e-15);
  // Collinear vertices: the degenerate measure, the coordinates untouched, the mean value.
  recording_mesh flat(tri3);
  int f = one_cell(flat, tri3, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
  out[0] = 7;
  EXPECT_EQ(flat.intri3(f, dpoint3{1, 0, 0}, out), 1e300);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(intri_points({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 0, 0}), 1e300);
  EXPECT_EQ(coremesh::tri_interp({0, 0, 0}, 1, {1, 1, 0}, 2, {2, 2, 0}, 6, {1, 0, 0}), 3);
  EXPECT_NEAR(coremesh::tri_interp({0, 0, 0}, 1, {1, 0, 0}, 2, {0, 1, 0}, 6, {0.5, 0.5, 0}), 4, 1e-15);
  // A line: beyond node 2 the measure is t - 1.
  recording_mesh l(lin2);
  int s = one_cell(l, lin2, {{1, 0, 0}, {3, 0, 0}});
  double lo[2];
  EXPECT_NEAR(l.inlin2(s, dpoint3{4, 0, 0}, lo), 0.5, 1e-15);
  EXPECT_NEAR(lo[0], 1.5, 1e-15);
  EXPECT_NEAR(lo[1], -0.5, 1e-15);
  // Tetrahedra: signed volumes, the maker's running measure, a flat cell.
  EXPECT_NEAR(tet_volume({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1.0 / 6, 1e-16);
  EXPECT_NEAR(tet_volume({1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}), -1.0 / 6, 1e-16);
  recording_mesh m(tet4);
  int p[4] = {m.new_node(0.0, 0.0, 0.0, 0), m.new_node(1.0, 0.0, 0.0, 0), m.new_node(0.0, 1.0, 0.0, 0),
              m.new_node(0.0, 0.0, 1.0, 0)};
  m.new_tet(p[0], p[1], p[2], p[3], 1);
  EXPECT_NEAR(m.made_measure, 1.0 / 6, 1e-16);
  int neg = m.new_tet(p[1], p[0], p[2], p[3], 1);
  EXPECT_NEAR(m.made_measure, 0, 1e-16);
  EXPECT_NEAR(m.cell_volume(neg), -1.0 / 6, 1e-16);
  double tout[4];
  EXPECT_NEAR(m.intet4(1, dpoint3{0.25, 0.25, 0.25}, tout), -0.25, 1e-15);
  int q = m.new_node(1.0, 1.0, 0.0, 0);
  int flat_tet = m.new_tet(p[0], p[1], p[2], q, 1);
  EXPECT_EQ(m.intet4(flat_tet, dpoint3{0.2, 0.2, 0.0}, tout), 1e300);
  EXPECT_EQ(intet_points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.2, 0.2, 0}), 1e300);
  // The face patches of a cell give its measure times six times the volume.
  patchd faces[4] = {patchd({1, 0, 0}, {0, 0, 1}, {0, 1, 0}), patchd({0, 1, 0}, {0, 0, 1}, {0, 0, 0}),
                     patchd({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), patchd({0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
  EXPECT_NEAR(coremesh::intet_planes(faces, dpoint3{0.25, 0.25, 0.25}), -0.25, 1e-15);
  EXPECT_EQ(intri_patch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.2, 0}, faces[3], 0), 1);
  EXPECT_EQ(intri_patch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.8, 0.8, 0}, faces[3], 0), 0);
  // Barycentric maps carry a point to the same weights of other vertex points.
  dpoint3vector values(m.NODES, m.NODES);
  for (int n = 1; n <= m.NODES; ++n) values[n] = dpoint3{10.0 * n, 0, 1};
  dpoint3 mapped;
  m.map_tet_point(1, dpoint3{0.25, 0.25, 0.25}, values, mapped);
  EXPECT_NEAR(mapped.x, 25, 1e-12);
  t.map_tri_point(c, dpoint3{2, 0, 0}, values, mapped);
  EXPECT_NEAR(mapped.x, 10.0 * t.NODIX(c, 2), 1e-12);
  dpoint3 normal;
  t.tri_normal(c, normal);
  EXPECT_EQ(normal.z, 1);
  m.face_centroid(1, 4, normal);
  EXPECT_NEAR(distance(normal, dpoint3{1.0 / 3, 1.0 / 3, 0}), 0, 1e-15);
}

TEST_F(Ops, LocalCoordinatesSumToOneAndReproduceThePoint) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1, 2);
  for (int basis : {lin2, tri3, tet4}) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<dpoint3> v;
      for (int k = 0; k < 4; ++k) v.push_back(dpoint3{u(gen), basis == lin2 ? 0 : u(gen), basis == tet4 ? u(gen) : 0});
      recording_mesh m(basis);
      int c = one_cell(m, basis, v);
      int dim = basisinfo.dim[basis];
      if (std::fabs(m.cell_measure(c, basis)) < 1e-3) continue;
      locator loc(m.work_element2);
      loc.point = dpoint3{u(gen), basis == lin2 ? 0 : u(gen), basis == tet4 ? u(gen) : 0};
      double measure = m.incell(c, loc);
      double sum = 0, smallest = 1e300;
      dpoint3 back;
      for (int k = 0; k <= dim; ++k) {
        sum += loc.local.L[k];
        smallest = std::min(smallest, loc.local.L[k]);
        back = back + loc.local.L[k] * v[k];
      }
      EXPECT_NEAR(sum, 1, 1e-12);
      EXPECT_NEAR(distance(back, loc.point), 0, 1e-9) << basisinfo.name[basis];
      EXPECT_NEAR(measure, -smallest, 1e-9);
      EXPECT_NEAR(m.incell_linear(c, loc.point), measure, 1e-9);
    }
  }
  recording_mesh m(tri6);
  int c = one_cell(m, tri6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  m.XBASIS[c] = tri6;
  locator loc(m.work_element2);
  loc.point = dpoint3{0.2, 0.3, 0};
  EXPECT_NEAR(m.incell(c, loc), -0.2, 1e-6);
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { m.incell_linear(c, loc.point); }), HasSubstr("Bad Cell Geometry 5(tri6)"));
  m.XBASIS[c] = tri10;
  EXPECT_THAT(raised_text([&] { m.incell(c, loc); }), HasSubstr("Bad Cell Type 7(tri10)"));
}
