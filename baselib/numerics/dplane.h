// Planes through three points and triangular patches with ray and nearest-point tests.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/numerics/dpoint.h"
#include "baselib/numerics/recordvector.h"

// The plane N . x = D0 with unit normal N; A is twice the defining triangle's
// area. Collinear points give valid 0, A 0 and N left zero.
struct dplane {
  dpoint3 N;
  double D0 = 0;
  double A = 0;
  int32_t valid = 0;

  dplane() = default;
  dplane(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) { build(p1, p2, p3); }

  // Inline: the relaxer builds the planes of every node's star in every sweep.
  int build(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) {
    const dpoint3 c = cross(p2 - p1, p3 - p1);
    const double m = c.magnitude();
    if (m != 0) {
      N = c / m;
      valid = 1;
    } else {
      N = c;
      valid = 0;
    }
    D0 = dot(N, p1);
    A = m;
    return valid;
  }
  // Signed distance N . p - D0.
  double distance(const dpoint3& p) const { return dot(N, p) - D0; }
  double dot_normal(const dpoint3& p) const { return dot(N, p); }
  void project_point(dpoint3& q, const dpoint3& p) const;
  void project_xy(dpoint& q, const dpoint3& p) const;
  // sqrt(1 - (v . N)^2) for a unit vector v.
  double sine_to_normal(const dpoint3& v) const;
  // Crossing of segment p1-p2 with the plane into q; 1 when it lies on the segment.
  int segment_hit(dpoint3& q, const dpoint3& p1, const dpoint3& p2) const;
  void print(FILE* file, const char* label) const;
};

// A triangle with its plane, the point of its last ray hit and the barycentric
// weights of its last tested point.
struct patchd : dplane {
  dpoint3 p1, p2, p3;
  dpoint3 hit;
  dpoint3 w;

  patchd() = default;
  patchd(const dpoint3& a, const dpoint3& b, const dpoint3& c) { set(a, b, c); }

  int set(const dpoint3& a, const dpoint3& b, const dpoint3& c);
  // Barycentric weights of q for corners 1, 2, 3.
  void weights(dpoint3& out, const dpoint3& q) const;
  // Distance t along d from p to the patch, or limit when there is no hit
  // within it. One-sided tests accept only rays that approach from the
  // normal's side.
  double ray_hit(const dpoint3& p, const dpoint3& d, double limit, double tol, bool one_sided);
  // Distance from p to the plane (inside test: to the triangle; edge search:
  // to its nearest edge when the projection falls outside), nearest point q.
  double nearest_point(dpoint3& q, const dpoint3& p, bool inside_test, bool edge_search);
  // Angle in [0, 2 pi) between this patch and other about the axis.
  double dihedral_angle(const patchd& other, const dpoint3& axis) const;
};

class planedvector : public recordvector<dplane> {};
class patchdvector : public recordvector<patchd> {};
