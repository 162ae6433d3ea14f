// Splits and merges: passes of conforming splits on straight and curved triangle
// meshes, the side choice, periodic images, unsplittable neighbours, splits undone by
// merges, line splits, nodes put into triangles, and the boundary trace record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/raised.h"
#include "support/recording_mesh.h"

using testing::HasSubstr;

namespace {

class Splits : public ::testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

double signed_area(coremesh& m, int c) {
  const dpoint3 &a = m.POS[m.NODIX(c, 1)], &b = m.POS[m.NODIX(c, 2)], &d = m.POS[m.NODIX(c, 3)];
  return ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) / 2;
}

struct mesh_case {
  const char* name;
  int basis;
  bool disc;
};

const mesh_case kMeshes[] = {{"square tri3", tri3, false}, {"square tri6", tri6, false}, {"square tri9", tri9, false},
                             {"disc tri3", tri3, true},    {"disc tri6", tri6, true},    {"disc tri9", tri9, true}};

void build(recording_mesh& m, const mesh_case& c) {
  if (c.disc) meshes::disc(m, 5);
  else meshes::tri_grid(m, 6, 6);
  if (c.basis != tri3) meshes::raise(m, c.basis, c.disc ? meshes::onto_circle() : nullptr);
}

}  // namespace

TEST_F(Splits, PassesOfConformingSplitsKeepTheMeshSound) {
  std::mt19937 gen(23);
  for (const mesh_case& mc : kMeshes) {
    SCOPED_TRACE(mc.name);
    recording_mesh m(tri3);
    build(m, mc);
    const int first_new = m.NODES + 1;
    const double area = meshes::total_measure(m);
    int flags = check_shared_sides | check_bdids | check_areas | check_sides;
    if (!mc.disc) flags |= check_spacing;
    for (int pass = 1; pass <= 5; ++pass) {
      std::uniform_int_distribution<int> pick(1, m.NCELLS);
      int splits = 0;
      for (int i = 0; i < m.NCELLS / 5 + 1; ++i) splits += m.split_cell2(pick(gen), 1) > 0;
      EXPECT_GT(splits, 0);
      m.check_mesh(m.basis, flags);
      ASSERT_TRUE(m.pauses.empty()) << "pass " << pass << ": " << m.pauses[0];
      for (int c = 1; c <= m.NCELLS; ++c) EXPECT_GT(signed_area(m, c), 0) << "cell " << c;
      if (!mc.disc) EXPECT_NEAR(meshes::total_measure(m), area, 1e-12);
      else EXPECT_NEAR(meshes::total_measure(m), area, 0.01 * area);
    }
    // Nodes made on boundary sides are edge nodes of the side's id; the others are not.
    std::vector<int> on_side(m.NODES + 1, 0);
    for (int c = 1; c <= m.NCELLS; ++c)
      for (int k = 1; k <= 3; ++k) {
        if (m.BDID(c, k) == 0) continue;
        int order = basisinfo.order[m.basis];
        for (int j = 1; j <= order + 1; ++j) on_side[m.NODIX(c, tri_side_nodes[order][k][j])] = m.BDID(c, k);
      }
    for (int n = first_new; n <= m.NODES; ++n) {
      if (!m.node_in_use(n)) continue;
      if (on_side[n]) {
        EXPECT_EQ(m.NODEKIND[n], edge_node) << "node " << n;
        EXPECT_EQ(m.KINDEX[n], on_side[n]) << "node " << n;
      } else {
        EXPECT_EQ(m.NODEKIND[n], interior_node) << "node " << n;
      }
    }
  }
}

