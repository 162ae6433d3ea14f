// Neighbour links of line, triangle and tetrahedron meshes, node rings, the saved
// boundary ids of tetrahedron faces, diagonal swaps, side collapses and hole filling.
#include <cstdint>
#include <cstdlib>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/face_holders.h"
#include "engine/mesh/coremesh.h"

namespace {

// The side through a node at each position of a triangle row, walking counter-clockwise
// around it (vertices), or the side it lies on (side nodes of tri6 and tri9).
constexpr int kRingSlot[10] = {0, 2, 3, 1, 1, 2, 3, 1, 2, 3};

}  // namespace

// Rebuilds line links from the node lists. A node with fewer than two cells is a free end and
// leaves its slot at 0, and where more are listed the first two are used.
void coremesh::resolve_nabors1() {
  TRACE("coremesh1::resolve_nabors1");
  NABOR.fill(0);
  for (int i = 1; i <= NODES; ++i) {
    const lvector& cells = NODECELLS[i];
    if (!node_in_use(i) || cells.length() < 2) continue;
    int c = cells[1], d = cells[2];
    // Slot k is the end opposite node k, so a cell that starts at the node links through slot 2
    // and one that ends there through slot 1. Two cells that both start or both end at the node
    // are an error.
    if (NODIX(c, 1) == i && NODIX(d, 2) == i) {
      NABOR(c, 2) = d;
      NABOR(d, 1) = c;
    } else if (NODIX(c, 2) == i && NODIX(d, 1) == i) {
      NABOR(c, 1) = d;
      NABOR(d, 2) = c;
    } else {
      FILE* out = thread_out();
      std::fprintf(out, "Bad 1D Nabors (%d,%d)\n", c, d);
      print(out, "BAD 1D NABORS", 0);
      Thrower::internal_error("Bad 1D Nabors");
    }
  }
}

// Relinks a triangle mesh from scratch. Collapsed triangles go first, then every used node links
// the cells around it.
void coremesh::resolve_nabors2() {
  TRACE("coremesh2::resolve_nabors2");
  int dropped = 0;
  for (int c = 1; c <= NCELLS; ++c) {
    int a = NODIX(c, 1), b = NODIX(c, 2), d = NODIX(c, 3);
    // A repeated node leaves a side of no length and two sides on the same pair: (5, 5, 7) has
    // 5-5, 5-7 and 7-5, which would confuse the matching. Rows zeroed by delete_cell meet the test
    // too.
    if (a == b || b == d || a == d) {
      CELLFLAGS[c] &= static_cast<uint16_t>(~kInUse);
      ++dropped;
    }
  }
  // Comes before the linking because it also takes the dropped cells out of the node lists that
  // naborize2 reads.
  if (dropped > 0) compress_cells();
  NABOR.fill(0);
  for (int n = 1; n <= NODES; ++n)
    if (node_in_use(n) && NODECELLS[n].length() > 0) naborize2(n);
}

