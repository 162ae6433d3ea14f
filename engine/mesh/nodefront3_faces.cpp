// The bounding faces entering the 3-D front, the plane patches of its triangles, the
// rings of its nodes with their advance data, and the removal of facing triangle pairs.
#include <cmath>
#include <cstdlib>

#include "baselib/numerics/sphere.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront3.h"

namespace {

// The front node m lies on a domain edge marked where a surface's cells part: kept
// for the node split of the bifurcation.
void note_marked_edge(lvector& list, const ::domain* d, int kind, int kindex, int surface, int m) {
  if (!d || !d->vedge_marked) return;
  auto marked = [&](int e) {
    // The sign of an edge number is dropped before it is used as an index.
    e = std::abs(e);
    return e >= 1 && e <= d->edges.used && d->edges(e).flags & edge_marked && d->edges(e).layer == surface;
  };
  if (kind == ::joint_node && kindex >= 1 && kindex <= d->joints.used) {
    const lvector& around = d->joints(kindex).edges;
    for (int i = 1; i <= around.length(); ++i)
      if (marked(around[i])) list.push_unique(m);
  } else if (kind == ::edge_node && kindex >= 1 && kindex <= d->edges.used && d->edges(kindex).flags & edge_marked) {
    list.push_unique(m);
  }
}

}  // namespace

// Copies a face's triangles into the front and ties each front node to a target node through
// mesh_node. With surface_region 0 the nodes are looked up in both meshes by their kind; with a
// positive one only that region's triangles are taken, and their target nodes come from
// face.target_nodes.
void nodefront3::activate_face(compmesh& face, int surface_region, int face_index, bool reversed) {
  TRACE("nodefront3::activate_face");
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  // Taken before any node is added, so every lookup below gets the same limits while NODES grows.
  const int FN = f.NODES, TN = t.NODES;
  const bool surface_mode = surface_region > 0;
  const dpoint3 tol = domain ? domain->bounds.quanta : dpoint3{0, 0, 0};
  const int surface =
      domain && face_index >= 1 && face_index <= domain->faces.used ? domain->faces(face_index).level : 0;
  // Front node for each face node, 0 until it is met. A node shared by several triangles is
  // therefore looked up, sized and recorded as a feature node just once per call.
  lvector local(face.NODES, face.NODES);
  local.fill(0);
  lvector made;
  if (surface_mode) {
    // The first surface face fills surface_face1, a later one surface_face2. bifurcate relies on
    // the two being distinct: it starts no match from the second and vaporizes pairs starting from
    // the first.
    if (surface_face1 != 0) surface_face2 = face_index;
    else surface_face1 = face_index;
  }
  for (int D = 1; D <= face.NCELLS; ++D) {
    if (!face.cell_in_use(D)) continue;
    if (surface_mode && face.CELLREG[D] != surface_region) continue;
    const int c = f.new_cell(face_index);
    made.push(c);
    for (int v = 1; v <= 3; ++v) {
      const int node = face.NODIX(D, v);
      int m = local[node];
      if (m == 0) {
        const dpoint3& p = face.POS[node];
        int target = 0;
        if (!surface_mode) {
          const int kind = face.NODEKIND[node], kindex = face.KINDEX[node];
          if (kind == ::joint_node) {
            m = joint_node(f, p, kindex, tol, FN);
            target = joint_node(t, p, kindex, tol, TN);
          } else if (kind == ::edge_node) {
            m = edge_node(f, p, kindex, tol, FN);
            target = edge_node(t, p, kindex, tol, TN);
          } else {
            m = face_node(f, p, face_index, tol, FN);
            target = face_node(t, p, face_index, tol, TN);
          }
          note_marked_edge(edge_nodes, domain, kind, kindex, surface, m);
        } else {
          target = face.target_nodes[node];
          const int kind = t.NODEKIND[target];
          if (kind == ::joint_node) {
            m = joint_node(f, p, t.KINDEX[target], tol, FN);
          } else if (kind == ::edge_node) {
            m = edge_node(f, p, t.KINDEX[target], tol, FN);
          } else {
            // The shorter of the vertex's two sides in this triangle sets the match box.
            const dpoint3& a = face.POS[face.NODIX(D, v % 3 + 1)];
            // The indices wrap round the triangle: for v = 3, a is corner 1 and b is corner 2.
            const dpoint3& b = face.POS[face.NODIX(D, (v + 1) % 3 + 1)];
            const double side = std::min(distance(p, a), distance(p, b));
            m = f.unique_node(p, 1e-5 * side, FN);
            f.NODEKIND[m] = ::face_node;
            f.KINDEX[m] = face_index;
          }
        }
        local[node] = m;
        f.SCALE[m] = face.SCALE[node];
        t.SCALE[target] = face.SCALE[node];
        if (feature_nodes.length() < 1) feature_nodes.resize(1);
        if (feature_sizes.length() < 1) feature_sizes.resize(1);
        // Nodes and sizes are pushed together, because build_boxes reads both lists with the same
        // index.
        feature_nodes[1].push(target);
        feature_sizes[1].push(face.SCALE[node]);
        // The lookup may have added a front node, so mesh_node must grow before the entry for m is
        // written.
        if (mesh_node.length() < f.NODES) mesh_node.resize(f.NODES, f.node_capacity);
        mesh_node[m] = target;
      }
      // 4 - v swaps corners 1 and 3, so (A, B, C) is stored as (C, B, A) and the triangle faces
      // the other way.
      f.NODIX(c, reversed ? 4 - v : v) = m;
      f.new_nodecell(m, c);
    }
  }
  // Done once all triangles are in. Facing triangles share all three corners, so searching around
  // the first is enough; the in-use test skips triangles already removed as the partner of an
  // earlier one.
  if (surface_mode) {
    for (int i = 1; i <= made.length(); ++i)
      if (f.cell_in_use(made[i])) check_facing_cells(f, f.NODIX(made[i], 1));
    t.matched_tags.append(f.matched_tags);
  }
}

