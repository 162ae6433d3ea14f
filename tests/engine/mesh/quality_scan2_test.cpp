// The quality scan after the 2-D front: splits of cells too long for their sizes and
// flips of diagonals toward cells of equal area, where they are allowed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "engine/mesh/quality_scan2.h"
#include "support/capture_log.h"
#include "tests/engine/mesh/lattices.h"

using lattices::scaled_mesh;
using testing::HasSubstr;

namespace {

// Nodes on one domain edge carry that edge as kind and index.
int same_edge(const coremesh& m, int a, int b) {
  return m.NODEKIND[a] == edge_node && m.NODEKIND[b] == edge_node && m.KINDEX[a] == m.KINDEX[b] ? m.KINDEX[a] : 0;
}

class QualityScan : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  int scan(scaled_mesh& m, const lvector& excluded) {
    return quality_scan2::scan_legs(m, m.S, excluded, [&m](int a, int b) { return same_edge(m, a, b); });
  }
  // Two triangles on the side e1-e2: (e1, e2, a) and (e2, e1, d), linked.
  void pair(scaled_mesh& m, const dpoint3& d, double size = 10) {
    A = m.node(1, 0.3, 0, size);
    E1 = m.node(0, 0, 0, size);
    E2 = m.node(2, 0, 0, size);
    D = m.node(d.x, d.y, 0, size);
    m.new_tri(E1, E2, A, 1);
    m.new_tri(E2, E1, D, 1);
    m.resolve_nabors2();
  }
  lvector none;
  int A = 0, E1 = 0, E2 = 0, D = 0;
};

// The longest side 5 against the mean size: exactly twice it keeps the cell.
TEST_F(QualityScan, SplitsOnlyCellsLongerThanTwiceTheirSize) {
  for (double size : {2.5, 2.4}) {
    scaled_mesh m(tri3);
    m.new_tri(m.node(0, 0, 0, size), m.node(4, 0, 0, size), m.node(0, 3, 0, size), 1);
    m.resolve_nabors2();
    CaptureLog log;
    const int changes = scan(m, none);
    EXPECT_EQ(changes, size == 2.5 ? 0 : 1);
    EXPECT_EQ(m.NCELLS, size == 2.5 ? 1 : 2);
    EXPECT_EQ(log.text(), size == 2.5 ? "" : "SUBDIVIDE 1\n");
  }
}

TEST_F(QualityScan, FlipsTowardEqualAreasOnlyWhereAllowed) {
  struct Case {
    const char* name;
    dpoint3 d;
    int ends;  // 0 interior, 1 both on one domain edge, 2 both break nodes, 3 one break node
    bool flips;
  };
  for (const Case& c : {Case{"convex", {1.2, -0.6, 0}, 0, true}, Case{"non-convex", {2.5, -0.1, 0}, 0, false},
                        Case{"edge ends", {1.2, -0.6, 0}, 1, false}, Case{"break ends", {1.2, -0.6, 0}, 2, false},
                        Case{"one break end", {1.2, -0.6, 0}, 3, true}}) {
    scaled_mesh m(tri3);
    pair(m, c.d);
    for (int n : {E1, E2}) {
      if (c.ends == 1) {
        m.NODEKIND[n] = edge_node;
        m.KINDEX[n] = 3;
      }
      if (c.ends == 2 || (c.ends == 3 && n == E1)) m.NODEFLAGS[n] |= kBreakNode;
    }
    EXPECT_EQ(scan(m, none), c.flips ? 1 : 0) << c.name;
    EXPECT_EQ(m.common_cell(A, D) > 0, c.flips) << c.name;
    EXPECT_EQ(m.common_cell(E1, E2) > 0, !c.flips) << c.name;
  }
}

TEST_F(QualityScan, LeavesCellsOfExcludedRegions) {
  scaled_mesh m(tri3);
  pair(m, {1.2, -0.6, 0}, 0.1);
  lvector excluded;
  excluded.push(1);
  EXPECT_EQ(scan(m, excluded), 0);
  EXPECT_EQ(m.NCELLS, 2);
  EXPECT_GT(m.common_cell(E1, E2), 0);
}

// Cells made by a scan are not visited by it: one scan splits each old cell at most once.
TEST_F(QualityScan, VisitsOnlyTheCellsItStartsWith) {
  scaled_mesh m(tri3);
  lattices::hexagon hex(m, 2, 1);
  m.S.fill(0.01);
  CaptureLog log;
  const int cells = m.NCELLS;
  const int changes = scan(m, none);
  EXPECT_GT(changes, 0);
  EXPECT_LE(changes, cells);
  EXPECT_GT(m.NCELLS, cells);
}

// The sides of a mesh without a neighbour, each as its two nodes in order.
std::set<std::pair<int, int>> outline(const coremesh& m) {
  std::set<std::pair<int, int>> sides;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int k = 1; k <= 3; ++k)
      if (m.NABOR(c, k) == 0) {
        const int a = m.NODIX(c, k % 3 + 1), b = m.NODIX(c, (k + 1) % 3 + 1);
        sides.insert({std::min(a, b), std::max(a, b)});
      }
  }
  return sides;
}

// A face of a 3-D domain shares its outline with the faces around it: the inner scan
// splits only sides between two cells, so the outline keeps its nodes and sides, and a
// cell whose longest side is on the outline is left whole. The plain scan cuts them. In
// the pair, the second cell's long side is shared with a flat cell whose own longest side
// is on the outline: the plain split cuts that one first.
TEST_F(QualityScan, AnInnerScanLeavesTheOutlineAsItIs) {
  for (bool lattice : {true, false})
    for (bool inner : {true, false}) {
      SCOPED_TRACE(std::string(lattice ? "lattice " : "pair ") + (inner ? "inner" : "plain"));
      scaled_mesh m(tri3);
      if (lattice) {
        lattices::hexagon hex(m, 2, 1);
      } else {
        const int a = m.node(0, 0, 0, 0), b = m.node(4, 0, 0, 0), c = m.node(2, 1, 0, 0), d = m.node(3.3, 0.9, 0, 0);
        m.new_tri(a, b, c, 1);
        m.new_tri(b, d, c, 1);
        m.resolve_nabors2();
      }
      m.S.fill(0.01);
      const auto before = outline(m);
      const int cells = m.NCELLS;
      CaptureLog log;
      EXPECT_GT(quality_scan2::scan_legs(m, m.S, none, [&m](int a, int b) { return same_edge(m, a, b); }, inner), 0);
      EXPECT_GT(m.NCELLS, cells);
      EXPECT_EQ(outline(m) == before, inner);
    }
  scaled_mesh lone(tri3);
  lone.new_tri(lone.node(0, 0, 0, 0.01), lone.node(4, 0, 0, 0.01), lone.node(0, 3, 0, 0.01), 1);
  lone.resolve_nabors2();
  CaptureLog log;
  EXPECT_EQ(quality_scan2::scan_legs(lone, lone.S, none, [](int, int) { return 0; }, true), 0);
  EXPECT_EQ(lone.NCELLS, 1);
  EXPECT_EQ(log.text(), "");
}

}  // namespace
