// Coarsening of tetrahedra of every order: a shell cut made one middle node on an edge
// and halved every cell around it; when all those halves are far below the limit they are
// joined back and the middle node, with the nodes the cut placed, leaves the mesh. An edge
// on a periodic wall or CONTACT interface joins together with its image edge.
#include <cmath>
#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"

namespace {

// Work lists: the edge shell (its own search uses lists 0-4), the partners, and the
// same for the image shell across a periodic wall or CONTACT interface.
constexpr int kShell = 5, kShellEdges = 6, kPartners = 8, kFaceCells = 9;
constexpr int kImageShell = 10, kImageEdges = 7, kImagePartners = 11;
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

// One shell ready to join: the halves around A-mid, their partners around mid-B, and
// which of the two lists survives.
struct shell_plan {
  lvector* cells;
  lvector* edges;
  lvector* partners;
  int A = 0, mid = 0, B = 0, first = 0;
  bool shell_kept = true;

  int kept(int i) const { return shell_kept ? (*cells)[i] : (*partners)[i]; }
  // The pair that holds the cell as either half, 0 when none does.
  int pair_of(int cell) const {
    for (int i = 1; i <= cells->length(); ++i)
      if ((*cells)[i] != 0 && ((*cells)[i] == cell || (*partners)[i] == cell)) return i;
    return 0;
  }
};

// The shell of A-mid qualifies when every half is within M, was cut along this edge,
// and has a partner across its cut face that agrees on the far end B.
bool plan_shell(compmesh& m, shell_plan& plan, double M) {
  lvector& cells = *plan.cells;
  lvector& partners = *plan.partners;
  const int A = plan.A, mid = plan.mid;
  if (m.edge_shell(A, mid, cells, *plan.edges) < -1) return false;
  partners.resize(cells.length());
  plan.B = 0;
  plan.first = 0;
  for (int i = 1; i <= cells.length(); ++i) {
    const int s = cells[i];
    partners[i] = 0;
    if (s == 0) continue;
    int hs, ls;
    if (!joinable(m, s, M) || !record_positions(m, s, hs, ls)) return false;
    if (m.NODIX(s, hs) != A || m.NODIX(s, ls) != mid) return false;
    const int p = m.NABOR(s, hs);
    int hp, lp;
    if (!joinable(m, p, M) || !record_positions(m, p, hp, lp)) return false;
    if (m.NODIX(p, lp) != mid || m.NABOR(p, hp) != s) return false;
    const int b = m.NODIX(p, hp);
    if (b == A || (plan.B != 0 && b != plan.B)) return false;
    plan.B = b;
    // Checked before anything is joined, so a bad pair leaves the shell whole.
    if (!new_half(m, p) && !new_half(m, s)) Thrower::internal_error("BAD CELL PAIR");
    partners[i] = p;
    if (plan.first == 0) plan.first = i;
  }
  if (plan.first == 0) return false;
  for (int i = 1; i <= cells.length(); ++i)
    if (cells[i] != 0 && !joins_soundly(m, cells[i], partners[i], A, plan.B, mid)) return false;
  // The list holding the lower first number survives, as cells are numbered.
  plan.shell_kept = partners[plan.first] >= cells[plan.first];
  return true;
}

// The image of a node on a linked cell: its IMAGE when that is a vertex there, else the
// node itself when it is one (an end without an image stands for itself); 0 neither.
int image_in(const compmesh& m, int node, int cell) {
  const int image = node <= m.IMAGE.length() ? m.IMAGE[node] : 0;
  if (image > 0 && vertex_position(m, cell, image) > 0) return image;
  return vertex_position(m, cell, node) > 0 ? node : 0;
}

// The edge the shell's linked faces face (a periodic wall or CONTACT interface through
// the edge). Each face through the joined edge is the union of a half's face and its
// partner's; both must be linked or neither, to halves of one image pair.
struct shell_links {
  bool any = false, bad = false;
  int A = 0, mid = 0, B = 0;
};

shell_links links_of(const compmesh& m, const shell_plan& plan) {
  shell_links out;
  const lvector& cells = *plan.cells;
  const lvector& partners = *plan.partners;
  auto agree = [&out](int& have, int x) {
    if (x == 0 || (have != 0 && have != x)) out.bad = true;
    else have = x;
  };
  for (int i = 1; i <= cells.length(); ++i) {
    const int s = cells[i], p = partners[i];
    if (s == 0) continue;
    for (int v = 1; v <= 4; ++v) {
      const int x = m.NODIX(s, v);
      if (x == plan.A || x == plan.mid) continue;
      const int ls = m.NABOR(s, v), lp = m.NABOR(p, vertex_position(m, p, x));
      if (ls >= 0 && lp >= 0) continue;
      if (ls >= 0 || lp >= 0) {
        out.bad = true;
        continue;
      }
      out.any = true;
      agree(out.A, image_in(m, plan.A, -ls));
      agree(out.mid, image_in(m, plan.mid, -ls));
      agree(out.mid, image_in(m, plan.mid, -lp));
      agree(out.B, image_in(m, plan.B, -lp));
    }
  }
  return out;
}

// Linked faces through the joined edge must lead to halves that join as one pair of the
// other shell, and no outer face of one shell may border the other (its cells go).
bool links_in_step(const compmesh& m, const shell_plan& from, const shell_plan& to) {
  const lvector& cells = *from.cells;
  const lvector& partners = *from.partners;
  for (int i = 1; i <= cells.length(); ++i) {
    const int s = cells[i], p = partners[i];
    if (s == 0) continue;
    for (int v = 1; v <= 4; ++v) {
      const int x = m.NODIX(s, v);
      if (x == from.mid) {
        const int outer_s = std::abs(m.NABOR(s, v)), outer_p = std::abs(m.NABOR(p, vertex_position(m, p, from.mid)));
        if (&from != &to && ((outer_s != 0 && to.pair_of(outer_s) != 0) || (outer_p != 0 && to.pair_of(outer_p) != 0)))
          return false;
        continue;
      }
      if (x == from.A) continue;
      const int ls = m.NABOR(s, v), lp = m.NABOR(p, vertex_position(m, p, x));
      if (ls >= 0) continue;
      const int j = to.pair_of(-ls);
      if (j == 0 || j != to.pair_of(-lp) || -ls == -lp) return false;
      // The image half of this half: the one holding the image of A.
      if (vertex_position(m, -ls, to.A) == 0 || vertex_position(m, -lp, to.B) == 0) return false;
      // Every vertex of both faces has its image on the linked cell (a node on two walls
      // has one image only).
      for (int t = 1; t <= 4; ++t) {
        if (t != v && image_in(m, m.NODIX(s, t), -ls) == 0) return false;
        const int y = m.NODIX(p, t);
        if (y != x && image_in(m, y, -lp) == 0) return false;
      }
    }
  }
  return true;
}

// Before the joins: for each pair of the plan, its two vertices off the edge and, for each,
// the cell its half's linked face opposite that vertex faces (0 when not linked).
void note_links(const compmesh& m, const shell_plan& from, lvector& notes) {
  const lvector& cells = *from.cells;
  notes.resize(4 * cells.length());
  notes.fill(0);
  for (int i = 1; i <= cells.length(); ++i) {
    const int s = cells[i];
    if (s == 0) continue;
    int slot = 4 * (i - 1) + 1;
    for (int v = 1; v <= 4; ++v) {
      const int x = m.NODIX(s, v), link = m.NABOR(s, v);
      if (x == from.A || x == from.mid) continue;
      notes[slot] = x;
      notes[slot + 1] = link < 0 ? -link : 0;
      slot += 2;
    }
  }
}

// Joins every pair of the shell, then links the faces through the joined edge: each kept
// cell meets the kept cell of the next pair (a boundary face none).
int join_shell(compmesh& m, const shell_plan& plan) {
  const lvector& cells = *plan.cells;
  int pairs = 0;
  for (int i = 1; i <= cells.length(); ++i) {
    if (cells[i] == 0) continue;
    join_pair(m, cells[i], (*plan.partners)[i], plan.kept(i), plan.A, plan.B, plan.mid);
    ++pairs;
  }
  lvector& around = m.scratch[kFaceCells];
  for (int i = 1; i <= cells.length(); ++i) {
    if (cells[i] == 0) continue;
    const int k = plan.kept(i);
    for (int v = 1; v <= 4; ++v) {
      const int x = m.NODIX(k, v);
      if (x == plan.A || x == plan.B) continue;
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

// After both joins: the joined faces on the wall face each other again, each kept cell
// naming the kept cell of its image pair, negated, across the face of the image nodes.
void relink(compmesh& m, const shell_plan& from, const shell_plan& to, const lvector& notes) {
  const lvector& cells = *from.cells;
  for (int i = 1; i <= cells.length(); ++i) {
    if (cells[i] == 0) continue;
    const int k = from.kept(i);
    for (int slot = 4 * (i - 1) + 1; slot < 4 * i; slot += 2) {
      const int x = notes[slot], linked = notes[slot + 1];
      if (linked == 0) continue;
      const int image = to.kept(to.pair_of(linked));
      const int v = vertex_position(m, k, x);
      int opposite = 0;
      for (int u = 1; u <= 4; ++u) {
        bool on_face = false;
        for (int t = 1; t <= 4; ++t)
          if (t != v && image_in(m, m.NODIX(k, t), image) == m.NODIX(image, u)) on_face = true;
        if (!on_face) opposite = u;
      }
      m.NABOR(k, v) = -image;
      m.NABOR(image, opposite) = -k;
    }
  }
}

}  // namespace

int comprefine::merge_cell3(compmesh& m, int c, double M) {
  TRACE("comprefine::merge_cell3");
  if (c < 1 || c > m.NCELLS || !m.cell_in_use(c) || (m.CELLFLAGS[c] & kSplitCell)) return 0;
  int high, low;
  if (!record_positions(m, c, high, low)) return 0;
  shell_plan main{&m.scratch[kShell], &m.scratch[kShellEdges], &m.scratch[kPartners]};
  main.A = m.NODIX(c, high);
  main.mid = m.NODIX(c, low);
  if (!plan_shell(m, main, M)) return 0;
  if (m.basis != tet4 && m.basis != tet10 && m.basis != tet20) Thrower::internal_error("BAD ORDER");
  const shell_links links = links_of(m, main);
  if (links.bad) return 0;
  if (!links.any) return join_shell(m, main);
  // A wall through the edge: its image edge (the edge itself when the links stay within
  // its own shell) must join in step, or the two sides of the wall would no longer match.
  const bool own = links.A == main.A && links.mid == main.mid;
  shell_plan image{&m.scratch[kImageShell], &m.scratch[kImageEdges], &m.scratch[kImagePartners]};
  if (own) {
    if (links.B != main.B) return 0;
  } else {
    image.A = links.A;
    image.mid = links.mid;
    if (!plan_shell(m, image, M) || image.B != links.B) return 0;
    const shell_links back = links_of(m, image);
    if (back.bad || !back.any || back.A != main.A || back.mid != main.mid || back.B != main.B) return 0;
    for (int i = 1; i <= image.cells->length(); ++i)
      if ((*image.cells)[i] != 0 && main.pair_of((*image.cells)[i]) != 0) return 0;
  }
  const shell_plan& other = own ? main : image;
  if (!links_in_step(m, main, other) || (!own && !links_in_step(m, image, main))) return 0;
  // The edge lists are not needed once the shells are planned.
  lvector& notes = *main.edges;
  note_links(m, main, notes);
  int pairs = own ? 0 : join_shell(m, image);
  pairs += join_shell(m, main);
  relink(m, main, other, notes);
  return pairs;
}
