// Crossing, coordinates and nearest points of 2-D segments.
#include "baselib/numerics/segment2.h"

#include <cmath>

namespace {

// Both bounds are strict and a NaN fails them. With e = 0.1, t = 0.5 passes and t = 0.1 does not;
// a negative e lets crossings slightly beyond the ends count.
bool inside_margin(double t, double e) { return e < t && t < 1 - e; }

}  // namespace

int segment_intersect(const dpoint& p1, const dpoint& p2, const dpoint& q1, const dpoint& q2, dpoint& out,
                      double e) {
  dpoint d1 = p2 - p1, d2 = q2 - q1;
  double den = d1.y * d2.x - d1.x * d2.y;
  // den squared is |d1|^2 |d2|^2 sin^2 of the angle between the segments, so this cuts at a sine
  // of 1e-5 whatever their lengths. The <= also catches a zero-length segment, where both sides
  // are 0.
  if (den * den <= 1e-10 * dot(d1, d1) * dot(d2, d2)) return 0;  // near-parallel or degenerate
  // Solves p1 + t d1 = q1 + s d2. For (0,0)-(2,0) and (1,-1)-(1,1), den is -4, t = -2 / -4 = 0.5
  // and s = 0.5, so out becomes (1,0).
  double t = (d2.x * (q1.y - p1.y) - d2.y * (q1.x - p1.x)) / den;
  double s = ((q1.y - p1.y) * d1.x - (q1.x - p1.x) * d1.y) / den;
  if (!inside_margin(t, e) || !inside_margin(s, e)) return 0;
  out = p1 + t * d1;
  return 1;
}

int segments_cross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   double e) {
  double d1x = x2 - x1, d1y = y2 - y1, d2x = x4 - x3, d2y = y4 - y3;
  double den = d1y * d2x - d1x * d2y;
  // Collinear segments end here too, so overlapping ones count as not crossing.
  if (den == 0) return 0;
  double t = (d2x * (y3 - y1) - d2y * (x3 - x1)) / den;
  double s = ((y3 - y1) * d1x - (x3 - x1) * d1y) / den;
  return inside_margin(t, e) && inside_margin(s, e) ? 1 : 0;
}

void line_equation(dpoint3& out, const dpoint& p, const dpoint& q) {
  double L = distance(p, q);
  // The normal points to the right of p -> q. L divides all three terms, so p and q must differ.
  out = {(q.y - p.y) / L, (p.x - q.x) / L, (p.y * q.x - q.y * p.x) / L};
}

double segment_param(const dpoint& r, const dpoint& p, const dpoint& q) {
  dpoint d = q - p;
  return dot(r - p, d) / dot(d, d);
}

double segment_offset(const dpoint& r, const dpoint& p, const dpoint& q) {
  dpoint d = q - p;
  // Dividing by the squared length gives the offset in segment lengths, positive to the left: for
  // p = (0,0), q = (2,0), r = (1,1) it is 2 / 4 = 0.5, a true distance of 1.
  return ((r.y - p.y) * (q.x - p.x) - (r.x - p.x) * (q.y - p.y)) / dot(d, d);
}

void segment_coords(dpoint& out, const dpoint& r, const dpoint& p, const dpoint& q) {
  out = {segment_param(r, p, q), segment_offset(r, p, q)};
}

double point_segment_nearest2(dpoint& out, const dpoint& r, const dpoint& p, const dpoint& q) {
  dpoint d = q - p;
  double dd = dot(d, d);
  if (!(dd > 0)) return distance(r, p);
  double h = dot(r - p, d) / dd;
  if (h > 1) {
    out = q;
    return distance(r, q);
  }
  if (h < 0) {
    out = p;
    return distance(r, p);
  }
  out = p + h * d;
  return std::fabs(cross(d, r - p)) / std::sqrt(dd);
}

double point_segment_distance2(const dpoint& r, const dpoint& p, const dpoint& q) {
  dpoint dropped;
  return point_segment_nearest2(dropped, r, p, q);
}

double signed_line_distance(const dpoint& r, const dpoint& p, const dpoint& q) {
  dpoint d = q - p;
  double len = d.magnitude();
  if (len == 0) return distance(r, p);
  return cross(d, r - p) / len;
}
