// Point-segment and segment-segment nearest points in three dimensions.
#include "baselib/numerics/segment3.h"

#include <algorithm>

double segment_nearest_point3(dpoint3& out, const dpoint3& r, const dpoint3& p, const dpoint3& q) {
  dpoint3 d = q - p;
  double dd = dot(d, d);
  if (!(dd > 0)) return distance(r, p);
  double h = dot(r - p, d) / dd;
  if (h > 1) {
    out = q;
  } else if (h < 0) {
    out = p;
  } else {
    out = p + h * d;
  }
  return distance(r, out);
}

double point_segment_distance(const dpoint3& r, const dpoint3& p, const dpoint3& q) {
  dpoint3 dropped;
  return segment_nearest_point3(dropped, r, p, q);
}

namespace {

// Parameters s along A from p0 and t along V from q0 of the nearest points of
// two parallel segments (E = A . V is +1 or -1): the middle of their overlap
// along A, else the nearest pair of ends.
void parallel_nearest(double& s, double& t, double g, double h, double E, const dpoint3& A,
                      const dpoint3& p0, const dpoint3& p1, const dpoint3& q0, const dpoint3& q1) {
  double a0 = dot(A, p0), a1 = dot(A, p1), b0 = dot(A, q0), b1 = dot(A, q1);
  if (E > 0) {
    if (b0 > a1) {
      s = g;
      t = 0;
    } else if (b1 < a0) {
      s = 0;
      t = h;
    } else {
      double m = (std::max(b0, a0) + std::min(a1, b1)) / 2;
      s = m - a0;
      t = m - b0;
    }
    return;
  }
  // Opposite directions: q1 is the low end of the second segment along A, and
  // t grows as the projection falls.
  if (b1 > a1) {
    s = g;
    t = h;
  } else if (b0 < a0) {
    s = 0;
    t = 0;
  } else {
    double m = (std::max(b1, a0) + std::min(a1, b0)) / 2;
    s = m - a0;
    t = b0 - m;
  }
}

}  // namespace

double segment_nearest3(dpoint3& P, const dpoint3& p0, const dpoint3& p1, dpoint3& Q, const dpoint3& q0,
                        const dpoint3& q1) {
  dpoint3 u = p1 - p0, v = q1 - q0;
  double g = u.magnitude(), h = v.magnitude();
  if (g == 0) {
    P = p0;
    if (h > 0) return segment_nearest_point3(Q, p0, q0, q1);
    Q = q0;
    return distance(p1, q1);
  }
  if (h == 0) {
    Q = q0;
    return segment_nearest_point3(P, q0, p0, p1);
  }
  dpoint3 A = u / g, V = v / h;
  double E = dot(A, V), F = 1 - E * E;
  double G = dot(V, q0 - p0), H = dot(A, q0 - p0);
  double s = g, t = h;
  if (F != 0) {
    // s from the free minimum, clamped; then t for that s. When t has to be
    // clamped too, s is recomputed for the clamped t: keeping s at its clamp
    // misses the nearest pair when both parameters leave their ranges.
    double s0 = (H - E * G) / F;
    if (s0 < 0) {
      s = 0;
      t = -G;
    } else if (s0 > g) {
      s = g;
      t = dot(p1 - q0, V);
    } else {
      s = s0;
      t = (E * H - G) / F;
    }
    if (t < 0) {
      t = 0;
      s = std::min(g, std::max(0.0, H));
    } else if (t > h) {
      t = h;
      s = std::min(g, std::max(0.0, dot(q1 - p0, A)));
    }
  } else {
    parallel_nearest(s, t, g, h, E, A, p0, p1, q0, q1);
  }
  P = p0 + s * A;
  Q = q0 + t * V;
  return distance(P, Q);
}

double segment_distance3(const dpoint3& p0, const dpoint3& p1, const dpoint3& q0, const dpoint3& q1) {
  dpoint3 P, Q;
  return segment_nearest3(P, p0, p1, Q, q0, q1);
}

double vertex_cosine3(const dpoint3& v, const dpoint3& a, const dpoint3& b) {
  dpoint3 da = a - v, db = b - v;
  return dot(da, db) / (da.magnitude() * db.magnitude());
}
