// Crossings of segments and rays with edge curves: segment crossings, walks along tilted
// arcs, arc pairs, the even-odd ray test and the boundary scans.
#include <cmath>

#include "baselib/numerics/segment2.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/edges.h"

namespace {

dpoint plane(const dpoint3& p) { return {p.x, p.y}; }

// Where the line p + t (q - p) meets the full ellipse of the arc (in the
// ellipse's own frame, so tilted arcs are met where they lie): the parameters
// in t[], returns how many (0 or 2).
int ellipse_line(const arc_spec& arc, const dpoint& p, const dpoint& q, double t[2]) {
  double a = arc.rad[0], b = arc.rad[1];
  dpoint D = arc.to_frame(q - p), P0 = arc.to_frame(p - arc.center);
  double l = D.x * D.x * b * b + D.y * D.y * a * a;
  double t0 = -(D.x * P0.x * b * b + D.y * P0.y * a * a) / l;
  double disc = t0 * t0 - (P0.x * P0.x * b * b + P0.y * P0.y * a * a - a * a * b * b) / l;
  if (!(disc > 0)) return 0;
  t[0] = t0 + std::sqrt(disc);
  t[1] = t0 - std::sqrt(disc);
  return 2;
}

// The direction in which the edge leaves its end joint (end 0 the start, 1 the
// end), seen from the height of that joint: 1 upward, -1 downward, 0 level.
// The heights of the joint and of the line's other end are given as the ray test sees them.
int leaving_side(const edgerec& e, int end, double joint_y, double other_y) {
  auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
  switch (e.type) {
    case line_curve:
      return sign(other_y - joint_y);
    case arc_curve:
    case erc_curve: {
      const arc_spec& arc = e.arc;
      double a = arc.rad[0], b = arc.rad[1];
      double t = end == 0 ? arc.ang : arc.ang + arc.dang;
      double dir = (arc.dang < 0 ? -1 : 1) * (end == 0 ? 1 : -1);
      double st = arc.tilted ? arc.tilt_sin : 0, ct = arc.tilted ? arc.tilt_cos : 1;
      double dy = -a * std::sin(t) * st + b * std::cos(t) * ct;
      // At a horizontal tangent the arc bends toward its centre.
      if (std::fabs(dy) <= 1e-12 * std::fmax(a, b)) return sign(arc.center.y - joint_y);
      return sign(dy * dir);
    }
    case cubic_curve: {
      const cubic_spec& sp = e.spline;
      double dy = end == 0 ? spline_tangent(sp, 0).y : -spline_tangent(sp, sp.h).y;
      if (std::fabs(dy) <= 1e-12) return sign(end == 0 ? sp.M0.y : sp.M1.y);
      return sign(dy);
    }
    default:
      return 0;
  }
}

}  // namespace

int edges::cross_edge(const edgerec& e, dpointvector& list, const jointvec& joints, const dpoint3& p,
                      const dpoint3& q, double tol) {
  TRACE("edges::cross_edge");
  if (p.x == q.x && p.y == q.y) return 0;
  list.resize(2, -1);
  int found = 0;
  if (e.type == line_curve) {
    dpoint hit;
    if (segment_intersect(plane(joints(e.from_joint).position), plane(joints(e.to_joint).position), plane(p),
                          plane(q), hit, tol)) {
      list[1] = hit;
      found = 1;
    }
  } else if (e.is_arc()) {
    double t[2];
    int n = ellipse_line(e.arc, plane(p), plane(q), t);
    dpoint d = plane(q) - plane(p);
    for (int i = 0; i < n; ++i) {
      if (t[i] < tol || t[i] > 1 - tol) continue;
      dpoint hit = plane(p) + t[i] * d;
      if (e.arc.contains(hit, -tol) != 0) list[++found] = hit;
    }
    if (found == 2) {
      const dpoint3& S = joints(e.from_joint).position;
      if (S.distance(list[2]) < S.distance(list[1])) std::swap(list[1], list[2]);
    }
  }
  list.resize(found, -1);
  return found;
}

