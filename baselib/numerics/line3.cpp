// Parametric 3-D lines: construction from points and planes, crossing of segments.
#include "baselib/numerics/line3.h"

#include <algorithm>
#include <cmath>

#include "baselib/numerics/dplane.h"

namespace {

double component(const dpoint3& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

}  // namespace

void seg3_init(line3_seg& seg, const dpoint3& p0, const dpoint3& p1) {
  seg.p0 = p0;
  seg.p1 = p1;
}

void parline3::set(const dpoint3& p, const dpoint3& q) {
  origin = p;
  length = distance(p, q);
  direction = (q - p) / length;
}

int parline3::plane_intersection(const dplane& pa, const dplane& pb) {
  dpoint3 d = cross(pa.N, pb.N);
  double len = d.magnitude();
  if (len == 0) return 0;
  double a1 = pa.N.x, b1 = pa.N.y, c1 = pa.N.z, D1 = pa.D0;
  double a2 = pb.N.x, b2 = pb.N.y, c2 = pb.N.z, D2 = pb.D0;
  double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  // The origin's coordinate along the direction's largest component is 0; the
  // other two solve both plane equations by Cramer's rule.
  double divisor;
  if (ax >= az && ax >= ay) {
    divisor = d.x;
    origin = {0, (D1 * c2 - D2 * c1) / d.x, (b1 * D2 - b2 * D1) / d.x};
  } else if (az <= ay) {
    divisor = d.y;
    origin = {(D2 * c1 - D1 * c2) / d.y, 0, (a2 * D1 - a1 * D2) / d.y};
  } else {
    divisor = d.z;
    origin = {(D1 * b2 - D2 * b1) / d.z, (a1 * D2 - a2 * D1) / d.z, 0};
  }
  direction = d / len;
  if (divisor < 0) direction = -direction;
  return 1;
}

int parline3x::segment_nearest(const dpoint3& p, const dpoint3& q, double tolerance) {
  dpoint3 s = q - p;
  dpoint3 c = cross(direction, s);
  if (dot(s, s) * 1e-9 > dot(c, c)) {  // parallel to the line
    hit = {1e300, 1e300, 1e300};
    return 0;
  }
  // Solve origin + lambda direction = p + v s in the coordinate plane across
  // c's largest component (ties prefer z, then x); (i, j) follow k cyclically
  // so that c_k = d_i s_j - d_j s_i.
  double cx = std::fabs(c.x), cy = std::fabs(c.y), cz = std::fabs(c.z);
  int k = (cz >= cx && cz >= cy) ? 2 : (cx >= cy ? 0 : 1);
  int i = (k + 1) % 3, j = (k + 2) % 3;
  dpoint3 r = p - origin;
  double v = (component(direction, j) * component(r, i) - component(direction, i) * component(r, j)) /
             component(c, k);
  if (v < -tolerance || v > 1 + tolerance) return 0;
  hit = p + v * s;
  double dx = std::fabs(direction.x), dy = std::fabs(direction.y), dz = std::fabs(direction.z);
  int m = (dx >= dy && dx >= dz) ? 0 : (dy >= dz ? 1 : 2);
  double lambda = (component(hit, m) - component(origin, m)) / component(direction, m);
  last = lambda;
  lowest = std::min(lowest, lambda);
  highest = std::max(highest, lambda);
  return 1;
}
