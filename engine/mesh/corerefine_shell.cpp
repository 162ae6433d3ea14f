// The cut of an edge shell: every tetrahedron around the edge P-Q is halved at the
// edge's new middle node M, for the straight, quadratic and cubic tetrahedron bases,
// with neighbours, node lists and boundary ids kept consistent.
#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/threadrec.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/corerefine3.h"

namespace {

// Work list of the new cells, one per shell entry (0 at separators).
constexpr int kMade = 7;

constexpr double kSixth = 0.16666666666666666;
constexpr double kThird = 0.3333333333333333;

// Nodes a cut makes on one side of a cell, the face P, Q, X (X = U or V) that the
// neighbour around the ring shares: tet10 mid(M, X); tet20 the edge nodes of M-X near
// M and near X, and the face nodes of the halves (P, M, X) and (M, Q, X).
struct side_nodes {
  int n[4] = {0, 0, 0, 0};
};

// The nodes of a cubic cell by what they lie on: the edge node of a-b next to a, and
// the face node of a face given by its three vertices in any order. Fixed room, no
// allocation: one cell's edges and faces and what the cut adds.
class cubic_nodes {
 public:
  void clear() { edges_ = faces_ = 0; }
  void edge(int a, int b, int node) {
    int* e = edge_[edges_++];
    e[0] = a, e[1] = b, e[2] = node;
  }
  void face(int a, int b, int c, int node) {
    int* f = face_[faces_++];
    f[0] = a, f[1] = b, f[2] = c, f[3] = node;
  }
  int edge_node(int a, int b) const {
    for (int i = 0; i < edges_; ++i)
      if (edge_[i][0] == a && edge_[i][1] == b) return edge_[i][2];
    Thrower::internal_error("MISMATCH");
  }
  int face_node(int a, int b, int c) const {
    for (int i = 0; i < faces_; ++i) {
      const int* f = face_[i];
      bool has_a = f[0] == a || f[1] == a || f[2] == a;
      bool has_b = f[0] == b || f[1] == b || f[2] == b;
      bool has_c = f[0] == c || f[1] == c || f[2] == c;
      if (has_a && has_b && has_c) return f[3];
    }
    Thrower::internal_error("MISMATCH");
  }
  // The tet20 row of the cell with vertices w[1..4].
  void fill(int32_t* row, const int* w) const {
    for (int k = 1; k <= 4; ++k) row[k - 1] = w[k];
    for (int k = 1; k <= 6; ++k) {
      int x = w[tet_edge_nodes[1][k][1]], y = w[tet_edge_nodes[1][k][2]];
      row[3 + k] = edge_node(x, y);
      row[9 + k] = edge_node(y, x);
    }
    for (int f = 1; f <= 4; ++f) {
      const uint8_t* t = tet_face_nodes[1][f];
      row[15 + f] = face_node(w[t[1]], w[t[2]], w[t[3]]);
    }
  }

 private:
  int edge_[24][3];
  int face_[12][4];
  int edges_ = 0, faces_ = 0;
};

// Positions of the tet20 edge nodes of the edge P-Q of a cell: next to P and next to Q.
void cubic_edge_positions(const coremesh& m, int cell, int P, int Q, int& near_p, int& near_q) {
  for (int k = 1; k <= 6; ++k) {
    int x = m.NODIX(cell, tet_edge_nodes[1][k][1]), y = m.NODIX(cell, tet_edge_nodes[1][k][2]);
    if (x == P && y == Q) {
      near_p = 4 + k, near_q = 10 + k;
      return;
    }
    if (x == Q && y == P) {
      near_p = 10 + k, near_q = 4 + k;
      return;
    }
  }
  Thrower::internal_error("MISMATCH");
}

}  // namespace

int coremesh::split_shell_tet4(int P, int Q, const lvector& cells, const lvector& edges, int chain, bool save) {
  return cut_shell(P, Q, cells, edges, chain, save, 1);
}

int coremesh::split_shell_tet10(int P, int Q, const lvector& cells, const lvector& edges, int chain) {
  return cut_shell(P, Q, cells, edges, chain, true, 2);
}

int coremesh::split_shell_tet20(int P, int Q, const lvector& cells, const lvector& edges, int chain) {
  return cut_shell(P, Q, cells, edges, chain, true, 3);
}