TEST_F(Splits, ANodeOnACurvedSideLiesOnTheParentsSideCurve) {
  for (int basis : {tri6, tri9}) {
    recording_mesh m(tri3);
    meshes::disc(m, 3);
    meshes::raise(m, basis, meshes::onto_circle());
    // A rim cell split on its rim side, alone.
    int cell = 0, side = 0;
    for (int c = 1; c <= m.NCELLS && !cell; ++c)
      for (int k = 1; k <= 3; ++k)
        if (m.BDID(c, k) == 1) cell = c, side = k;
    ASSERT_GT(cell, 0);
    element before(m.basis);
    m.cell_element(before, cell);
    const lcoords* ref = refcoords[basis];
    const uint8_t* R = tri_rotation[side];
    int nodes = m.NODES;
    if (basis == tri6) m.split_tri6(cell, side, 0, 0);
    else m.split_tri9(cell, side, 0, 0);
    // The new nodes on the rim at 1/4 and 3/4 (tri6) or 1/6, 1/2, 5/6 (tri9) of the side.
    std::vector<double> at = basis == tri6 ? std::vector<double>{0.25, 0.75} : std::vector<double>{1.0 / 6, 0.5, 5.0 / 6};
    for (double t : at) {
      lcoords l;
      basisfun::lerp_coords(l, ref[R[2]], ref[R[3]], t);
      dpoint3 expected;
      before.interpolate_point(expected, l);
      int hit = 0;
      for (int n = nodes + 1; n <= m.NODES; ++n)
        if (distance(m.POS[n], expected) < 1e-12) hit = n;
      ASSERT_GT(hit, 0) << basisinfo.name[basis] << " at " << t;
      EXPECT_EQ(m.NODEKIND[hit], edge_node);
      EXPECT_EQ(m.KINDEX[hit], 1);
    }
  }
}

TEST_F(Splits, TheSideChoice) {
  recording_mesh m(tri3);
  // Sides 1 and 2 both longest (squared 5, 5, 4): the lower number wins.
  int a = m.new_node(0.0, 0.0, 0), b = m.new_node(2.0, 0.0, 0), c = m.new_node(1.0, 2.0, 0);
  int eq = m.new_tri(a, b, c, 1);
  EXPECT_EQ(m.split_side2(eq, 0, 1), 1);
  // Squared sides 0.9425, 0.8425 and 1: the longest is side 3 ...
  int d = m.new_node(20.0, 0.0, 0), e = m.new_node(21.0, 0.0, 0), f = m.new_node(20.45, 0.8, 0);
  int near = m.new_tri(d, e, f, 1);
  EXPECT_EQ(m.split_side2(near, 0, 1), 3);
  // ... but a preferred neighbour across a side of more than 0.64 of it is taken.
  m.NABOR(near, 2) = 7;
  EXPECT_EQ(m.split_side2(near, 7, 1), 2);
  m.NABOR(near, 2) = 0;
  m.NABOR(near, 1) = -7;  // a periodic link to it: the second scan
  EXPECT_EQ(m.split_side2(near, 7, 1), 1);
  // A short side toward the neighbour is not taken.
  int g = m.new_node(5.0, 0.0, 0), h = m.new_node(9.0, 0.0, 0), k = m.new_node(5.0, 1.0, 0);
  int thin = m.new_tri(g, h, k, 1);
  m.NABOR(thin, 3) = 8;
  m.NABOR(thin, 2) = 9;
  EXPECT_EQ(m.split_side2(thin, 9, 1), 1);
  // Without the flag a side on the boundary is never chosen.
  m.BDID(thin, 1) = 4;
  EXPECT_EQ(m.split_side2(thin, 0, 0), 3);
  EXPECT_EQ(m.split_side2(thin, 0, 1), 1);
  // A cell whose sides all measure 0 has no side to split.
  int z = m.new_tri(g, g, g, 1);
  EXPECT_EQ(m.split_side2(z, 0, 1), 0);
  EXPECT_EQ(m.split_cell2(z, 1), 0);
}

