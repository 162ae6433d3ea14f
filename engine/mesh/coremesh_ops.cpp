// Base mesh operations: adding, moving, linking, deleting and renumbering nodes and
// cells, and keeping the per-node cell lists in step with the cell rows.
#include <cmath>
#include <cstdlib>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"

namespace {

// Whether x is in the list. A node's cell list (some twenty cells in a tetrahedral mesh)
// is searched for every cell of another: eight entries are compared at a time, with one
// branch for the eight.
bool holds(const lvector& list, int32_t x) {
  const int n = list.length();
  // An empty list has no first entry whose address could be taken.
  if (n == 0) return false;
  const int32_t* p = &list[1];
  int i = 0;
  // A list of 20 is tested as two blocks of eight and then four single entries.
  for (; i + 8 <= n; i += 8) {
    int hit = 0;
    for (int j = 0; j < 8; ++j) hit |= p[i + j] == x;
    if (hit) return true;
  }
  for (; i < n; ++i)
    if (p[i] == x) return true;
  return false;
}

// Appends x unless it is 0 or already listed, as push_unique does.
void add_unique(lvector& list, int32_t x) {
  if (x != 0 && !holds(list, x)) list.push(x);
}

}  // namespace

// ---- nodes ----

int coremesh::unique_node(const dpoint3& p, double tol, int n) {
  // A count of 0 searches all nodes, otherwise the first n. The tolerance applies to each axis
  // separately and strictly, so a tol of 0 matches nothing and a new node is made.
  if (n == 0) n = NODES;
  for (int i = 1; i <= n; ++i) {
    const dpoint3& q = POS[i];
    if (std::fabs(q.x - p.x) < tol && std::fabs(q.y - p.y) < tol && std::fabs(q.z - p.z) < tol) return i;
  }
  return new_node(p, 0);
}

// Overwrites row `to` with row `from`. Cell rows still name the old number afterwards, so the
// caller has to renumber them.
void coremesh::move_node(int to, int from) {
  POS[to] = POS[from];
  NODEFLAGS[to] = NODEFLAGS[from];
  NODEKIND[to] = NODEKIND[from];
  KINDEX[to] = KINDEX[from];
  // The list's storage goes with it; row `from` is left without storage.
  NODECELLS[to].move(NODECELLS[from]);
  move_node_extras(to, from);
}

// Includes nodes no longer in use until they are compressed away. A mesh without nodes ends with
// the minimum above the maximum.
void coremesh::find_bounds() {
  bounds_min = dpoint3{1e300, 1e300, 1e300};
  bounds_max = dpoint3{-1e300, -1e300, -1e300};
  for (int i = 1; i <= NODES; ++i) {
    const dpoint3& p = POS[i];
    bounds_min = dpoint3{std::min(bounds_min.x, p.x), std::min(bounds_min.y, p.y), std::min(bounds_min.z, p.z)};
    bounds_max = dpoint3{std::max(bounds_max.x, p.x), std::max(bounds_max.y, p.y), std::max(bounds_max.z, p.z)};
  }
}

// ---- cells ----

int coremesh::set_nodix(int cell, std::initializer_list<int> nodes) {
  int j = 0;
  for (int n : nodes) {
    ++j;
    // Entries of 0 or below leave the position as it was, and surplus ones are ignored: {5, 0, 7}
    // sets positions 1 and 3. The node lists are not touched.
    if (n > 0 && j <= nodes_per_cell) NODIX(cell, j) = n;
  }
  return cell;
}

// Sets the given links one way. Values of 0 or below are skipped, so it cannot clear a link.
int coremesh::set_nabors(int cell, int a, int b, int c, int d) {
  const int given[4] = {a, b, c, d};
  // A row has dim+1 entries: a fourth value on a triangle would land in the next row.
  for (int k = 1; k <= dim + 1 && k <= 4; ++k)
    if (given[k - 1] > 0) NABOR(cell, k) = given[k - 1];
  return cell;
}

// Changes the cell's row but not the node lists, which the caller must bring into step. Returns
// the position, or 0 if the node was not there.
int coremesh::replace_node(int cell, int old_node, int new_node) {
  int k = nodix_index(cell, old_node);
  if (k > 0) NODIX(cell, k) = new_node;
  return k;
}

// The tolerant form of fix_nabor: a cell that does not link to old_cell is left alone without an
// error.
void coremesh::replace_nabor(int cell, int old_cell, int new_cell) {
  if (cell <= 0) return;
  int k = nabor_index(cell, old_cell);
  if (k > 0) NABOR(cell, k) = new_cell;
}

