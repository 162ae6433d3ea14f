// Tacos of the 3-D front: the dihedral angle of every front side, the sharpest fold,
// its check and its closing by one tetrahedron, with the long new edge split.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/numerics/segment3.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"

void nodefront3::rebuild_tacos(int c) {
  compmesh& f = *front_mesh;
  if (!f.cell_in_use(c)) return;
  for (int k = 1; k <= 3; ++k) {
    const int d = across(c, k);
    taco_flag(c, k) = 0;
    if (d <= 0) continue;
    const int s = f.NODIX(c, tri_rotation[k][2]), t = f.NODIX(c, tri_rotation[k][3]);
    const double x = patches[c].dihedral_angle(patches[d], f.POS[s] - f.POS[t]);
    const int j = f.nabor_index(d, c);
    if (j > 0) taco_angle(d, j) = x;
    taco_angle(c, k) = x;
    if (x < 0) Thrower::internal_error("Negative Taco Angle");
    taco_flag(c, k) = x < 2.4 ? 1 : 0;
    push_taco(c, k);
    if (j > 0) push_taco(d, j);
  }
}

namespace {

// Orders the queues so that the front of the heap is the smallest angle, then the
// lowest cell and side: the pick of a scan in cell order.
struct later_taco {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    if (a.angle != b.angle) return a.angle > b.angle;
    if (a.cell != b.cell) return a.cell > b.cell;
    return a.side > b.side;
  }
};

}  // namespace

void nodefront3::push_taco(int c, int k) {
  if (!use_queues || !taco_flag(c, k)) return;
  taco_queue_.push_back({taco_angle(c, k), c, k});
  std::push_heap(taco_queue_.begin(), taco_queue_.end(), later_taco{});
}

void nodefront3::build_tacos() {
  TRACE("nodefront3::build_tacos");
  compmesh& f = *front_mesh;
  if (taco_flag.rows != f.NCELLS || taco_flag.cols != 3) taco_flag.Resize(f.NCELLS, 3, f.cell_capacity);
  taco_queue_.clear();
  for (int c = 1; c <= f.NCELLS; ++c) {
    rebuild_tacos(c);
    if (c % 256 == 0) target_mesh->test_interrupt();
  }
}

bool nodefront3::taco_current(int c, int k) const {
  const compmesh& f = *front_mesh;
  const int d = across(c, k);
  if (d <= 0) return true;
  const int s = f.NODIX(c, tri_rotation[k][2]), t = f.NODIX(c, tri_rotation[k][3]);
  return patches[c].dihedral_angle(patches[d], f.POS[s] - f.POS[t]) == taco_angle(c, k);
}

double nodefront3::sharpest_taco(int& c, int& k) {
  // A fold whose triangle across was relinked or changed shape elsewhere since its angle
  // was taken is measured again before it is picked: closed by its old angle, a fold
  // now opening outward makes an inverted or overlapping tetrahedron.
  for (;;) {
    const double angle = sharpest_stored_taco(c, k);
    if (c == 0 || taco_current(c, k)) return angle;
    rebuild_tacos(c);
  }
}

double nodefront3::sharpest_stored_taco(int& c, int& k) {
  compmesh& f = *front_mesh;
  double best = 1e300;
  c = k = 0;
  if (use_queues) {
    // Entries whose side has changed or lost its flag since they were queued are dropped.
    while (!taco_queue_.empty()) {
      // Each queued side looked at is a side examined, as each side of a scanned triangle is.
      ++tacos_tested;
      const taco_entry& e = taco_queue_.front();
      if (e.cell <= f.NCELLS && f.cell_in_use(e.cell) && taco_flag(e.cell, e.side) &&
          taco_angle(e.cell, e.side) == e.angle) {
        c = e.cell, k = e.side;
        return e.angle;
      }
      std::pop_heap(taco_queue_.begin(), taco_queue_.end(), later_taco{});
      taco_queue_.pop_back();
    }
    return best;
  }
  for (int i = 1; i <= f.NCELLS; ++i) {
    if (!f.cell_in_use(i)) continue;
    tacos_tested += 3;
    for (int j = 1; j <= 3; ++j)
      if (taco_flag(i, j) && taco_angle(i, j) < best) best = taco_angle(i, j), c = i, k = j;
  }
  return best;
}

