// Midside nodes of boundary edges of tetrahedra placed on the curved boundary: the
// boundary traced between the edge's two vertices, the node put at its arc-length middle
// (or its thirds); the centre nodes of boundary faces moved onto their face.
#include <array>
#include <cmath>

#include "baselib/containers/bitvector.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/facevec.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh3.h"
#include "engine/record/pderec.h"

namespace {

// Moves a point onto the boundary a node lies on: its domain edge, else its face.
void onto_boundary(compmesh& m, int kind, int index, double step, dpoint3& p) {
  domain& d = *m.domain;
  if (kind == edge_node) d.lift_to_edge(index, p);
  else if (kind == face_node) d.push_to_face(index, p, step);
}

// The point at arc length s along the traced polyline.
dpoint3 point_at(const compmesh3::boundary_trace& t, double s) {
  for (int k = 1; k < t.count; ++k)
    if (s <= t.length[k] || k == t.count - 1) {
      const double span = t.length[k] - t.length[k - 1];
      const double w = span > 0 ? (s - t.length[k - 1]) / span : 0;
      return t.points[k - 1] + w * (t.points[k] - t.points[k - 1]);
    }
  return t.points[0];
}

// Whether node n stands off face f by more than a millionth of `length`: the rim of a
// region beside a layer merged away lies on the surface below, a step under its face.
bool off_face(const compmesh& m, int f, int n, double length) {
  const domain& d = *m.domain;
  if (f < 1 || f > d.faces.used || !m.problem || !m.problem->evals[0]) return false;
  const facerec& F = d.faces(f);
  if (F.kind != surface_face || !F.surface || !F.gradient) return false;
  evaluator& ev = *m.problem->evals[0];
  dpoint3 g{0, 0, 0};
  ev.status = 0;
  const double v = ev.value_at3(F.surface, m.POS[n]);
  ev.vector_value_at(g, F.gradient, m.POS[n]);
  if (ev.status != 0 || !std::isfinite(v)) return false;
  const double slope = g.magnitude();
  return slope > 0 && std::fabs(v) / slope > 1e-6 * length;
}

// Whether the side from node a to node b can lie on edge e: on one of its surface faces
// (an edge with none, a vertical one, always can). Beside a layer merged away an edge
// of the surface above runs from the rim, a step below, up onto its face.
bool side_on_edge(const compmesh& m, int e, int a, int b, double length) {
  const domain& d = *m.domain;
  if (e < 1 || e > d.edges.used) return true;
  const edgerec& E = d.edges(e);
  bool any = false;
  for (int k = 1; k <= E.faces.length(); ++k) {
    const int f = std::abs(E.faces[k]);
    if (f < 1 || f > d.faces.used || !d.faces(f).live || d.faces(f).kind != surface_face) continue;
    any = true;
    if (!off_face(m, f, a, length) && !off_face(m, f, b, length)) return true;
  }
  return !any;
}

}  // namespace