// The patch is computed from the current corner positions, so it has to be set again after a
// corner moves.
void nodefront3::face_data(int c) {
  compmesh& f = *front_mesh;
  if (!f.cell_in_use(c)) return;
  patches[c].set(f.POS[f.NODIX(c, 1)], f.POS[f.NODIX(c, 2)], f.POS[f.NODIX(c, 3)]);
}

void nodefront3::nodal_face_data(int node) {
  TRACE("nodefront3::nodal_face_data");
  compmesh& f = *front_mesh;
  if (!f.node_in_use(node)) return;
  const lvector& cells = f.NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i) face_data(cells[i]);
}

void nodefront3::rebuild_vertex(int node) {
  compmesh& f = *front_mesh;
  if (!f.node_in_use(node)) return;
  f.node_ring(node);
  f.vertex_nabors(ring[node], node);
}

// Works out where a front node would advance to, and the solid angle that advance_key multiplies
// by SCALE to order the nodes. The patches of its triangles must be up to date. With two or fewer
// ring nodes it returns early, leaving the earlier values and the armed flag as they were.
void nodefront3::vertex_data(int p, bool arm) {
  TRACE("nodefront3::vertex_data");
  compmesh& f = *front_mesh;
  if (!f.node_in_use(p)) return;
  rebuild_vertex(p);
  const lvector& r = ring[p];
  const int L = r.length();
  if (L <= 2) return;
  const dpoint3 P = f.POS[p];
  const lvector& cells = f.NODECELLS[p];
  dpoint3 N{0, 0, 0}, E{0, 0, 0};
  for (int k = 1; k <= L; ++k) {
    if (k <= cells.length()) N = N + patches[cells[k]].N;
    dpoint3 v = f.POS[r[k]] - P;
    v.normalize();
    E = E + v;
  }
  N = (1.0 / L) * N;
  E = (1.0 / L) * E;
  dpoint3 d = N;
  // Normals that largely agree give an average near length 1, and N is used. On a sharp fold they
  // cancel: half of them at right angles to the other half give about 0.71, so the mean edge
  // direction E takes over, turned round if it points against N. If E nearly vanishes too, N is
  // kept.
  if (!(N.magnitude() > 0.8) && E.magnitude() > 0.01) {
    d = E;
    if (dot(E, N) < -0.01) d = -E;
  }
  d.normalize();
  dpoint3 Q;
  const double h = integrate_scale(Q, P, d, f.SCALE[p]);
  advance_dir[p] = d;
  advance_len[p] = h;
  ideal_point[p] = Q;
  double w = 0;
  // Adds up the solid angles at P between the direction to Q and each pair of successive ring
  // nodes, the last pairing with the first. The sign of the tetrahedron's volume makes folded-back
  // parts subtract.
  for (int k = 1; k <= L; ++k) {
    const dpoint3& A = f.POS[r[k]];
    const dpoint3& B = f.POS[r[k == L ? 1 : k + 1]];
    const double a = vertex_solid_angle(P, Q, B, A);
    w += ::tet_volume(Q, B, A, P) > 0 ? a : -a;
  }
  // A negative sum is brought round by one whole turn, counted as 1: -0.3 becomes 0.7.
  solid_angle[p] = w < 0 ? w + 1 : w;
  if (arm) to_advance[p] = 1;
}