// Returns the slot from 1, or 0 if there is none. The comparison includes the sign, so a negative
// link is found by its negative number.
int coremesh::nabor_index(int cell, int nabor) const {
  if (cell <= 0) return 0;
  const int32_t* row = NABOR.row(cell);
  for (int k = 0; k <= dim; ++k)
    if (row[k] == nabor) return k + 1;
  return 0;
}

// Direction counts: in cell (4, 7, 9) the pair (7, 9) is side 1, while (9, 7) gives 0. Neighbour
// matching relies on this to tell the two sides apart.
int coremesh::side_of_pair(int cell, int a, int b) const {
  if (cell <= 0) return 0;
  for (int k = 1; k <= 3; ++k)
    if (NODIX(cell, tri_rotation[k][2]) == a && NODIX(cell, tri_rotation[k][3]) == b) return k;
  return 0;
}

int coremesh::side_of_pair_any(int cell, int a, int b) const {
  int k = side_of_pair(cell, a, b);
  return k ? k : side_of_pair(cell, b, a);
}

// Accepts the three cyclic orders of a face's nodes and rejects the reversed ones, so a
// neighbour's face must be asked for with two nodes exchanged.
int coremesh::face_of_triple(int cell, int a, int b, int c) const {
  if (cell <= 0) return 0;
  for (int k = 1; k <= 4; ++k) {
    const uint8_t* f = tet_face_nodes[1][k];
    int p = NODIX(cell, f[1]), q = NODIX(cell, f[2]), r = NODIX(cell, f[3]);
    if ((p == a && q == b && r == c) || (p == b && q == c && r == a) || (p == c && q == a && r == b)) return k;
  }
  return 0;
}

int coremesh::face_of_triple_any(int cell, int a, int b, int c) const {
  int k = face_of_triple(cell, a, b, c);
  return k ? k : face_of_triple(cell, a, c, b);
}

// Empties the row and opens the neighbours' sides toward it. The node lists are not updated, and
// with the row's nodes zeroed compress_cells cannot do it later, so the cell must leave them
// beforehand.
void coremesh::delete_cell(int cell) {
  if (cell >= 1 && cell <= NCELLS) {
    ++dead_cells;
    for (int k = 1; k <= dim + 1; ++k) {
      int nb = NABOR(cell, k);
      if (nb > 0) {
        replace_nabor(nb, cell, 0);
        NABOR(cell, k) = 0;
      }
    }
    for (int j = 1; j <= nodes_per_cell; ++j) NODIX(cell, j) = 0;
    CELLFLAGS[cell] = 0;
    CELLREG[cell] = 0;
    CELLMAT[cell] = 0;
  }
  cell_extras_clear(cell);
}

// Takes the cell out of its nodes' lists and drops nodes left without cells. Doing so first
// matters, because delete_cell zeroes the nodes read here.
void coremesh::remove_cell(int cell) {
  for (int j = 1; j <= nodes_per_cell; ++j) {
    int n = NODIX(cell, j);
    if (n <= 0) continue;
    remove_nodecell(n, cell);
    if (NODECELLS[n].length() == 0) drop_node(n);
  }
  delete_cell(cell);
}

// Copies the row alone: neighbours and node lists go on naming `from` until the caller, as in
// compress_cells, repairs them.
void coremesh::move_cell(int to, int from) {
  CELLFLAGS[to] = CELLFLAGS[from];
  CELLREG[to] = CELLREG[from];
  CELLMAT[to] = CELLMAT[from];
  XBASIS[to] = XBASIS[from];
  for (int k = 1; k <= dim + 1; ++k) {
    NABOR(to, k) = NABOR(from, k);
    BDID(to, k) = BDID(from, k);
  }
  for (int j = 1; j <= nodes_per_cell; ++j) NODIX(to, j) = NODIX(from, j);
  move_cell_extras(to, from);
}

// Node and cell numbers are copied as they stand in the other mesh. The loops use this mesh's
// dimension and nodes per cell, so both meshes must have the same shape of row.
void coremesh::copy_cell(int to, const coremesh& other, int from) {
  CELLFLAGS[to] = other.CELLFLAGS[from];
  CELLREG[to] = other.CELLREG[from];
  CELLMAT[to] = other.CELLMAT[from];
  XBASIS[to] = other.XBASIS[from];
  for (int k = 1; k <= dim + 1; ++k) {
    NABOR(to, k) = other.NABOR(from, k);
    BDID(to, k) = other.BDID(from, k);
  }
  for (int j = 1; j <= nodes_per_cell; ++j) NODIX(to, j) = other.NODIX(from, j);
}

