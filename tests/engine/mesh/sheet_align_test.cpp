// Copies of a region's mesh from the surface below: nodes lifted onto the upper sheet or
// kept for a merged region, cells on the shared edge nodes, and mismatched boundaries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/domain/domain.h"
#include "engine/mesh/sheet_align.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/surface_trees.h"
#include "tests/engine/mesh/lattices.h"

using lattices::scaled_mesh;
using namespace tb;
using testing::HasSubstr;

namespace {

// The upper sheet z = 1 + 0.1 x over a flat hexagon of 24 triangles below; the outer
// ring of 12 nodes is one domain edge on both sheets.
class SheetAlign : public testing::Test {
 protected:
  // Builds the lattice below in full but gives the upper mesh only its boundary nodes, so interior
  // nodes and cells found there after copy() were made by the copy.
  SheetAlign() : below(tri3), top(tri3), hex(below, 2, 1) {
    meshes::startup_tables();
    lattices::sizes(below.S, below, 0.7);
    for (int n = 1; n <= below.NODES; ++n)
      if (below.NODEKIND[n] != interior_node) ring.push_back(n);
    // The upper ring is made in the order of the lower one, so ring[i] and top_ring[i] share x and
    // y; the pairing checks rely on this.
    for (int n : ring) {
      const dpoint3& p = below.POS[n];
      const int t = top.node(p.x, p.y, 1 + 0.1 * p.x, 0.7);
      top.NODEKIND[t] = edge_node;
      top_ring.push_back(t);
    }
    below_edges.resize(1);
    top_edges.resize(1);
    for (int n : ring) below_edges[1].push(n);
    for (int t : top_ring) top_edges[1].push(t);
    const int a = d.joints.new_joint(0, 0), b = d.joints.new_joint(1, 0);
    // The sign gives the direction: 1 pairs both node lists from their first entries, -1 reads the
    // lower list from its end.
    d.edges(d.edges.new_edge(a, b)).below_edge = 1;
    d.regions(d.regions.new_region(includereg, 0, 1)).match = 1;
    // The expression is z - (1 + 0.1 x), zero on the sheet: at x = 2 that is z = 1.2.
    lists.add(problem.rec.get(), sub(coord(3), add(num(1), mul(num(0.1), coord(1)))));
    treevector::move(d.region_surfaces, lists.surfaces);
    treevector::move(d.region_gradients, lists.slopes);
  }
  void copy() {
    sheet_align::copy_region({top, top.S, top_edges}, d, {below, below.S, below_edges}, 1, problem.ev(), map);
  }

  surface_problem problem;
  surface_lists lists;
  domain d{nullptr};
  // Must stay declared before hex, whose constructor fills below.
  scaled_mesh below, top;
  lattices::hexagon hex;
  std::vector<int> ring, top_ring;
  lvector2 below_edges, top_edges;
  // Indexed by node number below; holds the node number on the upper sheet.
  lvector map;
};

TEST_F(SheetAlign, CellsAndInteriorNodesAreCopiedOntoTheUpperSheet) {
  copy();
  // The upper mesh starts with the 12 ring nodes, so equal totals mean the copy added just the 7
  // interior ones and duplicated no shared edge node.
  EXPECT_EQ(top.NODES, below.NODES);
  ASSERT_EQ(top.NCELLS, below.NCELLS);
  for (int n = 1; n <= below.NODES; ++n) {
    const int t = map[n];
    ASSERT_GT(t, 0) << n;
    EXPECT_EQ(top.POS[t].x, below.POS[n].x);
    EXPECT_EQ(top.POS[t].y, below.POS[n].y);
    EXPECT_NEAR(top.POS[t].z, 1 + 0.1 * below.POS[n].x, 1e-14);
    EXPECT_EQ(top.S[t], 0.7);
  }
  for (int c = 1; c <= below.NCELLS; ++c) {
    // Comparing corner by corner also pins the node order, and with it the cell's orientation.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(top.NODIX(c, k), map[below.NODIX(c, k)]);
    EXPECT_EQ(top.CELLREG[c], 1);
  }
}

TEST_F(SheetAlign, MergedRegionKeepsTheHeightsBelow) {
  d.merged_regions.push(1);
  copy();
  for (int n = 1; n <= below.NODES; ++n) {
    // Ring nodes are skipped because the fixture already placed them at the upper height.
    if (below.NODEKIND[n] == interior_node) {
      EXPECT_EQ(top.POS[map[n]].z, 0);
    }
  }
}

TEST_F(SheetAlign, EdgeDrawnTheOtherWayBelowPairsFromItsOtherEnd) {
  below_edges[1].resize(0);
  for (auto it = ring.rbegin(); it != ring.rend(); ++it) below_edges[1].push(*it);
  d.edges(1).below_edge = -1;
  copy();
  // With the lower list reversed, its first entry is ring[11]; matching it to top_ring[11]
  // requires reading from the other end.
  for (size_t i = 0; i < ring.size(); ++i) EXPECT_EQ(map[ring[i]], top_ring[i]);
}

TEST_F(SheetAlign, MismatchedBoundariesAreInternalErrors) {
  CaptureLog log;
  // Both lists lose their last node, so their lengths agree at 11 but one boundary node of the
  // cells below has no partner.
  below_edges[1].resize(11);
  top_edges[1].resize(11);
  EXPECT_THAT(raised_text([&] { copy(); }), HasSubstr("Boundary Mismatch"));
  // Now the lengths themselves differ, 12 below against 11 above.
  below_edges[1].resize(12);
  EXPECT_THAT(raised_text([&] { copy(); }), HasSubstr("Boundary Mismatch"));
}

}  // namespace
