// The four step rules of the 2-D front, tried in turn at the picked vertex: close a
// small loop or a U-shaped corner, cut the vertex off, link it to a nearby node, or
// advance it by one target size.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/program_switches.h"

namespace {

// Applies one meshing step at front vertex v: each rule tests whether it fits, adds triangles to
// the target mesh and redraws the front around them. A rule that returns false has left the
// front's segments as they were, because the tests come before the first change. After a change
// the moved parts are tracked for the search grid, null_check clears degenerate segments, and
// vertex_data measures the surviving corners again. The rules read the size, cosine and directions
// that vertex_data stored, so these must be current for v.
double cosine(const dpoint3& a, const dpoint3& b) {
  double m = a.magnitude() * b.magnitude();
  return m > 0 ? dot(a, b) / m : -2;
}

}  // namespace

// Adds the signed area in the mapping plane to made_area_: (0,0), (1,0), (0,1) adds +0.5, the
// reverse order -0.5. Callers therefore pass the corners counterclockwise, as in v, next,
// previous.
int nodefront2::make_tri(int a, int b, int c) {
  const dpoint3 &A = target_mesh->POS[a], &B = target_mesh->POS[b], &C = target_mesh->POS[c];
  const dpoint mA = mapped_point(A), mB = mapped_point(B), mC = mapped_point(C);
  made_area_ += 0.5 * ((mB.x - mA.x) * (mC.y - mA.y) - (mC.x - mA.x) * (mB.y - mA.y));
  if (program_switches.GRID[0])
    if (drawing* d = canvas()) mapped_cell(*d, A, B, C, step_pen_, palette::standard().black);
  return target_mesh->new_tri(a, b, c, region);
}

bool nodefront2::easy_links(int v) {
  TRACE("nodefront2::easy_links");
  compmesh& f = *front_mesh;
  const lvector& T = mesh_node;
  legs lv = legs_of(v);
  int p = lv.prev, q = lv.next;
  if (!lv.whole()) return false;
  legs lp = legs_of(p), lq = legs_of(q);
  if (!lp.whole() || !lq.whole()) return false;
  int pp = lp.prev, qq = lq.next;
  const dpoint3 &V = f.POS[v], &P = f.POS[p], &Q = f.POS[q];
  if (q == pp || qq == p) {
    make_tri(T[v], T[q], T[p]);
    remove(lv.out);
    null_check(p, q);
    return true;
  }
  // Both diagonals of the quadrilateral v, q, qq, p: the shorter one, p-q on a tie.
  auto close_quad = [&](int other) {
    const dpoint3& O = f.POS[other];
    if (distance(V, O) < distance(P, Q)) {
      make_tri(T[v], T[q], T[other]);
      make_tri(T[v], T[other], T[p]);
    } else {
      make_tri(T[v], T[q], T[p]);
      make_tri(T[p], T[q], T[other]);
    }
  };
  // The loop has just four nodes, so two triangles fill it and no clearance test is needed.
  if (pp == qq) {
    close_quad(qq);
    remove(lv.in);
    remove(lv.out);
    null_check(p, q);
    return true;
  }
  const dpoint3 &PP = f.POS[pp], &QQ = f.POS[qq];
  // The legs v-p and q-qq must run within about 26 degrees of parallel, and the gap p-qq must be
  // under 1.1 times the mean size: sizes 1.0 and 1.2 allow a gap below 1.21. A zero-length leg
  // gives cosine -2 and fails.
  if (cosine(P - V, QQ - Q) > 0.9 && 1.1 * 0.5 * (vertex_size[p] + vertex_size[qq]) > distance(P, QQ) &&
      validate(V, P, QQ, lv.in, lv.out, lp.in, lq.out)) {
    close_quad(qq);
    // The segment q-qq is reused as p-qq, while p-v and v-q are retired. NABOR slot 1 holds the
    // following segment and slot 2 the preceding one. p's cell list must gain the reused segment,
    // because validate finds segments through their first node when the grid is in use.
    f.NODIX(lq.out, 1) = p;
    track_segment(lq.out);
    f.NABOR(lq.out, 2) = lp.in;
    f.NABOR(lp.in, 1) = lq.out;
    f.fix_nodecell(p, lv.in, lq.out);
    f.drop_node(v);
    f.drop_node(q);
    f.CELLFLAGS[lv.in] &= static_cast<uint16_t>(~kInUse);
    f.CELLFLAGS[lv.out] &= static_cast<uint16_t>(~kInUse);
    null_check(p, qq);
    vertex_data(p);
    vertex_data(qq);
    return true;
  }
  if (cosine(Q - V, PP - P) > 0.9 && 1.1 * 0.5 * (vertex_size[q] + vertex_size[pp]) > distance(Q, PP) &&
      validate(V, Q, PP, lv.in, lv.out, lp.in, lq.out)) {
    if (distance(V, PP) < distance(P, Q)) {
      make_tri(T[v], T[q], T[pp]);
      make_tri(T[v], T[pp], T[p]);
    } else {
      make_tri(T[v], T[q], T[p]);
      make_tri(T[p], T[q], T[pp]);
    }
    // Mirror image of the case above: the segment pp-p now ends at q, and p is dropped instead of
    // q.
    f.NODIX(lp.in, 2) = q;
    track_segment(lp.in);
    f.NABOR(lq.out, 2) = lp.in;
    f.NABOR(lp.in, 1) = lq.out;
    f.fix_nodecell(q, lv.out, lp.in);
    f.drop_node(v);
    f.drop_node(p);
    f.CELLFLAGS[lv.in] &= static_cast<uint16_t>(~kInUse);
    f.CELLFLAGS[lv.out] &= static_cast<uint16_t>(~kInUse);
    null_check(pp, q);
    vertex_data(q);
    vertex_data(pp);
    return true;
  }
  return false;
}

