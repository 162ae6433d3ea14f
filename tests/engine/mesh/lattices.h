// Hand-made meshes of the smoothing tests: a hexagonal patch of equilateral triangles
// and an octahedron of eight tetrahedra about its centre.
#pragma once
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "baselib/containers/dvector.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

namespace lattices {

// A test mesh whose node sizes grow with its nodes, as a computational mesh's do.
class scaled_mesh : public recording_mesh {
 public:
  explicit scaled_mesh(int basis) : recording_mesh(basis) {}
  void node_extras_resize(int count, int capacity) override {
    recording_mesh::node_extras_resize(count, capacity);
    S.resize(std::max(count, S.length()), capacity);
  }
  void node_extras_sync() override {
    recording_mesh::node_extras_sync();
    S.resize(NODES);
  }
  int node(double x, double y, double z, double size) {
    const int n = new_node(dpoint3{x, y, z}, 1);
    S[n] = size;
    return n;
  }
  dvector S;
};

// Nodes (i, j) with max(|i|, |j|, |i + j|) <= R at L (i + j / 2, j sqrt(3) / 2); the
// outer ring is boundary (edge nodes). Returns the node of (i, j) through `at`.
struct hexagon {
  hexagon(coremesh& m, int R, double L, int region = 1) : R(R) {
    const double h = std::sqrt(3.0) / 2;
    for (int j = -R; j <= R; ++j)
      for (int i = -R; i <= R; ++i) {
        const int ring = ring_of(i, j);
        if (ring > R) continue;
        const int n = m.new_node(L * (i + 0.5 * j), L * h * j, region);
        if (ring == R) m.NODEKIND[n] = edge_node;
        nodes[{i, j}] = n;
      }
    for (int j = -R; j <= R; ++j)
      for (int i = -R; i <= R; ++i) {
        const int a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
        if (a && b && c) m.new_tri(a, b, c, region);
        if (b && d && c) m.new_tri(b, d, c, region);
      }
    m.resolve_nabors2();
  }
  static int ring_of(int i, int j) { return std::max(std::abs(i), std::max(std::abs(j), std::abs(i + j))); }
  int at(int i, int j) const {
    auto it = nodes.find({i, j});
    return it == nodes.end() ? 0 : it->second;
  }
  int R;
  std::map<std::pair<int, int>, int> nodes;
};

// The centre (node 1) and the six points at distance r on the axes (face nodes), eight
// positively oriented tetrahedra.
inline void octahedron(coremesh& m, double r = 1, int region = 1) {
  const int o = m.new_node(dpoint3{0, 0, 0}, region);
  int axis[3][2];
  for (int k = 0; k < 3; ++k)
    for (int s = 0; s < 2; ++s) {
      dpoint3 p{0, 0, 0};
      (k == 0 ? p.x : k == 1 ? p.y : p.z) = s ? -r : r;
      axis[k][s] = m.new_node(p, region);
      m.NODEKIND[axis[k][s]] = face_node;
    }
  for (int sx = 0; sx < 2; ++sx)
    for (int sy = 0; sy < 2; ++sy)
      for (int sz = 0; sz < 2; ++sz) {
        int a = axis[0][sx], b = axis[1][sy], c = axis[2][sz];
        if (m.tet_volume(o, a, b, c) < 0) std::swap(b, c);
        m.new_tet(o, a, b, c, region);
      }
  m.resolve_nabors3(0);
}

// One size per node.
inline void sizes(dvector& S, const coremesh& m, double s) {
  S.resize(m.NODES, m.NODES);
  S.fill(s);
}

}  // namespace lattices
