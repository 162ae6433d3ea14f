// Neighbour links rebuilt from the node lists, node rings, saved face ids, diagonal
// swaps, side collapses and hole filling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/raised.h"
#include "support/recording_mesh.h"

using testing::HasSubstr;

namespace {

class Nabors : public ::testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

// Every link is mirrored, crosses the side it names (the neighbour holds the side's
// vertices and lies on its other side), and `open` sides have none.
void expect_links_follow_geometry(coremesh& m, int open) {
  int zeros = 0;
  const int sides = m.dim + 1;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    dpoint3 mine = m.cell_centroid(c, m.straight_basis);
    for (int k = 1; k <= sides; ++k) {
      int e = m.NABOR(c, k);
      if (e == 0) {
        ++zeros;
        continue;
      }
      ASSERT_GT(e, 0);
      EXPECT_GT(m.nabor_index(e, c), 0);
      dpoint3 theirs = m.cell_centroid(e, m.straight_basis);
      dpoint3 vertex = m.POS[m.NODIX(c, k)];
      for (int j = 1; j <= sides; ++j) {
        if (j == k) continue;
        int v = m.NODIX(c, j);
        EXPECT_GT(m.nodix_index(e, v), 0) << "cell " << c << " side " << k;
      }
      // The opposite vertex and the neighbour's centroid lie on different sides.
      if (m.dim == 2) {
        const dpoint3& a = m.POS[m.NODIX(c, tri_rotation[k][2])];
        const dpoint3& b = m.POS[m.NODIX(c, tri_rotation[k][3])];
        auto side = [&](const dpoint3& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        EXPECT_LT(side(vertex) * side(theirs), 0);
      }
      (void)mine;
    }
  }
  EXPECT_EQ(zeros, open);
}

}  // namespace

TEST_F(Nabors, StrippedMeshesGetTheirNeighboursBack) {
  recording_mesh tri(tri3);
  meshes::tri_grid(tri, 7, 5);
  tri.NABOR.fill(0);
  tri.resolve_nabors2();
  expect_links_follow_geometry(tri, 2 * (7 + 5));

  recording_mesh tet(tet4);
  meshes::tet_grid(tet, 3, 4, 2);
  lmatrix saved;
  saved.copy(tet.NABOR);
  tet.NABOR.fill(0);
  tet.resolve_nabors3(0);
  expect_links_follow_geometry(tet, 4 * (3 * 4 + 4 * 2 + 3 * 2));
  for (int c = 1; c <= tet.NCELLS; ++c)
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(tet.NABOR(c, f), saved(c, f));
  // One region only: the other cells keep what they had.
  tet.NABOR.fill(0);
  for (int c = 1; c <= tet.NCELLS; c += 2) tet.CELLREG[c] = 2;
  tet.resolve_nabors3(2);
  EXPECT_EQ(tet.NABOR(2, 1) == 0 || tet.CELLREG[tet.NABOR(2, 1)] == 2, true);

  recording_mesh line(lin3);
  meshes::line(line, 5, 1.0, lin3);
  line.NABOR.fill(7);
  line.resolve_nabors1();
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(line.NABOR(c, 1), c < 5 ? c + 1 : 0);
    EXPECT_EQ(line.NABOR(c, 2), c > 1 ? c - 1 : 0);
  }
  recording_mesh one(lin2);
  meshes::line(one, 1, 1.0);
  EXPECT_EQ(one.NABOR(1, 1), 0);
  EXPECT_EQ(one.NABOR(1, 2), 0);
}

