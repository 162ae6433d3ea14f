// Arc edges: the script's arc forms turned into a checked arc, then reused or made.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/edges.h"

// Turns one of five script arc forms, chosen by kind, into an arc_spec and then into an edge
// number. make_arc_edge only fills the spec and notes whether it is ambiguous; finish_arc_edge
// rejects bad specs, searches the existing edges for the same arc and adds one only when none
// matches. The result is signed: a negative number means the stored edge runs from to back to
// from.
int edges::make_arc_edge(jointvec& joints, int from, int to, int third, int kind, const dpoint& point,
                         double radius, double angle, boundsrec& bounds, const textlocator& where) {
  TRACE("edges::make_arc_edge");
  arc_spec spec;
  arc_spec::make_state state;
  int type = arc_curve;
  switch (kind) {
    case 0:
      spec.through_three(state, joints(from).position, joints(to).position, joints(third).position);
      break;
    case 1:
      type = spec.from_centre(state, joints(from).position, joints(to).position, point, angle);
      break;
    case 2: {
      // No circle of the radius reaches both ends: the script's fault, at the ARC.
      const dpoint3& S = joints(from).position;
      const dpoint3& E = joints(to).position;
      const double hx = 0.5 * (E.x - S.x), hy = 0.5 * (E.y - S.y);
      const double h2 = hx * hx + hy * hy;
      // With ends 10 apart h2 is 25: radius 4 gives 16/25 - 1 = -0.36 and is refused, radius 5
      // gives 0 and passes. Coincident ends skip the division.
      if (!std::isfinite(radius) || (h2 > 0 && radius * radius / h2 - 1 < -2 * std::fabs(bounds.fuzz)))
        Thrower::parse_error(where, format_text("Radius too small for distance.\nArc RADIUS %g is less than half the distance between its ends (%g)",
                                                radius, std::sqrt(h2))
                                        .c_str());
      spec.from_radius(state, S, E, radius, bounds.fuzz);
      break;
    }
    case 3:
      // This form has no end joint beforehand; the call supplies it, replacing the argument.
      to = spec.from_centre_angle(joints, from, point, angle, bounds);
      break;
    case 4:
      spec.from_sweep(state, joints(from).position, joints(to).position, angle, bounds.afuzz);
      break;
    default:
      // An unknown kind leaves through the ambiguity error.
      state.ambiguous = true;
      break;
  }
  return finish_arc_edge(spec, state.ambiguous, joints, from, to, bounds, type, where);
}

int edges::finish_arc_edge(const arc_spec& spec, bool ambiguous, const jointvec& joints, int from, int to,
                           boundsrec& bounds, int type, const textlocator& where) {
  TRACE("edges::finish_arc_edge");
  if (ambiguous)
    Thrower::parse_error(where, "Arc Specification is ambiguous\n(More than one ellipse satisfies the specification)");
  double a = spec.rad[0], b = spec.rad[1];
  if (!(std::min(a, b) > 0)) Thrower::parse_error(where, "Zero-Radius arc");
  double chord = distance(joints(from).position, joints(to).position);
  for (int i = 1; i <= used; ++i) {
    const edgerec& e = *items[i];
    if (!e.is_arc()) continue;
    bool forward = e.from_joint == from && e.to_joint == to;
    if (!forward && !(e.from_joint == to && e.to_joint == from)) continue;
    const arc_spec& other = e.arc;
    // One percent of the smaller of mean radius and chord: radii 4 and 9 with chord 5 give 0.05. A
    // closed arc has chord 0, so it never matches.
    double tol = 0.01 * std::min(std::sqrt(other.rad[0] * other.rad[1]), chord);
    if (std::fabs(other.center.x - spec.center.x) < tol && std::fabs(other.center.y - spec.center.y) < tol &&
        std::fabs(other.rad[0] - a) < tol && std::fabs(other.rad[1] - b) < tol)
      return forward ? i : -i;
  }
  int n = new_edge(from, to);
  edgerec& e = *items[n];
  e.type = type;
  e.flags |= edge_curved;
  e.arc = spec;
  // Type and arc must be set by now, since get_dist works from the record. The sweep may be
  // negative, the length not.
  e.length = type == arc_curve ? std::fabs(a * spec.dang) : std::fabs(get_dist(e, joints, joints(to).position));
  bound_edge(e, joints, bounds);
  // The edge's box is three-dimensional; the bounds check takes only x and y.
  dbox box;
  box.xmin = e.box.xmin;
  box.ymin = e.box.ymin;
  box.xmax = e.box.xmax;
  box.ymax = e.box.ymax;
  bounds.check_bounds(box);
  return n;
}
