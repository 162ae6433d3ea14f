// Where the 3-D front touches itself: the pinch-out of a taco whose new edge already
// lies in the front, the renumbering that parts the two sheets, and the split of a
// front edge that crosses a taco's new edge.
#include <cstdlib>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/program_switches.h"

namespace {

// Whether the domain face lies in the list of faces of the node's joint or edge.
bool holds_face(const ::domain& d, const compmesh& t, int node, int face) {
  const int kind = t.NODEKIND[node], index = t.KINDEX[node];
  if (kind == face_node) return index == face;
  if (kind == edge_node && index >= 1 && index <= d.edges.used) return d.edges(index).faces.find(face) > 0;
  if (kind == joint_node && index >= 1 && index <= d.joints.used) return d.joints(index).faces.find(face) > 0;
  return false;
}

}  // namespace

int nodefront3::common_face(int a, int b) const {
  const compmesh& t = *target_mesh;
  if (!domain || t.NODEKIND[a] == interior_node || t.NODEKIND[b] == interior_node) return 0;
  for (int face = 1; face <= domain->faces.used; ++face)
    if (holds_face(*domain, t, a, face) && holds_face(*domain, t, b, face)) return face;
  return 0;
}

bool nodefront3::pinchout(int r1, int r2, int r3, int r4, lvector& list) {
  TRACE("nodefront3::pinchout");
  compmesh& f = *front_mesh;
  if (f.common_cells(list, r3, r4) == 0) return false;
  int p = list[1], q = list.length() >= 2 ? list[2] : 0;
  const int d = f.common_cell3(r4, r2, r1), e = f.common_cell3(r1, r2, r3);
  // Without both triangles of the fold there is nothing to pinch: the taco is refused
  // and the front stays as it was, as when the edge cannot be matched below.
  if (d == 0 || e == 0) return false;
  // The orientation is found before anything is made: a front that cannot be matched
  // is left exactly as it was.
  int k = f.side_of_pair(p, r4, r3);
  if (k == 0) {
    k = f.side_of_pair(q, r4, r3);
    if (k == 0) {
      frontend().infomsg("ERROR", "CAN'T MATCH PRIOR CELLS");
      return false;
    }
    std::swap(p, q);
  }
  const int w = f.NODIX(p, k);

  const int T = target_mesh->new_tet(mesh_node[r2], mesh_node[r4], mesh_node[r3], mesh_node[r1], region);
  if (int c = f.common_cell3(r1, r3, r4)) set_face_bdid(T, 1, f.CELLREG[c]);
  set_face_bdid(T, 2, f.CELLREG[e]);
  set_face_bdid(T, 3, f.CELLREG[d]);

  // Copies first: each new node may move the arrays the rows live in.
  const dpoint3 at3 = f.POS[r3], at4 = f.POS[r4];
  const int k3 = f.KINDEX[r3], k4 = f.KINDEX[r4];
  const int g = f.new_node(at3, k3);
  const int l = f.new_node(at4, k4);
  node_resize();
  for (auto [copy, from] : {std::pair{g, r3}, std::pair{l, r4}}) {
    node_box.set(copy, node_boxes.insert(copy, f.POS[copy]));
    mesh_node[copy] = mesh_node[from];
    f.SCALE[copy] = f.SCALE[from];
  }

  const int d_r1 = f.nodix_index(d, r1), d_r4 = f.nodix_index(d, r4);
  const int o = f.NABOR(d, d_r1);
  const int e_r2 = f.nodix_index(e, r2), e_r3 = f.nodix_index(e, r3);
  const int v = f.NABOR(e, e_r2);

  f.remove_nodecell(r1, e);
  f.remove_nodecell(r2, d);
  f.replace_node(e, r1, l);
  f.replace_node(e, r3, g);
  f.remove_nodecell(r3, e);
  f.remove_nodecell(r4, e);
  f.new_nodecell(l, e);
  f.new_nodecell(g, e);
  f.replace_node(d, r2, r3);
  f.new_nodecell(r3, d);

  f.NABOR(e, e_r3) = o;
  f.replace_nabor(o, d, e);
  f.NABOR(e, e_r2) = p;
  f.NABOR(p, k) = e;
  f.NABOR(d, d_r4) = v;
  f.replace_nabor(v, e, d);
  f.NABOR(d, d_r1) = q;
  f.replace_nabor(q, p, d);

  renode_list.resize(0);
  propagate_renode(e, r3, g);
  propagate_renode(e, r4, l);
  f.CELLREG[e] = f.CELLREG[d] = 0;
  for (int n : {r1, r2, r3, r4, g, l, w}) relink(n);
  check_facing_cells(f, r1);
  cell_resize();
  for (int c : {d, e, p}) face_data(c);
  for (int c : {d, e, p}) rebuild_tacos(c);
  for (int i = 1; i <= renode_list.length(); ++i) rebuild_vertex(renode_list[i]);
  if (program_switches.LINKCHECK) link_check("PINCHOUT", r1);
  return true;
}

void nodefront3::propagate_renode(int c, int old_node, int new_node) {
  compmesh& f = *front_mesh;
  for (int i = 1; i <= 3; ++i) {
    renode_list.push_unique(f.NODIX(c, i));
    const int x = f.NABOR(c, i);
    if (x <= 0 || f.replace_node(x, old_node, new_node) == 0) continue;
    f.remove_nodecell(old_node, x);
    f.new_nodecell(new_node, x);
    propagate_renode(x, old_node, new_node);
  }
}

int nodefront3::split_taco(int N0, int N1, int N2, int N3) {
  TRACE("nodefront3::split_taco");
  compmesh& f = *front_mesh;
  const int a = f.common_cell3(N0, N1, N2), b = f.common_cell3(N1, N3, N2);
  const dpoint3 P0 = f.POS[N0], P3 = f.POS[N3];
  const double L = distance(P0, P3);
  const dpoint3 M = 0.5 * (P0 + P3);
  int x = 0, y = 0;
  double best = 0;
  for (int i = 1; i <= f.NCELLS; ++i) {
    if (!f.cell_in_use(i) || i == a || i == b) continue;
    for (int j = 1; j <= 3; ++j) {
      if (f.NABOR(i, j) >= i) continue;
      const int u = f.NODIX(i, tri_rotation[j][2]), v = f.NODIX(i, tri_rotation[j][3]);
      if (u == N0 || u == N3 || v == N0 || v == N3) continue;
      const double e = distance2(M, 0.5 * (f.POS[u] + f.POS[v]));
      if (x == 0 || e < best) best = e, x = u, y = v;
    }
  }
  if (x == 0 || common_face(mesh_node[x], mesh_node[y])) return 0;
  if (!(distance(M, 0.5 * (f.POS[x] + f.POS[y])) < 0.1 * std::min(L, distance(f.POS[x], f.POS[y])))) return 0;
  const int S = f.split_pair2(x, y);
  if (S == 0) return 0;
  add_split_node(S, mesh_node[x], mesh_node[y]);
  f.vertex_nabors(ring[S], S);
  for (int i = 1; i <= ring[S].length(); ++i) rebuild_vertex(ring[S][i]);
  return S;
}
