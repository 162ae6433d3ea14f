// Quality passes of tetrahedral meshes: over-long edges at interior nodes and flat cells
// removed by re-triangulating the ring of nodes around an edge.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "baselib/numerics/segment3.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh3.h"
#include "engine/mesh/nodering.h"
#include "engine/record/program_switches.h"

namespace {

// Volume of the regular tetrahedron of unit edge.
constexpr double kRegularVolume = 0.11785;

// The two vertices of a shell cell off the edge (a, b).
void off_edge(const compmesh& m, int cell, int a, int b, int& u, int& v) {
  u = v = 0;
  for (int k = 1; k <= 4; ++k) {
    const int n = m.NODIX(cell, k);
    if (n == a || n == b) continue;
    (u == 0 ? u : v) = n;
  }
}

// The cells around edge (a, b) in a's order, as common_cells gives them: between edits a
// cell's row and its nodes' cell lists agree, and b is looked for among the cell's four
// nodes rather than in b's list of some twenty cells.
void edge_shell(const compmesh& m, lvector& shell, int a, int b) {
  shell.resize(0);
  if (a == 0 || b == 0) return;
  const lvector& cells = m.NODECELLS[a];
  for (int i = 1; i <= cells.length(); ++i) {
    const int32_t* row = m.NODIX.row(cells[i]);
    bool has_b = false;
    for (int j = 0; j < m.nodes_per_cell; ++j) has_b |= row[j] == b;
    if (has_b) shell.push(cells[i]);
  }
}

// A shell that the hull cuts open (a face through the edge without a neighbour in
// the shell) has no ring to re-triangulate.
bool open_shell(const compmesh& m, const lvector& shell, int a, int b) {
  for (int i = 1; i <= shell.length(); ++i) {
    const int c = shell[i];
    for (int k = 1; k <= 4; ++k) {
      const int n = m.NODIX(c, k);
      if (n != a && n != b && !shell.find(m.NABOR(c, k))) return true;
    }
  }
  return false;
}

// Splits both edges of an opposite pair at their midpoints and merges the two new
// nodes: the flat cell's two close edges then meet in one node.
void split_and_collapse(compmesh& m, int p0, int p1, int q0, int q1) {
  const int u = m.split_pair3(p0, p1);
  if (m.scale_on) m.SCALE[u] = 0.5 * (m.SCALE[p0] + m.SCALE[p1]);
  const int v = m.split_pair3(q0, q1);
  if (m.scale_on) m.SCALE[v] = 0.5 * (m.SCALE[q0] + m.SCALE[q1]);
  m.collapse_keep_boundary(u, v);
}

// Room for the cells around the node that a cut-and-merge would make; a larger star is
// not cut.
constexpr int kStarRoom = 160;
// Just below 1, by far more than two roundings: a square length at most ratio x product
// x this is below ratio x product exactly.
constexpr double kShortLeg = 1 - 1e-12;

// The faces opposite the merged node in its new cells, oriented alike.
struct merged_star {
  int tri[kStarRoom][3];
  int count = 0;
};

// Adds to the star the halves that cutting edge (a, b) at its middle makes of the cells
// around it (the flat cell left out, it vanishes in the merge), with the merged node at
// `at`. False when a half would not be positive or the star outgrows its room.
bool add_halves(const compmesh& m, const lvector& shell, int flat, int a, int b, const dpoint3& at, double least,
                merged_star& s) {
  for (int i = 1; i <= shell.length(); ++i) {
    const int c = shell[i];
    if (c == flat) continue;
    for (int end = 0; end < 2; ++end) {
      const int gone = end == 0 ? a : b;
      int k = 0;
      dpoint3 corner[4];
      for (int j = 1; j <= 4; ++j) {
        const int n = m.NODIX(c, j);
        if (n == gone) k = j;
        corner[j - 1] = n == gone ? at : m.POS[n];
      }
      if (k == 0 || !(tet_volume(corner[0], corner[1], corner[2], corner[3]) > least)) return false;
      if (s.count == kStarRoom) return false;
      const uint8_t* f = tet_face_nodes[1][k];
      int* t = s.tri[s.count++];
      for (int j = 0; j < 3; ++j) t[j] = m.NODIX(c, f[j + 1]);
    }
  }
  return true;
}

// Whether cutting the opposite edges (p0, p1) and (q0, q1) of a flat cell at their
// middles and merging the two cuts (the merged node stays at the first cut) leaves a
// sound mesh: every new cell positive, and the faces around the merged node one closed
// surface, each of its edges joining exactly two faces of opposite turn. Without this
// a cut could stack cells on one face or pinch the mesh at one node, which nothing
// after it can mend.
bool cut_is_sound(compmesh& m, int flat, int p0, int p1, int q0, int q1, double shortest) {
  const double least = 1e-12 * shortest * shortest * shortest;
  const dpoint3 at = 0.5 * (m.POS[p0] + m.POS[p1]);
  merged_star s;
  lvector& shell = m.shell;
  edge_shell(m, shell, p0, p1);
  if (!add_halves(m, shell, flat, p0, p1, at, least, s)) return false;
  edge_shell(m, shell, q0, q1);
  if (!add_halves(m, shell, flat, q0, q1, at, least, s)) return false;
  if (s.count < 4) return false;
  // Each turned edge once, and its reverse once.
  for (int i = 0; i < s.count; ++i)
    for (int e = 0; e < 3; ++e) {
      const int x = s.tri[i][e], y = s.tri[i][(e + 1) % 3];
      int same = 0, reverse = 0;
      for (int j = 0; j < s.count; ++j)
        for (int f = 0; f < 3; ++f) {
          const int u = s.tri[j][f], v = s.tri[j][(f + 1) % 3];
          same += u == x && v == y;
          reverse += u == y && v == x;
        }
      if (same != 1 || reverse != 1) return false;
    }
  // One closed surface around one node: V - E + F = 2, with E = 3F / 2.
  int vertices = 0;
  for (int i = 0; i < s.count; ++i)
    for (int e = 0; e < 3; ++e) {
      const int x = s.tri[i][e];
      bool earlier = false;
      for (int j = 0; j <= i && !earlier; ++j)
        for (int f = 0; f < 3 && !earlier; ++f) earlier = (j < i || f < e) && s.tri[j][f] == x;
      vertices += !earlier;
    }
  return 2 * vertices - s.count == 4;
}

// Whether every triangulation of the ring has the rms length of its diagonals at least
// `most`, so that none can replace the shell: a triangulation of n corners draws n - 3
// distinct diagonals, whose squares add to at least the n - 3 smallest of all. The
// margin lies far above the rounding of either sum.
bool diagonals_too_long(const compmesh& m, const lvector& ring, double most) {
  const int n = ring.length();
  if (n <= 3) return false;
  const int need = n - 3;
  double least[nodering::kLargestRing];  // the smallest squares so far, rising
  int have = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 2; j <= n; ++j) {
      if (i == 1 && j == n) continue;
      const double d = m.POS[ring[i]].distance2(m.POS[ring[j]]);
      if (have == need && !(d < least[need - 1])) continue;
      int k = have < need ? have++ : need - 1;
      for (; k > 0 && least[k - 1] > d; --k) least[k] = least[k - 1];
      least[k] = d;
    }
  double sum = 0;
  for (int k = 0; k < need; ++k) sum += least[k];
  return sum >= need * most * most * (1 + 1e-4);
}

