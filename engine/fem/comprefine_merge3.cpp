// Coarsening of tetrahedra of every order: a shell cut made one middle node on an edge
// and halved every cell around it; when all those halves are far below the limit they are
// joined back and the middle node, with the nodes the cut placed, leaves the mesh.
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/fem/compmesh.h"
#include "engine/fem/comprefine.h"
#include "engine/mesh/celltables.h"

namespace {

// Work lists: the edge shell (its own search uses lists 0-4) and the partners.
constexpr int kShell = 5, kShellEdges = 6, kPartners = 8, kFaceCells = 9;
// The record a cut gives the new half: its first vertex is the moved end, its second the middle node.
constexpr int kNewHalf = 0x12;

int vertex_position(const compmesh& m, int cell, int node) {
  for (int v = 1; v <= 4; ++v)
    if (m.NODIX(cell, v) == node) return v;
  return 0;
}

// The top record of a cell as its two vertex positions; false when it names no vertex pair.
bool record_positions(const compmesh& m, int cell, int& high, int& low) {
  const int top = m.top_split(cell);
  if (top < 0) return false;
  high = top >> 4, low = top & 0x0f;
  return high >= 1 && high <= 4 && low >= 1 && low <= 4 && high != low;
}

// A half that may join: in use, not cut in this refinement, within M.
bool joinable(const compmesh& m, int cell, double M) {
  return cell >= 1 && cell <= m.NCELLS && m.cell_in_use(cell) && !(m.CELLFLAGS[cell] & kSplitCell) &&
         m.MEASURE[cell] <= M;
}

// One cell's node row, by what its nodes lie on.
struct tet_row {
  int n[21] = {};
  int order = 1;

  // The node on edge x-y next to x (the midside node when quadratic); 0 when no such edge.
  int edge(int x, int y) const {
    for (int k = 1; k <= 6; ++k) {
      const uint8_t* e = tet_edge_nodes[order][k];
      if (n[e[1]] == x && n[e[order + 1]] == y) return n[e[2]];
      if (n[e[1]] == y && n[e[order + 1]] == x) return n[e[order]];
    }
    return 0;
  }
  // The face node of the face through x, y and z (cubic cells).
  int face(int x, int y, int z) const {
    for (int f = 1; f <= 4; ++f) {
      const int o = n[f];
      if (o != x && o != y && o != z) return n[16 + f];
    }
    return 0;
  }
};

// The cell that a cut halved, joined again: `a` holds the kept end A, `b` the far end B,
// both hold the middle node M and the two other vertices.
struct joined {
  const tet_row* a;
  const tet_row* b;
  int A, B, M;

