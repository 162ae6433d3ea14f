// The signed volume of a tetrahedron, inline: the meshers' sweeps measure every cell of
// a node for each move they try.
#pragma once
#include "baselib/numerics/dpoint.h"

// Positive when p4 lies on the side of (p2-p1) x (p3-p1). The distance of p4 from the
// plane times the area, without dividing by the area: a flat base gives 0 instead of a
// division by zero.
inline double tet_signed_volume(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& p4) {
  return dot(p4 - p1, cross(p2 - p1, p3 - p1)) / 6;
}