// Redirects a neighbour's back link and treats a missing one as a broken mesh. A negative cell
// stands for a periodic link, stored negated on both sides: for cell -8, old 3 and new 5, row 8
// changes -3 to -5.
void coremesh::fix_nabor(int cell, int old_cell, int new_cell) {
  if (cell == 0) return;
  int row = std::abs(cell);
  int from = cell > 0 ? old_cell : -old_cell;
  int k = nabor_index(row, from);
  if (k == 0) {
    dbfix(cell, old_cell, new_cell);
    Thrower::internal_error("BAD NEIGHBOR PATCH");
  }
  NABOR(row, k) = cell > 0 ? new_cell : -new_cell;
}

// ---- node-cell lists ----

void coremesh::new_nodecell(int node, int cell) {
  // Cell numbers of 0 or below are ignored, which lets new_nodecells pass on unused places.
  if (cell <= 0) return;
  if (node < 1 || node > NODES) {
    std::fprintf(thread_out(), "NEW_NODECELL NODE %d CELL %d\n", node, cell);
    Thrower::internal_error("BAD NODECELL");
  }
  lvector& list = NODECELLS[node];
  if (!holds(list, cell)) list.push(cell);
  // Remembers the latest node whose list has grown past the limit.
  if (list.length() > nodecell_limit) busiest_node = node;
}

void coremesh::new_nodecells(int node, int c1, int c2, int c3, int c4, int c5, int c6) {
  for (int c : {c1, c2, c3, c4, c5, c6}) new_nodecell(node, c);
}

void coremesh::remove_nodecell(int node, int cell) { NODECELLS[node].remove(cell); }

bool coremesh::has_nodecell(int node, int cell) const { return holds(NODECELLS[node], cell); }

void coremesh::get_nodecells(lvector& list, int node) const { list.copy(NODECELLS[node]); }

void coremesh::set_nodecells(int node, const lvector& list) { NODECELLS[node].copy(list); }

void coremesh::add_nodecells_to(lvector& list, int node) const {
  const lvector& cells = NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i) list.push_unique(cells[i]);
}

// Replaces the entry in place, so an order set up by node_ring survives. new_cell is not looked
// for, so it must not be listed already or it would appear twice.
void coremesh::fix_nodecell(int node, int old_cell, int new_cell) {
  lvector& list = NODECELLS[node];
  int k = list.find(old_cell);
  if (k > 0) {
    list[k] = new_cell;
    return;
  }
  FILE* out = thread_out();
  std::fprintf(out, "FIX_NODECELL NODE %d FROM %d TO %d\n", node, old_cell, new_cell);
  print_nodecells(out, node);
  print(out, "BAD NODECELL PATCH", 0);
  pause_quit("Bad Nodecell Patch");
}

// Moves the first cell to the end, which keeps the order around the node and changes only where it
// starts.
void coremesh::roll_nodecells(int node) {
  lvector& list = NODECELLS[node];
  int n = list.length();
  if (n < 2) return;
  int first = list[1];
  for (int i = 1; i < n; ++i) list[i] = list[i + 1];
  list[n] = first;
}

// The first match in a's order, or 0. Together with last_common_cell it gives the two triangles on
// a side, and both return the same cell when there is just one.
int coremesh::common_cell(int a, int b) const {
  if (a == 0 || b == 0) return 0;
  const lvector& la = NODECELLS[a];
  const lvector& lb = NODECELLS[b];
  for (int i = 1; i <= la.length(); ++i)
    if (holds(lb, la[i])) return la[i];
  return 0;
}

int coremesh::last_common_cell(int a, int b) const {
  if (a == 0 || b == 0) return 0;
  const lvector& la = NODECELLS[a];
  const lvector& lb = NODECELLS[b];
  for (int i = la.length(); i >= 1; --i)
    if (holds(lb, la[i])) return la[i];
  return 0;
}

int coremesh::common_cell3(int a, int b, int c) const {
  if (a == 0 || b == 0 || c == 0) return 0;
  const lvector& la = NODECELLS[a];
  for (int i = 1; i <= la.length(); ++i)
    if (holds(NODECELLS[b], la[i]) && holds(NODECELLS[c], la[i])) return la[i];
  return 0;
}

// The list is emptied first, so it must not be the node list of a or b. Matches come in a's order.
int coremesh::common_cells(lvector& list, int a, int b) const {
  list.resize(0);
  if (a == 0 || b == 0) return 0;
  const lvector& la = NODECELLS[a];
  for (int i = 1; i <= la.length(); ++i)
    if (holds(NODECELLS[b], la[i])) list.push(la[i]);
  return list.length();
}