int edges::walk_crossing(dpointvector& list, const edgerec& A, const edgerec& B, const jointvec& joints,
                         double tol) {
  const edgerec* walked = &A;
  const edgerec* other = &B;
  if (B.arc.tilted && B.is_arc()) {
    if (A.arc.tilted && A.is_arc()) return 0;
    std::swap(walked, other);
  }
  double L = walked->length;
  double span = (1 - 2 * tol) * L;
  // A walk without length would never reach its end.
  if (!(span > 0)) return 0;
  double step = span / 10, min_step = span / 100, s = tol * L;
  dpoint3 P;
  move_dist(*walked, joints, s, P);
  for (;;) {
    dpoint3 prev = P;
    double next = s + step;
    move_dist(*walked, joints, next, P);
    if (cross_edge(*other, list, joints, prev, P, 0)) {
      if (step > min_step) {
        step /= 10;
        P = prev;
        continue;
      }
      list.resize(1, -1);
      dpoint3 hit{list[1].x, list[1].y, 0};
      push_to_bdry(*other, hit);
      push_to_bdry(*walked, hit);
      push_to_bdry(*other, hit);
      push_to_bdry(*walked, hit);
      list[1] = plane(hit);
      return 1;
    }
    if (next > span) return 0;
    s = next;
  }
}

int edges::cross_arcs(dpointvector& list, const edgerec& A, const edgerec& B, const jointvec& joints, double tol) {
  TRACE("edges::cross_arcs");
  constexpr int kChords = 64;
  list.resize(0, 2);
  double L = A.length;
  if (!(L > 0)) return 0;
  double first = tol * L, span = (1 - 2 * tol) * L;
  double merge = 1e-9 * (L + B.length);
  dpointvector hits(0, 2);
  dpoint3 P;
  move_dist(A, joints, first, P);
  for (int k = 1; k <= kChords; ++k) {
    double s0 = first + (k - 1) * span / kChords, s1 = first + k * span / kChords;
    dpoint3 prev = P;
    move_dist(A, joints, s1, P);
    if (!cross_edge(B, hits, joints, prev, P, 0)) continue;
    // Narrow the chord down to the crossing, then settle the point on both curves.
    double lo = s0, hi = s1;
    dpoint3 a = prev, b = P;
    for (int i = 0; i < 60 && hi - lo > 1e-12 * L; ++i) {
      double mid = (lo + hi) / 2;
      dpoint3 m;
      move_dist(A, joints, mid, m);
      if (cross_edge(B, hits, joints, a, m, 0)) {
        hi = mid;
        b = m;
      } else {
        lo = mid;
        a = m;
      }
    }
    if (!cross_edge(B, hits, joints, a, b, 0)) continue;
    dpoint3 hit{hits[1].x, hits[1].y, 0};
    for (int i = 0; i < 2; ++i) {
      push_to_bdry(B, hit);
      push_to_bdry(A, hit);
    }
    if (B.arc.contains(plane(hit), -tol) == 0) continue;
    bool known = false;
    for (int i = 1; i <= list.length(); ++i) known = known || list[i].distance(plane(hit)) <= merge;
    if (!known) list.push(plane(hit));
  }
  return list.length();
}