namespace compmesh3 {

void trace_edge(compmesh& m, int a, int b, int kind, int index, boundary_trace& t) {
  const dpoint3 A = m.POS[a], B = m.POS[b];
  const double d = distance(A, B);
  const double step = m.scale_on && m.SCALE[a] > 0 ? m.SCALE[a] : d;
  auto measure = [&]() {
    t.length[0] = 0;
    for (int k = 1; k < t.count; ++k) t.length[k] = t.length[k - 1] + distance(t.points[k - 1], t.points[k]);
  };
  t.count = 5;
  t.points[0] = A;
  t.points[4] = B;
  for (int k = 1; k <= 3; ++k) {
    t.points[k] = A + (k / 4.0) * (B - A);
    onto_boundary(m, kind, index, step, t.points[k]);
  }
  measure();
  bool refine = t.length[4] - d > 0.01 * t.length[4];
  for (int k = 1; k <= 4 && !refine; ++k) refine = t.length[k] - t.length[k - 1] > 0.1 * d;
  if (!refine) return;
  // Nine points: the middle of every piece inserted, moved onto the boundary.
  for (int k = 4; k >= 0; --k) t.points[2 * k] = t.points[k];
  for (int k = 1; k <= 7; k += 2) {
    t.points[k] = 0.5 * (t.points[k - 1] + t.points[k + 1]);
    onto_boundary(m, kind, index, step, t.points[k]);
  }
  t.count = 9;
  measure();
}

bool lies_on_boundary(const compmesh& m, int kind, int index, int a, int b, int c) {
  if (!m.domain) return true;
  const double length = distance(m.POS[a], m.POS[b]);
  if (kind == ::edge_node) return side_on_edge(m, index, a, b, length);
  if (kind != ::face_node) return true;
  for (int n : {a, b, c})
    if (n > 0 && off_face(m, index, n, length)) return false;
  return true;
}

void onto_curved_boundary(compmesh& m, int node, double step) {
  if (!m.CURVEGRID || !m.domain) return;
  const domain& d = *m.domain;
  const int kind = m.NODEKIND[node], k = m.KINDEX[node];
  if (kind == ::edge_node) {
    if (k < 1 || k > d.edges.used) return;
    const edgerec& E = d.edges(k);
    if (E.type == vline_curve) return;
    // A layout line is curved in the solid where it runs over a curved surface.
    bool curved = E.type != line_curve;
    for (int i = 1; i <= E.faces.length() && !curved; ++i) {
      const int f = std::abs(E.faces[i]);
      curved = f >= 1 && f <= d.faces.used && d.faces(f).curved;
    }
    if (!curved) return;
  } else if (kind != ::face_node || !face_bends(m, k)) {
    return;
  }
  onto_boundary(m, kind, k, step, m.POS[node]);
}

void push_nodes(compmesh& m) {
  TRACE("compmesh3::push_nodes");
  if (!m.domain) return;
  const bool twenty = m.basis == tet20;
  bitvector done;
  done.create(m.NODES, m.NODES);
  done.fill(0);
  boundary_trace t;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int e = 1; e <= 6; ++e) {
      const int a = m.NODIX(c, tet_edge_nodes[1][e][1]), b = m.NODIX(c, tet_edge_nodes[1][e][2]);
      const int first = m.NODIX(c, 4 + e);
      if (first <= 0 || done.test(first) || m.NODEKIND[first] == interior_node) continue;
      const int second = twenty ? m.NODIX(c, 10 + e) : 0;
      done.set(first);
      if (second > 0) done.set(second);
      // A side up the step beside a merged layer lies on no face: it stays straight.
      if (!lies_on_boundary(m, m.NODEKIND[first], m.KINDEX[first], a, b)) continue;
      trace_edge(m, a, b, m.NODEKIND[first], m.KINDEX[first], t);
      const double total = t.length[t.count - 1];
      // A point of the traced polyline lies on a chord of the boundary: it is moved onto
      // the boundary once more.
      const int kind = m.NODEKIND[first], index = m.KINDEX[first];
      const double step = m.scale_on && m.SCALE[a] > 0 ? m.SCALE[a] : distance(m.POS[a], m.POS[b]);
      auto place = [&](int node, double s) {
        m.POS[node] = point_at(t, s);
        onto_boundary(m, kind, index, step, m.POS[node]);
      };
      if (!twenty) {
        place(first, 0.5 * total);
        continue;
      }
      // The first third-point may lie nearer either vertex: each takes its own third.
      const bool from_a = distance(m.POS[first], m.POS[a]) <= distance(m.POS[first], m.POS[b]);
      place(first, (from_a ? 1.0 : 2.0) / 3.0 * total);
      if (second > 0) place(second, (from_a ? 2.0 : 1.0) / 3.0 * total);
    }
    if (c % 4096 == 0) m.test_interrupt();
  }
  if (!twenty) return;
  // A face centre left at the flat centroid of a curved wall would dent the cubic
  // surface there: it goes onto its face too.
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int k = 1; k <= 4; ++k) {
      const int n = m.NODIX(c, 16 + k);
      if (n <= 0 || done.test(n) || m.NODEKIND[n] != ::face_node) continue;
      done.set(n);
      const uint8_t* corner = tet_face_nodes[1][k];
      if (!lies_on_boundary(m, ::face_node, m.KINDEX[n], m.NODIX(c, corner[1]), m.NODIX(c, corner[2]),
                            m.NODIX(c, corner[3])))
        continue;
      const double step = m.scale_on && m.SCALE[n] > 0 ? m.SCALE[n] : 1;
      onto_boundary(m, ::face_node, m.KINDEX[n], step, m.POS[n]);
    }
    if (c % 4096 == 0) m.test_interrupt();
  }
}

}  // namespace compmesh3
