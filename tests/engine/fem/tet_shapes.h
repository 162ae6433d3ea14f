// Test helper: small tetrahedral shapes whose quality passes have a known outcome.
#pragma once
#include <cmath>
#include <utility>
#include <vector>

#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"

// A bipyramid: the axis D-E (length 3) through a ring of n nodes of radius 0.7. Only D
// counts as interior, so the pass offers D's longest leg, the axis, and nothing else.
inline void bipyramid(compmesh& m, int n, bool two_regions) {
  const int D = m.new_node(0.0, 0.0, -1.5, 1), E = m.new_node(0.0, 0.0, 1.5, 1);
  std::vector<int> ring;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n;
    ring.push_back(m.new_node(0.7 * std::cos(a), 0.7 * std::sin(a), 0.0, 1));
  }
  for (int i = 0; i < n; ++i) {
    int v[4] = {D, E, ring[static_cast<size_t>(i)], ring[static_cast<size_t>((i + 1) % n)]};
    if (m.tet_volume(v[0], v[1], v[2], v[3]) < 0) std::swap(v[2], v[3]);
    m.new_tet(v[0], v[1], v[2], v[3], two_regions && i % 2 ? 2 : 1);
  }
  m.resolve_nabors3(0);
  for (int k = 1; k <= m.NODES; ++k) {
    m.SCALE[k] = 1;
    if (k != D) m.NODEKIND[k] = face_node;
  }
}