TEST_F(Splits, ANeighbourThatCannotBeSplitLeavesTheCellUnsplit) {
  recording_mesh m(tri3);
  // a's longest side faces c; c's own longest side is a periodic link to itself.
  int p1 = m.new_node(0.0, 0.0, 0), p2 = m.new_node(2.0, 0.0, 0), p3 = m.new_node(1.0, -0.3, 0);
  int p4 = m.new_node(1.0, 3.0, 0);
  int a = m.new_tri(p1, p3, p2, 1);  // below the side p1-p2
  int c = m.new_tri(p1, p2, p4, 1);  // above it, with the long sides p2-p4 and p4-p1
  m.NABOR(a, m.side_of_pair(a, p2, p1) ? m.side_of_pair(a, p2, p1) : 2) = c;
  m.NABOR(c, 3) = a;
  m.NABOR(c, 1) = -c;
  m.NABOR(c, 2) = -c;
  int nodes = m.NODES, cells = m.NCELLS;
  EXPECT_EQ(m.split_cell2(a, 1), 0);
  EXPECT_EQ(m.NODES, nodes);
  EXPECT_EQ(m.NCELLS, cells);
  EXPECT_EQ(m.split_cell2(c, 1), 0);
}

TEST_F(Splits, APeriodicSideSplitsItsImageToo) {
  recording_mesh m(tri3);
  // Tall cells against x = 0 and x = 1 whose longest sides are the periodic pair.
  int l1 = m.new_node(0.0, 0.0, 0), l2 = m.new_node(0.3, 0.5, 0), l3 = m.new_node(0.0, 1.0, 0);
  int r1 = m.new_node(1.0, 0.0, 0), r2 = m.new_node(1.0, 1.0, 0), r3 = m.new_node(0.7, 0.5, 0);
  int left = m.new_tri(l1, l2, l3, 1);
  int right = m.new_tri(r1, r2, r3, 1);
  m.NABOR(left, 2) = -right;
  m.NABOR(right, 3) = -left;
  for (int k : {1, 3}) m.BDID(left, k) = 5;
  for (int k : {1, 2}) m.BDID(right, k) = 6;
  m.BDID(left, 2) = 4;
  m.BDID(right, 3) = 2;
  m.trace = btrace{};
  int nodes = m.NODES;
  EXPECT_GT(m.split_cell2(left, 1), 0);
  EXPECT_EQ(m.NODES, nodes + 2);
  EXPECT_EQ(m.NCELLS, 4);
  EXPECT_EQ(m.count_calls("split2"), 2);
  EXPECT_EQ(m.count_calls("image_split"), 1);
  // Both new nodes lie on their periodic sides, as edge nodes of the sides' ids.
  EXPECT_EQ(distance(m.POS[nodes + 1], dpoint3{0, 0.5, 0}), 0);
  EXPECT_EQ(distance(m.POS[nodes + 2], dpoint3{1, 0.5, 0}), 0);
  EXPECT_EQ(m.KINDEX[nodes + 1], 4);
  EXPECT_EQ(m.KINDEX[nodes + 2], 2);
  // A side linked periodically to its own cell is never split.
  m.NABOR(3, m.split_side2(3, 0, 1)) = -3;
  EXPECT_EQ(m.split_cell2(3, 1), 0);
}

namespace {

// What a cell holds: its nodes, neighbours and boundary ids, position by position.
std::vector<int> row_of(coremesh& m, int c) {
  std::vector<int> out;
  for (int j = 1; j <= m.nodes_per_cell; ++j) out.push_back(m.NODIX(c, j));
  for (int k = 1; k <= m.dim + 1; ++k) out.push_back(m.NABOR(c, k));
  for (int k = 1; k <= m.dim + 1; ++k) out.push_back(m.BDID(c, k));
  return out;
}

}  // namespace

