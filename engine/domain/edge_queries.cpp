// Curve queries on one edge: distance along it, projection, arc-length moves, nearest points, direction.
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/edges.h"

namespace {

// Answers geometric questions about an edge in x and y by switching on its curve type. Circles and
// ellipses are handled through the angle of a point about the centre, and moves along them end in
// push_to_bdry, which puts the result back on the curve. For cubic edges get_dist and move_dist
// work in the spline parameter instead of a length. find_edge applies edge_distance to the whole
// vector. Line equation, length and arc angles must be set beforehand.
dpoint plane(const dpoint3& p) { return {p.x, p.y}; }

void set_plane(dpoint3& out, const dpoint& p) {
  out.x = p.x;
  out.y = p.y;
}

// Foot of the perpendicular from p on the edge's line.
dpoint line_foot(const edgerec& e, const dpoint3& p) {
  // Relies on (a, b) being a unit normal; d is the position of p along the line. For y = 2 held as
  // (0, 1, -2) and p = (3, 7), d = 3 and the foot is (3, 2).
  double a = e.line_params[0], b = e.line_params[1], c = e.line_params[2];
  double d = b * p.x - a * p.y;
  return {b * d - a * c, -b * c - a * d};
}

constexpr double kGaussNodes[3] = {-0.7745966692, 0, 0.7745966692};
constexpr double kGaussWeights[3] = {0.5555555556, 0.8888888888, 0.5555555556};

// The parametric increment e with erc_length(ang, e) = s, by Newton's method.
// Where the sweep brackets the length, a step that would leave the bracket is
// replaced by bisection (plain Newton never settles on eccentric ellipses) and
// the iterations are capped.
double erc_increment(const arc_spec& arc, double s) {
  constexpr int kMaxSteps = 200;
  const double a = arc.rad[0], b = arc.rad[1];
  double lo = std::fmin(0.0, arc.dang), hi = std::fmax(0.0, arc.dang);
  bool bracketed = erc_length(arc.ang, lo, a, b) <= s && s <= erc_length(arc.ang, hi, a, b);
  // Speed along the ellipse is at most the larger radius, so this first guess does not pass the
  // true increment.
  double e = s / std::fmax(a, b);
  for (int k = 0; k < kMaxSteps; ++k) {
    double h = e / 2, sum = 0, D = 0;
    for (int i = 0; i < 3; ++i) {
      double t = arc.ang + h + h * kGaussNodes[i];
      double sn = std::sin(t), cs = std::cos(t);
      double v = std::sqrt((a * sn) * (a * sn) + (b * cs) * (b * cs));
      sum += kGaussWeights[i] * v;
      // Each node moves with e at the rate (1 + node) / 2, so D / 2 is the derivative of sum and
      // the slope below is the product rule on h * sum.
      D += kGaussWeights[i] * (1 + kGaussNodes[i]) * (a * a - b * b) * sn * cs / v;
    }
    double F = h * sum, slope = sum / 2 + h * D / 2;
    double step = -(F - s) / slope;
    if (bracketed) {
      if (e >= lo && e <= hi) (F < s ? lo : hi) = e;
      double next = e + step;
      // The negated tests also catch NaN, which then leads to bisection instead of spreading into
      // e.
      if (!(slope > 0) || !(next >= lo && next <= hi)) {
        e = (lo + hi) / 2;
        if (hi - lo <= 1e-12 * (1 + std::fabs(e))) break;
        continue;
      }
    } else if (!std::isfinite(step)) {
      break;
    }
    e += step;
    if (std::fabs(step) < 1e-6) break;
  }
  return e;
}

}  // namespace