int edges::cross_yline(const edgerec& e, const jointvec& joints, const dpoint3& P) {
  TRACE("edges::cross_yline");
  if (e.type != line_curve && e.type != cubic_curve && !e.is_arc()) return -1;
  const dpoint3& S = joints(e.from_joint).position;
  const dpoint3& E = joints(e.to_joint).position;
  if ((S.x == P.x && S.y == P.y) || (E.x == P.x && E.y == P.y)) return 0;
  // A joint made by turning round a centre lies level with it only up to rounding
  // (an arc from (1,0) through 180 degrees ends at y = 1e-16): a joint that close to
  // the ray lies on it. The tolerance depends on the joint and the point alone, so
  // every edge of the joint sees it alike.
  auto level = [&P](const dpoint3& J) {
    const double scale = std::fabs(J.x) + std::fabs(J.y) + std::fabs(P.x) + std::fabs(P.y);
    return std::fabs(J.y - P.y) <= 1e-12 * scale ? P.y : J.y;
  };
  const double sy = level(S), ey = level(E);
  // A joint on the ray counts for each of its edges that leaves it upward, so
  // a boundary that passes through the joint counts once and one that only
  // touches the ray there (or runs along it) counts twice or not at all.
  int count = 0;
  for (int end = 0; end < 2; ++end) {
    const dpoint3& J = end == 0 ? S : E;
    const double jy = end == 0 ? sy : ey;
    if (jy == P.y && J.x < P.x && leaving_side(e, end, jy, end == 0 ? ey : sy) > 0) ++count;
  }
  bool s_on = sy == P.y, e_on = ey == P.y;
  switch (e.type) {
    case line_curve:
      if ((sy < P.y && ey > P.y) || (sy > P.y && ey < P.y)) {
        double x = S.x + (E.x - S.x) * (P.y - sy) / (ey - sy);
        if (x == P.x) return 0;
        if (x < P.x) ++count;
      } else if (s_on && e_on && (S.x - P.x) * (E.x - P.x) < 0) {
        return 0;
      }
      break;
    case arc_curve:
    case erc_curve: {
      const arc_spec& arc = e.arc;
      double a = arc.rad[0], b = arc.rad[1];
      double c = arc.tilted ? arc.tilt_cos : 1, s = arc.tilted ? arc.tilt_sin : 0;
      double dy = P.y - arc.center.y;
      double h = (b * c) * (b * c) + (a * s) * (a * s);
      double g = 2 * (b * b - a * a) * c * s * dy;
      double k = ((b * s) * (b * s) + (a * c) * (a * c)) * dy * dy - (a * b) * (a * b);
      double disc = g * g - 4 * h * k;
      if (disc < 0) break;
      if (disc == 0) {
        // Touching the ray: no crossing, unless P is the touching point.
        double xt = arc.center.x - g / (2 * h);
        if (xt == P.x && arc.contains(dpoint{xt, P.y}, 0) != 0) return 0;
        break;
      }
      double root = std::sqrt(disc);
      const double xs[2] = {arc.center.x + (-g - root) / (2 * h), arc.center.x + (root - g) / (2 * h)};
      double near = 1e-9 * (a + b);
      for (double x : xs) {
        // The crossing at an end joint on the ray was counted with the joints.
        if (x > P.x) continue;
        if ((s_on && std::fabs(x - S.x) <= near) || (e_on && std::fabs(x - E.x) <= near)) continue;
        if (arc.contains(dpoint{x, P.y}, 0) == 0) continue;
        if (x == P.x) return 0;
        ++count;
      }
      break;
    }
    case cubic_curve: {
      const cubic_spec& sp = e.spline;
      double c6 = sp.h * sp.h / 6;
      crossing roots(0, 0);
      roots.cubic_roots(c6 * (sp.M1.y - sp.M0.y), 3 * c6 * sp.M0.y,
                        (sp.P1.y - sp.P0.y) - (2 * sp.M0.y + sp.M1.y) * c6, sp.P0.y - P.y);
      for (int i = 1; i <= roots.length(); ++i) {
        double r = roots[i];
        if ((s_on && r < 1e-7) || (e_on && r > 1 - 1e-7)) continue;
        if (spline_point(sp, r * sp.h).x < P.x) ++count;
      }
      break;
    }
    default:
      break;
  }
  return count % 2 ? 1 : -1;
}

bool edges::cross_boundary(const jointvec& joints, const dpoint3& p, const dpoint3& q, dpoint3& out, double tol) {
  TRACE("edges::cross_boundary");
  for (int i = 1; i <= used; ++i) {
    if (cross_edge(*items[i], crossings, joints, p, q, tol) > 0) {
      out.x = crossings[1].x;
      out.y = crossings[1].y;
      return true;
    }
  }
  return false;
}

int edges::list_crossings(dvector& out, const jointvec& joints, const dpoint3& p, const dpoint3& q, double tol) {
  TRACE("edges::list_crossings");
  out.resize(0, -1);
  for (int i = 1; i <= used; ++i) {
    int n = cross_edge(*items[i], crossings, joints, p, q, tol);
    for (int k = 1; k <= n; ++k) out.insert_sorted(crossings[k].distance(plane(p)));
  }
  return out.length();
}