// Links those cells of the node that share a side. Sides without a match keep what they hold, so a
// caller that needs them open must clear them beforehand.
void coremesh::naborize2(int node) {
  TRACE("coremesh2::naborize2");
  if (!node_in_use(node)) return;
  const lvector& cells = NODECELLS[node];
  const int m = cells.length();
  if (m <= kMaskedCells) {
    // Linking writes only neighbour links: each cell's sides are read once, the pairs
    // then compared from them in the same order.
    int32_t from[kMaskedCells][3], to[kMaskedCells][3];
    // Side k + 1 is stored as its two end nodes in the cell's own direction.
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < 3; ++k) {
        from[i][k] = NODIX(cells[i + 1], tri_rotation[k + 1][2]);
        to[i][k] = NODIX(cells[i + 1], tri_rotation[k + 1][3]);
      }
    for (int i = 0; i < m; ++i)
      for (int j = i + 1; j < m; ++j)
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l)
            if (from[i][k] == to[j][l] && to[i][k] == from[j][l]) {
              // Matching sides run in opposite directions. For cells (1, 2, 3) and (3, 2, 4) the
              // side 2-3 is slot 1 of the first and slot 3 of the second, and both links are
              // written together.
              NABOR(cells[i + 1], k + 1) = cells[j + 1];
              NABOR(cells[j + 1], l + 1) = cells[i + 1];
            }
    return;
  }
  // A list too long for the fixed arrays gets the same test in the same order, reading the rows
  // directly.
  for (int i = 1; i <= cells.length(); ++i) {
    int a = cells[i];
    for (int j = i + 1; j <= cells.length(); ++j) {
      int b = cells[j];
      for (int k = 1; k <= 3; ++k) {
        int from = NODIX(a, tri_rotation[k][2]), to = NODIX(a, tri_rotation[k][3]);
        for (int l = 1; l <= 3; ++l) {
          if (from == NODIX(b, tri_rotation[l][3]) && to == NODIX(b, tri_rotation[l][2])) {
            NABOR(a, k) = b;
            NABOR(b, l) = a;
          }
        }
      }
    }
  }
}

// Links the faces of the cells in one region, or of all used cells when `region` is 0.
void coremesh::resolve_nabors3(int region) {
  TRACE("coremesh3::resolve_nabors3");
  lvector cells;
  for (int i = 1; i <= NCELLS; ++i)
    if (cell_in_use(i) && (region == 0 || CELLREG[i] == region)) cells.push(i);
  // Linking writes only neighbour links: every face's holders can be found first.
  face_holders holders;
  holders.find(*this, cells);
  for (int j = 1; j <= cells.length(); ++j)
    for (int f = 1; f <= 4; ++f)
      link_face3(cells[j], f, holders.count(j, f), holders.first(j, f), holders.second(j, f));
}

// Finds the holders of each of the cell's four faces through the node lists, which must already
// contain the cell itself. `holders` is the caller's scratch list, overwritten for each face.
void coremesh::naborize_cell3(int a, lvector& holders) {
  for (int i = 1; i <= 4; ++i) {
    const uint8_t* f = tet_face_nodes[1][i];
    const int n = common_cells3(holders, NODIX(a, f[1]), NODIX(a, f[2]), NODIX(a, f[3]));
    link_face3(a, i, n, n >= 1 ? holders[1] : 0, n >= 2 ? holders[2] : 0);
  }
}

// Links face i of cell a, given the number n of cells that hold it and the first two of them. Two
// holders make an inner face, one an outer face, and other counts stop the program.
void coremesh::link_face3(int a, int i, int n, int first, int second) {
  const uint8_t* f = tet_face_nodes[1][i];
  const int b = NODIX(a, f[1]), c = NODIX(a, f[2]), d = NODIX(a, f[3]);
  if (n == 2) {
    if (first != a && second != a) Thrower::internal_error("Neighbor Failure");
    const int e = first == a ? second : first;
    // The neighbour sees the face from its other side, so its nodes are sought in reversed order.
    // Failing to find them means that the two cells disagree in orientation.
    const int k = face_of_triple(e, b, d, c);
    if (k == 0) Thrower::internal_error("Neighbor Failure");
    NABOR(a, i) = e;
    NABOR(e, k) = a;
  } else if (n <= 1) {
    // The single holder has to be a itself. No holder, or a foreign one, shows that the node lists
    // and the cell rows are out of step.
    if (n == 0 || first != a) Thrower::internal_error("Neighbor Failure");
    NABOR(a, i) = 0;
  } else {
    char text[96];
    std::snprintf(text, sizeof text, "Too Many Neighbors for (%d,%d,%d)", b, c, d);
    std::fprintf(thread_out(), "%s\n", text);
    pause_quit(text);
  }
}