// A node's triangles linked again from its own list: on a grid, where every node has
// few, and at the centre of a fan of 70, more than a copy of their rows holds.
TEST_F(Nabors, ANodesTrianglesLinkAcrossTheirSharedSides) {
  struct tri_case {
    const char* what;
    int fan;  // triangles about the centre, or 0 for a grid
  };
  for (const tri_case& k : {tri_case{"grid", 0}, tri_case{"fan of 70", 70}}) {
    SCOPED_TRACE(k.what);
    recording_mesh m(tri3);
    int open = 2 * (6 + 4);
    if (k.fan == 0) {
      meshes::tri_grid(m, 6, 4);
    } else {
      const int centre = m.new_node(0, 0, 0, 1);
      for (int i = 0; i < k.fan; ++i) {
        const double t = 2 * M_PI * i / k.fan;
        m.new_node(std::cos(t), std::sin(t), 0, 1);
      }
      for (int i = 0; i < k.fan; ++i) meshes::ccw_tri(m, centre, centre + 1 + i, centre + 1 + (i + 1) % k.fan, 1);
      open = k.fan;
    }
    m.NABOR.fill(0);
    for (int n = 1; n <= m.NODES; ++n) m.naborize2(n);
    expect_links_follow_geometry(m, open);
  }
}

TEST_F(Nabors, DegenerateTrianglesGoAndFoldedPairsStayApart) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 2, 2);
  int cells = m.NCELLS;
  int bad = m.new_tri(1, 1, 5, 1);
  ASSERT_EQ(bad, cells + 1);
  m.resolve_nabors2();
  EXPECT_EQ(m.NCELLS, cells);
  EXPECT_FALSE(m.has_nodecell(5, bad));
  expect_links_follow_geometry(m, 8);
  // Two cells holding one side in the same direction are not linked.
  recording_mesh f(tri3);
  int a = f.new_node(0.0, 0.0, 0), b = f.new_node(1.0, 0.0, 0), c = f.new_node(0.0, 1.0, 0),
      d = f.new_node(0.5, 0.5, 0);
  f.new_tri(a, b, c, 1);
  f.new_tri(a, b, d, 1);
  f.resolve_nabors2();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(f.NABOR(1, k), 0);
}

TEST_F(Nabors, LinkFailuresReport) {
  CaptureLog log;
  recording_mesh line(lin2);
  meshes::line(line, 3, 1.0);
  std::swap(line.NODIX(2, 1), line.NODIX(2, 2));
  EXPECT_THAT(raised_text([&] { line.resolve_nabors1(); }), HasSubstr("Bad 1D Nabors"));
  EXPECT_THAT(log.text(), HasSubstr("Bad 1D Nabors (1,2)\n"));
  EXPECT_THAT(log.text(), HasSubstr(" BAD 1D NABORS  GRID REPORT"));

  // Three tetrahedra on one face: reported, the linking goes on.
  recording_mesh t(tet4);
  int p[6] = {t.new_node(0.0, 0.0, 0.0, 0), t.new_node(1.0, 0.0, 0.0, 0), t.new_node(0.0, 1.0, 0.0, 0),
              t.new_node(0.0, 0.0, 1.0, 0), t.new_node(0.0, 0.0, -1.0, 0), t.new_node(0.2, 0.2, 0.5, 0)};
  t.new_tet(p[0], p[1], p[2], p[3], 1);
  t.new_tet(p[0], p[2], p[1], p[4], 1);
  t.new_tet(p[0], p[1], p[2], p[5], 1);
  t.resolve_nabors3(0);
  ASSERT_FALSE(t.pauses.empty());
  EXPECT_EQ(t.pauses[0], "Too Many Neighbors for (1,2,3)");
  EXPECT_THAT(log.text(), HasSubstr("Too Many Neighbors for (1,2,3)\n"));
  // A second cell on a face without the reversed face: "Neighbor Failure".
  recording_mesh s(tet4);
  for (int i = 0; i < 5; ++i) s.new_node(t.POS[i + 1], 0);
  s.new_tet(1, 2, 3, 4, 1);
  s.new_tet(1, 2, 3, 5, 1);  // the same orientation of face (1,2,3): folded
  EXPECT_THAT(raised_text([&] { s.resolve_nabors3(0); }), HasSubstr("Neighbor Failure"));
}

