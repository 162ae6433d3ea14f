// Solid angle at a tetrahedron corner from the three dihedral angles along its edges.
#include "baselib/numerics/sphere.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double clamped_acos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

}  // namespace

double vertex_solid_angle(const dpoint3& p0, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3) {
  dpoint3 e1 = p1 - p0, e2 = p2 - p0, e3 = p3 - p0;
  // A corner with a zero-length edge has no solid angle (and would give NaN).
  if (e1.normalize() == 0 || e2.normalize() == 0 || e3.normalize() == 0) return 0;
  double c23 = dot(e2, e3), c31 = dot(e3, e1), c12 = dot(e1, e2);
  if (std::fabs(c23) > 0.999999 || std::fabs(c31) > 0.999999 || std::fabs(c12) > 0.999999) return 0;
  // Sines of the angles between the edges. Giving all three the sign of the
  // corner's triple product would cancel in every quotient, so magnitudes serve.
  double s23 = cross(e2, e3).magnitude(), s13 = cross(e1, e3).magnitude(), s12 = cross(e1, e2).magnitude();
  double A = clamped_acos((c23 - c31 * c12) / (s13 * s12));
  double B = clamped_acos((c31 - c23 * c12) / (s12 * s23));
  double C = clamped_acos((c12 - c23 * c31) / (s13 * s23));
  return (A + B + C - std::numbers::pi) / (4 * std::numbers::pi);
}