// Relinks the faces of the cells around a node. Faces through the node are settled from the node's
// own list, and the face opposite it needs a search, since its other holder need not touch the
// node.
void coremesh::naborize3(int node, lvector& holders) {
  const lvector& cells = NODECELLS[node];
  const int m = cells.length();
  // The mask method reads four nodes per row and gives each cell one bit of a 64-bit word, so
  // kMaskedCells must not exceed 64. Other cases go cell by cell.
  if (m > kMaskedCells || nodes_per_cell != 4) {
    for (int i = 1; i <= m; ++i) naborize_cell3(cells[i], holders);
    return;
  }
  // A face through the node is held by those of the node's cells that have its other
  // corners: each node of the cells gets the mask of the cells that have it (bit i - 1:
  // the cell at list position i), the rows read once for all their faces. A face off the
  // node is searched for as before.
  int32_t ids[4 * kMaskedCells];
  uint64_t masks[4 * kMaskedCells];
  uint8_t at[kMaskedCells][4];
  int distinct = 0;
  for (int i = 1; i <= m; ++i) {
    const int32_t* row = NODIX.row(cells[i]);
    for (int j = 0; j < 4; ++j) {
      int s = 0;
      while (s < distinct && ids[s] != row[j]) ++s;
      if (s == distinct) {
        // A node seen for the first time opens a slot. There are at most four per cell, which is
        // what the arrays are sized for.
        ids[distinct] = row[j];
        masks[distinct++] = 0;
      }
      masks[s] |= uint64_t{1} << (i - 1);
      // Remembers the slot of each corner, so the face loop can fetch its masks without searching
      // again.
      at[i - 1][j] = static_cast<uint8_t>(s);
    }
  }
  for (int i = 1; i <= m; ++i) {
    const int a = cells[i];
    for (int f = 1; f <= 4; ++f) {
      const uint8_t* t = tet_face_nodes[1][f];
      const int p = NODIX(a, t[1]), q = NODIX(a, t[2]), r = NODIX(a, t[3]);
      if (p != node && q != node && r != node) {
        const int n = common_cells3(holders, p, q, r);
        link_face3(a, f, n, n >= 1 ? holders[1] : 0, n >= 2 ? holders[2] : 0);
        continue;
      }
      uint64_t held = 0;
      if (p != 0 && q != 0 && r != 0) {
        const uint8_t* k = at[i - 1];
        // The bits left are the cells holding all three corners. With masks 7, 3 and 6 the result
        // is 2, the cell at list position 2 alone.
        held = masks[k[t[1] - 1]] & masks[k[t[2] - 1]] & masks[k[t[3] - 1]];
      }
      int32_t first = 0, second = 0;
      const int n = masked_cells(held, cells, first, second);
      link_face3(a, f, n, first, second);
    }
  }
}

void coremesh::naborize3(int node) {
  lvector holders;
  naborize3(node, holders);
}

// Puts the node's cells in walking order around it and returns what lies beyond the last one: the
// starting cell when the ring closes. Returns -1, with the list left as it was, when there are no
// cells or no order is found.
int coremesh::node_ring(int p) {
  lvector& cells = NODECELLS[p];
  const int m = cells.length();
  if (m == 0) return -1;
  lvector& L = ring_cells_;
  L.resize(m);
  // The side across which the walk leaves `cell` around p.
  auto step = [&](int cell) {
    int k = nodix_index(cell, p);
    return k >= 1 && k <= 9 ? NABOR(cell, kRingSlot[k]) : 0;
  };
  int s = 1;
  int a = cells[s];
  int current = a;
  L[1] = a;
  int j = 2;
  while (j <= m) {
    int next = step(current);
    if (next <= 0) {
      // The walk met an open side before placing all cells, so it began in the middle of the fan.
      // It starts over from the next listed cell, but at an interior node an open side already
      // means failure. For a fan 1-2-3 listed as 2, 3, 1, the third start succeeds.
      if (s == m || NODEKIND[p] == interior_node) return -1;
      a = cells[++s];
      L[1] = current = a;
      j = 2;
      continue;
    }
    // A closed sub-ring (the node pinches two sheets), a side held by more than two
    // cells that leads back into the cells placed (the first sub-ring's cells too), or a
    // link to a cell that does not hold the node: go on from the first listed cell not
    // yet placed, so that every cell stays in the list once and no other comes in.
    bool placed = cells.find(next) == 0;
    for (int h = 1; h < j && !placed; ++h) placed = L[h] == next;
    if (placed) {
      next = 0;
      for (int i = 1; i <= m && next == 0; ++i) {
        next = cells[i];
        for (int h = 1; h < j && next != 0; ++h)
          if (L[h] == next) next = 0;
      }
      // The closing test at the end compares with the start of the current sub-ring, so the start
      // moves along.
      a = next;
    }
    L[j++] = current = next;
  }
  int next = step(current);
  if (NODEKIND[p] == interior_node && next != a) return -1;
  // The list is replaced only here, after the last way to fail.
  cells.copy(L);
  return next;
}

