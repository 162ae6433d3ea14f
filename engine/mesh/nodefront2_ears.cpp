// The 2-D front's last resort: the loops of a front that no step rule can advance are
// closed by cutting off empty convex corners (ears), without new nodes.
#include <cmath>

#include "baselib/numerics/segment2.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront2.h"

namespace {

double cross2(const dpoint& a, const dpoint& b) { return a.x * b.y - a.y * b.x; }

}  // namespace

double nodefront2::ear_quality(int v, const legs& l) const {
  const compmesh& f = *front_mesh;
  const int tp = mesh_node[l.prev], tv = mesh_node[v], tq = mesh_node[l.next];
  if (tp == tq || tp == tv || tq == tv) return 0;
  const dpoint P = mapped_point(f.POS[l.prev]), V = mapped_point(f.POS[v]), Q = mapped_point(f.POS[l.next]);
  const double twice_area = cross2(V - P, Q - P);
  const double sides = dot(V - P, V - P) + dot(Q - V, Q - V) + dot(P - Q, P - Q);
  if (!(twice_area > 0) || !(sides > 0)) return 0;
  // 2 sqrt(3) times twice the area over the squared sides: 1 for an equilateral triangle.
  const double quality = 2 * std::sqrt(3.0) * twice_area / sides;
  // Flatter than this the triangle is no cell a solution could use.
  if (!(quality > 1e-6)) return 0;
  for (int n = 1; n <= f.NODES; ++n) {
    if (!f.node_in_use(n)) continue;
    const int t = mesh_node[n];
    if (t == tp || t == tv || t == tq) continue;
    const dpoint X = mapped_point(f.POS[n]);
    // Inside or on the triangle: the corner is not empty.
    if (cross2(V - P, X - P) >= 0 && cross2(Q - V, X - V) >= 0 && cross2(P - Q, X - Q) >= 0) return 0;
  }
  for (int s = 1; s <= f.NCELLS; ++s) {
    if (!f.cell_in_use(s)) continue;
    const int a = f.NODIX(s, 1), b = f.NODIX(s, 2);
    const int ta = mesh_node[a], tb = mesh_node[b];
    if (ta == tp || ta == tq || tb == tp || tb == tq) continue;
    dpoint at;
    if (segment_intersect(P, Q, mapped_point(f.POS[a]), mapped_point(f.POS[b]), at, 0)) return 0;
  }
  return quality;
}

int nodefront2::clip_ears() {
  TRACE("nodefront2::clip_ears");
  compmesh& f = *front_mesh;
  int live = 0;
  for (int n = 1; n <= f.NODES; ++n) live += f.node_in_use(n);
  if (live > kMostEarNodes) return 0;
  int made = 0;
  for (;;) {
    int best = 0;
    double best_quality = 0;
    for (int v = 1; v <= f.NODES; ++v) {
      if (!f.node_in_use(v)) continue;
      const legs l = legs_of(v);
      if (!l.whole()) continue;
      const double q = ear_quality(v, l);
      if (q > best_quality) {
        best_quality = q;
        best = v;
      }
    }
    if (best == 0) break;
    const legs l = legs_of(best);
    make_tri(mesh_node[best], mesh_node[l.next], mesh_node[l.prev]);
    remove(l.out);
    null_check(l.prev, l.next);
    vertex_data(l.prev);
    vertex_data(l.next);
    ++made;
  }
  return made;
}