  int edge(int x, int y) const {
    if ((x == A && y == B) || (x == B && y == A)) {
      // Quadratic: the middle node itself. Cubic: the old third points are the nodes
      // next to M on each half.
      if (a->order == 2) return M;
      return x == A ? a->edge(M, A) : b->edge(M, B);
    }
    if (x != B && y != B) return a->edge(x, y);
    return b->edge(x, y);
  }
  int face(int x, int y, int z) const {
    const bool has_a = x == A || y == A || z == A, has_b = x == B || y == B || z == B;
    if (has_a && has_b) {
      // The cut face's old centre node became the node of M-X next to M.
      const int X = x != A && x != B ? x : y != A && y != B ? y : z;
      return a->edge(M, X);
    }
    return has_a ? a->face(x, y, z) : b->face(x, y, z);
  }
  // The row of the joined cell whose vertices are w[1..4].
  void fill(int* row, const int* w, int npc) const {
    const int order = a->order;
    for (int j = 1; j <= npc; ++j) row[j] = 0;
    for (int v = 1; v <= 4; ++v) row[v] = w[v];
    if (order == 1) return;  // straight cells: the vertices are the row
    for (int k = 1; k <= 6; ++k) {
      const uint8_t* e = tet_edge_nodes[order][k];
      const int x = w[tet_edge_nodes[1][k][1]], y = w[tet_edge_nodes[1][k][2]];
      row[e[2]] = edge(x, y);
      if (order == 3) row[e[3]] = edge(y, x);
    }
    if (order == 3)
      for (int f = 1; f <= 4; ++f) {
        const uint8_t* t = tet_face_nodes[1][f];
        row[16 + f] = face(w[t[1]], w[t[2]], w[t[3]]);
      }
  }
};

// The half a cut made has the new-half record and no history before it; the other half
// keeps the cell's older history and orientation.
bool new_half(const compmesh& m, int cell) {
  return m.top_split(cell) == kNewHalf && m.SPLITNODE[cell].length() == 1;
}

bool in_row(const int* row, int npc, int node) {
  for (int j = 1; j <= npc; ++j)
    if (row[j] == node) return true;
  return false;
}

// The vertices of the cell that s and its partner p join into: the old half's vertices
// with the far end back in the middle node's place, in the old half's order.
void joined_vertices(const compmesh& m, int s, int p, int A, int B, int M, int* w) {
  const int old = new_half(m, p) ? s : p;
  const int far = old == s ? B : A;
  for (int v = 1; v <= 4; ++v) w[v] = m.NODIX(old, v) == M ? far : m.NODIX(old, v);
}

// The joined cell must be a proper tetrahedron: a middle node moved off its edge (nodes
// of a moving mesh, a node pushed onto a curved face) could make it flat or turned over.
bool joins_soundly(const compmesh& m, int s, int p, int A, int B, int M) {
  auto volume = [&m](int c) { return m.tet_volume(m.NODIX(c, 1), m.NODIX(c, 2), m.NODIX(c, 3), m.NODIX(c, 4)); };
  int w[5];
  joined_vertices(m, s, p, A, B, M, w);
  // The joined cell keeps the old half's vertex order, so its volume keeps that sign.
  const double old = volume(new_half(m, p) ? s : p);
  const double joined = m.tet_volume(w[1], w[2], w[3], w[4]);
  return (old < 0 ? -joined : joined) > 1e-3 * (std::fabs(volume(s)) + std::fabs(volume(p)));
}

// Joins shell cell s (vertices A, M, U, V) with its partner p (B, M, U, V) into `kept`.
void join_pair(compmesh& m, int s, int p, int kept, int A, int B, int M) {
  const int npc = m.nodes_per_cell, order = basisinfo.order[m.basis];
  tet_row rs, rp;
  rs.order = rp.order = order;
  for (int j = 1; j <= npc; ++j) rs.n[j] = m.NODIX(s, j), rp.n[j] = m.NODIX(p, j);
  const int old = new_half(m, p) ? s : p;
  const int gone = kept == s ? p : s;
  int w[5];
  joined_vertices(m, s, p, A, B, M, w);
  int row[21];
  const joined cell{&rs, &rp, A, B, M};
  cell.fill(row, w, npc);

  // The faces away from the edge: B's side from p, A's side from s.
  const int ms = vertex_position(m, s, M), mp = vertex_position(m, p, M);
  const int outer_s = m.NABOR(s, ms), outer_p = m.NABOR(p, mp);
  const int bd_s = m.BDID(s, ms), bd_p = m.BDID(p, mp);
  // Faces through the edge keep the boundary id of their half on A's side.
  int ring_bd[5] = {};
  for (int v = 1; v <= 4; ++v) {
    const int x = w[v];
    if (x == A || x == B) continue;
    ring_bd[v] = m.BDID(s, vertex_position(m, s, x));
  }
  m.fix_nabor(kept == s ? outer_p : outer_s, gone, kept);
  for (int k = 1; k <= 4; ++k) m.NABOR(gone, k) = 0;

  // Node-cell lists: the gone half leaves every list, the kept one the lists of nodes it
  // no longer has and enters those it gains; nodes left in no cell leave the mesh.
  const tet_row& kept_row = kept == s ? rs : rp;
  for (int j = 1; j <= npc; ++j) {
    if (!in_row(row, npc, kept_row.n[j])) m.remove_nodecell(kept_row.n[j], kept);
    const int g = (kept == s ? rp : rs).n[j];
    m.remove_nodecell(g, gone);
  }
  for (int j = 1; j <= npc; ++j) {
    m.NODIX(kept, j) = row[j];
    m.new_nodecell(row[j], kept);
  }
  for (int j = 1; j <= npc; ++j)
    for (const int x : {rs.n[j], rp.n[j]})
      if (x > 0 && m.NODECELLS[x].length() == 0) m.drop_node(x);

  for (int v = 1; v <= 4; ++v) {
    if (w[v] == A) {
      m.NABOR(kept, v) = outer_p;
      m.BDID(kept, v) = bd_p;
    } else if (w[v] == B) {
      m.NABOR(kept, v) = outer_s;
      m.BDID(kept, v) = bd_s;
    } else {
      m.NABOR(kept, v) = 0;  // linked once every pair is joined
      m.BDID(kept, v) = ring_bd[v];
    }
  }
  if (kept != old) m.SPLITNODE[kept].copy(m.SPLITNODE[old]);
  m.XBASIS[kept] = m.XBASIS[old];
  m.CELLFLAGS[kept] |= m.CELLFLAGS[gone] & kBoundaryCell;
  m.MEASURE[kept] += m.MEASURE[gone];
  m.pop_split(kept);
  m.CELLFLAGS[kept] |= kMergedCell;
  m.delete_cell(gone);
}

}  // namespace