TEST_F(Splits, SplitThenMergeRestoresTheCells) {
  for (int basis : {tri3, tri6, tri9}) {
    SCOPED_TRACE(basisinfo.name[basis]);
    recording_mesh m(tri3);
    meshes::tri_grid(m, 4, 4);
    if (basis != tri3) meshes::raise(m, basis);
    // An interior pair across a diagonal: both choose it.
    int a = 10, d = m.NABOR(a, m.split_side2(a, 0, 1));
    ASSERT_GT(d, 0);
    std::vector<int> ra = row_of(m, a), rd = row_of(m, d);
    std::vector<dpoint3> pos(m.POS.buf + 1, m.POS.buf + 1 + m.NODES);
    int cells = m.NCELLS, used = 0;
    for (int n = 1; n <= m.NODES; ++n) used += m.node_in_use(n);
    ASSERT_GT(m.split_cell2(a, 1), 0);
    EXPECT_EQ(m.NCELLS, cells + 2);
    // The node the split put between the halves: a vertex of a, d and a's new half.
    int n = cells + 1, mm = cells + 2, N = 0;
    for (int v = 1; v <= m.NODES && !N; ++v)
      if (m.nodix_index(a, v) >= 1 && m.nodix_index(a, v) <= 3 && m.nodix_index(n, v) >= 1 &&
          m.nodix_index(n, v) <= 3 && m.nodix_index(d, v) >= 1 && m.nodix_index(d, v) <= 3)
        N = v;
    lvector ring;
    for (int c : {a, d, mm, n}) ring.push(c);
    m.set_nodecells(N, ring);
    if (basis == tri3) m.merge4_tri3(N);
    if (basis == tri6) m.merge4_tri6(N);
    if (basis == tri9) m.merge4_tri9(N);
    EXPECT_EQ(row_of(m, a), ra);
    EXPECT_EQ(row_of(m, d), rd);
    EXPECT_EQ(m.count_calls("merge2 " + std::to_string(a) + " " + std::to_string(d)), 1);
    EXPECT_FALSE(m.cell_in_use(n));
    EXPECT_FALSE(m.cell_in_use(mm));
    int now = 0;
    for (int v = 1; v <= m.NODES; ++v) now += m.node_in_use(v);
    EXPECT_EQ(now, used);
    for (int v = 1; v <= static_cast<int>(pos.size()); ++v)
      if (m.node_in_use(v)) {
        EXPECT_EQ(distance(m.POS[v], pos[v - 1]), 0);
      }
    m.check_mesh(m.basis, check_shared_sides | check_bdids | check_areas | check_sides);
    EXPECT_TRUE(m.pauses.empty()) << m.pauses[0];
  }
}

TEST_F(Splits, SplitThenMergeOnTheBoundaryRestoresTheCell) {
  recording_mesh m(tri3);
  int a1 = m.new_node(0.0, 0.0, 0), a2 = m.new_node(1.0, 0.0, 0), a3 = m.new_node(0.0, 1.0, 0);
  int c = m.new_tri(a1, a2, a3, 1);
  for (int k = 1; k <= 3; ++k) m.BDID(c, k) = k;
  std::vector<int> before = row_of(m, c);
  int M = m.split_cell2(c, 1);
  ASSERT_EQ(M, 4);
  EXPECT_EQ(m.NODEKIND[M], edge_node);
  EXPECT_EQ(m.KINDEX[M], 1);
  lvector list;
  list.push(2);
  list.push(c);
  m.set_nodecells(M, list);
  m.merge2_tri3(M);
  EXPECT_EQ(row_of(m, c), before);
  EXPECT_FALSE(m.node_in_use(M));
  EXPECT_EQ(m.dead_cells, 1);
  // Splitting the edge between two boundary nodes is refused.
  recording_mesh g(tri3);
  meshes::tri_grid(g, 2, 2);
  EXPECT_EQ(g.split_pair2(1, 2), 0);
  EXPECT_EQ(g.NCELLS, 8);
  EXPECT_GT(g.split_pair2(1, 5), 0);
  g.check_mesh(tri3, 127);
  EXPECT_TRUE(g.pauses.empty());
}