bool nodefront2::link_vertex(int v) {
  TRACE("nodefront2::link_vertex");
  compmesh& f = *front_mesh;
  legs lv = legs_of(v);
  int p = lv.prev, q = lv.next;
  if (!lv.whole()) return false;
  int n = 1;
  // Counts the segments of the loop but stops at 5, as only loops of three or four matter below.
  for (int s = lv.out; s > 0 && s != lv.in && n < 5; s = f.NABOR(s, 1)) ++n;
  const dpoint3 &P = f.POS[p], &Q = f.POS[q];
  double d = distance(P, Q);
  dpoint3 dir, end;
  // Coincident neighbours: nothing lies between them, the cut is one cell short.
  double u = unit_vector(dir, Q - P) ? integrate_scale(P, dir, vertex_size[v], end) : vertex_size[v];
  // A front that stalled (see step_factor_) cuts off any sharp vertex whatever its legs:
  // a needle beside a tiny feature closes only so.
  const bool stalled_cut = step_factor_ < 1 && vertex_cos[v] > 0.5;
  // Larger loops are cut when the new side is shorter than one step u. A corner up to a right
  // angle may go to 1.42 u: with two legs of length u at 90 degrees the side is about 1.414 u and
  // passes. The -1e-4 lets a right angle through despite rounding.
  if (!(n <= 4 || d < u || (vertex_cos[v] > -1e-4 && d < 1.42 * u) || stalled_cut)) return false;
  if (!validate(f.POS[v], Q, P, lv.in, lv.out, 0, 0)) return false;
  make_tri(mesh_node[v], mesh_node[q], mesh_node[p]);
  remove(lv.out);
  null_check(p, q);
  vertex_data(p);
  vertex_data(q);
  return true;
}