int comprefine::merge_cell3(compmesh& m, int c, double M) {
  TRACE("comprefine::merge_cell3");
  if (c < 1 || c > m.NCELLS || !m.cell_in_use(c) || (m.CELLFLAGS[c] & kSplitCell)) return 0;
  int high, low;
  if (!record_positions(m, c, high, low)) return 0;
  const int A = m.NODIX(c, high), mid = m.NODIX(c, low);
  lvector& cells = m.scratch[kShell];
  lvector& partners = m.scratch[kPartners];
  if (m.edge_shell(A, mid, cells, m.scratch[kShellEdges]) < -1) return 0;
  // Coarsening across periodic or CONTACT links is not done: the image shell would have
  // to join in step, so such an edge keeps its cut.
  if (m.image_on && A <= m.IMAGE.length() && m.IMAGE[A] > 0 && mid <= m.IMAGE.length() && m.IMAGE[mid] > 0)
    return 0;
  partners.resize(cells.length());
  int B = 0, first = 0;
  for (int i = 1; i <= cells.length(); ++i) {
    const int s = cells[i];
    partners[i] = 0;
    if (s == 0) continue;
    int hs, ls;
    if (!joinable(m, s, M) || !record_positions(m, s, hs, ls)) return 0;
    if (m.NODIX(s, hs) != A || m.NODIX(s, ls) != mid) return 0;
    const int p = m.NABOR(s, hs);
    int hp, lp;
    if (!joinable(m, p, M) || !record_positions(m, p, hp, lp)) return 0;
    if (m.NODIX(p, lp) != mid || m.NABOR(p, hp) != s) return 0;
    const int b = m.NODIX(p, hp);
    if (b == A || (B != 0 && b != B)) return 0;
    B = b;
    // Checked before anything is joined, so a bad pair leaves the shell whole.
    if (!new_half(m, p) && !new_half(m, s)) Thrower::internal_error("BAD CELL PAIR");
    // Faces through the edge must not be linked to an image.
    for (int k = 1; k <= 4; ++k) {
      if (k != hs && vertex_position(m, s, mid) != k && m.NABOR(s, k) < 0) return 0;
      if (k != hp && vertex_position(m, p, mid) != k && m.NABOR(p, k) < 0) return 0;
    }
    partners[i] = p;
    if (first == 0) first = i;
  }
  if (first == 0) return 0;
  if (m.basis != tet4 && m.basis != tet10 && m.basis != tet20) Thrower::internal_error("BAD ORDER");
  for (int i = 1; i <= cells.length(); ++i)
    if (cells[i] != 0 && !joins_soundly(m, cells[i], partners[i], A, B, mid)) return 0;
  // The list holding the lower first number survives, as cells are numbered.
  const bool shell_kept = partners[first] >= cells[first];
  int pairs = 0;
  for (int i = 1; i <= cells.length(); ++i) {
    if (cells[i] == 0) continue;
    join_pair(m, cells[i], partners[i], shell_kept ? cells[i] : partners[i], A, B, mid);
    ++pairs;
  }
  // Faces through the joined edge: each kept cell meets the kept cell of the next pair.
  lvector& around = m.scratch[kFaceCells];
  for (int i = 1; i <= cells.length(); ++i) {
    if (cells[i] == 0) continue;
    const int k = shell_kept ? cells[i] : partners[i];
    for (int v = 1; v <= 4; ++v) {
      const int x = m.NODIX(k, v);
      if (x == A || x == B) continue;
      int face[3], n = 0;
      for (int u = 1; u <= 4; ++u)
        if (u != v) face[n++] = m.NODIX(k, u);
      m.common_cells3(around, face[0], face[1], face[2]);
      int other = 0;
      for (int j = 1; j <= around.length(); ++j)
        if (around[j] != k) other = around[j];
      m.NABOR(k, v) = other;
    }
  }
  return pairs;
}