double edges::get_dist(const edgerec& e, const jointvec& joints, const dpoint3& p) {
  TRACE("edges::get_dist");
  const arc_spec& arc = e.arc;
  switch (e.type) {
    case line_curve:
      return joints(e.from_joint).position.distance(plane(p));
    case arc_curve:
      // The whole angle from the start, also beyond a quarter turn.
      return arc.rad[0] * std::fabs(wrap_angle(arc.param_angle(p) - arc.ang));
    case erc_curve:
      return erc_length(arc.ang, wrap_angle(arc.param_angle(p) - arc.ang), arc.rad[0], arc.rad[1]);
    case cubic_curve:
      return spline_parameter(e.spline, plane(p));
    default:
      Thrower::internal_error("BAD EDGE SHAPE");
  }
}

dpoint edges::direction_at(const edgerec& e, const jointvec& joints, const dpoint3& p) {
  const arc_spec& arc = e.arc;
  switch (e.type) {
    case arc_curve:
    case erc_curve: {
      // The curve's derivative by its parametric angle, which grows with a positive sweep.
      const double t = arc.param_angle(p);
      const dpoint d = arc.from_frame(dpoint{-arc.rad[0] * std::sin(t), arc.rad[1] * std::cos(t)});
      // A negative sweep runs against the angle, so the derivative is turned round to point from
      // start to end.
      return arc.dang < 0 ? dpoint{-d.x, -d.y} : d;
    }
    case cubic_curve:
      return spline_tangent(e.spline, spline_parameter(e.spline, plane(p)));
    default:
      return plane(joints(e.to_joint).position) - plane(joints(e.from_joint).position);
  }
}

// p must not be the centre of an arc or ellipse, where the scaling divides by zero; edge_distance
// tests for that before calling. The height of p is kept.
void edges::push_to_bdry(const edgerec& e, dpoint3& p) {
  TRACE("edges::push_to_bdry");
  const arc_spec& arc = e.arc;
  switch (e.type) {
    case line_curve:
      set_plane(p, line_foot(e, p));
      return;
    case arc_curve: {
      dpoint d = plane(p) - arc.center;
      set_plane(p, arc.center + (arc.rad[0] / d.magnitude()) * d);
      return;
    }
    case erc_curve: {
      dpoint f = arc.to_frame(plane(p) - arc.center);
      // Scaling along the ray from the centre reaches the ellipse, though in general not its
      // nearest point. With radii 4 and 2, (4, 2) in the frame gives scale 0.7071 and lands on
      // (2.83, 1.41).
      double u = f.x / arc.rad[0], v = f.y / arc.rad[1];
      double scale = 1 / std::sqrt(u * u + v * v);
      set_plane(p, arc.center + arc.from_frame(scale * f));
      return;
    }
    case cubic_curve: {
      dpoint q = plane(p);
      spline_push(e.spline, q);
      set_plane(p, q);
      return;
    }
    default:
      Thrower::internal_error("ILLEGAL CURVE TYPE");
  }
}

void edges::move_dist(const edgerec& e, const jointvec& joints, double s, dpoint3& out) {
  TRACE("edges::move_dist");
  // Longer moves stop at the edge's end; a cubic edge is exempt because its s cannot be compared
  // with a length.
  if (e.type != cubic_curve && s > e.length) s = e.length;
  const dpoint3& S = joints(e.from_joint).position;
  const arc_spec& arc = e.arc;
  switch (e.type) {
    case line_curve:
      // (-b, a) has to point from start to end: with a = 0, b = -1, S = (1, 2) and s = 3 the
      // result is (4, 2).
      out.x = S.x - s * e.line_params[1];
      out.y = S.y + s * e.line_params[0];
      return;
    case arc_curve: {
      double w = s / arc.rad[0];
      if (arc.dang < 0) w = -w;
      double c = std::cos(w), sn = std::sin(w);
      double dx = S.x - arc.center.x, dy = S.y - arc.center.y;
      out.x = arc.center.x + c * dx - sn * dy;
      out.y = arc.center.y + sn * dx + c * dy;
      push_to_bdry(e, out);
      return;
    }
    case erc_curve: {
      double w = erc_increment(arc, arc.dang < 0 ? -s : s);
      set_plane(out, arc.point_at(arc.ang + w));
      push_to_bdry(e, out);
      return;
    }
    case cubic_curve:
      set_plane(out, spline_point(e.spline, s));
      return;
    default:
      Thrower::internal_error("BAD CURVETYPE");
  }
}

