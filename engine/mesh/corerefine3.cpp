// Refinement of tetrahedra by edge bisection: the edge a cell chooses, the shell of
// cells around an edge, the split of one cell with its shell, the split of a node
// pair, the nodes the cuts place, and a tetrahedron cut into four at an inner node.
#include "baselib/runtime/thrower.h"
#include "engine/expr/basisfun.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/corerefine3.h"

namespace {

// Work lists of the edge shell; the split lists follow them (see corerefine_shell.cpp).
constexpr int kFound = 0, kNext = 1, kPrev = 2, kEdge = 3, kListed = 4, kCells = 5, kEdges = 6;

}  // namespace

int coremesh::split_edge3(int a, int P, int Q) {
  const int order = basisinfo.order[basis];
  double measure[11] = {};
  double largest = 0;
  int choice = 5;
  for (int p = 5; p <= 10; ++p) {
    const int k = p - 4;
    const uint8_t* chain = tet_edge_nodes[order][k];
    double straight = distance(POS[NODIX(a, chain[1])], POS[NODIX(a, chain[order + 1])]);
    double m = straight;
    if (order > 1) {
      // A curved edge counts longer than its chord by twice its excess length.
      double along = 0;
      for (int s = 1; s <= order; ++s) along += distance(POS[NODIX(a, chain[s])], POS[NODIX(a, chain[s + 1])]);
      m = 2 * along - straight;
    }
    measure[p] = m;
    if (m > largest) {
      largest = m;
      choice = p;
    }
  }
  if (P > 0) {
    for (int p = 5; p <= 10; ++p) {
      int x = NODIX(a, edge_ends[p][0]), y = NODIX(a, edge_ends[p][1]);
      if (((x == P && y == Q) || (x == Q && y == P)) && measure[p] > 0.8 * largest) return p;
    }
  }
  return choice;
}

int coremesh::edge_shell(int P, int Q, lvector& cells, lvector& edges) {
  lvector& found = scratch[kFound];
  lvector& next = scratch[kNext];
  lvector& prev = scratch[kPrev];
  lvector& local = scratch[kEdge];
  lvector& listed = scratch[kListed];
  const int n = common_cells(found, P, Q);
  if (n == 0) return -1;
  next.resize(n);
  prev.resize(n);
  local.resize(n);
  listed.resize(n);
  for (int i = 1; i <= n; ++i) {
    int c = found[i];
    int i_p = 0, i_q = 0;
    for (int v = 1; v <= 4; ++v) {
      if (NODIX(c, v) == P) i_p = v;
      if (NODIX(c, v) == Q) i_q = v;
    }
    if (i_p == 0 || i_q == 0) Thrower::internal_error("Order_Cells Failed!");
    const uint8_t* R = tet_rotation[2][i_p][i_q];
    local[i] = R[7];
    // Across the face P, Q, U lies the next cell of the ring, across P, Q, V the previous.
    next[i] = found.find(NABOR(c, R[4]));
    prev[i] = found.find(NABOR(c, R[3]));
    listed[i] = 0;
  }
  cells.resize(0);
  edges.resize(0);
  int starts = 0;
  auto follow = [&](int i) {
    if (cells.length() > 0) {
      cells.push(0);
      edges.push(0);
    }
    while (i > 0 && listed[i] == 0) {
      listed[i] = 1;
      cells.push(found[i]);
      edges.push(local[i]);
      i = next[i];
    }
  };
  for (int i = 1; i <= n; ++i) {
    if (prev[i] != 0) continue;
    ++starts;
    follow(i);
  }
  // A closed ring, or cells that inconsistent links left out, start at the first unlisted.
  for (int i = 1; i <= n; ++i)
    if (listed[i] == 0) follow(i);
  return 1 - starts;
}

int coremesh::split_cell3(int a) {
  lvector& cells = scratch[kCells];
  lvector& edges = scratch[kEdges];
  for (;;) {
    const int p = split_edge3(a, 0, 0);
    // Q's side of the edge goes to the new cells.
    const int P = NODIX(a, edge_ends[p][0]), Q = NODIX(a, edge_ends[p][1]);
    const int chain = edge_shell(P, Q, cells, edges);
    if (chain < -1) Thrower::internal_error("Mesh Refinement Error (Hourglass links)");
    bool again = false;
    if (subsplits) {
      for (int i = 1; i <= cells.length() && !again; ++i) {
        int d = cells[i];
        if (d == 0 || split_edge3(d, P, Q) == edges[i]) continue;
        // This neighbour prefers another edge: split it first; the shell has changed.
        split_cell3(d);
        again = true;
      }
    }
    if (again) continue;
    switch (basis) {
      case tet4:
        return split_shell_tet4(P, Q, cells, edges, chain, true);
      case tet10:
        return split_shell_tet10(P, Q, cells, edges, chain);
      case tet20:
        return split_shell_tet20(P, Q, cells, edges, chain);
      default:
        Thrower::internal_error("BAD BASIS SELECTOR");
    }
  }
}

