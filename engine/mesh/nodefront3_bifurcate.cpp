// Touching sheets of the 3-D front: facing triangle pairs are matched, removed where
// the region's two surfaces lie on each other, and every node where several fans of
// triangles meet is split into one node per fan.
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/mesh/meshmessage.h"
#include "engine/mesh/nodefront3.h"

void nodefront3::bifurcate(bool vaporize_surfaces) {
  TRACE("nodefront3::bifurcate");
  compmesh& f = *front_mesh;
  node_resize();
  cell_resize();
  for (int c = 1; c <= f.NCELLS; ++c) face_data(c);
  lvector match(f.NCELLS, f.NCELLS);
  match.fill(0);
  lvector marked(f.NODES, f.NODES);
  marked.fill(0);
  lvector& holders = pinch_cells;
  int vaporized = 0;
  for (int j = 1; j <= f.NCELLS; ++j) {
    if (!f.cell_in_use(j) || f.CELLREG[j] == surface_face2) continue;
    const int A = f.NODIX(j, 1), B = f.NODIX(j, 2), C = f.NODIX(j, 3);
    bool gone = false;
    for (int k = 1; k <= 3 && !gone; ++k) {
      const uint8_t* R = tri_rotation[k];
      f.common_cells(holders, f.NODIX(j, R[2]), f.NODIX(j, R[3]));
      for (int i = 1; i <= holders.length() && !gone; ++i) {
        const int p = holders[i];
        // p faces j: it holds (A, C, B) in some rotation.
        const int at = p == j ? 0 : f.nodix_index(p, A);
        if (at == 0 || f.NODIX(p, tri_rotation[at][2]) != C || f.NODIX(p, tri_rotation[at][3]) != B) continue;
        if ((match[j] > 0 && match[j] != p) || (match[p] > 0 && match[p] != j)) {
          char* message =
              thread_message("Error Bifurcating Cell %d Match %d\nand Cell %d Match %d", j, match[j], p, match[p]);
          show_taco2(A, B, C, 0, message, false, false);
          Thrower::error(message);
        }
        match[j] = p;
        match[p] = j;
        if (f.CELLREG[j] == surface_face1 && vaporize_surfaces) {
          vaporize(j, p);
          ++vaporized;
          gone = true;
        } else {
          marked[A] = marked[B] = marked[C] = 1;
        }
      }
    }
  }
  lvector fan, cells;
  for (int n = 1; n <= marked.length(); ++n) {
    if (!marked[n]) continue;
    f.get_nodecells(cells, n);
    while (group_nodecells(fan, cells, match, n) > 0) clone_node(n, fan);
  }
  // Only the front is compressed: target nodes left without tetrahedra are still named
  // by later layers, the layer's fixed points and its face maps, and go with the
  // finished 3-D mesh. A live front node must still stand on a live target node.
  if (vaporized > 0) {
    lvector cell_map, node_map;
    compress(cell_map, node_map);
    report_lost_parents();
  }
  match.resize(0);
  for (int i = 1; i <= edge_nodes.length(); ++i) {
    const int n = edge_nodes[i];
    f.get_nodecells(cells, n);
    while (group_nodecells(fan, cells, match, n) > 0) clone_node(n, fan);
  }
}

void nodefront3::clone_node(int n, const lvector& fan) {
  compmesh& f = *front_mesh;
  const dpoint3 at = f.POS[n];  // copied: the new node may move POS
  const int copy = f.new_node(at, f.KINDEX[n]);
  node_resize();
  mesh_node[copy] = mesh_node[n];
  f.SCALE[copy] = f.SCALE[n];
  for (int i = 1; i <= fan.length(); ++i) {
    f.replace_node(fan[i], n, copy);
    f.remove_nodecell(n, fan[i]);
    f.new_nodecell(copy, fan[i]);
  }
}

int nodefront3::group_nodecells(lvector& fan, lvector& cells, const lvector& match, int n) {
  TRACE("nodefront3::group_nodecells");
  compmesh& f = *front_mesh;
  fan.resize(0);
  if (cells.length() == 0) return 0;
  int r = cells[1], stop = 0;
  for (bool first = true;; first = false) {
    fan.push(r);
    cells.remove(r);
    const int at = f.nodix_index(r, n);
    const int x = f.NODIX(r, tri_rotation[at][2]), y = f.NODIX(r, tri_rotation[at][3]);
    if (first) stop = x;
    if (y == stop) return cells.length();
    int next = 0;
    double tightest = 0;
    for (int i = 1; i <= cells.length(); ++i) {
      const int g = cells[i];
      if (f.side_of_pair(g, n, y) == 0) continue;
      if (match.length() > 0 && g == match[r]) continue;
      const double angle = patches[r].dihedral_angle(patches[g], f.POS[y] - f.POS[n]);
      if (next == 0 || angle < tightest) next = g, tightest = angle;
    }
    if (next == 0) {
      std::fprintf(thread_out(), "NO MATCHING CELL FOR NODE %d!\n", n);
      std::fprintf(thread_out(), "Assume hanging edge and don't clone node!\n");
      return 0;
    }
    r = next;
  }
}

void nodefront3::vaporize(int a, int b) {
  TRACE("nodefront3::vaporize");
  compmesh& f = *front_mesh;
  const int nodes[3] = {f.NODIX(a, 1), f.NODIX(a, 2), f.NODIX(a, 3)};
  for (int x : nodes) {
    f.remove_nodecell(x, a);
    f.remove_nodecell(x, b);
  }
  for (int x : nodes)
    if (f.NODECELLS[x].length() == 0) f.drop_node(x);
  f.CELLFLAGS[a] &= static_cast<uint16_t>(~kInUse);
  f.CELLFLAGS[b] &= static_cast<uint16_t>(~kInUse);
}

void nodefront3::report_lost_parents() {
  const compmesh& f = *front_mesh;
  const compmesh& t = *target_mesh;
  for (int n = 1; n <= f.NODES; ++n) {
    if (!f.node_in_use(n)) continue;
    const int m = n <= mesh_node.length() ? mesh_node[n] : 0;
    if (m >= 1 && m <= t.NODES && t.node_in_use(m)) continue;
    std::fprintf(thread_out(), "Lost Parent %d(%d)", n, m);
  }
}