TEST_F(Splits, LineCellsSplitAtTheirMiddleAndMergeBack) {
  for (int basis : {lin2, lin3, lin4}) {
    SCOPED_TRACE(basisinfo.name[basis]);
    recording_mesh m(basis);
    meshes::line(m, 3, 3.0, basis);
    std::vector<int> before = row_of(m, 2);
    std::vector<int> left = row_of(m, 1), right = row_of(m, 3);
    m.BDID(2, 1) = 7;
    before[before.size() - 2] = 7;
    EXPECT_EQ(m.split_cell(2), 1);
    EXPECT_EQ(m.NABOR(2, 1), 4);
    EXPECT_EQ(m.NABOR(4, 2), 2);
    EXPECT_EQ(m.NABOR(4, 1), 3);
    EXPECT_EQ(m.NABOR(3, 2), 4);
    EXPECT_EQ(m.BDID(4, 1), 7);
    EXPECT_EQ(m.BDID(2, 1), 0);
    // The nodes of the halves at their places.
    for (int c : {2, 4}) {
      double x1 = m.POS[m.NODIX(c, 1)].x, x2 = m.POS[m.NODIX(c, 2)].x;
      EXPECT_NEAR(x2 - x1, 0.5, 1e-15);
      for (int j = 3; j <= m.nodes_per_cell; ++j)
        EXPECT_NEAR(m.POS[m.NODIX(c, j)].x, x1 + 0.5 * (j - 2) / (m.nodes_per_cell - 1), 1e-15);
    }
    const int flags = check_shared_sides | check_areas;
    m.check_mesh(basis, flags);
    EXPECT_TRUE(m.pauses.empty()) << m.pauses[0];
    int middle = m.NODIX(2, 2);
    lvector list;
    list.push(2);
    list.push(4);
    m.set_nodecells(middle, list);
    EXPECT_EQ(m.merge2_line(middle), 1);
    std::vector<int> after = row_of(m, 2);
    if (basis == lin3) {
      EXPECT_EQ(after, before);
      EXPECT_TRUE(m.node_in_use(middle));
    }
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(row_of(m, 1), left);
    EXPECT_EQ(row_of(m, 3), right);
    EXPECT_EQ(m.NABOR(2, 1), 3);
    m.check_mesh(basis, flags);
    EXPECT_TRUE(m.pauses.empty()) << m.pauses[0];
  }
  recording_mesh t(tri3);
  meshes::tri_grid(t, 1, 1);
  EXPECT_THAT(raised_text([&] { t.merge2_line(1); }), HasSubstr("Bad Merge Basis"));
}

TEST_F(Splits, ANodePutIntoATriangleMakesThreeCells) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 3, 3);
  int c = 9;
  int x = m.new_node(m.cell_centroid(c, tri3), 1);
  m.split_tri_at_node(c, x);
  EXPECT_EQ(m.NODECELLS[x].length(), 3);
  m.check_mesh(tri3, check_shared_sides | check_areas | check_sides);
  EXPECT_TRUE(m.pauses.empty()) << m.pauses[0];
  dvector measure(m.NCELLS, m.NCELLS);
  for (int i = 1; i <= m.NCELLS; ++i) measure[i] = i;
  EXPECT_EQ(m.count_splits(m.NCELLS - 3, 3, measure), 5);
}

TEST(Btrace, ShiftPrintAndOverflow) {
  btrace t{};
  corerefine::btrace_start(t, 1, 2, 3, 4);
  for (int i = 2; i <= 4; ++i) corerefine::btrace_add(t, 10 * i, 1, 10 * i + 1, 2);
  corerefine::btrace_legs(t, 5, 6);
  corerefine::btrace_shift(t);
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  corerefine::btrace_print(t, f, "SHOWN");
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  EXPECT_EQ(out,
            "SHOWN LEFT LEG (5,6) RIGHT LEG (5,6)\nRIGHT CELLS A(1,2) B(3,4)\n A(20,1) B(21,2)\n A(30,1) B(31,2)\n"
            " A(40,1) B(41,2)\n");
  EXPECT_EQ(t.count, 0);
  // A fifth entry is refused after the dump; nothing is written past the lists.
  for (int i = 1; i <= 4; ++i) corerefine::btrace_add(t, i, i, i, i);
  CaptureLog log;
  btrace before = t;
  EXPECT_THAT(raised_text([&] { corerefine::btrace_add(t, 9, 9, 9, 9); }), HasSubstr("Too Many Boundary Trace Entries"));
  EXPECT_THAT(log.text(), HasSubstr("BAD BTRACE LEFT LEG"));
  EXPECT_EQ(t.count, 4);
  EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0);
  EXPECT_THAT(raised_text([&] { corerefine::btrace_fail(t); }), HasSubstr("Special Boundaries don't Match"));
}