// Whether segment_distance3 of segments p0-p1 and q0-q1 surely comes out at least
// `least`: segments lie no nearer than their lines, |w . (u x v)| / |u x v|, and the
// computed distance, between points within a few roundings of each segment, falls short
// of the true one by far less than the slack here. False when that cannot be told.
bool surely_apart(const dpoint3& p0, const dpoint3& p1, const dpoint3& q0, const dpoint3& q1, double least) {
  const dpoint3 u = p1 - p0, v = q1 - q0, w = q0 - p0;
  const dpoint3 n = cross(u, v);
  auto span = [](const dpoint3& a) { return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z); };
  const double L = std::max({span(u), span(v), span(w)});
  const double M = std::max({span(p0), span(p1), span(q0), span(q1)});
  constexpr double kSlack = 1e-12;
  const double triple = std::fabs(dot(w, n)) - kSlack * L * L * L;
  const double normal = n.magnitude() + kSlack * L * L;
  return triple >= (least * (1 + kSlack) + kSlack * (M + L)) * normal;
}

bool removed_before(const compmesh& m, int p, int r) { return m.removed_edges.contains(p, r); }

}  // namespace

namespace compmesh3 {

void block_blinks(compmesh& m, lvector& blocked, const lvector& ring) {
  blocked.resize(0);
  const int n = ring.length();
  for (int i = 1; i <= n; ++i)
    for (int j = i + 2; j <= n; ++j)
      if (!(i == 1 && j == n) && m.common_face(ring[i], ring[j]) > 0) blocked.push(i * 256 + j);
}

bool remove_edge(compmesh& m, int a, int b, double factor) {
  nodering work;
  return remove_edge(m, a, b, factor, work);
}

bool remove_edge(compmesh& m, int a, int b, double factor, nodering& nr) {
  const double G = 0.5 * (m.SCALE[a] + m.SCALE[b]);
  lvector& shell = m.shell;
  edge_shell(m, shell, a, b);
  if (shell.length() == 0) return false;
  const int region = m.CELLREG[shell[1]];
  for (int i = 2; i <= shell.length(); ++i)
    if (m.CELLREG[shell[i]] != region) return false;
  // The ring: the shell walked around the edge, each cell adding its new off-edge
  // vertex; the last cell closes it on the first.
  lvector& ring = m.scratch[6];
  lvector& ordered = m.scratch[7];
  ring.resize(0);
  ordered.resize(0);
  int u, v;
  off_edge(m, shell[1], a, b, u, v);
  ordered.push(shell[1]);
  ring.push(u);
  ring.push(v);
  while (ordered.length() < shell.length()) {
    const int last = ring[ring.length()];
    int next = 0, w = 0;
    for (int i = 1; i <= shell.length() && !next; ++i) {
      const int c = shell[i];
      if (ordered.find(c)) continue;
      int p, q;
      off_edge(m, c, a, b, p, q);
      if (p == last || q == last) {
        next = c;
        w = p == last ? q : p;
      }
    }
    // Cells around the edge that do not close into one ring (the mesh folded there)
    // have nothing to re-triangulate: the edge stays, and the layer's check tells.
    if (!next) return false;
    ordered.push(next);
    if (ordered.length() < shell.length()) ring.push(w);
    else if (w != ring[1]) return false;
  }
  const int n = ring.length();
  if (n != shell.length()) return false;
  if (n > nodering::kLargestRing) return false;
  if (diagonals_too_long(m, ring, factor * G)) return false;
  // Most edges fail on their diagonals, told from the rows alone; only the rest read the
  // shell's neighbours (the walk above goes over an open shell as well, and fails or
  // ends here).
  if (open_shell(m, shell, a, b)) return false;
  const int D = m.tet_volume(ring[1], ring[2], a, b) > 0 ? a : b;
  const int E = D == a ? b : a;
  lmatrix& saved = m.saved_faces;
  m.save_face_bdids(saved, ordered);
  lvector& blocked = m.scratch[8];
  block_blinks(m, blocked, ring);
  const int count = nr.triangulate(m, D, ring, blocked, 0);
  if (count == 0 || !(nr.value < factor * G)) return false;
  const double smallest = 0.2 * kRegularVolume * G * G * G;
  for (int k = 0; k < count; ++k) {
    const int p = nr.triangles[k][0], q = nr.triangles[k][1], r = nr.triangles[k][2];
    if (m.tet_volume(q, p, r, D) < smallest || m.tet_volume(q, r, p, E) < smallest) return false;
    if (k + 1 < count && removed_before(m, p, r)) return false;
  }
  // The shell leaves its nodes; exactly 2 (n - 2) cells take its place.
  for (int i = 1; i <= ordered.length(); ++i)
    for (int k = 1; k <= 4; ++k) m.remove_nodecell(m.NODIX(ordered[i], k), ordered[i]);
  lvector& made = m.scratch[9];
  made.resize(0);
  for (int k = 0; k < 2 * count; ++k) made.push(k < ordered.length() ? ordered[k + 1] : m.new_cell(region));
  for (int i = 2 * count + 1; i <= ordered.length(); ++i) m.delete_cell(ordered[i]);
  for (int k = 0; k < count; ++k) {
    const int p = nr.triangles[k][0], q = nr.triangles[k][1], r = nr.triangles[k][2];
    const int rows[2][4] = {{q, p, r, D}, {q, r, p, E}};
    for (int h = 0; h < 2; ++h) {
      const int c = made[2 * k + h + 1];
      m.CELLFLAGS[c] = kInUse;
      m.CELLREG[c] = region;
      for (int s = 1; s <= 4; ++s) {
        m.NODIX(c, s) = rows[h][s - 1];
        m.NABOR(c, s) = 0;
        m.new_nodecell(rows[h][s - 1], c);
      }
    }
  }
  // Only the new cells' faces changed partners: each finds its partner and tells it,
  // which leaves every other cell of D and E with the neighbours it had.
  lvector& holders = m.scratch[11];
  for (int i = 1; i <= made.length(); ++i) m.naborize_cell3(made[i], holders);
  m.restore_face_bdids(saved, made);
  m.removed_from.push(D);
  m.removed_to.push(E);
  m.removed_edges.insert(D, E);
  return true;
}

int scan_legs3(compmesh& m, double factor, int region) {
  TRACE("compmesh3::scan_legs3");
  const uint32_t start = clock_ms(0);
  int removed = 0;
  nodering work;
  const double least = factor * factor;
  // The node whose legs last met each node.
  std::vector<int32_t> met(static_cast<size_t>(m.NODES) + 1, 0);
  for (int n = 1; n <= m.NODES; ++n) {
    // The walk reads rows of cells all over the mesh: the next node's cell list and the
    // rows of the one after are asked for ahead.
    if (n + 2 <= m.NODES && m.NODECELLS[n + 2].length() > 0) __builtin_prefetch(&m.NODECELLS[n + 2][1]);
    if (n + 1 <= m.NODES) {
      const lvector& next = m.NODECELLS[n + 1];
      for (int i = 1; i <= next.length(); ++i) __builtin_prefetch(m.NODIX.row(next[i]));
    }
    if (m.node_in_use(n) && m.NODEKIND[n] == interior_node && (region == 0 || m.KINDEX[n] == region)) {
      // The longest leg off the node's faces, the first in neighbour order among equals,
      // counts only when it passes the threshold: legs below it are passed over before
      // the face test, and a neighbour met again in a later cell would have its ratio
      // again, which never beats the one it set (the ratio only grows, and the face test
      // asks the nodes' kinds alone): each neighbour is measured once.
      const lvector& cells = m.NODECELLS[n];
      const dpoint3 at = m.POS[n];
      const double size = m.SCALE[n];
      int longest = 0;
      double ratio = least;
      for (int i = 1; i <= cells.length(); ++i) {
        const int32_t* row = m.NODIX.row(cells[i]);
        for (int j = 0; j < m.nodes_per_cell; ++j) {
          const int k = row[j];
          if (k == n || k == 0 || met[static_cast<size_t>(k)] == n) continue;
          met[static_cast<size_t>(k)] = n;
          const double d2 = at.distance2(m.POS[k]), q = size * m.SCALE[k];
          // A leg that is surely short by a product is passed over without its quotient:
          // d2 below ratio q by more than the product's rounding has d2 / q <= ratio.
          if (d2 <= ratio * q * kShortLeg) continue;
          const double r = d2 / q;
          if (r > ratio && m.common_face(n, k) == 0) {
            ratio = r;
            longest = k;
          }
        }
      }
      if (longest && remove_edge(m, n, longest, factor, work)) ++removed;
    }
    if (n % 4096 == 0) m.test_interrupt();
  }
  if (program_switches.GRID[0])
    std::fprintf(thread_out(), "SCAN_LEGS3 TIME = %d MS\n", static_cast<int>(clock_ms(start)));
  return removed;
}

int scan_flat_cells(compmesh& m, double, int region) {
  TRACE("compmesh3::scan_flat_cells");
  const uint32_t start = clock_ms(0);
  int treated = 0;
  nodering work;
  const int cells = m.NCELLS;
  for (int c = 1; c <= cells; ++c) {
    if (c % 4096 == 0) m.test_interrupt();
    // The corners of a cell a few rows on are asked for ahead.
    if (c + 4 <= cells)
      for (int k = 1; k <= 4; ++k) __builtin_prefetch(&m.POS[m.NODIX(c + 4, k)]);
    if (!m.cell_in_use(c) || (region != 0 && m.CELLREG[c] != region)) continue;
    double length[7];
    int ends[7][2];
    double shortest = 1e300;
    for (int e = 1; e <= 6; ++e) {
      ends[e][0] = m.NODIX(c, tet_edge_nodes[1][e][1]);
      ends[e][1] = m.NODIX(c, tet_edge_nodes[1][e][2]);
      length[e] = m.POS[ends[e][0]].distance(m.POS[ends[e][1]]);
      shortest = std::min(shortest, length[e]);
    }
    const double V = m.cell_volume(c);
    // Most cells are far from flat: three cheap line distances tell so without the
    // segment distances.
    const double near = 0.4 * shortest;
    if (!(V < 0)) {
      bool apart = true;
      for (int e = 1; e <= 3 && apart; ++e)
        apart = surely_apart(m.POS[ends[e][0]], m.POS[ends[e][1]], m.POS[ends[e + 3][0]], m.POS[ends[e + 3][1]], near);
      if (apart) continue;
    }
    double closest = 1e300, gaps[4];
    for (int e = 1; e <= 3; ++e) {
      const int o = e + 3;
      gaps[e] = segment_distance3(m.POS[ends[e][0]], m.POS[ends[e][1]], m.POS[ends[o][0]], m.POS[ends[o][1]]);
      closest = std::min(closest, gaps[e]);
    }
    if (!(V < 0 || closest < near)) continue;
    // Only a cell that is treated asks which of its edges lie on a face.
    bool blocked[7];
    for (int e = 1; e <= 6; ++e) blocked[e] = m.common_face(ends[e][0], ends[e][1]) > 0;
    double closest_free = 1e300;
    int free_pair = 0;
    for (int e = 1; e <= 3; ++e)
      if (!blocked[e] && !blocked[e + 3] && gaps[e] < closest_free) {
        closest_free = gaps[e];
        free_pair = e;
      }
    bool tried[7] = {}, done = false;
    for (int attempt = 0; attempt < 6; ++attempt) {
      int pick = 0;
      for (int e = 1; e <= 6; ++e)
        if (!blocked[e] && !tried[e] && (pick == 0 || length[e] > length[pick])) pick = e;
      if (pick == 0) break;
      tried[pick] = true;
      if (remove_edge(m, ends[pick][0], ends[pick][1], 2, work)) {
        done = true;
        break;
      }
      // A failed edge steps back so that the next try takes the next longest.
      length[pick] *= 0.01;
    }
    // No removal helped: a free pair of opposite edges that (almost) touch is cut at
    // both midpoints and the cuts are merged.
    // A cut that would leave an unsound mesh is refused: the cell stays as it is and is
    // not counted, so the passes do not come back to it as if something had changed.
    if (!done && free_pair && (V < 0 || closest_free < 0.05 * shortest)) {
      const int e = free_pair, o = e + 3;
      if (cut_is_sound(m, c, ends[e][0], ends[e][1], ends[o][0], ends[o][1], shortest)) {
        split_and_collapse(m, ends[e][0], ends[e][1], ends[o][0], ends[o][1]);
        done = true;
      }
    }
    if (done) ++treated;
  }
  if (program_switches.GRID[0])
    std::fprintf(thread_out(), "SCAN_FLAT_CELLS TIME = %d MS\n", static_cast<int>(clock_ms(start)));
  return treated;
}

}  // namespace compmesh3
