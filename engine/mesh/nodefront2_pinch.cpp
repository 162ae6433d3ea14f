// Pinch splitting of the 2-D front where boundary loops touch, the angle between two
// legs that the pairing uses, and the front queries kept for the front's users.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "baselib/containers/bitvector.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"

// Splits the front where boundary loops share a node, so that each front node joins one incoming
// and one outgoing segment, and answers geometric questions about the resulting loops. bifurcate
// pairs the segments with legangle2 and moves the copies of a shared node apart along a direction
// from nudge_normal; a node it cannot pair goes to a boundary report, which returns false or
// raises a parse error. The remaining methods walk the chains or measure against them without
// changing the front. mesh_node ties each front node to its target node, and several front nodes
// may share one.
bool nodefront2::broken_boundary(int n) {
  compmesh& f = *front_mesh;
  int r = region;
  if (target_mesh->domain && region >= 1 && region <= target_mesh->domain->regions.used)
    r = target_mesh->domain->regions(region).base;
  show_shell(canvas(), &f.POS[n]);
  char text[200];
  std::snprintf(text, sizeof text, "Region %d Boundary is broken at (%g,%g,%g)", r, f.POS[n].x, f.POS[n].y,
                f.POS[n].z);
  target_mesh->pause_quit(text);
  return false;
}

// Raises the error at the source of the edge behind segment s only when refuse_unclosed_ is set
// and CELLREG[s] is a valid edge number; otherwise broken_boundary reports it. The text why serves
// as a format and must hold exactly one conversion for a double, the fuzz.
bool nodefront2::refused_boundary(int n, int s, const char* why) {
  const compmesh& f = *front_mesh;
  const int k = f.CELLREG[s];
  if (!refuse_unclosed_ || !domain || k < 1 || k > domain->edges.used) return broken_boundary(n);
  int r = region;
  if (region >= 1 && region <= domain->regions.used && domain->regions(region).base > 0)
    r = domain->regions(region).base;
  char text[500];
  std::snprintf(text, sizeof text, "Region %d Boundary is broken at (%g,%g,%g)\n", r, f.POS[n].x, f.POS[n].y,
                f.POS[n].z);
  const size_t head = std::strlen(text);
  std::snprintf(text + head, sizeof text - head, why, domain->bounds.fuzz);
  Thrower::parse_error(domain->edges(k).source, text);
}

bool nodefront2::folded_boundary(int n, int s) {
  return refused_boundary(n, s,
                          "It folds back on itself here, closer than the point tolerance %g: open the fold, or leave "
                          "its short pieces out");
}

bool nodefront2::flat_loop(int n, int m, int s) {
  // The curved one of the two is the path drawn nearly straight.
  const int k = front_mesh->CELLREG[s];
  const bool curved = domain && k >= 1 && k <= domain->edges.used && domain->edges(k).type != line_curve;
  return refused_boundary(n, curved ? s : m,
                          "This path and another between the same two points run closer together than the point "
                          "tolerance %g and enclose nothing the mesh can fill: part them further, or draw them as one");
}

// The gradient comes back unscaled, so the shift in bifurcate grows with its length. Each failed
// try moves X one hundredth of the way to the middle of a and b; the 64th try stands about 47% of
// the way, since 0.99^63 is about 0.53.
dpoint3 nodefront2::nudge_normal(const dpoint3& at, const dpoint3& a, const dpoint3& b) {
  evaluator* ev = problem->evals[0];
  if (!surface_slope || !ev) return normal;
  // The gradient may be singular at the pinch itself: step toward the two chord ends a
  // bounded number of times, then fall back on the mapping plane's normal.
  constexpr int kTries = 64;
  dpoint3 X = at, N;
  for (int k = 0; k < kTries; ++k) {
    ev->status = 0;
    ev->vector_value_at(N, surface_slope, X);
    if (ev->status == 0 && std::isfinite(N.x) && std::isfinite(N.y) && std::isfinite(N.z)) return N;
    X = 0.99 * X + 0.005 * a + 0.005 * b;
  }
  return normal;
}