int coremesh::split_pair3(int P, int Q) {
  lvector& cells = scratch[kCells];
  lvector& edges = scratch[kEdges];
  // The front passes node pairs it believes to be edges; cut nothing that is not one.
  if (common_cell(P, Q) == 0) Thrower::internal_error("Mesh Refinement Error (No Edge Shell)");
  const int chain = edge_shell(P, Q, cells, edges);
  if (chain < -1) Thrower::internal_error("Mesh Refinement Error (Hourglass links)");
  return split_shell_tet4(P, Q, cells, edges, chain, true);
}

int coremesh::split_edge_node(int a, locator& loc, int i, int j, double t) {
  const int ni = NODIX(a, i), nj = NODIX(a, j);
  dpoint3 p;
  if (NODEKIND[ni] != interior_node && NODEKIND[nj] != interior_node) {
    // Both ends on the domain boundary: the edge may be curved, follow the cell's map.
    lcoords l;
    basisfun::lerp_coords(l, refcoords[basis][i], refcoords[basis][j], t);
    loc.elem->interpolate_point(p, l);
  } else {
    p = (1 - t) * POS[ni] + t * POS[nj];
  }
  const int node = new_node(p, CELLREG[a]);
  edge_node_hook(ni, nj, node, loc);
  return node;
}

int coremesh::new_split_node(int cell, locator& loc, double a, double b, double c, const uint8_t* permutation, int) {
  lcoords l;
  l.L[permutation[1] - 1] = a;
  l.L[permutation[2] - 1] = b;
  l.L[permutation[3] - 1] = c;
  l.L[permutation[4] - 1] = 1 - a - b - c;
  dpoint3 p;
  loc.elem->interpolate_point(p, l);
  return new_node(p, CELLREG[cell]);
}

namespace {

// The face triple (a, b, c) equals (p, q, s) in one of its three rotations.
bool same_rotation(int a, int b, int c, int p, int q, int s) {
  return (a == p && b == q && c == s) || (a == q && b == s && c == p) || (a == s && b == p && c == q);
}

}  // namespace

void coremesh::restore_ring_bdids(const lvector& old_cells, const lvector& new_cells, const lmatrix& faces, int P,
                                  int Q, int M) {
  restore_face_bdids(faces, old_cells);
  restore_face_bdids(faces, new_cells);
  for (int r = 1; r <= faces.rows; ++r) {
    const int p = faces(r, 1), q = faces(r, 2), s = faces(r, 3);
    const bool has_p = p == P || q == P || s == P, has_q = p == Q || q == Q || s == Q;
    if (!has_p || !has_q) continue;
    // A face cut by the split: its halves read M as the end they replaced.
    for (int half = 0; half < 2; ++half) {
      const lvector& list = half == 0 ? old_cells : new_cells;
      const int as = half == 0 ? Q : P;
      for (int i = 1; i <= list.length(); ++i) {
        const int c = list[i];
        if (c <= 0) continue;
        for (int f = 1; f <= 4; ++f) {
          const uint8_t* t = tet_face_nodes[1][f];
          int v[3];
          for (int j = 0; j < 3; ++j) {
            v[j] = NODIX(c, t[j + 1]);
            if (v[j] == M) v[j] = as;
          }
          if (same_rotation(v[0], v[1], v[2], p, q, s)) BDID(c, f) = faces(r, 4);
        }
      }
    }
  }
}

void coremesh::split_tet_at_node(int a, int x) {
  const int j = NODIX(a, 1), k = NODIX(a, 2), r = NODIX(a, 3), s = NODIX(a, 4);
  const int region = CELLREG[a];
  const int out1 = NABOR(a, 1), out2 = NABOR(a, 2), out3 = NABOR(a, 3);
  // new_tet enters the new cells in the lists of their four nodes.
  const int h = new_tet(k, s, r, x, region);
  const int l = new_tet(r, s, j, x, region);
  const int m = new_tet(j, s, k, x, region);
  CELLMAT[h] = CELLMAT[l] = CELLMAT[m] = CELLMAT[a];
  NODIX(a, 4) = x;
  fix_nabor(out1, a, h);
  fix_nabor(out2, a, l);
  fix_nabor(out3, a, m);
  set_nabors(h, l, a, m, out1);
  set_nabors(l, m, a, h, out2);
  // Face 1 of m, (s, k, x), lies on h and face 3, (j, s, x), on l.
  set_nabors(m, h, a, l, out3);
  set_nabors(a, h, l, m, 0);
  // The outer faces, with their boundary ids, now belong to the new cells.
  const int made[4] = {0, h, l, m};
  for (int f = 1; f <= 3; ++f) {
    BDID(made[f], 4) = BDID(a, f);
    BDID(a, f) = 0;
  }
  remove_nodecell(s, a);
  new_nodecell(x, a);
}
