// Front vertex data of the 2-D front and the tests the step rules decide with: the
// clearance of a new segment, the nearest node in the way of a step, and the removal
// of degenerate segments after a step.
#include <algorithm>
#include <cmath>

#include "baselib/numerics/segment3.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"

namespace {

// The foci of the clearance ellipse around the segment a-b for a thickness ratio.
void ellipse_foci(const dpoint3& a, const dpoint3& b, double ratio, dpoint3& e1, dpoint3& e2) {
  double k = 0.5 * ratio;
  // 0.25001 keeps the root real at ratio 1.
  double t = 0.5 - std::sqrt(0.25001 - k * k);
  e1 = (1 - t) * a + t * b;
  e2 = t * a + (1 - t) * b;
}

bool in_ellipse(const dpoint3& y, const dpoint3& e1, const dpoint3& e2, double L) {
  return distance(y, e1) + distance(y, e2) < 0.999 * L;
}

}  // namespace

dpoint3 nodefront2::unit_slope(const dpoint3& at) {
  if (!surface_slope || !problem->evals[0]) return normal;
  dpoint3 g;
  problem->evals[0]->vector_value_at(g, surface_slope, at);
  return g;
}

void nodefront2::vertex_data(int n) {
  TRACE("nodefront2::vertex_data");
  if (!front_mesh->node_in_use(n)) return;
  measure_vertex(n);
  // Whatever the data came to, the vertex is queued when it is left ready.
  queue_vertex(n);
}

void nodefront2::measure_vertex(int n) {
  compmesh& f = *front_mesh;
  legs l = legs_of(n);
  if (l.in == 0) return;
  int p = l.prev, q = l.next;
  if (f.IMAGE[p] == q) {
    vertex_cos[n] = -1;
    return;
  }
  const dpoint3 &P = f.POS[p], &N = f.POS[n], &Q = f.POS[q];
  dpoint3 h, t;
  // A zero-length leg gives no angle: the vertex waits until a neighbour moves.
  if (!unit_vector(h, P - N) || !unit_vector(t, Q - N)) {
    vertex_cos[n] = dot(P - N, Q - N);
    vertex_ready[n] = 0;
    return;
  }
  vertex_cos[n] = dot(h, t);
  double w = dot(cross(t, h), normal);
  if (w < -1e-9) {
    vertex_cos[n] = -2;
    return;
  }
  dpoint3 m = 0.5 * (P + Q);
  vertex_size[n] = std::min({f.SCALE[p], f.SCALE[q], bspace_feature(m)});
  dpoint3 d, sn, adv;
  if (!unit_vector(d, t - h) || !unit_vector(sn, unit_slope(m)) || !unit_vector(adv, cross(sn, d))) {
    vertex_ready[n] = 0;
    return;
  }
  surface_normal[n] = sn;
  advance_dir[n] = adv;
  vertex_ready[n] = 1;
}

bool nodefront2::validate(const dpoint3&, const dpoint3& a, const dpoint3& b, int skip1, int skip2, int skip3,
                          int skip4) const {
  TRACE("nodefront2::validate");
  const compmesh& f = *front_mesh;
  double L = distance(a, b);
  dpoint3 e1, e2;
  ellipse_foci(a, b, clearance, e1, e2);
  // A point of the ellipse lies within half its major axis of the middle, so a segment
  // whose box stays farther away cannot fail the test.
  const dpoint3 mid = 0.5 * (a + b);
  const double reach2 = 0.25 * L * L;
  auto gap = [](double lo, double hi, double m) { return lo > m ? lo - m : m > hi ? m - hi : 0.0; };
  auto blocks = [&](int s) {
    if (!f.cell_in_use(s) || s == skip1 || s == skip2 || s == skip3 || s == skip4) return false;
    const dpoint3 &s0 = f.POS[f.NODIX(s, 1)], &s1 = f.POS[f.NODIX(s, 2)];
    double gx = gap(std::min(s0.x, s1.x), std::max(s0.x, s1.x), mid.x);
    double gy = gap(std::min(s0.y, s1.y), std::max(s0.y, s1.y), mid.y);
    double gz = gap(std::min(s0.z, s1.z), std::max(s0.z, s1.z), mid.z);
    if (gx * gx + gy * gy + gz * gz >= reach2) return false;
    dpoint3 x, y;
    double D = segment_nearest3(x, a, b, y, s0, s1);
    return D < L && in_ellipse(y, e1, e2, L);
  };
  if (!grid_.built()) {
    for (int s = 1; s <= f.NCELLS; ++s)
      if (blocks(s)) return false;
    return true;
  }
  // A segment that passes the box test has a point within L / 2 of the middle, so its
  // first node lies within L / 2 plus its length; the slack covers rounding.
  const double r = (0.5 * L + longest_) * (1 + 1e-9);
  bool blocked = false;
  grid_.visit(mid - dpoint3{r, r, r}, mid + dpoint3{r, r, r}, [&](int n) {
    if (!f.node_in_use(n)) {
      grid_.drop(n);
      return false;
    }
    const lvector& cells = f.NODECELLS[n];
    for (int k = 1; k <= cells.length() && !blocked; ++k)
      blocked = f.NODIX(cells[k], 1) == n && blocks(cells[k]);
    return blocked;
  });
  return !blocked;
}