void nodefront3::set_face_bdid(int cell, int face, int id) {
  // New tetrahedra start without ids: the first id given to a face stands.
  if (cell <= 0 || id == 0) return;
  if (target_mesh->BDID(cell, face) == 0) target_mesh->BDID(cell, face) = id;
}

void nodefront3::close_taco(int N0, int N1, int N2, int N3, int a, int b, bool angles) {
  compmesh& f = *front_mesh;
  const int T = target_mesh->new_tet(mesh_node[N0], mesh_node[N1], mesh_node[N2], mesh_node[N3], region);
  const int c2 = f.common_cell3(N0, N2, N3), c3 = f.common_cell3(N0, N1, N3);
  set_face_bdid(T, 1, f.CELLREG[b]);
  if (c2) set_face_bdid(T, 2, f.CELLREG[c2]);
  if (c3) set_face_bdid(T, 3, f.CELLREG[c3]);
  set_face_bdid(T, 4, f.CELLREG[a]);
  f.set_nodix(a, {N0, N1, N3});
  f.set_nodix(b, {N0, N3, N2});
  f.new_nodecell(N0, b);
  f.new_nodecell(N3, a);
  f.remove_nodecell(N2, a);
  f.remove_nodecell(N1, b);
  for (int n : {N0, N1, N2, N3}) relink(n);
  check_facing_cells(f, N0);
  f.CELLREG[a] = f.CELLREG[b] = 0;
  face_data(a);
  face_data(b);
  if (angles) {
    rebuild_tacos(a);
    rebuild_tacos(b);
  }
  for (int n : {N0, N1, N2, N3}) rebuild_vertex(n);
}

bool nodefront3::in_ring(int node, int other) const { return ring[node].find(other) > 0; }

bool nodefront3::distinct_corners(int N0, int N1, int N2, int N3) const {
  // A fold whose far corners are one node, or stand on one target node, closes no
  // tetrahedron: closing it would only turn the same two triangles over, pass after pass.
  const int n[4] = {N0, N1, N2, N3};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (n[i] == n[j] || mesh_node[n[i]] == mesh_node[n[j]]) return false;
  return true;
}

bool nodefront3::interior_face(int a, int b, int c) const {
  // Two tetrahedra on the face of target nodes a, b, c: the face is inside the mesh.
  const compmesh& t = *target_mesh;
  const lvector& cells = t.NODECELLS[a];
  int held = 0;
  for (int i = 1; i <= cells.length(); ++i) {
    const int T = cells[i];
    if (!t.cell_in_use(T)) continue;
    bool hb = false, hc = false;
    for (int k = 1; k <= 4; ++k) {
      hb = hb || t.NODIX(T, k) == b;
      hc = hc || t.NODIX(T, k) == c;
    }
    if (hb && hc && ++held == 2) return true;
  }
  return false;
}

