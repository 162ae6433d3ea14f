// Arc geometry: frames and angles, the five constructions, containment, box and length.
#include "engine/domain/arc_spec.h"

#include <cmath>
#include <numbers>

#include "baselib/numerics/boundsrec.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/thrower.h"
#include "engine/domain/jointvec.h"

namespace {

// Brings several descriptions of an arc to one form: a centre, two radii, a start parameter ang
// and a signed sweep dang in radians, on axes that may be tilted. set_angles reads centre, radii
// and tilt, so a construction must set these first; from_centre_angle fills the angles itself.
// Input that fixes no single arc sets state.ambiguous and leaves the angles as they were.
constexpr double kPi = std::numbers::pi;

dpoint plane(const dpoint3& p) { return {p.x, p.y}; }

}  // namespace

double wrap_angle(double x) {
  if (x > kPi) return x - 2 * kPi;
  if (x < -kPi) return x + 2 * kPi;
  return x;
}

dpoint arc_spec::to_frame(const dpoint& d) const {
  if (!tilted) return d;
  return {d.x * tilt_cos + d.y * tilt_sin, d.y * tilt_cos - d.x * tilt_sin};
}

dpoint arc_spec::from_frame(const dpoint& f) const {
  if (!tilted) return f;
  return {f.x * tilt_cos - f.y * tilt_sin, f.x * tilt_sin + f.y * tilt_cos};
}

double arc_spec::param_angle(const dpoint& p) const {
  dpoint f = to_frame(p - center);
  // Multiplying by the other radius gives the direction of (x / rad[0], y / rad[1]) without
  // dividing: with radii 4 and 2, (2.83, 1.41) becomes (5.66, 5.64), about 45 degrees.
  return segment_angle(0, 0, f.x * rad[1], f.y * rad[0]);
}

dpoint arc_spec::point_at(double t) const {
  return center + from_frame(dpoint{rad[0] * std::cos(t), rad[1] * std::sin(t)});
}

void arc_spec::set_angles(const dpoint3& start, const dpoint3& end) {
  ang = param_angle(start);
  // Takes the shorter way round: 170 to -170 degrees gives +20, not -340.
  dang = wrap_angle(param_angle(end) - ang);
}

void arc_spec::through_three(make_state& state, const dpoint3& S, const dpoint3& E, const dpoint3& T) {
  double dy1 = E.y - S.y, dy2 = T.y - E.y;
  // The cross product of the chords S to E and E to T, 0 when the three points lie on one line or
  // two coincide.
  double g = dy1 * (E.x - T.x) - dy2 * (S.x - E.x);
  if (g == 0) {
    state.ambiguous = true;
    return;
  }
  double cx = ((S.y - T.y) * dy2 * dy1 + (E.x + T.x) * (E.x - T.x) * dy1 - (E.x + S.x) * (S.x - E.x) * dy2) / (2 * g);
  // The chord with the larger rise gives cy, since a level one would divide by 0; with g nonzero
  // they cannot both be level.
  double cy = std::fabs(dy1) > std::fabs(dy2) ? (E.y + S.y - (S.x - E.x) * (E.x + S.x - 2 * cx) / dy1) / 2
                                              : (T.y + E.y - (E.x - T.x) * (E.x + T.x - 2 * cx) / dy2) / 2;
  center = {cx, cy};
  rad[0] = rad[1] = plane(S).distance(center);
  set_angles(S, E);
}

int arc_spec::from_centre(make_state& state, const dpoint3& S, const dpoint3& E, const dpoint& C,
                          double tilt_degrees) {
  center = C;
  tilt = tilt_degrees * kPi / 180;
  if (tilt != 0) {
    tilted = 1;
    tilt_cos = std::cos(tilt);
    tilt_sin = std::sin(tilt);
  }
  dpoint s = to_frame(plane(S) - C), e = to_frame(plane(E) - C);
  double s2 = s.x * s.x + s.y * s.y, e2 = e.x * e.x + e.y * e.y;
  // Squared distances of 100 and 100.000001 differ by 1e-6, less than 2e-6, and count as a circle.
  if ((s2 + e2) * 1e-8 >= std::fabs(s2 - e2)) {
    rad[0] = rad[1] = plane(E).distance(C);
    set_angles(S, E);
    return 1;
  }
  double sx2 = s.x * s.x, sy2 = s.y * s.y, ex2 = e.x * e.x, ey2 = e.y * e.y;
  if (sy2 != ey2 && sx2 != ex2) {
    // Solves x^2 / a2 + y^2 / b2 = 1 for both points: (4, 0) and (0, 2) give h = -64, b2 = 4 and
    // a2 = 16.
    double h = sy2 * ex2 - sx2 * ey2;
    double b2 = h / (ex2 - sx2), a2 = h / (sy2 - ey2);
    // A negative quotient describes a hyperbola: no ellipse about this centre
    // passes through both points. (Zero radii are reported as such later.)
    if (b2 >= 0 && a2 >= 0) {
      rad[1] = std::sqrt(b2);
      rad[0] = std::sqrt(a2);
      set_angles(S, E);
      return 2;
    }
  }
  state.ambiguous = true;
  return 2;
}