// Rolls the node's ring until its first and last cells have different keys, so that no run of
// equal keys is split by the ends of the list. `keys` is indexed by cell number. Keys 1, 1, 2, 1
// become 2, 1, 1, 1 in two rolls.
void coremesh::align_nodecells(int p, const lvector& keys) {
  lvector& r = NODECELLS[p];
  const int m = r.length();
  if (m == 0 || keys[r[1]] != keys[r[m]]) return;
  // With a single key throughout, the first and last could not be made to differ and the rolling
  // would not end.
  bool mixed = false;
  for (int i = 1; i <= m && !mixed; ++i) mixed = keys[r[i]] != keys[r[1]];
  if (!mixed) return;
  while (keys[r[1]] == keys[r[m]]) roll_nodecells(p);
}

// Returns 1 when the cells cannot be ordered around the node or when a key occurs in two separate
// runs, as in 1, 2, 1, 3. The node's list may be left reordered.
int coremesh::ring_is_broken(int p, const lvector& keys) {
  if (node_ring(p) < 0) return 1;
  align_nodecells(p, keys);
  const lvector& r = NODECELLS[p];
  lvector& met = ring_keys_;
  met.resize(0);
  if (r.length() == 0) return 0;
  met.push(keys[r[1]]);
  for (int i = 2; i <= r.length(); ++i) {
    int key = keys[r[i]];
    // An equal key continues the current run. Only a change of key is looked up among those met.
    if (key == keys[r[i - 1]]) continue;
    if (met.find(key) > 0) return 1;
    met.push(key);
  }
  return 0;
}

// Records each face with a positive boundary id as its three nodes and the id. Keyed by nodes, the
// ids can be put back after the cells have been rebuilt, as long as the nodes keep their numbers.
void coremesh::save_face_bdids(lmatrix& rows, const lvector& cells) const {
  rows.Resize(0, 4, 4 * cells.length());
  for (int i = 1; i <= cells.length(); ++i) {
    int a = cells[i];
    if (a <= 0) continue;
    for (int j = 1; j <= 4; ++j) {
      if (BDID(a, j) <= 0) continue;
      const uint8_t* f = tet_face_nodes[1][j];
      int r = rows.rows + 1;
      // When the rows are full, the room is doubled instead of growing row by row.
      rows.Resize(r, 4, rows.allocated_rows() < r ? 2 * r : 0);
      rows(r, 1) = NODIX(a, f[1]);
      rows(r, 2) = NODIX(a, f[2]);
      rows(r, 3) = NODIX(a, f[3]);
      rows(r, 4) = BDID(a, j);
    }
  }
}

