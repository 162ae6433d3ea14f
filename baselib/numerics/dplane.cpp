// Plane construction and projections; patch weights, ray hits, nearest points and angles.
#include "baselib/numerics/dplane.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/numerics/segment3.h"

void dplane::project_point(dpoint3& q, const dpoint3& p) const { q = p - distance(p) * N; }

void dplane::project_xy(dpoint& q, const dpoint3& p) const {
  dpoint3 r;
  project_point(r, p);
  q = {r.x, r.y};
}

double dplane::sine_to_normal(const dpoint3& v) const {
  double c = dot(v, N);
  // Rounding can push |c| a hair past 1 for a vector along the normal.
  return std::sqrt(std::max(0.0, 1 - c * c));
}

int dplane::segment_hit(dpoint3& q, const dpoint3& p1, const dpoint3& p2) const {
  dpoint3 e = p2 - p1;
  double f = dot(N, e);
  double a = D0 - dot(N, p1);
  if (f != 0) {
    double t = a / f;
    q = p1 + t * e;
    return t >= 0 && t <= 1 ? 1 : 0;
  }
  if (a != 0) {  // parallel, off the plane
    q = {1e37, 1e37, 1e37};
    return 0;
  }
  q = p1;  // the segment lies in the plane
  return 1;
}

void dplane::print(FILE* file, const char* label) const {
  std::fprintf(file, "%s N=(%g,%g,%g) D0=%g A=%g\n", label ? label : "", N.x, N.y, N.z, D0, A);
}

int patchd::set(const dpoint3& a, const dpoint3& b, const dpoint3& c) {
  p1 = a;
  p2 = b;
  p3 = c;
  return build(a, b, c);
}

void patchd::weights(dpoint3& out, const dpoint3& q) const {
  dpoint3 n = cross(p2 - p1, p3 - p1);
  double nn = dot(n, n);
  out.x = dot(n, cross(p3 - p2, q - p2)) / nn;
  out.y = dot(n, cross(p1 - p3, q - p3)) / nn;
  out.z = dot(n, cross(p2 - p1, q - p1)) / nn;
}

double patchd::ray_hit(const dpoint3& p, const dpoint3& d, double limit, double tol, bool one_sided) {
  double h = distance(p);
  double c = dot(N, d);
  if (std::fabs(h) >= std::fabs(c) * limit) return limit;
  double t = -h / c;
  if (one_sided && (h <= 0 || c >= 0 || t <= 1e-6 * limit)) return limit;
  hit = p + t * d;
  weights(w, hit);
  if (w.x < -tol || w.y < -tol || w.z < -tol) return limit;
  return t;
}

double patchd::nearest_point(dpoint3& q, const dpoint3& p, bool inside_test, bool edge_search) {
  if (A != 0) {
    double h = distance(p);
    q = p - h * N;
    if (!inside_test) return std::fabs(h);
    weights(w, q);
    if (w.x >= 0 && w.y >= 0 && w.z >= 0) return std::fabs(h);
  } else {
    q = p;
  }
  if (!edge_search) return 1e300;
  // Each edge point starts at the edge's first end, which is the nearest
  // point of a degenerate edge.
  dpoint3 e1 = p2, e2 = p3, e3 = p1;
  double d1 = segment_nearest_point3(e1, p, p2, p3);
  double d2 = segment_nearest_point3(e2, p, p3, p1);
  double d3 = segment_nearest_point3(e3, p, p1, p2);
  if (d2 > d1 && d3 > d1) {
    q = e1;
    return d1;
  }
  if (d3 > d2) {
    q = e2;
    return d2;
  }
  q = e3;
  return d3;
}

double patchd::dihedral_angle(const patchd& other, const dpoint3& axis) const {
  double x = -dot(N, other.N);
  if (x < -0.999999) return std::numbers::pi;  // the normals nearly agree
  if (1 - x < 1e-12) return 0;                 // nearly opposite
  dpoint3 c = cross(N, other.N);
  double angle = std::atan2(dot(axis, c) / (axis.magnitude() * c.magnitude()), x);
  if (angle < 0) angle += 2 * std::numbers::pi;
  return angle;
}
