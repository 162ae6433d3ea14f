// Points moved onto the faces and edges of a 3-D domain: along a surface's normal onto
// a face, onto an edge's curve and surface, and onto the meeting line of an edge's faces.
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domainspec.h"
#include "engine/domain/surface_push.h"
#include "engine/expr/evaluator.h"
#include "engine/record/pderec.h"

namespace {

bool vector_at(evaluator& ev, tree* G, const dpoint3& at, dpoint3& g) {
  if (!G) return false;
  ev.status = 0;
  g = dpoint3{0, 0, 0};
  ev.vector_value_at(g, G, at);
  return ev.status == 0 && std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z);
}

bool value_at(evaluator& ev, tree* F, const dpoint3& at, double& v) {
  if (!F) return false;
  ev.status = 0;
  v = ev.value_at3(F, at);
  return ev.status == 0 && std::isfinite(v);
}

// Doubling cycles of the perturbation of push_to_edge before a point whose surfaces
// stay uncomputable is given back unchanged.
constexpr int kPerturbCycles = 20;

}  // namespace

void domain::push_to_face(int face, dpoint3& p, double L) {
  TRACE("domain::push_to_face");
  // Without a problem's evaluator nothing can be computed: the point stays.
  if (face < 1 || face > faces.used || !problem || !problem->evals[0]) return;
  const facerec& F = faces(face);
  evaluator& ev = *problem->evals[0];
  dpoint3 v;
  if (!vector_at(ev, F.gradient, p, v)) return;
  const dpoint3 p0 = p;
  dpoint3 cur = p0;
  for (int pass = 1; pass <= 10; ++pass) {
    if (!vector_at(ev, F.gradient, cur, v)) Thrower::tree_error(F.surface, "Can't compute surface normal");
    const double m = v.magnitude();
    if (m > 0) v = v / m;
    dpoint3 q = p0;
    push_along_normal(q, F.surface, F.gradient, v, L, ev);
    const double moved = distance(q, cur);
    cur = q;
    if (moved / L <= 1e-6) break;
  }
  p = cur;
  bounds.check_bounds(p);
}

void domain::lift_to_edge(int edge, dpoint3& p) {
  TRACE("domain::lift_to_edge");
  if (edge < 1 || edge > edges.used || !problem || !problem->evals[0]) return;
  const edgerec& E = edges(edge);
  if (E.type != vline_curve) {
    const domain* layout = problem && problem->domainspec ? problem->domainspec : this;
    const int b = E.base.length() > 0 ? E.base[1] : 0;
    if (b >= 1 && b <= layout->edges.used) {
      const double z = p.z;
      edges::push_to_bdry(layout->edges(b), p);
      p.z = z;
    }
    // The edge lies on each of its surface faces but where a layer is merged away beside
    // it: a face of the surface above that steps down to the edge there stands a step
    // away. The nearest face's height is the edge's (the last of equally near ones).
    evaluator& ev = *problem->evals[0];
    double lift = 0, nearest = 1e300;
    for (int k = 1; k <= E.faces.length(); ++k) {
      const int f = std::abs(E.faces[k]);
      if (f < 1 || f > faces.used || !faces(f).live || faces(f).kind != surface_face) continue;
      double F = 0;
      dpoint3 g;
      if (!value_at(ev, faces(f).surface, p, F) || !vector_at(ev, faces(f).gradient, p, g) || g.z == 0) continue;
      const double dz = F / g.z;
      if (std::fabs(dz) <= nearest) {
        nearest = std::fabs(dz);
        lift = dz;
      }
    }
    p.z -= lift;
  }
  bounds.check_bounds(p);
}

void domain::push_to_edge(int edge, dpoint3& p, double L) {
  TRACE("domain::push_to_edge");
  if (edge < 1 || edge > edges.used || !problem || !problem->evals[0]) return;
  const edgerec& E = edges(edge);
  evaluator& ev = *problem->evals[0];
  const double t = (1e-4 * L) * (1e-4 * L);
  lvector list;
  for (int k = 1; k <= E.faces.length(); ++k) {
    const int f = std::abs(E.faces[k]);
    if (f >= 1 && f <= faces.used && faces(f).surface) list.push_unique(f);
  }
  auto residual = [&](const dpoint3& at, double& r) {
    r = 0;
    for (int k = 1; k <= list.length(); ++k) {
      double v = 0;
      if (!value_at(ev, faces(list[k]).surface, at, v)) return false;
      r += v * v;
    }
    return true;
  };
  const dpoint3 p0 = p;
  double r = 0;
  // Six trials a cycle, one coordinate each way, the step doubling after each cycle.
  bool computable = residual(p, r);
  double step = 0.001 * L;
  for (int cycle = 1; !computable && cycle <= kPerturbCycles; ++cycle, step *= 2)
    for (int trial = 0; trial < 6 && !computable; ++trial) {
      dpoint3 q = p0;
      const double s = trial % 2 == 0 ? step : -step;
      if (trial / 2 == 0) q.x += s;
      else if (trial / 2 == 1) q.y += s;
      else q.z += s;
      if (residual(q, r)) {
        p = q;
        computable = true;
      }
    }
  if (!computable) {
    p = p0;
    bounds.check_bounds(p);
    return;
  }
  for (int pass = 1; pass <= 10 && r >= t; ++pass) {
    dpoint3 sum{0, 0, 0};
    int used = 0;
    for (int k = 1; k <= list.length(); ++k) {
      const facerec& F = faces(list[k]);
      dpoint3 g;
      double v = 0;
      if (!vector_at(ev, F.gradient, p, g) || !value_at(ev, F.surface, p, v)) continue;
      const double g2 = dot(g, g);
      if (!(g2 > 0)) continue;
      sum = sum - (v / g2) * g;
      ++used;
    }
    if (used == 0) break;
    const dpoint3 move = sum / static_cast<double>(used);
    double damping = 0.99999;
    dpoint3 q = p + damping * move;
    for (int k = 1; k <= list.length(); ++k) {
      double before = 0, after = 0;
      const facerec& F = faces(list[k]);
      if (!value_at(ev, F.surface, p, before) || !value_at(ev, F.surface, q, after)) continue;
      if (before * after < -t) {
        damping *= 0.5 * std::fabs(before) / (std::fabs(after) + std::fabs(before));
        q = p + damping * move;
        break;
      }
    }
    p = q;
    if (!residual(p, r)) break;
  }
  bounds.check_bounds(p);
}
