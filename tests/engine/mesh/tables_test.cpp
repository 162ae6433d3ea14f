// The topology tables checked against the geometry of straight cells whose nodes sit
// at their reference positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/mesh/celltables.h"
#include "support/mesh_builders.h"

namespace {

const dpoint3 kVertices[4] = {{0.1, 0.2, 0.0}, {1.3, 0.1, 0.2}, {0.2, 1.1, 0.1}, {0.3, 0.2, 0.9}};

// Node positions of a straight cell of the basis on the given vertices.
std::vector<dpoint3> nodes_on(int basis, const dpoint3* v) {
  std::vector<dpoint3> out(basisinfo.nodes[basis] + 1);
  for (int i = 1; i <= basisinfo.nodes[basis]; ++i)
    for (int k = 0; k <= basisinfo.dim[basis]; ++k) out[i] = out[i] + refcoords[basis][i].L[k] * v[k];
  return out;
}

void expect_near(const dpoint3& a, const dpoint3& b, const char* what, int i) {
  EXPECT_NEAR(distance(a, b), 0, 1e-12) << what << " node " << i;
}

bool even_permutation(const int (&p)[4]) {
  int inversions = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) inversions += p[i] > p[j];
  return inversions % 2 == 0;
}

class Tables : public ::testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

}  // namespace

TEST_F(Tables, EveryTetRotationRenumbersAPositiveCellNodeForNode) {
  const int bases[4] = {0, tet4, tet10, tet20};
  for (int order = 1; order <= 3; ++order) {
    const int basis = bases[order];
    std::vector<dpoint3> old = nodes_on(basis, kVertices);
    for (int a = 1; a <= 4; ++a)
      for (int b = 1; b <= 4; ++b) {
        const uint8_t* row = tet_rotation[order][a][b];
        if (a == b) {
          EXPECT_TRUE(std::all_of(row, row + 21, [](uint8_t x) { return x == 0; }));
          continue;
        }
        SCOPED_TRACE(testing::Message() << "order " << order << " row " << a << b);
        EXPECT_EQ(row[1], a);
        EXPECT_EQ(row[2], b);
        // The renumbered cell: its node j is old node row[j].
        dpoint3 v[4];
        for (int k = 0; k < 4; ++k) v[k] = old[row[k + 1]];
        EXPECT_GT(tet_volume(v[0], v[1], v[2], v[3]), 0);
        // Where a straight cell on the new vertices has its nodes, the old nodes must be.
        std::vector<dpoint3> expected = nodes_on(basis, v);
        for (int j = 5; j <= basisinfo.nodes[basis]; ++j) expect_near(old[row[j]], expected[j], "rotated", j);
      }
  }
}

TEST_F(Tables, FacesAreEvenAndHoldTheNodesOfTheirTriangleLayout) {
  const int tets[4] = {0, tet4, tet10, tet20};
  const int tris[4] = {0, tri3, tri6, tri9};
  for (int order = 1; order <= 3; ++order) {
    std::vector<dpoint3> cell = nodes_on(tets[order], kVertices);
    for (int k = 1; k <= 4; ++k) {
      const uint8_t* f = tet_face_nodes[order][k];
      int perm[4] = {f[1], f[2], f[3], k};
      EXPECT_TRUE(even_permutation(perm)) << "face " << k;
      // Each face lists its nodes as a tri6 or tri9 on its three vertices; rotating the
      // face's triangle keeps every node on the face.
      for (int r = 1; r <= 3; ++r) {
        dpoint3 v[3];
        for (int i = 0; i < 3; ++i) v[i] = cell[f[tri_rotation[r][i + 1]]];
        std::vector<dpoint3> expected = nodes_on(tris[order], v);
        for (int j = 1; j <= basisinfo.nodes[tris[order]]; ++j) {
          int node = f[tri_rotation[r][j]];
          expect_near(cell[node], expected[j], "face", node);
          if (order == 3) {
            EXPECT_EQ(refcoords[tet20][node].L[k - 1], 0) << "face " << k << " node " << node;
          }
        }
      }
    }
  }
  // The faces holding each node are those on which its coordinate of the opposite vertex is 0.
  for (int n = 1; n <= 20; ++n)
    for (int f = 1; f <= 4; ++f) {
      bool listed = std::find(tet_node_faces[n] + 1, tet_node_faces[n] + 4, f) != tet_node_faces[n] + 4;
      EXPECT_EQ(listed, refcoords[tet20][n].L[f - 1] == 0) << "node " << n << " face " << f;
    }
}

TEST_F(Tables, SidesAndEdgesRunFromVertexToVertexThroughTheirNodesInOrder) {
  const int tris[4] = {0, tri3, tri6, tri9};
  const int tets[4] = {0, tet4, tet10, tet20};
  for (int order = 1; order <= 3; ++order) {
    std::vector<dpoint3> tri = nodes_on(tris[order], kVertices);
    std::vector<dpoint3> tet = nodes_on(tets[order], kVertices);
    for (int k = 1; k <= 3; ++k) {
      const uint8_t* s = tri_side_nodes[order][k];
      // Side k lies opposite vertex k and follows the cyclic order of the triangle.
      EXPECT_EQ(s[1], tri_rotation[k][2]);
      EXPECT_EQ(s[order + 1], tri_rotation[k][3]);
      for (int j = 2; j <= order; ++j) {
        double t = double(j - 1) / order;
        expect_near(tri[s[j]], (1 - t) * tri[s[1]] + t * tri[s[order + 1]], "side", s[j]);
      }
    }
    for (int k = 1; k <= 6; ++k) {
      const uint8_t* e = tet_edge_nodes[order][k];
      for (int j = 2; j <= order; ++j) {
        double t = double(j - 1) / order;
        expect_near(tet[e[j]], (1 - t) * tet[e[1]] + t * tet[e[order + 1]], "edge", e[j]);
      }
    }
  }
}