// At a pinch each incoming segment takes the outgoing one that forms the smallest corner on the
// left of the path. The first pair keeps node i, later pairs get new nodes. The count is read
// beforehand, so those new nodes, already paired, are not visited.
bool nodefront2::bifurcate() {
  TRACE("nodefront2::bifurcate");
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  const int count = f.NODES;
  node_segments.resize(count, f.node_capacity);
  for (int i = 1; i <= count; ++i) {
    lvector& L = node_segments[i];
    int d = L.length();
    if (d == 0) continue;
    if (d == 2) {
      // One segment in and one out; two the same way is a boundary folded back on itself.
      if ((f.NODIX(L[1], 2) == i) == (f.NODIX(L[2], 2) == i)) return folded_boundary(i, L[1]);
      f.new_nodecells(i, L[1], L[2]);
      continue;
    }
    if (d % 2 == 1) return broken_boundary(i);
    const int fi = mesh_node[i];
    for (int j = 0;; ++j) {
      int m = 0;
      for (int k = 1; k <= L.length() && m == 0; ++k)
        if (f.NODIX(L[k], 2) == i) m = L[k];
      if (m == 0) break;
      const int h = mesh_node[f.NODIX(m, 1)];
      int s_best = 0;
      double best = -4;
      for (int k = 1; k <= L.length(); ++k) {
        int s = L[k];
        if (mesh_node[f.NODIX(s, 1)] != fi || mesh_node[f.NODIX(s, 2)] == h) continue;
        dpoint cs = legangle2(i, m, s);
        // The key falls steadily as the counterclockwise angle from the outgoing to the incoming
        // leg grows: 90 degrees gives 0, 180 gives -1, 270 gives -(0 + 2) = -2. No key goes below
        // -3, so the start value -4 loses to the first candidate.
        double key = cs.y >= 0 ? cs.x : -(cs.x + 2);
        if (key > best) {
          best = key;
          s_best = s;
        }
      }
      if (s_best == 0) {
        // Its only way on goes straight back: two segments between the same two nodes.
        for (int k = 1; k <= L.length(); ++k)
          if (mesh_node[f.NODIX(L[k], 1)] == fi && mesh_node[f.NODIX(L[k], 2)] == h) return flat_loop(i, m, L[k]);
        // An incoming segment with no way on: the loops do not close at this node.
        return broken_boundary(i);
      }
      int n = i;
      if (j > 0) {
        n = f.new_node(t.POS[fi], region);
        node_resize();
        f.NODEKIND[n] = 2;
        f.KINDEX[n] = f.KINDEX[i];
        mesh_node[n] = fi;
        f.SCALE[n] = f.SCALE[i];
        // IMAGE[i] keeps only the latest copy, while each copy points back to i.
        f.IMAGE[i] = n;
        f.IMAGE[n] = i;
      }
      f.NODIX(m, 2) = n;
      f.NODIX(s_best, 1) = n;
      f.new_nodecells(n, m, s_best);
      L.remove(m);
      L.remove(s_best);
      const dpoint3 a = t.POS[mesh_node[f.NODIX(s_best, 2)]];
      const dpoint3 b = t.POS[mesh_node[f.NODIX(m, 1)]];
      dpoint3 N = nudge_normal(f.POS[i], a, b);
      // Shifts the node into its own corner, so that the copies no longer coincide. For a pinch at
      // the origin with a = (1,0), b = (0,1) and normal (0,0,1), the shift is 1e-9 * (1,1).
      f.POS[n] = f.POS[n] + 1e-9 * cross(N, a - b);
    }
  }
  // Every node entered has its vertex rows from here on.
  node_resize();
  return true;
}

// Returns the cosine between the legs at n and, in y, the sine of the turn from the leg to q to
// the leg to p. If s starts at n, e must be the incoming segment, else the outgoing one. With n at
// the origin, q = (1,0) and p = (0,1) give (0,1).
dpoint nodefront2::legangle2(int n, int e, int s) const {
  TRACE("nodefront2::legangle2");
  const compmesh& f = *front_mesh;
  int p, q;
  if (f.NODIX(s, 1) == n) {
    p = f.NODIX(e, 1);
    q = f.NODIX(s, 2);
  } else {
    q = f.NODIX(e, 2);
    p = f.NODIX(s, 1);
  }
  if (f.IMAGE[p] == q) return dpoint{-1, 0};
  dpoint u{f.POS[p].x - f.POS[n].x, f.POS[p].y - f.POS[n].y};
  dpoint w{f.POS[q].x - f.POS[n].x, f.POS[q].y - f.POS[n].y};
  u.normalize();
  w.normalize();
  return dpoint{dot(u, w), w.x * u.y - u.x * w.y};
}