int coremesh::common_cells3(lvector& list, int a, int b, int c) const {
  list.resize(0);
  if (a == 0 || b == 0 || c == 0) return 0;
  // A cell's node-cell lists and its own nodes agree: looking for b and c among the few
  // nodes of each cell of a is quicker than searching b's and c's lists, which hold some
  // twenty cells each in a tetrahedral mesh; the cells come in a's order as before.
  const lvector& la = NODECELLS[a];
  for (int i = 1; i <= la.length(); ++i) {
    const int32_t* row = NODIX.row(la[i]);
    bool has_b = false, has_c = false;
    for (int j = 0; j < nodes_per_cell; ++j) {
      has_b |= row[j] == b;
      has_c |= row[j] == c;
    }
    if (has_b && has_c) list.push(la[i]);
  }
  return list.length();
}

// Gathers the other nodes of the node's cells, side nodes included, each once.
void coremesh::node_nabors(lvector& list, int node) const {
  list.resize(0);
  const lvector& cells = NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i) {
    const int32_t* row = NODIX.row(cells[i]);
    for (int j = 0; j < nodes_per_cell; ++j)
      if (row[j] != node) add_unique(list, row[j]);
  }
}

// Takes just the triangles' vertices, so side nodes are left out, and a node that is itself a side
// node gets an empty list.
void coremesh::vertex_nabors(lvector& list, int node) const {
  list.resize(0);
  const lvector& cells = NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i) {
    int c = cells[i];
    for (int j = 1; j <= 3; ++j) {
      if (NODIX(c, j) != node) continue;
      add_unique(list, NODIX(c, tri_rotation[j][2]));
      add_unique(list, NODIX(c, tri_rotation[j][3]));
    }
  }
}

// ---- compression ----

void coremesh::compress_cells(lvector& map) {
  // Packs used cells to the front in their old order and fills map[old] with the new number, 0 for
  // a dropped cell. Five cells with 2 and 4 unused give 1, 0, 2, 0, 3.
  int old = NCELLS;
  map.resize(old);
  int n = 0;
  for (int i = 1; i <= old; ++i) {
    if (cell_in_use(i)) {
      map[i] = ++n;
      // Going upward, row n has already been moved or its cell taken out of the node lists, so it
      // can be overwritten and its number reused there.
      if (n < i) {
        move_cell(n, i);
        for (int j = 1; j <= nodes_per_cell; ++j) {
          int node = NODIX(n, j);
          if (node > 0) fix_nodecell(node, i, n);
        }
      }
    } else {
      map[i] = 0;
      for (int j = 1; j <= nodes_per_cell; ++j) {
        int node = NODIX(i, j);
        if (node > 0 && node <= NODES) remove_nodecell(node, i);
      }
    }
  }
  for (int i = n + 1; i <= old; ++i) CELLFLAGS[i] &= static_cast<uint16_t>(~kInUse);
  // Waits for the complete map, since a neighbour may have a higher number. The sign of periodic
  // links is kept: in the example above -3 becomes -2, and a link to cell 4 becomes 0.
  for (int i = 1; i <= n; ++i) {
    int32_t* row = NABOR.row(i);
    for (int k = 0; k <= dim; ++k) {
      int e = row[k];
      int m = std::abs(e);
      // An entry beyond the rows names no cell: it links to nothing.
      int to = m >= 1 && m <= old ? map[m] : 0;
      row[k] = e < 0 ? -to : to;
    }
  }
  set_cell_lengths(n);
  dead_cells = 0;
  finder.reset();
  cell_compress(map);
}

void coremesh::compress_cells() {
  lvector map;
  compress_cells(map);
}

// Packs the used nodes like compress_cells does cells. The node lists move along unchanged, as
// they hold cell numbers, and the cell rows are then renumbered through the map.
void coremesh::compress_nodes(lvector& map) {
  int old = NODES;
  map.resize(old);
  int n = 0;
  for (int j = 1; j <= old; ++j) {
    map[j] = 0;
    if (node_in_use(j)) {
      map[j] = ++n;
      if (j > n) move_node(n, j);
    }
  }
  set_node_lengths(n);
  for (int c = 1; c <= NCELLS; ++c) {
    int32_t* row = NODIX.row(c);
    // A node that was dropped or lies beyond the old count becomes 0 in the row.
    for (int j = 0; j < nodes_per_cell; ++j)
      if (row[j] > 0) row[j] = row[j] <= old ? map[row[j]] : 0;
  }
  dead_nodes = 0;
  for (int k = 1; k <= point_nodes.length(); ++k)
    if (point_nodes[k] > 0) point_nodes[k] = point_nodes[k] <= old ? map[point_nodes[k]] : 0;
  compress_nodes_hook(map);
}

void coremesh::compress_nodes() {
  lvector map;
  compress_nodes(map);
}
