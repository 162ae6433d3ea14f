// The plan of a shared relaxer sweep: the slabs go across the axis whose sweep waits least.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/mesh/relax_shares.h"
#include "engine/mesh/relax_stars.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

namespace {

// A grid numbered x fastest, then y, then z: slabs across z wait for each other's every
// node (one worker moves while the other waits); across x or y one worker follows the
// other half a row or half a plane behind.
TEST(RelaxShares, SlabsGoAcrossTheAxisThatWaitsLeast) {
  meshes::startup_tables();
  recording_mesh m(tet4);
  meshes::tet_grid(m, 8, 8, 8);
  for (int n = 1; n <= m.NODES; ++n) {
    const dpoint3 p = m.POS[n];
    if (p.x == 0 || p.y == 0 || p.z == 0 || p.x == 1 || p.y == 1 || p.z == 1) m.NODEKIND[n] = edge_node;
  }
  relax_stars stars;
  stars.build(m, 0);
  relax_shares shares;
  int64_t steps[3] = {};
  for (int axis = 0; axis <= 2; ++axis) {
    EXPECT_EQ(shares.plan(m, stars, 0, 2, axis), axis);
    steps[axis] = shares.span();
  }
  const int64_t nodes = static_cast<int64_t>(shares.nodes().size());
  EXPECT_EQ(nodes, 7 * 7 * 7);
  EXPECT_GT(steps[2], nodes * 9 / 10);
  EXPECT_LT(steps[0], nodes * 6 / 10);
  EXPECT_LT(steps[1], nodes * 7 / 10);
  EXPECT_EQ(shares.plan(m, stars, 0, 2), steps[0] <= steps[1] ? 0 : 1);
  EXPECT_EQ(shares.span(), std::min(steps[0], steps[1]));
  // One worker takes every node in turn.
  shares.plan(m, stars, 0, 1);
  EXPECT_EQ(shares.span(), nodes);
}

}  // namespace