double edges::edge_distance(const edgerec& e, const jointvec& joints, const dpoint3& p, dpoint3& out, double tol) {
  TRACE("edges::edge_distance");
  if (e.type < line_curve || e.type > vline_curve) {
    std::fprintf(thread_out(), "ILLEGAL SHAPE=%d\n", e.type);
    Thrower::internal_error("ILLEGAL SHAPE");
  }
  const dpoint3& S = joints(e.from_joint).position;
  const dpoint3& E = joints(e.to_joint).position;
  const arc_spec& arc = e.arc;
  switch (e.type) {
    case line_curve: {
      dpoint foot = line_foot(e, p);
      // Lets the foot pass an end by less than tol. With length 10 and tol 1, a foot 0.5 beyond
      // the end is 10.5 and 0.5 from the joints, both under 11; one 1.5 beyond fails at 11.5.
      double reach = (e.length + tol) * (e.length + tol);
      if (S.distance(foot) * S.distance(foot) < reach && E.distance(foot) * E.distance(foot) < reach) {
        set_plane(out, foot);
        return std::fabs(e.line_params[0] * p.x + e.line_params[1] * p.y + e.line_params[2]);
      }
      break;
    }
    case cubic_curve: {
      dpoint q;
      double d = spline_distance(e.spline, plane(p), q);
      set_plane(out, q);
      return d;
    }
    case arc_curve:
    case erc_curve:
      if (tol < plane(p).distance(arc.center)) {
        double m = wrap_angle(arc.param_angle(p) - arc.ang);
        // The product is positive when p lies on the sweep's side of the start. For dang = -1.5, m
        // = -1 is inside, while 0.2 and -2 go to the nearer end joint.
        if (m * arc.dang > 0 && std::fabs(arc.dang) >= std::fabs(m)) {
          dpoint3 q = p;
          push_to_bdry(e, q);
          set_plane(out, plane(q));
          return plane(p).distance(plane(q));
        }
      }
      break;
    // A vline edge comes here and is measured to its nearer end joint.
    default:
      break;
  }
  double ds = S.distance(plane(p)), de = E.distance(plane(p));
  const dpoint3& J = ds < de ? S : E;
  set_plane(out, plane(J));
  return ds < de ? ds : de;
}

// Radius of curvature at p of the concentric ellipse through p with the same axis ratio, so p may
// lie slightly off the edge. Radii 4 and 2 at (4, 0) give k = 0.25, num = 1 and the result 1,
// which is 2 * 2 / 4.
double edges::erc_rad(const edgerec& e, const dpoint3& p) {
  TRACE("edges::erc_rad");
  const arc_spec& arc = e.arc;
  dpoint f = arc.to_frame(plane(p) - arc.center);
  double k = (arc.rad[1] / arc.rad[0]) * (arc.rad[1] / arc.rad[0]);
  double u2 = f.x * f.x, v2 = f.y * f.y;
  double num = v2 + k * k * u2;
  return std::pow(num, 1.5) / (k * k * u2 + k * v2);
}

// Scans from the highest number down, and the first edge closer than tol wins even if a lower one
// is nearer. Without such a hit the nearest edge is returned even when it is far off, so a nonzero
// result does not prove closeness. An empty vector gives 0 and leaves out untouched.
int edges::find_edge(const jointvec& joints, const dpoint3& p, dpoint3& out, double tol) const {
  TRACE("edges::find_edge");
  int best = 0;
  double best_distance = 1e37;
  dpoint3 best_point, q;
  for (int i = used; i >= 1; --i) {
    double d = edge_distance(*items[i], joints, p, q, 0);
    if (d < tol) {
      out = {q.x, q.y, 0};
      return i;
    }
    if (d < best_distance) {
      best_distance = d;
      best = i;
      best_point = q;
    }
  }
  if (best) out = {best_point.x, best_point.y, 0};
  return best;
}
