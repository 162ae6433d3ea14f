// Coarsening: the node a bisection made is removed and the cells around it are joined
// back into the cells they were split from (two lines, four or two triangles).
#include "baselib/runtime/thrower.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"

int coremesh::merge2_line(int N) {
  const lvector& cells = NODECELLS[N];
  int c1 = cells[1], c2 = cells[2];
  int b = NODIX(c1, 2) == N ? c1 : c2;
  int a = b == c1 ? c2 : c1;
  int y = NODIX(a, 2);
  int e = NABOR(a, 1);
  int b3 = 0, a3 = 0, b4 = 0, a4 = 0;
  if (basis == lin3 || basis == lin4) {
    b3 = NODIX(b, 3);
    a3 = NODIX(a, 3);
  }
  if (basis == lin4) {
    b4 = NODIX(b, 4);
    a4 = NODIX(a, 4);
  }
  NODIX(b, 2) = y;
  fix_nodecell(y, a, b);
  link_line_end(b, e);
  BDID(b, 1) = BDID(a, 1);
  switch (basis) {
    case lin2:
      drop_node(N);
      break;
    case lin3:
      NODIX(b, 3) = N;
      remove_nodecell(N, a);
      drop_node(b3);
      drop_node(a3);
      break;
    case lin4:
      // The nodes at one third and two thirds of the joined cell.
      NODIX(b, 3) = b4;
      NODIX(b, 4) = a3;
      fix_nodecell(a3, a, b);
      drop_node(b3);
      drop_node(N);
      drop_node(a4);
      break;
    default:
      Thrower::internal_error("Bad Merge Basis");
  }
  merge1_hook(b, a);
  delete_cell(a);
  return 1;
}

namespace {

// The node of side q of a triangle row next to the vertex at position v (tri9 layout).
int side_node_next_to(const int32_t* row, int q, int v) {
  return tri_rotation[q][2] == v ? row[3 + q - 1] : row[6 + q - 1];
}
int side_node_away_from(const int32_t* row, int q, int v) {
  return tri_rotation[q][2] == v ? row[6 + q - 1] : row[3 + q - 1];
}

}  // namespace

// `keep` and `gone` are the halves of one cell split at N: they share N and a vertex e.
// keep = (N, e, g) becomes (r, e, g) with r the third vertex of gone; its side through N
// and e takes gone's outer side, and its side through N and g becomes the joined side.
void coremesh::merge_pair(int keep, int gone, int N) {
  int kS = nodix_index(keep, N), kP = nodix_index(gone, N);
  int u = NODIX(keep, tri_rotation[kS][2]), w = NODIX(keep, tri_rotation[kS][3]);
  int pu = nodix_index(gone, u);
  bool u_shared = pu >= 1 && pu <= 3;
  int e = u_shared ? u : w;
  int o = u_shared ? tri_rotation[kS][3] : tri_rotation[kS][2];  // opposite g: the side through N and e
  int j = u_shared ? tri_rotation[kS][2] : tri_rotation[kS][3];  // opposite e: the side through N and g
  int eP = nodix_index(gone, e);
  int r = NODIX(gone, 6 - kP - eP);
  int outer = NABOR(gone, kP);
  int order = basisinfo.order[basis];
  const int32_t* S = NODIX.row(keep);
  const int32_t* P = NODIX.row(gone);

  // Side nodes, taken before anything changes.
  int s_j[2] = {0, 0}, s_o[2] = {0, 0}, p_j[2] = {0, 0}, p_out[2] = {0, 0};
  int p_out_first = NODIX(gone, tri_rotation[kP][2]);
  if (order == 2) {
    s_j[0] = S[3 + j - 1];
    s_o[0] = S[3 + o - 1];
    p_j[0] = P[3 + eP - 1];
    p_out[0] = P[3 + kP - 1];
  } else if (order == 3) {
    s_j[0] = side_node_next_to(S, j, kS);
    s_j[1] = side_node_away_from(S, j, kS);
    p_j[0] = side_node_next_to(P, eP, kP);
    p_j[1] = side_node_away_from(P, eP, kP);
    s_o[0] = S[3 + o - 1];
    s_o[1] = S[6 + o - 1];
    p_out[0] = P[3 + kP - 1];
    p_out[1] = P[6 + kP - 1];
  }

  NODIX(keep, kS) = r;
  fix_nodecell(r, gone, keep);
  remove_nodecell(e, gone);
  NABOR(keep, o) = outer;
  BDID(keep, o) = BDID(gone, kP);
  fix_nabor(outer, gone, keep);

  if (order == 2) {
    NODIX(keep, 3 + j) = N;
    NODIX(keep, 3 + o) = p_out[0];
    fix_nodecell(p_out[0], gone, keep);
    remove_nodecell(N, gone);
    drop_node(s_j[0]);
    drop_node(s_o[0]);
    drop_node(p_j[0]);
  } else if (order == 3) {
    // The joined side: keep's node next to N and gone's node next to N, in side order.
    bool r_first = tri_rotation[j][2] == kS;
    NODIX(keep, 3 + j) = r_first ? p_j[0] : s_j[0];
    NODIX(keep, 6 + j) = r_first ? s_j[0] : p_j[0];
    fix_nodecell(p_j[0], gone, keep);
    bool same_way = NODIX(keep, tri_rotation[o][2]) == p_out_first;
    NODIX(keep, 3 + o) = same_way ? p_out[0] : p_out[1];
    NODIX(keep, 6 + o) = same_way ? p_out[1] : p_out[0];
    fix_nodecell(p_out[0], gone, keep);
    fix_nodecell(p_out[1], gone, keep);
    drop_node(s_j[1]);
    drop_node(p_j[1]);
    drop_node(s_o[0]);
    drop_node(s_o[1]);
  }
}

// Four triangles around an interior node, in ring order: c1 and c4 the halves of one
// cell, c2 and c3 of the other; c1 and c2 stay. A tri6 merge keeps N as a midside node.
void coremesh::merge4(int N, int order) {
  if (basisinfo.order[basis] != order || dim != 2) Thrower::internal_error("Bad Merge Basis");
  const lvector& list = NODECELLS[N];
  int c1 = list[1], c2 = list[2], c3 = list[3], c4 = list[4];
  merge_pair(c1, c4, N);
  merge_pair(c2, c3, N);
  merge2_hook(c1, c2, c3, c4);
  delete_cell(c3);
  delete_cell(c4);
  if (order != 2) drop_node(N);
}

// Two triangles around a boundary node: c1 goes, c2 stays.
void coremesh::merge2(int N, int order) {
  if (basisinfo.order[basis] != order || dim != 2) Thrower::internal_error("Bad Merge Basis");
  int c1 = NODECELLS[N][1], c2 = NODECELLS[N][2];
  merge_pair(c2, c1, N);
  merge2_hook(c2, 0, 0, c1);
  delete_cell(c1);
  if (order != 2) drop_node(N);
}

void coremesh::merge4_tri3(int N) { merge4(N, 1); }
void coremesh::merge4_tri6(int N) { merge4(N, 2); }
void coremesh::merge4_tri9(int N) { merge4(N, 3); }
void coremesh::merge2_tri3(int N) { merge2(N, 1); }
void coremesh::merge2_tri6(int N) { merge2(N, 2); }
void coremesh::merge2_tri9(int N) { merge2(N, 3); }