const uint8_t* coremesh::shell_row(int e, int edge, int P, int Q, int order, const lvector& cells) {
  const int i = edge_ends[edge][0], j = edge_ends[edge][1];
  const uint8_t* R = NODIX(e, i) == P ? tet_rotation[order][i][j] : tet_rotation[order][j][i];
  const int found_p = NODIX(e, R[1]), found_q = NODIX(e, R[2]);
  if (found_p == P && found_q == Q) return R;
  if (order != 2) Thrower::internal_error("MISMATCH");
  FILE* out = thread_out();
  std::fprintf(out, "Mesh Refinement Error: Cell Pair(%d,%d) (%d != %d) or (%d != %d)\n", e, 0, P, found_p, Q,
               found_q);
  cells.print(out, "Kcells ", 6, 10);
  print(out, "ERROR", 0);
  Thrower::internal_error("Mesh Refinement Error");
}

int coremesh::cut_shell(int P, int Q, const lvector& cells, const lvector& edges, int chain, bool save, int order) {
  const int count = cells.length();
  // Every row is checked before anything is cut: a wrongly ordered shell stays whole.
  for (int i = 1; i <= count; ++i)
    if (cells[i] > 0) shell_row(cells[i], edges[i], P, Q, order, cells);
  if (save) save_face_bdids(saved_faces, cells);

  // The nodes on the edge P-Q itself, made on the first cell.
  const int first = cells[1];
  const uint8_t* R = shell_row(first, edges[1], P, Q, order, cells);
  cell_element(work_element, first);
  int M = 0, PM = 0, MQ = 0, A = 0, B = 0;
  if (order == 1) {
    M = split_edge_node(first, work_locator, R[1], R[2], 0.5);
  } else if (order == 2) {
    M = NODIX(first, R[7]);
    PM = split_edge_node(first, work_locator, R[1], R[7], 0.5);
    MQ = split_edge_node(first, work_locator, R[7], R[2], 0.5);
  } else {
    int near_p, near_q;
    cubic_edge_positions(*this, first, P, Q, near_p, near_q);
    A = NODIX(first, near_p), B = NODIX(first, near_q);
    M = split_edge_node(first, work_locator, near_p, near_q, 0.5);
    PM = split_edge_node(first, work_locator, R[1], near_p, 0.5);
    MQ = split_edge_node(first, work_locator, near_q, R[2], 0.5);
  }

  lvector& made = scratch[kMade];
  made.resize(count);
  for (int i = 1; i <= count; ++i) made[i] = cells[i] > 0 ? new_cell(CELLREG[cells[i]]) : 0;

  const int npc = nodes_per_cell;
  side_nodes carried, first_v;
  cubic_nodes cubic;
  for (int i = 1; i <= count; ++i) {
    const int e = cells[i], n = made[i];
    if (e == 0) continue;
    R = shell_row(e, edges[i], P, Q, order, cells);
    const int U = NODIX(e, R[3]), V = NODIX(e, R[4]);
    const int outer = NABOR(e, R[1]), across_u = NABOR(e, R[3]), across_v = NABOR(e, R[4]);
    const int prev_new = i > 1 ? made[i - 1] : (across_u == cells[count] ? made[count] : 0);
    const int next_new = i < count ? made[i + 1] : (across_v == cells[1] ? made[1] : 0);
    int old[21] = {};
    for (int j = 1; j <= npc; ++j) old[j] = NODIX(e, j);
    int ne[21] = {}, nn[21] = {};
    for (int j = 1; j <= npc; ++j) ne[j] = old[j];
    ne[R[2]] = M;
    nn[1] = Q, nn[2] = M, nn[3] = V, nn[4] = U;

    if (order > 1) {
      cell_element(work_element, e);
      // The V side is shared with the previous cell of the chain, the U side with the
      // next one; the last cell of a closed ring meets the first cell's V side.
      const bool v_made = i > 1 && cells[i - 1] != 0;
      const bool u_closes = i == count && chain == 1 && next_new == made[1];
      side_nodes v_side = v_made ? carried : side_nodes{};
      side_nodes u_side = u_closes ? first_v : side_nodes{};
      for (int side = 0; side < 2; ++side) {
        if ((side == 0 && v_made) || (side == 1 && u_closes)) continue;
        side_nodes& s = side == 0 ? v_side : u_side;
        const uint8_t x = side == 0 ? R[4] : R[3], y = side == 0 ? R[3] : R[4];
        if (order == 2) {
          s.n[0] = split_edge_node(e, work_locator, R[7], x, 0.5);
          continue;
        }
        // Barycentric places on the cell, the coordinates given at P, Q and the
        // vertices named: the zero one stated, the remainder on a non-zero one.
        const uint8_t along[5] = {0, y, R[1], R[2], x};
        const uint8_t halves[5] = {0, R[1], R[2], y, x};
        // The node of M-X next to M is the old face's own node, at the face centre.
        s.n[0] = old[16 + y];
        s.n[1] = new_split_node(e, work_locator, 0, kSixth, kSixth, along, y);
        s.n[2] = new_split_node(e, work_locator, 0.5, kSixth, 0, halves, y);
        s.n[3] = new_split_node(e, work_locator, kSixth, 0.5, 0, halves, y);
      }
      if (i == 1) first_v = v_side;
      carried = u_side;
      if (order == 2) {
        ne[R[5]] = u_side.n[0];
        ne[R[7]] = PM;
        ne[R[9]] = v_side.n[0];
        const int row_n[11] = {0, Q, M, V, U, v_side.n[0], old[R[9]], MQ, old[R[5]], u_side.n[0], old[R[10]]};
        for (int j = 5; j <= 10; ++j) nn[j] = row_n[j];
      } else {
        const int inner = new_split_node(e, work_locator, kSixth, kSixth, kThird, R, 0);
        cubic.clear();
        for (int k = 1; k <= 6; ++k) {
          int x = old[tet_edge_nodes[1][k][1]], y = old[tet_edge_nodes[1][k][2]];
          cubic.edge(x, y, old[4 + k]);
          cubic.edge(y, x, old[10 + k]);
        }
        for (int f = 1; f <= 4; ++f) {
          const uint8_t* t = tet_face_nodes[1][f];
          cubic.face(old[t[1]], old[t[2]], old[t[3]], old[16 + f]);
        }
        // A lies a third of the way from P, B two thirds: each is next to M on its half.
        cubic.edge(P, M, PM);
        cubic.edge(M, P, A);
        cubic.edge(M, Q, B);
        cubic.edge(Q, M, MQ);
        for (int side = 0; side < 2; ++side) {
          const side_nodes& s = side == 0 ? v_side : u_side;
          const int X = side == 0 ? V : U;
          cubic.edge(M, X, s.n[0]);
          cubic.edge(X, M, s.n[1]);
          cubic.face(P, M, X, s.n[2]);
          cubic.face(M, Q, X, s.n[3]);
        }
        cubic.face(M, U, V, inner);
        const int we[5] = {0, ne[1], ne[2], ne[3], ne[4]};
        const int wn[5] = {0, Q, M, V, U};
        int32_t row[20];
        cubic.fill(row, we);
        for (int j = 1; j <= 20; ++j) ne[j] = row[j - 1];
        cubic.fill(row, wn);
        for (int j = 1; j <= 20; ++j) nn[j] = row[j - 1];
      }
    }

    CELLMAT[n] = CELLMAT[e];
    // Node lists: a node that leaves e for n swaps its entry in place.
    auto holds = [npc](const int* row, int x) {
      for (int j = 1; j <= npc; ++j)
        if (row[j] == x) return true;
      return false;
    };
    for (int j = 1; j <= npc; ++j) {
      if (holds(ne, old[j])) continue;
      if (holds(nn, old[j])) fix_nodecell(old[j], e, n);
      else remove_nodecell(old[j], e);
    }
    for (int j = 1; j <= npc; ++j) {
      NODIX(e, j) = ne[j];
      NODIX(n, j) = nn[j];
    }
    for (int j = 1; j <= npc; ++j) new_nodecell(ne[j], e);
    for (int j = 1; j <= npc; ++j) new_nodecell(nn[j], n);

    // The new cell (Q, M, V, U) lies against e, e's outer face, and the new cells of
    // its neighbours around the ring.
    NABOR(n, 1) = e;
    NABOR(n, 2) = outer;
    NABOR(n, 3) = next_new;
    NABOR(n, 4) = prev_new;
    NABOR(e, R[1]) = n;
    fix_nabor(outer, e, n);
    // The outer face moves whole to the new cell; e's face there is now inside.
    BDID(n, 2) = BDID(e, R[1]);
    BDID(e, R[1]) = 0;
    split3_hook(e, R, n, across_u, across_v);
  }
  if (save) restore_ring_bdids(cells, made, saved_faces, P, Q, M);
  return M;
}