bool nodefront2::close_link(int v, double ratio) {
  TRACE("nodefront2::close_link");
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  legs lv = legs_of(v);
  int p = lv.prev, q = lv.next;
  if (!lv.whole()) return false;
  const dpoint3 V = f.POS[v], P = f.POS[p], Q = f.POS[q];
  // A negative result is a target node among the domain's joint nodes, a positive one a front
  // node, and 0 means nothing is in the way.
  int c = close_node(V, Q, P, v, p, q, 1.0);
  if (c < 0) {
    int g = -c;
    double s = 0.5 * (f.SCALE[v] + t.SCALE[g]);
    if (distance(t.POS[g], V) >= ratio * s) return false;
    make_tri(mesh_node[v], mesh_node[q], g);
    make_tri(mesh_node[v], g, mesh_node[p]);
    mesh_node[v] = g;
    f.POS[v] = t.POS[g];
    f.SCALE[v] = t.SCALE[g];
    track(v);
    null_check(p, v, q);
    // The node now lies on the front; left in the list, close_node could offer it again.
    if (t.domain) t.domain->joint_nodes.remove(g);
    vertex_data(v);
    vertex_data(p);
    vertex_data(q);
    return true;
  }
  if (c == 0) return false;
  const dpoint3 C = f.POS[c];
  dpoint3 dir, end;
  if (!unit_vector(dir, C - V)) return false;
  double e1 = integrate_scale(V, dir, f.SCALE[v], end);
  double e2 = integrate_scale(C, -dir, f.SCALE[c], end);
  double m = std::min(e1, e2);
  if (!(std::fabs(distance(C, P) - distance(C, Q)) < ratio * m && distance(C, V) < 2 * ratio * m)) return false;
  const dpoint3& N = surface_normal[v];
  double fr = 0.0866 * f.SCALE[v];
  // Both new triangles must face along N and not be slivers. With all scales 1, an equilateral
  // triangle of side 1 gives 0.866 against the limit 0.0866.
  if (!(dot(cross(C - V, P - V), N) > fr * f.SCALE[p] && dot(cross(Q - V, C - V), N) > fr * f.SCALE[q]))
    return false;
  legs lc = legs_of(c);
  if (!lc.whole()) return false;
  if (!validate(V, Q, C, lv.in, lv.out, lc.in, lc.out) || !validate(V, C, P, lv.in, lv.out, lc.in, lc.out))
    return false;
  int G = mesh_node[c];
  make_tri(mesh_node[v], mesh_node[q], G);
  make_tri(mesh_node[v], G, mesh_node[p]);
  mesh_node[v] = G;
  f.POS[v] = C;
  f.IMAGE[v] = f.IMAGE[c];
  f.SCALE[v] = t.SCALE[G];
  // The front pinches at the shared target node: one loop becomes two, or two become one.
  int c1 = lc.prev, c2 = lc.next;
  // Exchanges the incoming segments of v and c: p-v-q and c1-c-c2 become p-c-c2 and c1-v-q. Both
  // nodes now stand at C on mesh node G.
  f.NODIX(lc.in, 2) = v;
  f.NODIX(lv.in, 2) = c;
  f.NABOR(lv.in, 1) = lc.out;
  f.NABOR(lv.out, 2) = lc.in;
  f.NABOR(lc.in, 1) = lv.out;
  f.NABOR(lc.out, 2) = lv.in;
  f.fix_nodecell(v, lv.in, lc.in);
  f.fix_nodecell(c, lc.in, lv.in);
  track(v);
  track(c);
  null_check(p, v, q, c, c1, c2);
  for (int n : {v, p, q, c, c1, c2}) vertex_data(n);
  return true;
}