// Removes pairs of triangles around n that have the same corners in opposite order, such as (4, 7,
// 9) and (9, 7, 4), and returns whether any went. The mesh passed in must be the front mesh, since
// relink works on front_mesh. The scan restarts after each removal because the list it walks has
// just changed.
bool nodefront3::check_facing_cells(compmesh& f, int n) {
  TRACE("nodefront3::check_facing_cells");
  bool removed = false;
  for (bool again = true; again;) {
    again = false;
    const lvector& cells = f.NODECELLS[n];
    for (int i = 1; i <= cells.length() && !again; ++i) {
      const int a = cells[i];
      const int A = f.NODIX(a, 1), B = f.NODIX(a, 2), C = f.NODIX(a, 3);
      for (int j = i + 1; j <= cells.length() && !again; ++j) {
        const int c = cells[j];
        for (int k = 1; k <= 3 && !again; ++k) {
          const uint8_t* R = tri_rotation[k];
          if (f.NODIX(c, R[1]) != A || f.NODIX(c, R[2]) != C || f.NODIX(c, R[3]) != B) continue;
          for (int x : {A, B, C}) {
            f.remove_nodecell(x, a);
            f.remove_nodecell(x, c);
          }
          // The flags are cleared before relink runs, so that across rejects links to the two
          // removed triangles.
          f.CELLFLAGS[a] &= static_cast<uint16_t>(~kInUse);
          f.CELLFLAGS[c] &= static_cast<uint16_t>(~kInUse);
          for (int x : {A, B, C})
            if (f.NODECELLS[x].length() == 0) f.drop_node(x);
          for (int x : {A, B, C}) relink(x);
          f.matched_tags.push_unique(f.CELLREG[a], f.CELLREG[c]);
          removed = again = true;
        }
      }
    }
  }
  return removed;
}

// The neighbour over side k, opposite corner k, or 0 if the stored link is stale. A valid
// neighbour is in use and holds the shared edge in the reverse direction: s to t here, t to s
// there.
int nodefront3::across(int c, int k) const {
  const compmesh& f = *front_mesh;
  const int d = f.NABOR(c, k);
  if (d <= 0 || d > f.NCELLS || !f.cell_in_use(d)) return 0;
  const int s = f.NODIX(c, tri_rotation[k][2]), t = f.NODIX(c, tri_rotation[k][3]);
  return f.side_of_pair(d, t, s) > 0 ? d : 0;
}

// Stale links are zeroed on all three sides of each triangle around the node before naborize2
// runs, so none that across rejects is left standing.
void nodefront3::relink(int node) {
  compmesh& f = *front_mesh;
  if (!f.node_in_use(node)) return;
  const lvector& cells = f.NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i)
    for (int k = 1; k <= 3; ++k)
      if (across(cells[i], k) == 0) f.NABOR(cells[i], k) = 0;
  f.naborize2(node);
}