void coremesh::restore_face_bdids(const lmatrix& rows, const lvector& cells) {
  for (int i = 1; i <= cells.length(); ++i) {
    int a = cells[i];
    if (a <= 0) continue;
    for (int j = 1; j <= 4; ++j) {
      const uint8_t* f = tet_face_nodes[1][j];
      int b = NODIX(a, f[1]), c = NODIX(a, f[2]), d = NODIX(a, f[3]);
      // Cleared first, so a face without a saved row ends with no id.
      BDID(a, j) = 0;
      for (int r = 1; r <= rows.rows; ++r) {
        int p = rows(r, 1), q = rows(r, 2), s = rows(r, 3);
        // Any cyclic turn of the saved triple matches, but not its reverse: (4, 7, 9) fits (7, 9,
        // 4) and not (4, 9, 7).
        if ((p == b && q == c && s == d) || (p == c && q == d && s == b) || (p == d && q == b && s == c))
          BDID(a, j) = rows(r, 4);
      }
    }
  }
}

int coremesh::node_on_face(int node, int face, int cell) const {
  int order, count;
  switch (basis) {
    case tet4:
      order = 1, count = 3;
      break;
    case tet10:
      order = 2, count = 6;
      break;
    case tet20:
      order = 3, count = 9;
      break;
    default:
      return 0;
  }
  for (int j = 1; j <= count; ++j)
    if (NODIX(cell, tet_face_nodes[order][face][j]) == node) return 1;
  return 0;
}

// Exchanges the side shared by a and c for the one joining their opposite vertices, at positions
// va and vc. With both positions 1, a = (1, 2, 3) and c = (4, 3, 2) become (1, 2, 4) and (4, 3,
// 1).
void coremesh::swap_diagonal(int a, int va, int c, int vc) {
  const uint8_t* R = tri_rotation[va];
  const uint8_t* Q = tri_rotation[vc];
  int g = NODIX(a, R[1]), h = NODIX(a, R[2]), m = NODIX(a, R[3]);
  int f = NODIX(c, Q[1]);
  // The two outer sides that change owner are read, with their ids, before the rows are
  // overwritten. The other two outer sides stay with their cells.
  int t = NABOR(a, R[2]), o = NABOR(c, Q[2]);
  int bt = BDID(a, R[2]), bo = BDID(c, Q[2]);
  NODIX(a, R[3]) = f;
  NABOR(a, R[1]) = o;
  NABOR(a, R[2]) = c;
  BDID(a, R[1]) = bo;
  BDID(a, R[2]) = 0;
  NODIX(c, Q[3]) = g;
  NABOR(c, Q[1]) = t;
  NABOR(c, Q[2]) = a;
  BDID(c, Q[1]) = bt;
  BDID(c, Q[2]) = 0;
  // The outer neighbours still name the former owners, so their back links are changed to match.
  fix_nabor(t, a, c);
  fix_nabor(o, c, a);
  remove_nodecell(m, a);
  remove_nodecell(h, c);
  new_nodecell(g, c);
  new_nodecell(f, a);
}

// Merges node `gone` into `keep` by removing the triangles a and b on their common side. An empty
// `cells` is filled with the cells of both nodes, otherwise the caller's list is used.
void coremesh::collapse_edge2(int keep, int gone, int a, int b, lvector& cells) {
  // Found before the links change, as `close` needs to know which side of each removed cell was
  // shared.
  int da = a > 0 ? nabor_index(a, b) : 0;
  int db = b > 0 ? nabor_index(b, a) : 0;
  if (cells.length() == 0) {
    cells.merge_unique(NODECELLS[keep]);
    cells.merge_unique(NODECELLS[gone]);
  }
  cells.remove(a);
  cells.remove(b);
  for (int i = 1; i <= cells.length(); ++i) {
    int c = cells[i];
    for (int k = 1; k <= 3; ++k) {
      int v = NODIX(c, k);
      if (v == gone) {
        NODIX(c, k) = keep;
      } else {
        if (a > 0) remove_nodecell(v, a);
        if (b > 0) remove_nodecell(v, b);
      }
    }
  }
  NODECELLS[keep].copy(cells);
  // The cells on the side go; the neighbours on their two other sides meet.
  auto close = [&](int cell, int d) {
    if (cell <= 0 || d <= 0) return;
    // With neighbours 5 and 9 on its other two sides, the removed cell drops out and 5 and 9 link
    // to each other. If one is missing, the other gets the open link.
    int x = NABOR(cell, tri_rotation[d][2]), y = NABOR(cell, tri_rotation[d][3]);
    if (x > 0) replace_nabor(x, cell, y);
    if (y > 0) replace_nabor(y, cell, x);
    CELLFLAGS[cell] &= static_cast<uint16_t>(~kInUse);
  };
  close(a, da);
  close(b, db);
  drop_node(gone);
}

