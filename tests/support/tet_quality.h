// Dihedral angles of tetrahedra: the smallest of each live cell of a mesh, and the
// figures the quality floors are stated in (the worst, the 1% quantile, the count of
// cells below a floor).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/mesh/coremesh.h"

namespace tetq {

// The smallest of the six dihedral angles of the tetrahedron p[0..3], in degrees.
inline double smallest_dihedral(const dpoint3 p[4]) {
  // Unit face normals pointing away from the opposite corner.
  dpoint3 n[4];
  for (int f = 0; f < 4; ++f) {
    const dpoint3 &a = p[(f + 1) % 4], &b = p[(f + 2) % 4], &d = p[(f + 3) % 4];
    n[f] = cross(b - a, d - a);
    if (dot(n[f], p[f] - a) > 0) n[f] = -n[f];
    n[f] = n[f] / n[f].magnitude();
  }
  double least = 180;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      least = std::min(least, 180 - std::acos(std::clamp(dot(n[i], n[j]), -1.0, 1.0)) * 57.29577951308232);
  return least;
}

// The smallest dihedral angle of every live tetrahedron, in increasing order.
inline std::vector<double> smallest_dihedrals(const coremesh& t) {
  std::vector<double> angles;
  angles.reserve(static_cast<size_t>(t.NCELLS));
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c)) continue;
    dpoint3 p[4];
    for (int k = 0; k < 4; ++k) p[k] = t.POS[t.NODIX(c, k + 1)];
    angles.push_back(smallest_dihedral(p));
  }
  std::sort(angles.begin(), angles.end());
  return angles;
}

struct dihedral_figures {
  int cells = 0;
  double worst = 180;      // degrees
  double quantile_1 = 180;  // 1% of the cells have a smaller smallest angle
  int below_5 = 0;          // cells whose smallest angle is below 5 degrees
};

inline dihedral_figures dihedral_summary(const coremesh& t) {
  const std::vector<double> a = smallest_dihedrals(t);
  dihedral_figures q;
  q.cells = static_cast<int>(a.size());
  if (a.empty()) return q;
  q.worst = a.front();
  q.quantile_1 = a[a.size() / 100];
  q.below_5 = static_cast<int>(std::lower_bound(a.begin(), a.end(), 5.0) - a.begin());
  return q;
}

}  // namespace tetq