int nodefront3::link_taco(int N0, int N1, int N2, int N3, int a, int b, bool split) {
  TRACE("nodefront3::link_taco");
  compmesh& f = *front_mesh;
  if (a == 0) a = f.common_cell3(N0, N1, N2);
  if (b == 0) b = f.common_cell3(N1, N3, N2);
  if (a == 0 || b == 0) Thrower::internal_error("Bad Link Cells");
  if (!distinct_corners(N0, N1, N2, N3)) return 0;
  if (common_face(mesh_node[N0], mesh_node[N3]) && !in_ring(N0, N3)) return 0;
  // Where the front has folded onto cells already made, a new face of the fold can lie
  // on a face two tetrahedra already hold: a third there overlaps them.
  if (interior_face(mesh_node[N0], mesh_node[N2], mesh_node[N3]) ||
      interior_face(mesh_node[N0], mesh_node[N3], mesh_node[N1]))
    return 0;
  const dpoint3 P0 = f.POS[N0], P1 = f.POS[N1], P2 = f.POS[N2], P3 = f.POS[N3];
  const double L = distance(P0, P3);
  const double t = bspace_feature(0.5 * (P0 + P3));
  const double s = std::min({f.SCALE[N0], f.SCALE[N3], t});
  const double limit = 100 * t;
  // No ring edge of N1 or N2 may pierce the two new faces.
  auto pierced = [&](int from, const dpoint3& X, int skip1, int skip2, int skip3, const dpoint3& A, const dpoint3& B,
                     const dpoint3& C) {
    patchd face(A, B, C);
    const lvector& r = ring[from];
    for (int i = 1; i <= r.length(); ++i) {
      const int g = r[i];
      if (g == skip1 || g == skip2 || g == skip3) continue;
      dpoint3 dir = f.POS[g] - X;
      dir.normalize();
      if (face.ray_hit(X, dir, limit, 0.1, true) < limit) return true;
    }
    return false;
  };
  if (pierced(N1, P1, N0, N3, N2, P0, P2, P3)) return 0;
  if (pierced(N2, P2, N0, N3, N1, P0, P3, P1)) return 0;
  if (!valid_taco(N0, N1, N2, N3, a, b)) return 0;
  if (in_ring(N0, N3) && !f.common_cell3(N0, N2, N3) && !f.common_cell3(N0, N3, N1))
    return pinchout(N2, N1, N3, N0, pinch_cells) ? 1 : 0;
  close_taco(N0, N1, N2, N3, a, b, true);
  if (split && L > 1.8 * s && f.nabor_index(a, b) > 0 && f.cell_in_use(a) && f.cell_in_use(b)) {
    const int S = f.split_tri3(a, f.nabor_index(a, b), b, f.nabor_index(b, a));
    add_split_node(S, mesh_node[N0], mesh_node[N3]);
    for (int n : {N0, N1, N2, N3}) rebuild_vertex(n);
  }
  if (program_switches.LINKCHECK) link_check("TACO", N2);
  return 1;
}

void nodefront3::add_split_node(int S, int x, int y) {
  compmesh& f = *front_mesh;
  node_resize();
  f.SCALE[S] = bspace_feature(f.POS[S]);
  node_box.set(S, node_boxes.insert(S, f.POS[S]));
  // The target edge is split where the front edge was, its shell linked first. An edge
  // no tetrahedron holds yet (a bounding edge before its first cell, as in a thin layer)
  // has nothing to cut: its new node is just placed, with the front node's kind.
  int u;
  if (target_mesh->common_cell(x, y) == 0) {
    u = target_mesh->new_node(f.POS[S], region);
    target_mesh->NODEKIND[u] = f.NODEKIND[S];
    target_mesh->KINDEX[u] = f.KINDEX[S];
  } else {
    target_mesh->naborize3(x);
    target_mesh->naborize3(y);
    u = target_mesh->split_pair3(x, y);
  }
  target_mesh->SCALE[u] = f.SCALE[S];
  mesh_node[S] = u;
  cell_resize();
  const lvector& cells = f.NODECELLS[S];
  for (int i = 1; i <= cells.length(); ++i) face_data(cells[i]);
  for (int i = 1; i <= cells.length(); ++i) rebuild_tacos(cells[i]);
  rebuild_vertex(S);
}