// A piece of a thin layer's front where sheets touch: the side (2, 7) is held by four
// triangles and the links around node 7 lead back into cells the walk has placed. Its
// list keeps every cell once.
TEST_F(Nabors, ARingThroughASideOfFourCellsKeepsEveryCellOnce) {
  recording_mesh m(tri3);
  for (int i = 1; i <= 10; ++i) m.new_node(dpoint3{std::cos(i * 0.7), std::sin(i * 0.7), 0.1 * i}, 1);
  // Each cell's nodes, then its neighbours across the sides opposite them.
  const int rows[][6] = {{1, 9, 10, 4, 16, 3}, {5, 9, 2, 3, 11, 4},   {1, 2, 9, 2, 1, 6},    {9, 5, 10, 10, 1, 2},
                         {3, 2, 7, 9, 15, 8},  {2, 1, 7, 16, 5, 3},   {6, 2, 4, 8, 12, 9},   {3, 4, 2, 7, 5, 14},
                         {2, 6, 7, 12, 5, 7},  {7, 10, 5, 4, 11, 16}, {2, 7, 5, 10, 2, 9},   {7, 6, 4, 7, 13, 9},
                         {7, 4, 8, 14, 15, 12}, {4, 3, 8, 15, 13, 8}, {3, 7, 8, 13, 14, 5},  {1, 10, 7, 10, 6, 1}};
  for (const auto& r : rows) {
    const int c = m.new_tri(r[0], r[1], r[2], 1);
    for (int k = 1; k <= 3; ++k) m.NABOR(c, k) = r[2 + k];
  }
  const std::vector<int> holding = {5, 6, 9, 10, 11, 12, 13, 15, 16};
  // Front nodes carry the kind of the boundary they came from.
  m.NODEKIND[7] = face_node;
  m.node_ring(7);
  const lvector& list = m.NODECELLS[7];
  std::vector<int> listed(list.buf + 1, list.buf + 1 + list.length());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, holding);
}

