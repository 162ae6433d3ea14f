// The relaxer's stars kept across passes: after each kind of change a later build gives
// every node the star a fresh build gives, and builds afresh only the changed nodes'.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/mesh/relax_stars.h"
#include "engine/mesh/relaxer.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

namespace {

void grid(recording_mesh& m) {
  meshes::tet_grid(m, 4, 4, 3);
  for (int n = 1; n <= m.NODES; ++n) {
    const dpoint3 p = m.POS[n];
    if (p.x == 0 || p.y == 0 || p.z == 0 || p.x == 1 || p.y == 1 || p.z == 1) m.NODEKIND[n] = edge_node;
    m.KINDEX[n] = 1;
  }
}

// The interior node nearest the middle and one of its cells.
int middle(const coremesh& m) {
  int best = 0;
  for (int n = 1; n <= m.NODES; ++n)
    if (m.NODEKIND[n] == interior_node &&
        (best == 0 || distance(m.POS[n], dpoint3{0.5, 0.5, 0.5}) < distance(m.POS[best], dpoint3{0.5, 0.5, 0.5})))
      best = n;
  return best;
}

void expect_same_stars(const relax_stars& kept, const relax_stars& fresh, int nodes) {
  for (int n = 1; n <= nodes; ++n) {
    ASSERT_EQ(kept.ring_length(n), fresh.ring_length(n)) << n;
    ASSERT_EQ(kept.faces(n), fresh.faces(n)) << n;
    for (int j = 0; j < kept.ring_length(n); ++j) EXPECT_EQ(kept.ring(n)[j], fresh.ring(n)[j]) << n;
    for (int j = 0; j < 3 * kept.faces(n); ++j) EXPECT_EQ(kept.corners(n)[j], fresh.corners(n)[j]) << n;
  }
}

struct change {
  const char* what;
  std::function<void(recording_mesh&)> make;
  bool some_rebuilt;
};

TEST(RelaxStars, AKeptTableMatchesAFreshOneAfterEveryKindOfChange) {
  meshes::startup_tables();
  const std::vector<change> changes = {
      {"nothing", [](recording_mesh&) {}, false},
      // The same nodes in another order: no node's cell list changes, its stars do.
      {"a row turned",
       [](recording_mesh& m) {
         const int c = m.NODECELLS[middle(m)][1];
         std::swap(m.NODIX(c, 1), m.NODIX(c, 2));
         std::swap(m.NODIX(c, 3), m.NODIX(c, 4));
       },
       true},
      {"a cell list rolled", [](recording_mesh& m) { m.roll_nodecells(middle(m)); }, true},
      // A node that stops moving loses its star; its neighbours' stars stay.
      {"a node no longer free", [](recording_mesh& m) { m.NODEKIND[middle(m)] = face_node; }, false},
      {"a node of another region", [](recording_mesh& m) { m.KINDEX[middle(m)] = 2; }, false},
      {"a cell dropped",
       [](recording_mesh& m) {
         const int c = m.NODECELLS[middle(m)][2];
         for (int k = 1; k <= 4; ++k) m.remove_nodecell(m.NODIX(c, k), c);
         m.delete_cell(c);
       },
       true},
      {"a node and cell added",
       [](recording_mesh& m) {
         const int a = middle(m), c = m.NODECELLS[a][1];
         const int b = m.NODIX(c, 1) == a ? m.NODIX(c, 2) : m.NODIX(c, 1);
         const int d = m.NODIX(c, 3) == a ? m.NODIX(c, 4) : m.NODIX(c, 3);
         const int n = m.new_node(0.5 * (m.POS[a] + m.POS[b]) + dpoint3{0.01, 0.02, 0.03}, 1);
         m.NODEKIND[n] = interior_node;
         m.KINDEX[n] = 1;
         m.new_tet(n, a, b, d, 1);
       },
       true},
  };
  for (int region : {0, 1}) {
    for (const change& c : changes) {
      SCOPED_TRACE(c.what);
      recording_mesh m(tet4);
      grid(m);
      relax_stars kept, fresh;
      kept.build(m, region);
      // The 3 x 3 x 2 interior nodes.
      EXPECT_EQ(kept.rebuilt(), 18);
      c.make(m);
      kept.build(m, region);
      fresh.build(m, region);
      expect_same_stars(kept, fresh, m.NODES);
      if (c.some_rebuilt) {
        EXPECT_GT(kept.rebuilt(), 0);
        EXPECT_LT(kept.rebuilt(), fresh.rebuilt());
      } else {
        EXPECT_EQ(kept.rebuilt(), 0);
      }
    }
  }
}

// A kept table on another region is built afresh.
TEST(RelaxStars, AnotherRegionIsBuiltAfresh) {
  meshes::startup_tables();
  recording_mesh m(tet4);
  grid(m);
  relax_stars kept;
  kept.build(m, 1);
  const int all = kept.rebuilt();
  kept.build(m, 0);
  EXPECT_EQ(kept.rebuilt(), all);
}

}  // namespace
