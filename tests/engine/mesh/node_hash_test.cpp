// The node hash finds and makes the nodes that the scan of coremesh::unique_node does.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/expr/basisinfo.h"
#include "engine/mesh/node_hash.h"
#include "support/recording_mesh.h"

namespace {

// Points on a lattice of the tolerance's own pitch, with near-duplicates, points just
// across cell borders, far points and points that are not finite: two meshes fed the
// same points, one through the scan and one through the hash, end with the same nodes
// and every lookup answers the same node.
TEST(NodeHash, FindsAndMakesTheNodesTheScanDoes) {
  for (double tol : {1e-3, 0.25, 1e-12}) {
    SCOPED_TRACE(tol);
    recording_mesh scanned(tri3), hashed(tri3);
    node_hash hash;
    hash.reset(tol);
    unsigned seed = 2024;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<double>((seed >> 8) & 0xffff) / 65536.0;
    };
    for (int k = 0; k < 3000; ++k) {
      const double pick = next();
      dpoint3 p{std::floor(20 * next()) * tol, std::floor(20 * next()) * tol, std::floor(3 * next()) * tol};
      if (pick < 0.3) p = p + dpoint3{0.49 * tol * next(), -0.99 * tol * next(), 0.999 * tol};
      else if (pick < 0.35) p = dpoint3{1e300 * next(), 0, -1e300};
      else if (pick < 0.37) p = dpoint3{std::nan(""), 1, 2};
      else if (pick < 0.39) p = dpoint3{INFINITY, 0, 0};
      else if (pick < 0.5) p = -1.0 * p;
      const int want = scanned.unique_node(p, tol, 0);
      ASSERT_EQ(hash.unique_node(hashed, p), want) << k << " (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    EXPECT_EQ(hashed.NODES, scanned.NODES);
    EXPECT_GT(scanned.NODES, 100);
  }
}

// Nodes the mesh gained elsewhere are filed before a lookup; a mesh that lost nodes is
// filed afresh.
TEST(NodeHash, FilesTheNodesTheMeshGainedOrLost) {
  recording_mesh mesh(tri3);
  node_hash hash;
  hash.reset(0.01);
  EXPECT_EQ(hash.unique_node(mesh, dpoint3{0, 0, 0}), 1);
  mesh.new_node(dpoint3{1, 0, 0}, 0);
  EXPECT_EQ(hash.unique_node(mesh, dpoint3{1.001, 0, 0}), 2);
  mesh.NODES = 0;  // as a compression that dropped every node leaves it
  mesh.new_node(dpoint3{5, 5, 5}, 0);
  EXPECT_EQ(hash.unique_node(mesh, dpoint3{5, 5, 5.005}), 1);
  EXPECT_EQ(hash.unique_node(mesh, dpoint3{0, 0, 0}), 2);
}

}  // namespace