// Two closed fans pinched at node 1 (two cones with one apex); where sheets touch, the
// side shared by the second fan's last two cells is also linked back to the first cell
// of the list, which lies in the first fan. The walk goes round the first fan, starts
// again in the second and must not place that first cell twice, nor drop a cell: a
// list with a cell twice made the next walk write cell 0 into it, and the 3-D front
// then wrote before its link array and ended in a heap fault.
TEST_F(Nabors, ARingLeadingBackIntoItsFirstSubringKeepsEveryCellOnce) {
  recording_mesh m(tri3);
  m.new_node(dpoint3{0, 0, 0}, 1);
  for (double z : {1.0, -1.0})
    for (int i = 0; i < 3; ++i) m.new_node(dpoint3{std::cos(2.1 * i), std::sin(2.1 * i), z}, 1);
  for (int base : {2, 5})
    for (int i = 0; i < 3; ++i) m.new_tri(1, base + i, base + (i + 1) % 3, 1);
  m.naborize2(1);
  // The side (1, 7) of cells 5 and 6 leads back to cell 1 instead of to each other.
  for (auto [c, other] : {std::pair{5, 6}, std::pair{6, 5}}) m.NABOR(c, m.nabor_index(c, other)) = 1;
  m.NODEKIND[1] = face_node;
  m.node_ring(1);
  const lvector& list = m.NODECELLS[1];
  std::vector<int> listed(list.buf + 1, list.buf + 1 + list.length());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Nabors, RingsAndKeys) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 4, 4);
  // An interior node: a closed ring in walking order from its first cell.
  int centre = 13;
  int first = m.NODECELLS[centre][1];
  EXPECT_EQ(m.node_ring(centre), first);
  const lvector& ring = m.NODECELLS[centre];
  for (int i = 1; i <= ring.length(); ++i) {
    int next = ring[i % ring.length() + 1];
    EXPECT_GT(m.nabor_index(ring[i], next), 0);
  }
  // A boundary node's list starts at the open side of its fan; its link after the
  // last cell is 0.
  int edge = 3;
  m.NODEKIND[edge] = edge_node;
  EXPECT_EQ(m.node_ring(edge), 0);
  // An interior node whose fan is open fails and keeps its list.
  m.NODEKIND[edge] = interior_node;
  std::vector<int> before(m.NODECELLS[edge].buf + 1, m.NODECELLS[edge].buf + 1 + m.NODECELLS[edge].length());
  EXPECT_EQ(m.node_ring(edge), -1);
  EXPECT_EQ(std::vector<int>(m.NODECELLS[edge].buf + 1, m.NODECELLS[edge].buf + 1 + m.NODECELLS[edge].length()),
            before);

  // Keys (1,1,2,2,1) around a node become (2,2,1,1,1); equal keys stay as they are.
  recording_mesh k(tri3);
  meshes::tri_grid(k, 2, 2);
  lvector list, keys;
  for (int c = 1; c <= 5; ++c) list.push(c);
  k.set_nodecells(1, list);
  keys.resize(k.NCELLS);
  int pattern[5] = {1, 1, 2, 2, 1};
  for (int i = 0; i < 5; ++i) keys[i + 1] = pattern[i];
  k.align_nodecells(1, keys);
  std::vector<int> got;
  for (int i = 1; i <= 5; ++i) got.push_back(keys[k.NODECELLS[1][i]]);
  EXPECT_EQ(got, (std::vector<int>{2, 2, 1, 1, 1}));
  keys.fill(3);
  k.set_nodecells(1, list);
  k.align_nodecells(1, keys);
  EXPECT_EQ(k.NODECELLS[1][1], 1);

  // Keys in contiguous runs around an interior node keep the ring whole.
  lvector region(m.NCELLS, m.NCELLS);
  region.fill(1);
  EXPECT_EQ(m.ring_is_broken(centre, region), 0);
  const lvector& r = m.NODECELLS[centre];
  region[r[1]] = region[r[2]] = 2;
  EXPECT_EQ(m.ring_is_broken(centre, region), 0);
  region[r[4]] = 2;
  EXPECT_EQ(m.ring_is_broken(centre, region), 1);
}

TEST_F(Nabors, SavedFaceIdsComeBackOnFacesOfTheSameOrientationOnly) {
  recording_mesh m(tet10);
  meshes::tet_grid(m, 1, 1, 1);
  lvector cells;
  for (int c = 1; c <= m.NCELLS; ++c) cells.push(c);
  lmatrix rows;
  m.save_face_bdids(rows, cells);
  EXPECT_EQ(rows.rows, 12);
  lmatrix expected;
  expected.copy(m.BDID);
  m.BDID.fill(0);
  m.restore_face_bdids(rows, cells);
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(m.BDID(c, f), expected(c, f));
  // A reversed row restores nothing.
  for (int r = 1; r <= rows.rows; ++r) std::swap(rows(r, 1), rows(r, 2));
  m.restore_face_bdids(rows, cells);
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int f = 1; f <= 4; ++f) EXPECT_EQ(m.BDID(c, f), 0);
  // Nodes on faces by the mesh basis (only vertices are set here).
  EXPECT_EQ(m.node_on_face(m.NODIX(1, 2), 1, 1), 1);
  EXPECT_EQ(m.node_on_face(m.NODIX(1, 1), 1, 1), 0);
  recording_mesh flat(tri3);
  EXPECT_EQ(flat.node_on_face(1, 1, 1), 0);
}

