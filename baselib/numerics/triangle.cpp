// Triangle areas, normals and plane measures; overlap of two triangles along their common line.
#include "baselib/numerics/triangle.h"

#include <algorithm>

#include "baselib/numerics/dplane.h"
#include "baselib/numerics/line3.h"

namespace {

// Positive when base, p, q run counterclockwise in x and y: (0,0), (1,0), (0,1) gives 0.5.
template <class P>
double xy_signed_area(const P& base, const P& p, const P& q) {
  return ((p.x - base.x) * (q.y - base.y) - (p.y - base.y) * (q.x - base.x)) / 2;
}

// Least and greatest line parameter at which the triangle's edges meet the line.
double edge_range(parline3x& line, const dpoint3& a, const dpoint3& b, const dpoint3& c) {
  // The bounds start reversed, so if no edge updates them the range is -2e37 and fails the minimum
  // length test in triangles_overlap.
  line.lowest = 1e37;
  line.highest = -1e37;
  line.segment_nearest(a, b, 1e-9);
  line.segment_nearest(b, c, 1e-9);
  line.segment_nearest(c, a, 1e-9);
  return line.highest - line.lowest;
}

}  // namespace

double signed_area(const dpoint& base, const dpoint& p, const dpoint& q) { return xy_signed_area(base, p, q); }
// z is ignored, so this is the area of the projection on the xy plane and a vertical triangle
// gives 0; triangle_area measures the true area.
double signed_area(const dpoint3& base, const dpoint3& p, const dpoint3& q) {
  return xy_signed_area(base, p, q);
}

double triangle_area(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) {
  return cross(p2 - p1, p3 - p1).magnitude() / 2;
}

// n is not normalised: its length is twice the area, and collinear corners give zero.
void triangle_normal(dpoint3& n, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) {
  n = cross(p2 - p1, p3 - p1);
}

// With v = p4 - p1 this is six times tet_signed_volume.
double triangle_normal_dot(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& v) {
  return dot(cross(p2 - p1, p3 - p1), v);
}

double neg_dot(const dpoint3& a, const dpoint3& b) { return -dot(a, b); }

double sine_to_triangle_normal(const dpoint3& v, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) {
  return dplane(p1, p2, p3).sine_to_normal(v);
}

// Signed, and only the direction of p1 -> p2 matters: v = (3,4,0) along (2,0,0) gives 6 / 2 = 3.
// The points must differ, as the edge length divides.
double projected_length(const dpoint3& v, const dpoint3& p1, const dpoint3& p2) {
  dpoint3 e = p2 - p1;
  return dot(v, e) / e.magnitude();
}

double triangle_plane_distance(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& q) {
  return dplane(p1, p2, p3).distance(q);
}

// Uses the N held by dplane instead of the raw cross product in triangle_normal_dot, and takes v
// first.
double neg_triangle_normal_dot(const dpoint3& v, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) {
  return -dot(v, dplane(p1, p2, p3).N);
}

int triangles_overlap(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& q1,
                      const dpoint3& q2, const dpoint3& q3, double x) {
  dplane a(p1, p2, p3), b(q1, q2, q3);
  parline3x line;
  // Planes for which no common line is reported count as not overlapping.
  if (!line.plane_intersection(a, b)) return 0;
  if (edge_range(line, p1, p2, p3) < x) return 0;
  // The first range has to be saved, because the next edge_range resets both fields of the same
  // line.
  double lo1 = line.lowest, hi1 = line.highest;
  if (edge_range(line, q1, q2, q3) < x) return 0;
  // Both ranges are parameters on one line, so they compare directly: 0..2 and 1.5..4 overlap by
  // 0.5, and disjoint ranges give a negative number.
  double overlap = std::min(hi1, line.highest) - std::max(lo1, line.lowest);
  return overlap >= x ? 1 : 0;
}

double triangle_nearest_point(dpoint3& q, const dpoint3& p, const dpoint3& p1, const dpoint3& p2,
                              const dpoint3& p3, bool inside_test, bool edge_search) {
  patchd patch(p1, p2, p3);
  return patch.nearest_point(q, p, inside_test, edge_search);
}
