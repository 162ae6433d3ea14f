// Fillets and bevels: each marked corner edge becomes the arc or the cut between the two
// tangent points, and the neighbouring edges are shortened to them.
#include <cmath>
#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The edge of the joint other than f. A third path ending at the corner is the script's
// doing, not ours: it is shown at the FILLET or BEVEL, never as an internal fault.
int other_edge(const jointrec& J, int f, const textlocator& where) {
  if (J.edges.length() != 2) Thrower::parse_error(where, "fillet joint needs two boundaries");
  if (J.edges[1] == f) return J.edges[2];
  if (J.edges[2] == f) return J.edges[1];
  Thrower::internal_error("fillet crash");
}

// The point of e at arc distance t from its end joint j.
dpoint3 point_from(const edgerec& e, const jointvec& joints, int j, double t) {
  dpoint3 p = joints(j).position;
  edges::move_dist(e, joints, e.from_joint == j ? t : e.length - t, p);
  p.z = 0;
  return p;
}

// Line data, or the arc about its own centre and with its own tilt through its
// (moved) end joints; circle or ellipse as the new ends decide.
void reshape(edgerec& e, const jointvec& joints, boundsrec& bounds) {
  if (e.is_arc()) {
    arc_spec arc;
    arc_spec::make_state state;
    e.type = arc.from_centre(state, joints(e.from_joint).position, joints(e.to_joint).position, e.arc.center,
                             e.arc.tilt * 180 / kPi);
    e.arc = arc;
    e.length = e.type == arc_curve ? std::fabs(arc.rad[0] * arc.dang)
                                   : std::fabs(erc_length(arc.ang, arc.dang, arc.rad[0], arc.rad[1]));
  } else if (e.type == line_curve) {
    edges::make_line_params(e, joints);
  }
  edges::bound_edge(e, joints, bounds);
}

}  // namespace

void domain::filletize() {
  TRACE("domain::filletize");
  edges.joinings(joints);
  for (int f = 1; f <= edges.used; ++f) {
    edgerec& F = edges(f);
    const bool is_fillet = F.flags & edge_fillet;
    if (!is_fillet && !(F.flags & edge_bevel)) continue;
    const int j1 = F.from_joint, j2 = F.to_joint;
    const double a = F.arc.rad[0];
    edgerec& M = edges(other_edge(joints(j1), f, F.source));
    edgerec& O = edges(other_edge(joints(j2), f, F.source));
    const dpoint3 corner = joints(j1).position;
    double t = a;
    dpoint3 p1 = point_from(M, joints, j1, t), p2 = point_from(O, joints, j2, t);
    // The corner's cosine from the first points, then the distance that gives the
    // requested radius or cut length.
    const double A = ((p1.x - corner.x) * (p2.x - corner.x) + (p1.y - corner.y) * (p2.y - corner.y)) / (t * t);
    t = is_fillet ? a / std::sqrt((1 - A) / (1 + A)) : a / (2 * std::sqrt((1 - A) / 2));
    // A cut reaching past the far end of a side, or a point where the path runs straight
    // on (nothing to cut), left joints on top of other boundaries and the run stopped
    // later with a message about joints too close, far from its cause.
    const textlocator& size_at = joints(j2).source.file ? joints(j2).source : F.source;
    if (!(t > 0 && t < M.length && t < O.length)) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "%s(%g) does not fit this corner\nIt must end short of the far ends of both boundaries beside it",
                    is_fillet ? "FILLET" : "BEVEL", a);
      Thrower::parse_error(size_at, text);
    }
    p1 = point_from(M, joints, j1, t);
    p2 = point_from(O, joints, j2, t);
    // Ends closer than the point tolerance are one point: the piece between them would
    // be no boundary at all. The piece is at least as long as its chord, and grows with
    // the size asked for.
    const double chord = distance(p1, p2);
    if (chord < kShortestPiece * bounds.fuzz) {
      char what[60];
      std::snprintf(what, sizeof what, "%s(%g)", is_fillet ? "FILLET" : "BEVEL", a);
      refuse_short_piece(size_at, what, chord, chord > 0 ? a * bounds.fuzz / chord : 0);
    }
    M.length -= t;
    O.length -= t;
    joints(j1).position = p1;
    joints(j2).position = p2;
    reshape(M, joints, bounds);
    reshape(O, joints, bounds);
    if (is_fillet) {
      arc_spec arc;
      arc_spec::make_state state;
      arc.from_radius(state, p1, p2, a, bounds.fuzz);
      if (arc.center.distance(dpoint{corner.x, corner.y}) < a) {
        arc = arc_spec{};
        arc.from_radius(state, p1, p2, -a, bounds.fuzz);
      }
      F.arc = arc;
      F.type = arc_curve;
      F.length = std::fabs(a * arc.dang);
    } else {
      edges::make_line_params(F, joints);
    }
    edges::bound_edge(F, joints, bounds);
  }
}
