// Circumsphere and insphere by dense 3 x 3 solves, the sphere vector and the circle quality.
#include "baselib/numerics/sphererec.h"

#include <algorithm>
#include <cmath>

#include "baselib/numerics/dplane.h"
#include "baselib/runtime/trace.h"

namespace {

// Solves rows r1..r3 with right side b in the work matrix; the solution as a point.
dpoint3 dense_solve3(dmatrix& m, const dpoint3& r1, const dpoint3& r2, const dpoint3& r3, const dpoint3& b) {
  // All nine entries are rewritten on each call, so one work matrix can serve successive solves
  // without carrying anything over.
  const dpoint3* rowv[3] = {&r1, &r2, &r3};
  for (int k = 1; k <= 3; ++k) {
    m(k, 1) = rowv[k - 1]->x;
    m(k, 2) = rowv[k - 1]->y;
    m(k, 3) = rowv[k - 1]->z;
  }
  dvector x(3, 3), rhs(3, 3);
  lvector pivots(3, 3);
  rhs[1] = b.x;
  rhs[2] = b.y;
  rhs[3] = b.z;
  m.solve(x, rhs, pivots);
  return {x[1], x[2], x[3]};
}

}  // namespace

sphere::sphere(const sphere& other)
    : value1(other.value1), value2(other.value2), radius(other.radius), radius2(other.radius2) {
  work.Create(3, 3, 0);
}

// recordvector::resize comes through here for each slot when it grows, moving old records into
// freshly constructed ones.
sphere& sphere::operator=(sphere&& other) {
  work.Move(other.work);
  incentre = other.incentre;
  circumcentre = other.circumcentre;
  value1 = other.value1;
  value2 = other.value2;
  radius = other.radius;
  radius2 = other.radius2;
  return *this;
}

double sphere::circumsphere(const dpoint3& p0, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) {
  dpoint3 d1 = p0 - p1, d2 = p0 - p2, d3 = p0 - p3;
  // With s = p0 - centre, equal distances to p0 and pi reduce to 2 di . s = |di|^2, one row per
  // point. For p0 at the origin and p1 = (2,0,0), the first row reads -4 s.x = 4, so s.x = -1 and
  // the centre has x = 1.
  dpoint3 s = dense_solve3(work, 2 * d1, 2 * d2, 2 * d3, {d1.magnitude2(), d2.magnitude2(), d3.magnitude2()});
  circumcentre = p0 - s;
  radius2 = (p0 - circumcentre).magnitude2();
  radius = std::sqrt(radius2);
  return radius;
}

double sphere::insphere(const dpoint3& p0, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) {
  dplane f[4];
  // f[i] is the face opposite corner i. The windings agree, so the normals all point inward or all
  // outward; the solve below needs that, because it equates signed distances.
  f[0].build(p1, p3, p2);
  f[1].build(p2, p3, p0);
  f[2].build(p0, p3, p1);
  f[3].build(p0, p1, p2);
  for (const dplane& face : f)
    if (face.A <= 0) {
      // incentre keeps its earlier value here. radius and radius2 are shared with circumsphere, so
      // whichever ran last owns them.
      radius = radius2 = 0;
      return 0;
    }
  // Setting N . c - D0 equal on all four faces and subtracting the equation of f[0] removes the
  // unknown radius and leaves three linear equations.
  incentre = dense_solve3(work, f[1].N - f[0].N, f[2].N - f[0].N, f[3].N - f[0].N,
                          {f[1].D0 - f[0].D0, f[2].D0 - f[0].D0, f[3].D0 - f[0].D0});
  radius = std::fabs(dot(f[0].N, incentre) - f[0].D0);
  radius2 = radius * radius;
  return radius;
}

dspherevector::dspherevector(int n, int reserve) {
  TRACE("dspherevector::constructor");
  recordvector::resize(n, reserve);
}

dspherevector::~dspherevector() {
  TRACE_DESTRUCTOR("dspherevector::destructor");
  release();
}

void dspherevector::resize(int n, int reserve) {
  TRACE("dspherevector::resize");
  // The base must be named, since a plain resize here would call itself.
  recordvector::resize(n, reserve);
}

double circle_quality(circlerec& c, const dpoint3& p0, const dpoint3& p1, const dpoint3& q, const dpoint3& n,
                      double x) {
  double a = (p1 - p0).magnitude(), b = (q - p1).magnitude(), e = (p0 - q).magnitude();
  double s = (a + b + e) / 2;
  // Rounding can make Heron's product of a flat triangle slightly negative.
  double heron = std::sqrt(std::max(s * (s - a) * (s - b) * (s - e), 0.0));
  // The floor keeps the inradius of a flat triangle above zero. Sides 1, 1, 2 give s = 2, area
  // 0.004 and a ratio of 125 / 0.002 = 62500, while sides 3, 4, 5 keep their area 6 and give 2.5.
  double area = std::max(heron, 0.001 * s * s);
  c.inradius = area / s;
  c.circumradius = a * b * e / (4 * area);
  double R2 = c.circumradius * c.circumradius;
  c.centroid = (1.0 / 3) * p0 + (1.0 / 3) * p1 + (1.0 / 3) * q;
  c.centre = c.centroid;
  for (int step = 0; step < 10; ++step) {
    dpoint3 u = p0 - c.centre, v = p1 - c.centre;
    // Linearises |p0 - c|^2 = R2 and |p1 - c|^2 = R2 about the current centre; the third row holds
    // c in the plane. q enters only through R2 and the centroid start, which decides the side of
    // p0-p1 the steps begin from.
    dpoint3 d = dense_solve3(c.s.work, 2 * u, 2 * v, n, {u.magnitude2() - R2, v.magnitude2() - R2, x - dot(c.centre, n)});
    c.centre = c.centre + d;
    if (d.magnitude() <= 1e-6 * s) break;
  }
  // The ratio does not depend on how far the centre has converged.
  return c.circumradius / c.inradius;
}