// The form for lines, triangles and tetrahedra: the cells holding both nodes vanish, and the rest
// have `drop` replaced by `keep`. `shared` returns the vanished cells.
void coremesh::collapse_edge(int keep, int drop, lvector& cells, lvector& shared) {
  if (cells.length() == 0) {
    cells.merge_unique(NODECELLS[keep]);
    cells.merge_unique(NODECELLS[drop]);
  }
  common_cells(shared, keep, drop);
  for (int i = 1; i <= shared.length(); ++i) cells.remove(shared[i]);
  for (int i = 1; i <= cells.length(); ++i) {
    int c = cells[i];
    for (int j = 1; j <= nodes_per_cell; ++j) {
      int n = NODIX(c, j);
      if (n == drop) {
        NODIX(c, j) = keep;
      } else if (n > 0) {
        // The vanished cells must leave these lists before relinking, or a face search could count
        // them as holders.
        for (int s = 1; s <= shared.length(); ++s) remove_nodecell(n, shared[s]);
      }
    }
  }
  NODECELLS[keep].copy(cells);
  if (dim == 2) naborize2(keep);
  else if (dim == 3) naborize3(keep);
  for (int s = 1; s <= shared.length(); ++s) CELLFLAGS[shared[s]] &= static_cast<uint16_t>(~kInUse);
  drop_node(drop);
}

// Closes triangular gaps in a triangle mesh: an open side without boundary id whose ends share a
// third neighbouring node gets a new triangle.
void coremesh::fill_holes() {
  if (dim != 2) return;
  lvector around_a, around_b;
  // Fixed before triangles are added, so the new ones are not scanned themselves.
  const int n = NCELLS;
  for (int i = 1; i <= n; ++i) {
    if (!cell_in_use(i)) continue;
    for (int k = 1; k <= 3; ++k) {
      if (NABOR(i, k) != 0 || BDID(i, k) != 0) continue;
      int a = NODIX(i, tri_rotation[k][2]), b = NODIX(i, tri_rotation[k][3]), v = NODIX(i, k);
      node_nabors(around_b, b);
      node_nabors(around_a, a);
      for (int j = 1; j <= around_b.length(); ++j) {
        int d = around_b[j];
        if (d == v || around_a.find(d) == 0) continue;
        int c1 = common_cell(d, a), c2 = common_cell(d, b);
        if (c1 <= 0 || c2 <= 0) continue;
        if (CELLREG[c1] != CELLREG[i] || CELLREG[c2] != CELLREG[i]) continue;
        // Asked for in the direction opposite to the new triangle's sides, so a cell with the
        // wrong orientation returns 0 and is passed over.
        int s1 = side_of_pair(c1, d, a), s2 = side_of_pair(c2, b, d);
        if (s1 <= 0 || s2 <= 0) continue;
        // The new cell runs along the side from b to a, against cell i. Its slots 1, 2 and 3 lie
        // opposite d, b and a, which fixes the order of the links below.
        int t = new_tri(d, b, a, CELLREG[i]);
        NABOR(i, k) = t;
        NABOR(c1, s1) = t;
        NABOR(c2, s2) = t;
        NABOR(t, 1) = i;
        NABOR(t, 2) = c1;
        NABOR(t, 3) = c2;
        break;  // the side is closed
      }
    }
  }
}