TEST_F(Nabors, SwapsCollapsesAndFilledHolesLeaveTheCheckSilent) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 6, 6);
  const int flags = check_shared_sides | check_bdids | check_areas | check_sides;
  // Swap the diagonal of an interior square.
  int a = 0, va = 0;
  for (int c = 1; c <= m.NCELLS && !a; ++c)
    for (int k = 1; k <= 3; ++k)
      if (m.NABOR(c, k) > 0 && m.cell_centroid(c, tri3).x > 0.4 && m.cell_centroid(c, tri3).y > 0.4 &&
          m.POS[m.NODIX(c, tri_rotation[k][2])].x != m.POS[m.NODIX(c, tri_rotation[k][3])].x &&
          m.POS[m.NODIX(c, tri_rotation[k][2])].y != m.POS[m.NODIX(c, tri_rotation[k][3])].y) {
        a = c;
        va = k;
        break;
      }
  int c = m.NABOR(a, va), vc = m.nabor_index(c, a);
  int old_a = m.NODIX(a, va), old_c = m.NODIX(c, vc);
  m.swap_diagonal(a, va, c, vc);
  EXPECT_GT(m.nodix_index(a, old_c), 0);
  EXPECT_GT(m.nodix_index(c, old_a), 0);
  EXPECT_EQ(m.BDID(a, m.nabor_index(a, c)), 0);
  m.check_mesh(tri3, flags);
  EXPECT_TRUE(m.pauses.empty()) << (m.pauses.empty() ? "" : m.pauses[0]);
  EXPECT_GT(m.cell_measure(a, tri3), 0);
  EXPECT_GT(m.cell_measure(c, tri3), 0);

  // Collapse an interior side onto one end.
  int keep = 16, gone = 17;  // neighbours on the row y = 2/6
  int s1 = m.common_cell(keep, gone), s2 = m.last_common_cell(keep, gone);
  lvector list;
  m.collapse_edge2(keep, gone, s1, s2, list);
  EXPECT_FALSE(m.node_in_use(gone));
  EXPECT_FALSE(m.cell_in_use(s1));
  m.check_mesh(tri3, flags);
  EXPECT_TRUE(m.pauses.empty()) << (m.pauses.empty() ? "" : m.pauses[0]);

  // The general collapse, then a hole of one triangle closed again.
  lvector cells, shared;
  m.collapse_edge(33, 32, cells, shared);
  EXPECT_EQ(shared.length(), 2);
  m.check_mesh(tri3, flags);
  EXPECT_TRUE(m.pauses.empty()) << (m.pauses.empty() ? "" : m.pauses[0]);
  int victim = m.common_cell(24, 25);
  int count = m.NCELLS;
  m.remove_cell(victim);
  m.fill_holes();
  EXPECT_EQ(m.NCELLS, count + 1);
  m.check_mesh(tri3, flags);
  EXPECT_TRUE(m.pauses.empty()) << (m.pauses.empty() ? "" : m.pauses[0]);
  recording_mesh t(tet4);
  meshes::tet_grid(t, 1, 1, 1);
  t.remove_cell(3);
  int cells3 = t.NCELLS;
  t.fill_holes();
  EXPECT_EQ(t.NCELLS, cells3);

  // Collapse in three dimensions: the neighbours around the kept node are linked again.
  recording_mesh g(tet4);
  meshes::tet_grid(g, 2, 2, 2);
  lvector c3, s3;
  g.collapse_edge(14, 15, c3, s3);
  g.check_mesh(tet4, check_shared_sides | check_areas | check_sides);
  EXPECT_TRUE(g.pauses.empty()) << (g.pauses.empty() ? "" : g.pauses[0]);
}