bool nodefront3::valid_taco(int N0, int N1, int N2, int N3, int a, int b) {
  TRACE("nodefront3::valid_taco");
  compmesh& f = *front_mesh;
  const dpoint3 P0 = f.POS[N0], P3 = f.POS[N3];
  node_boxes.neighbourhood(P0, true);
  node_boxes.neighbourhood(P3, false);
  // The two new faces must cross no front edge and the new edge must keep its clearance:
  // three tests of the same edges, made in one walk over them.
  const crossing_test cuts1(P0, f.POS[N2], P3, false), cuts2(P0, P3, f.POS[N1], false);
  const double m = distance(P0, P3);
  const double g = patches[b].distance(P0), l = patches[a].distance(P3);
  double o = std::min({m, g, l}) * (clearance * 0.5) / m;
  o = 0.5 - std::sqrt(0.25001 - o * o);
  const dpoint3 F1 = (1 - o) * P0 + o * P3, F2 = o * P0 + (1 - o) * P3;
  const int m0 = mesh_node[N0], m1 = mesh_node[N1], m2 = mesh_node[N2], m3 = mesh_node[N3];
  auto ours = [&](int x) { return x == m0 || x == m1 || x == m2 || x == m3; };
  auto off1 = [&](int x) { return x != m0 && x != m2 && x != m3; };
  auto off2 = [&](int x) { return x != m0 && x != m3 && x != m1; };
  // The spindle lies within 0.4995 m of the new edge's middle: an edge wholly beyond
  // 0.5005 m of it along an axis cannot reach in, whatever the rounding.
  const dpoint3 M = 0.5 * (P0 + P3);
  const double r = 0.5005 * m;
  auto apart = [r](double a, double b, double c) { return (a > c + r && b > c + r) || (a < c - r && b < c - r); };
  auto none = [](int) { return false; };
  reach_box near;
  near.add(cuts1.G, cuts1.reach);
  near.add(cuts2.G, cuts2.reach);
  near.add(M, r);
  return !any_near_edge(none, [&](int w, int u) {
    const dpoint3 &W = f.POS[w], &U = f.POS[u];
    if (near.outside(W, U)) return false;
    const int mw = mesh_node[w], mu = mesh_node[u];
    if (off1(mw) && off1(mu) && cuts1(W, U)) return true;
    if (off2(mw) && off2(mu) && cuts2(W, U)) return true;
    if (ours(mw) || ours(mu)) return false;
    if (apart(W.x, U.x, M.x) || apart(W.y, U.y, M.y) || apart(W.z, U.z, M.z)) return false;
    dpoint3 G, H;
    const double dist = segment_nearest3(G, W, U, H, P0, P3);
    // G inside the spindle with foci F1 and F2 lies too near the new edge.
    return dist < m && distance(G, F1) + distance(G, F2) < 0.999 * m;
  });
}

int nodefront3::simple_taco(int N0, int N1, int N2, int N3) {
  TRACE("nodefront3::simple_taco");
  compmesh& f = *front_mesh;
  const int a = f.common_cell3(N0, N1, N2), b = f.common_cell3(N1, N3, N2);
  if (a == 0 || b == 0) Thrower::internal_error("Bad Link Cells");
  if (in_ring(N0, N3) && !f.common_cell3(N0, N2, N3) && !f.common_cell3(N0, N3, N1))
    return pinchout(N2, N1, N3, N0, pinch_cells) ? 1 : 0;
  close_taco(N0, N1, N2, N3, a, b, false);
  return 1;
}

bool nodefront3::chop_taco(int c, int k) {
  TRACE("nodefront3::chop_taco");
  compmesh& f = *front_mesh;
  if (taco_angle(c, k) > kTacoThreshold) return false;
  const int N0 = f.NODIX(c, k), N1 = f.NODIX(c, tri_rotation[k][2]), N2 = f.NODIX(c, tri_rotation[k][3]);
  const int d = across(c, k);
  if (d <= 0) return false;
  const int N3 = f.NODIX(d, f.side_of_pair(d, N2, N1));
  return split_taco(N0, N1, N2, N3) > 0;
}

int nodefront3::chopup() {
  TRACE("nodefront3::chopup");
  const uint32_t start = clock_ms(0);
  node_resize();
  cell_resize();
  build_tacos();
  int chops = 0;
  for (int step = 0;; ++step) {
    int c, k;
    sharpest_taco(c, k);
    if (c == 0) break;
    if (chop_taco(c, k)) ++chops;
    taco_flag(c, k) = 0;
    if (step % 4096 == 0) pdedat::check_interrupt(problem);
  }
  if (grid3_timing()) std::fprintf(thread_out(), "CHOPUP TIME = %d MS\n", static_cast<int>(clock_ms(start)));
  return chops;
}