int nodefront2::close_node(const dpoint3& p, const dpoint3& a, const dpoint3& b, int n, int np, int nq,
                           double ratio) const {
  TRACE("nodefront2::close_node");
  const compmesh& f = *front_mesh;
  double L = distance(a, b);
  dpoint3 e1, e2;
  ellipse_foci(a, b, ratio, e1, e2);
  double best = 3 * L;
  int result = 0;
  int excluded[3] = {n >= 1 ? mesh_node[n] : 0, np >= 1 ? mesh_node[np] : 0, nq >= 1 ? mesh_node[nq] : 0};
  auto flat = [this](const dpoint3& x) {
    dpoint q = mapped_point(x);
    return dpoint3{q.x, q.y, 0};
  };
  const dpoint3 mp = flat(p), ma = flat(a), mb = flat(b);
  auto in_way = [&](const dpoint3& x) { return in_ellipse(x, e1, e2, L) || intri_points(mp, ma, mb, flat(x)) < 0; };
  // The nearest node in the way, the first in node order among equally near ones:
  // what a walk in node order keeps, whatever order the nodes come in.
  auto consider = [&](int i) {
    int g = mesh_node[i];
    if (g == excluded[0] || g == excluded[1] || g == excluded[2]) return;
    double r = distance(f.POS[i], p);
    if ((r < best || (r == best && result > 0 && i < result)) && in_way(f.POS[i])) {
      result = i;
      best = r;
    }
  };
  if (!grid_.built()) {
    for (int i = 1; i <= f.NODES; ++i)
      if (f.node_in_use(i)) consider(i);
  } else {
    // Only nodes nearer than 3 L count; the slack covers rounding.
    const double reach = 3 * L * (1 + 1e-9);
    grid_.visit(p - dpoint3{reach, reach, reach}, p + dpoint3{reach, reach, reach}, [&](int i) {
      if (f.node_in_use(i)) consider(i);
      else grid_.drop(i);
      return false;
    });
  }
  if (target_mesh->domain) {
    const lvector& points = target_mesh->domain->joint_nodes;
    int m = 0;
    for (int k = 1; k <= points.length(); ++k) {
      int o = points[k];
      const dpoint3& x = target_mesh->POS[o];
      double r = distance(x, p);
      if (r < best && in_way(x)) {
        best = r;
        m = o;
      }
    }
    if (m > 0) result = -m;
  }
  return result;
}

void nodefront2::lay_grid() {
  const compmesh& f = *front_mesh;
  grid_.clear();
  longest_ = 0;
  if (!use_grid) return;
  dpoint3 lo, hi;
  int live = 0;
  for (int n = 1; n <= f.NODES; ++n) {
    if (!f.node_in_use(n)) continue;
    const dpoint3& x = f.POS[n];
    if (!std::isfinite(x.x) || !std::isfinite(x.y) || !std::isfinite(x.z)) continue;
    lo = live == 0 ? x : dpoint3{std::min(lo.x, x.x), std::min(lo.y, x.y), std::min(lo.z, x.z)};
    hi = live == 0 ? x : dpoint3{std::max(hi.x, x.x), std::max(hi.y, x.y), std::max(hi.z, x.z)};
    ++live;
  }
  double total = 0;
  int segments = 0;
  for (int s = 1; s <= f.NCELLS; ++s) {
    if (!f.cell_in_use(s)) continue;
    double d = distance(f.POS[f.NODIX(s, 1)], f.POS[f.NODIX(s, 2)]);
    // A length that is not a number blocks nothing: such a segment never fails a test.
    if (d > longest_) longest_ = d;
    if (std::isfinite(d)) {
      total += d;
      ++segments;
    }
  }
  if (live == 0 || segments == 0) return;
  // Cells of about the mean segment, a few per live node at most: the front moves
  // across the region, and only the live nodes are filed at any time.
  grid_.build(lo, hi, total / segments, 16 * live + 1024, f.NODES);
  for (int n = 1; n <= f.NODES; ++n)
    if (f.node_in_use(n)) grid_.place(n, f.POS[n]);
}

void nodefront2::track(int n) {
  if (!grid_.built()) return;
  const compmesh& f = *front_mesh;
  grid_.place(n, f.POS[n]);
  const lvector& cells = f.NODECELLS[n];
  for (int k = 1; k <= cells.length(); ++k) track_segment(cells[k]);
}

void nodefront2::track_segment(int s) {
  if (!grid_.built() || !front_mesh->cell_in_use(s)) return;
  const compmesh& f = *front_mesh;
  double d = distance(f.POS[f.NODIX(s, 1)], f.POS[f.NODIX(s, 2)]);
  if (d > longest_) longest_ = d;
}

void nodefront2::null_check(int n1, int n2, int n3, int n4, int n5, int n6) {
  TRACE("nodefront2::null_check");
  compmesh& f = *front_mesh;
  for (int n : {n1, n2, n3, n4, n5, n6}) {
    if (n < 1 || !f.node_in_use(n)) continue;
    if (f.NODECELLS[n].length() == 0) {
      f.drop_node(n);
      continue;
    }
    legs l = legs_of(n);
    if (l.in == 0) continue;
    int p = l.prev, q = l.next;
    if (f.IMAGE[p] == q || f.IMAGE[q] == p) continue;
    int tp = mesh_node[p], tq = mesh_node[q], tn = mesh_node[n];
    if (tp == tq) {
      remove(l.in);
      remove(l.out);
      continue;
    }
    if (tp == tn) remove(l.in);
    if (mesh_node[q] == mesh_node[n]) remove(l.out);
  }
}