// The length limit ends a walk that runs into a ring without n. The count does not tell a closed
// loop from an open chain.
int nodefront2::node_chain(lvector& list, int n) const {
  TRACE("nodefront2::node_chain");
  const compmesh& f = *front_mesh;
  list.resize(0, f.NODES);
  int x = n;
  do {
    list.push(x);
    x = legs_of(x).next;
  } while (x != n && x > 0 && list.length() < f.NODES);
  return list.length();
}

// The two lists of a chain run in parallel: each segment entry is the one leaving the node at the
// same index. Walks only go forward, so an open chain entered in its middle ends up in two lists.
int nodefront2::build_chains(lvector2& node_lists, lvector2& segment_lists) {
  TRACE("nodefront2::build_chains");
  compmesh& f = *front_mesh;
  bitvector seen;
  seen.create(f.NODES, f.NODES);
  seen.fill(0);
  node_lists.resize(0, -1);
  segment_lists.resize(0, -1);
  int live = 0;
  for (int i = 1; i <= f.NODES; ++i) {
    if (!f.node_in_use(i) || seen.test(i)) continue;
    int k = node_lists.length() + 1;
    node_lists.resize(k, -1);
    segment_lists.resize(k, -1);
    node_lists[k].resize(0);
    segment_lists[k].resize(0);
    int x = i;
    while (!seen.test(x)) {
      if (!f.node_in_use(x)) {
        char text[200];
        std::snprintf(text, sizeof text, "Broken node chain at node %d (%g,%g)\n", x, f.POS[x].x, f.POS[x].y);
        target_mesh->pause_quit(text);
        break;
      }
      seen.set(x);
      ++live;
      legs l = legs_of(x);
      node_lists[k].push(x);
      segment_lists[k].push(l.out);
      if (l.next <= 0) break;
      x = l.next;
    }
  }
  return live;
}

// Positive when v points to the left of the front's travel at n, seen with nrm upward. Both legs
// count equally whatever their length, and the result scales with v.
double nodefront2::backside(int n, const dpoint3& v, const dpoint3& nrm) const {
  TRACE("nodefront2::backside");
  const compmesh& f = *front_mesh;
  legs l = legs_of(n);
  dpoint3 a = f.POS[n] - f.POS[l.prev], b = f.POS[l.next] - f.POS[n];
  a.normalize();
  b.normalize();
  dpoint3 T = a + b;
  T.normalize();
  return dot(cross(nrm, T), v);
}

// Intersects the ray with the segments in the mapping plane, then divides by the cosine to get
// back to a length along dir: a crossing 3 away in the plane, with dir at 60 degrees to it, counts
// as 6. A zero dir, or one along the normal, returns limit.
double nodefront2::hit_wall(int n, const dpoint3& dir, double limit, int m) const {
  TRACE("nodefront2::hit_wall");
  const compmesh& f = *front_mesh;
  dpoint3 inplane = dir - dot(dir, normal) * normal;
  double len = inplane.magnitude(), dm = dir.magnitude();
  if (!(len > 0) || !(dm > 0)) return limit;
  double cosine = len / dm;
  dpoint o = mapped_point(f.POS[n]);
  dpoint u = mapped_point(inplane / len);
  int tn = mesh_node[n], tm = m > 0 ? mesh_node[m] : -1;
  double best = limit;
  for (int s = 1; s <= f.NCELLS; ++s) {
    if (!f.cell_in_use(s)) continue;
    int a = f.NODIX(s, 1), b = f.NODIX(s, 2);
    // Segments touching the start node or m are compared by mesh node, so those at pinched copies
    // are left out too.
    if (mesh_node[a] == tn || mesh_node[b] == tn || mesh_node[a] == tm || mesh_node[b] == tm) continue;
    dpoint A = mapped_point(f.POS[a]), B = mapped_point(f.POS[b]);
    dpoint e = B - A;
    double den = cross(u, e);
    if (den == 0) continue;
    double r = cross(A - o, e) / den;   // along the ray
    double w = cross(A - o, u) / den;   // along the segment
    if (r > 0 && w > 0 && w < 1) best = std::min(best, r / cosine);
  }
  return best;
}