void arc_spec::from_radius(make_state& state, const dpoint3& S, const dpoint3& E, double r, double fuzz) {
  dpoint m = 0.5 * (plane(S) + plane(E));
  dpoint q = m - plane(S);
  double h2 = q.x * q.x + q.y * q.y;
  if (h2 == 0) {
    state.ambiguous = true;
    return;
  }
  // The squared ratio of the centre's distance from the chord to half the chord: r = 5 on a chord
  // of 6 gives 16/9, so the centre lies 4 off. Slightly negative values, from a radius short by
  // rounding, pass.
  double f = r * r / h2 - 1;
  if (f < -2 * std::fabs(fuzz)) Thrower::internal_error("Radius too small for distance.");
  f = std::sqrt(std::fabs(f));
  dpoint left{-q.y, q.x};
  center = r > 0 ? m + f * left : m - f * left;
  rad[0] = rad[1] = std::fabs(r);
  set_angles(S, E);
}

void arc_spec::from_sweep(make_state& state, const dpoint3& S, const dpoint3& E, double w, double afuzz) {
  double g = std::tan(w / 2);
  if (g == 0) {
    state.ambiguous = true;
    return;
  }
  // The centre lies left of the way from S to E for a counter-clockwise
  // (positive) sweep, so that the sweep comes back with its own sign.
  dpoint m = 0.5 * (plane(S) + plane(E));
  center = {m.x + (m.y - E.y) / g, m.y - (m.x - E.x) / g};
  rad[0] = rad[1] = plane(E).distance(center);
  set_angles(S, E);
  // dang comes back wrapped, so a sweep over half a turn is reported here: 270 degrees returns as
  // -90.
  if (std::fabs(w - dang) > afuzz) Thrower::internal_error("ANGLE ERROR");
}

int arc_spec::from_centre_angle(jointvec& joints, int start, const dpoint& C, double w, boundsrec& bounds) {
  dpoint s = plane(joints(start).position);
  double c = std::cos(w), sn = std::sin(w);
  double x = C.x + c * (s.x - C.x) - sn * (s.y - C.y);
  double y = C.y + sn * (s.x - C.x) + c * (s.y - C.y);
  int end = joints.add_joint(x, y, bounds);
  joints(end).source = joints(start).source;
  center = C;
  rad[0] = rad[1] = s.distance(C);
  ang = segment_angle(C.x, C.y, s.x, s.y);
  // Taken as given, not wrapped, so a sweep over half a turn is kept.
  dang = w;
  return end;
}

// Judges by angle alone, not by distance from the curve: 0 is outside, 1 at the start, 2 at the
// end, 3 between. The tolerance is a fraction of the sweep.
int arc_spec::contains(const dpoint& p, double tolerance) const {
  double x = wrap_angle(param_angle(p) - ang);
  if (dang < 0) x = -x;
  double g = std::fabs(dang);
  double e = tolerance * g;
  if (x < -e || x > g + e) return 0;
  if (std::fabs(x) <= e) return 1;
  if (std::fabs(x - g) <= e) return 2;
  return 3;
}

void arc_spec::extend_box(dbox3& box) const {
  double a = rad[0], b = rad[1], c = tilt_cos, s = tilt_sin;
  // About its centre the ellipse is A x^2 + B x y + C y^2 = (a b)^2. Untilted radii 4 and 2 give A
  // = 4 and C = 16, hence x1 = 4 and y2 = 2.
  double A = (b * c) * (b * c) + (a * s) * (a * s);
  double B = 2 * c * s * (b * b - a * a);
  double C = (b * s) * (b * s) + (a * c) * (a * c);
  double x1 = a * b / std::sqrt(A - B * B / (4 * C)), y1 = -B * x1 / (2 * C);
  double y2 = a * b / std::sqrt(C - B * B / (4 * A)), x2 = -B * y2 / (2 * A);
  const dpoint extremes[4] = {{center.x + x1, center.y + y1},
                              {center.x - x1, center.y - y1},
                              {center.x + x2, center.y + y2},
                              {center.x - x2, center.y - y2}};
  // An extreme counts only where the arc passes it; the arc's end points are not added here.
  for (const dpoint& p : extremes)
    if (contains(p, 0) != 0) box.extend_xy(p);
}

// One three-point Gauss-Legendre step over the whole sweep: a circle comes out right to rounding
// (a = b = 2, w = 1.5 gives 3), an ellipse as an estimate. A negative w gives a negative length.
double erc_length(double t0, double w, double a, double b) {
  static constexpr double kNodes[3] = {-0.7745966692, 0, 0.7745966692};
  static constexpr double kWeights[3] = {0.5555555556, 0.8888888888, 0.5555555556};
  double h = w / 2, sum = 0;
  for (int i = 0; i < 3; ++i) {
    double t = t0 + h + h * kNodes[i];
    double u = a * std::sin(t), v = b * std::cos(t);
    sum += kWeights[i] * std::sqrt(u * u + v * v);
  }
  return h * sum;
}
