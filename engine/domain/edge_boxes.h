// Box tests that spare the builds the exact distance of edges far from a point or from
// each other; the boxes of lines and arcs hold their whole curve.
#pragma once
#include <algorithm>
#include <cmath>

#include "engine/domain/edges.h"

namespace edge_boxes {

inline bool boxed(const edgerec& e) { return e.type == line_curve || e.is_arc(); }

// The square of a lower bound of the distance from p to the edge in x and y; 0 for
// unboxed curves.
inline double box_distance2(const edgerec& e, const dpoint3& p) {
  if (!boxed(e)) return 0;
  const dbox3& b = e.box;
  double dx = std::max({b.xmin - p.x, 0.0, p.x - b.xmax});
  double dy = std::max({b.ymin - p.y, 0.0, p.y - b.ymax});
  return dx * dx + dy * dy;
}
inline double box_distance(const edgerec& e, const dpoint3& p) { return std::sqrt(box_distance2(e, p)); }
// True when the edge lies at least d from p (d >= 0).
inline bool beyond(const edgerec& e, const dpoint3& p, double d) { return box_distance2(e, p) >= d * d; }

// True when no point of the one edge lies within margin of the other.
inline bool apart(const edgerec& a, const edgerec& b, double margin) {
  if (!boxed(a) || !boxed(b)) return false;
  const dbox3& p = a.box;
  const dbox3& q = b.box;
  return p.xmax + margin < q.xmin || q.xmax + margin < p.xmin || p.ymax + margin < q.ymin || q.ymax + margin < p.ymin;
}

}  // namespace edge_boxes