// The cells holding three nodes: for every face of a tetrahedral grid, straight and
// quadratic, its own cell and the one across an inner face, in the order of the first
// node's cell list; three nodes of no common cell have none.
TEST_F(Nabors, TheCellsOfAFaceAreFoundInTheFirstNodesOrder) {
  for (int basis : {tet4, tet10}) {
    SCOPED_TRACE(basis);
    recording_mesh m(tet4);
    meshes::tet_grid(m, 2, 2, 2);
    if (basis == tet10) meshes::raise(m, tet10);
    lvector holders;
    auto on_side = [](const dpoint3& a, const dpoint3& b, const dpoint3& c) {
      for (double dpoint3::*x : {&dpoint3::x, &dpoint3::y, &dpoint3::z})
        for (double side : {0.0, 1.0})
          if (a.*x == side && b.*x == side && c.*x == side) return true;
      return false;
    };
    for (int c = 1; c <= m.NCELLS; ++c)
      for (int f = 1; f <= 4; ++f) {
        const uint8_t* t = tet_face_nodes[1][f];
        const int a = m.NODIX(c, t[1]), b = m.NODIX(c, t[2]), d = m.NODIX(c, t[3]);
        const int n = m.common_cells3(holders, a, d, b);
        EXPECT_EQ(n, on_side(m.POS[a], m.POS[b], m.POS[d]) ? 1 : 2) << "cell " << c << " face " << f;
        EXPECT_GT(holders.find(c), 0);
        if (n == 2) {
          EXPECT_EQ(holders[1] == c ? holders[2] : holders[1], m.NABOR(c, f));
          EXPECT_LT(m.NODECELLS[a].find(holders[1]), m.NODECELLS[a].find(holders[2]));
        }
      }
    // Two far corners and the centre of the grid share no cell.
    auto node_at = [&](const dpoint3& p) {
      for (int i = 1; i <= m.NODES; ++i)
        if (distance(m.POS[i], p) == 0) return i;
      return 0;
    };
    const int first = node_at({0, 0, 0}), middle = node_at({0.5, 0.5, 0.5}), last = node_at({1, 1, 1});
    ASSERT_GT(first * middle * last, 0);
    EXPECT_EQ(m.common_cells3(holders, first, middle, last), 0);
  }
}

// Linking a node's cells again gives every link, and every complaint, that linking each
// of its cells face by face gives: on a grid, at a node whose two cells were merged into
// one list twice (faces of three and four holders), and at one of over 64 cells.
TEST_F(Nabors, ANodesCellsLinkAsEachCellLinksAlone) {
  struct node_case {
    const char* what;
    int copies;  // extra copies of the middle node's cells
  };
  const node_case cases[] = {{"grid", 0}, {"doubled cells", 1}, {"over 64 cells", 2}};
  for (const node_case& k : cases) {
    SCOPED_TRACE(k.what);
    auto make = [&](recording_mesh& m) {
      meshes::tet_grid(m, 2, 2, 2);
      int middle = 1;
      for (int n = 1; n <= m.NODES; ++n)
        if (distance(m.POS[n], dpoint3{0.5, 0.5, 0.5}) == 0) middle = n;
      const int own = m.NODECELLS[middle].length();
      for (int r = 0; r < k.copies; ++r)
        for (int i = 1; i <= own; ++i) {
          const int c = m.NODECELLS[middle][i];
          m.new_tet(m.NODIX(c, 1), m.NODIX(c, 2), m.NODIX(c, 3), m.NODIX(c, 4), 1);
        }
      for (int c = 1; c <= m.NCELLS; ++c)
        for (int f = 1; f <= 4; ++f) m.NABOR(c, f) = -1;
      return middle;
    };
    recording_mesh whole(tet4), each(tet4);
    const int a = make(whole);
    make(each);
    // The text of the error a linking stops with, if any.
    auto stop = [](const std::function<void()>& link) {
      try {
        link();
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
      return std::string();
    };
    lvector holders;
    const std::string whole_stop = stop([&] { whole.naborize3(a, holders); });
    const std::string each_stop = stop([&] {
      for (int i = 1; i <= each.NODECELLS[a].length(); ++i) each.naborize_cell3(each.NODECELLS[a][i], holders);
    });
    EXPECT_EQ(whole_stop, each_stop);
    for (int c = 1; c <= whole.NCELLS; ++c)
      for (int f = 1; f <= 4; ++f) EXPECT_EQ(whole.NABOR(c, f), each.NABOR(c, f)) << "cell " << c << " face " << f;
    EXPECT_EQ(whole.pauses, each.pauses);
    // Only the grid links without a complaint.
    EXPECT_EQ(whole_stop.empty() && whole.pauses.empty(), k.copies == 0);
  }
}