bool nodefront2::advance(int v, double threshold) {
  TRACE("nodefront2::advance");
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  // measure_vertex stores -2 for a corner that turns the wrong way and sets no advance direction
  // for it.
  if (vertex_cos[v] < -1) return false;
  legs lv = legs_of(v);
  int p = lv.prev, q = lv.next;
  if (!lv.whole()) return false;
  const dpoint3 P = f.POS[v], Pp = f.POS[p], Pq = f.POS[q];
  const dpoint3 a = advance_dir[v];
  double s = vertex_size[v];
  // One new node serves an angle below 120 degrees or close neighbours. If its sides are blocked,
  // the two-node step below may still be tried.
  if (vertex_cos[v] > -0.5 || distance(Pp, Pq) < 2.4 * s) {
    dpoint3 C;
    s = integrate_scale(P, a, s, C);
    if (step_factor_ < 1) {
      s *= step_factor_;
      C = P + s * a;
      push_point(C, s);
    }
    if (validate(P, Pq, C, lv.in, lv.out, 0, 0) && validate(P, C, P, lv.in, lv.out, 0, 0) &&
        validate(P, C, Pp, lv.in, lv.out, 0, 0)) {
      int G = t.new_node(C, region);
      t.SCALE[G] = s;
      make_tri(mesh_node[v], mesh_node[q], G);
      make_tri(mesh_node[v], G, mesh_node[p]);
      mesh_node[v] = G;
      f.POS[v] = C;
      f.SCALE[v] = s;
      f.IMAGE[v] = 0;
      track(v);
      null_check(p, v, q);
      vertex_data(v);
      vertex_data(p);
      vertex_data(q);
      return true;
    }
  }
  if (vertex_cos[v] <= threshold) return false;
  dpoint3 J, K, M, R, end;
  // Splits the corner into three. On a straight front with a = (0,1) and J = (-1,0), M points
  // along (-1,2), about 63 degrees from its leg, and leaves about 53 degrees between M and R.
  if (!unit_vector(J, Pp - P) || !unit_vector(K, Pq - P) || !unit_vector(M, 2 * a + J) || !unit_vector(R, 2 * a + K)) return false;
  // The cap weighs the nearer leg twice: legs of 1 towards p and 4 towards q limit r1 to 3 and r2
  // to 4.5.
  double r1 = std::min(step_factor_ * integrate_scale(P, M, s, end), 0.5 * (2 * distance(P, Pp) + distance(P, Pq)));
  dpoint3 Q = P + r1 * M;
  push_point(Q, r1);
  double r2 = std::min(step_factor_ * integrate_scale(P, R, s, end), 0.5 * (distance(P, Pp) + 2 * distance(P, Pq)));
  dpoint3 C = P + r2 * R;
  push_point(C, r2);
  if (!validate(P, Pq, C, lv.in, lv.out, 0, 0) || !validate(P, C, Q, lv.in, lv.out, 0, 0) ||
      !validate(P, Q, Pp, lv.in, lv.out, 0, 0))
    return false;
  int G1 = t.new_node(Q, region);
  t.SCALE[G1] = r1;
  int w = new_frontnode(C, r2);
  int x = new_frontcell();
  // The new segment x goes between v and w, so the front runs lv.in, v, x, w, lv.out.
  f.NODIX(x, 1) = v;
  f.NODIX(x, 2) = w;
  f.NODIX(lv.out, 1) = w;
  f.NABOR(lv.in, 1) = x;
  f.NABOR(lv.out, 2) = x;
  f.NABOR(x, 2) = lv.in;
  f.NABOR(x, 1) = lv.out;
  f.fix_nodecell(v, lv.out, x);
  f.new_nodecells(w, x, lv.out);
  f.SCALE[w] = r2;
  int G2 = t.new_node(C, region);
  t.SCALE[G2] = r2;
  make_tri(mesh_node[v], mesh_node[q], G2);
  make_tri(mesh_node[v], G2, G1);
  make_tri(mesh_node[v], G1, mesh_node[p]);
  // Only now may v take its new mesh node, since the three triangles above need the old one as
  // their apex.
  mesh_node[v] = G1;
  mesh_node[w] = G2;
  f.POS[v] = Q;
  f.SCALE[v] = r1;
  track(v);
  track(w);
  null_check(p, v, q, w);
  for (int n : {v, p, q, w}) vertex_data(n);
  return true;
}
