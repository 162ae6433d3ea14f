// Node and cell blocks of a TRANSFER file: one block per material, node indices
// within the block, ids that tie the doubled nodes of material interfaces together.
#include "engine/reader/transfer_blocks.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "baselib/numerics/tetra.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/xfer.h"
#include "engine/reader/ftoken.h"
#include "engine/reader/transfer_read.h"

namespace transfer {

namespace {

// An id or index the file gives: 1..INT32_MAX.
int32_t load_id(xfer& x) {
  int64_t v = load_int(x);
  if (v < 1 || v > INT32_MAX) xfer_err(x);
  return static_cast<int32_t>(v);
}

// A signed 32-bit integer: an optional minus sign and digits.
int32_t load_signed(xfer& x) {
  double v = load_num(x);
  if (v != static_cast<double>(static_cast<int64_t>(v)) || v < INT32_MIN || v > INT32_MAX) xfer_err(x);
  return static_cast<int32_t>(v);
}

// Whether entries from..to of the list hold an id twice; `work` is sorted scratch.
bool repeats(const lvector& ids, int from, int to, lvector& work) {
  work.resize(0);
  for (int i = from; i <= to; ++i) work.push(ids[i]);
  std::sort(work.buf + 1, work.buf + 1 + work.length());
  return std::adjacent_find(work.buf + 1, work.buf + 1 + work.length()) != work.buf + 1 + work.length();
}

// Whether the corners of a cell's node row (its first dim + 1 nodes) enclose a positive
// area (counter-clockwise) or volume; line cells have no turn.
bool turns_forward(const coremesh& mesh, const int* row) {
  const dpoint3vector& at = mesh.POS;
  if (mesh.dim == 2) return cross(at[row[1]] - at[row[0]], at[row[2]] - at[row[0]]).z > 0;
  if (mesh.dim == 3) return tet_signed_volume(at[row[0]], at[row[1]], at[row[2]], at[row[3]]) > 0;
  return true;
}

bool next_is_colon(xfer& x) {
  if (next_token(x) == btoken::kChar && x.tokenizer->ch == ':') return true;
  x.tokenizer->untoken();
  return false;
}

void load_nodes(xfer& x, const textlocator& filepos, mesh_transfer_rec& m, int32_t count, int block,
                bool& all_ids) {
  coremesh& mesh = *x.xmesh;
  const int nvars = x.variables();
  for (int32_t i = 1; i <= count; ++i) {
    double c[3] = {0, 0, 0};
    for (int d = 0; d < x.ndims; ++d) c[d] = load_coordinate(x);
    int node = mesh.new_node(dpoint3{c[0], c[1], c[2]}, block);
    for (int j = 1; j <= nvars; ++j)
      if (x.varnodal[j]) x.varvalues[j].push(load_num(x));
    int32_t id = 0;
    int32_t image = 0;
    if (next_is_colon(x)) {
      id = load_id(x);
      m.maxnode = std::max(m.maxnode, id);
      if (x.meshwanted) {
        int64_t kind = load_int(x);
        if (kind > face_node) xfer_err(x);
        // Faces belong to solids only: a face node in a line or plane file names nothing.
        if (kind == face_node && x.ndims < 3) item_error(x, "Bad Transfer Item");
        mesh.NODEKIND[node] = static_cast<uint8_t>(kind);
        mesh.KINDEX[node] = load_signed(x);
        if (x.version >= 4) {
          int64_t v = load_int(x);
          if (v > INT32_MAX) xfer_err(x);
          image = static_cast<int32_t>(v);
          if (image > 0) x.xperiodic = 1;
        }
      }
      rest_of_line(x);
    } else {
      all_ids = false;
      if (x.meshwanted) Thrower::parse_error(filepos, "No Mesh Data in Transfer File");
    }
    m.nodeids.push(id);
    x.images.push(image);
  }
}

void load_cells(xfer& x, const textlocator& filepos, mesh_transfer_rec& m, int32_t count, int block, int first,
                int32_t block_nodes) {
  coremesh& mesh = *x.xmesh;
  const int k = mesh.nodes_per_cell;
  const int sides = mesh.dim + 1;
  for (int32_t i = 1; i <= count; ++i) {
    int64_t xbasis = load_int(x);
    if (xbasis != mesh.basis && xbasis != mesh.straight_basis) xfer_err(x);
    int cell = mesh.new_cell(block);
    mesh.XBASIS[cell] = static_cast<uint8_t>(xbasis);
    mesh.CELLMAT[cell] = block;
    int* row = mesh.NODIX.row(cell);
    for (int p = 0; p < k; ++p) {
      int64_t index = load_int(x);
      if (index < 1 || index > block_nodes) xfer_err(x);
      int node = first + static_cast<int>(index);
      // A cell that names one node twice has no shape: the neighbour search needs distinct nodes.
      if (std::find(row, row + p, node) != row + p) xfer_err(x);
      row[p] = node;
    }
    // Every mesh this system writes turns its corners one way (a positive area or volume);
    // a cell turned the other way or flat covers ground twice or not at all.
    if (!turns_forward(mesh, row)) xfer_err(x);
    for (int p = 0; p < k; ++p) mesh.new_nodecell(row[p], cell);
    if (x.meshwanted) {
      if (!next_is_colon(x)) Thrower::parse_error(filepos, "No Mesh Data in Mesh Transfer File");
      int32_t id = load_id(x);
      m.cellids.push(id);
      m.maxcell = std::max(m.maxcell, id);
      mesh.CELLREG[cell] = load_signed(x);
      mesh.CELLMAT[cell] = load_signed(x);
      if (x.version >= 4)
        for (int s = 1; s <= sides; ++s) mesh.BDID(cell, s) = load_signed(x);
    }
    rest_of_line(x);
  }
}

}  // namespace

void load_blocks(xfer& x, const textlocator& filepos, mesh_transfer_rec& m, int32_t count, bstring& key) {
  TRACE("transfer::load_blocks");
  coremesh& mesh = *x.xmesh;
  bool all_ids = true;
  lvector work;
  int block = 0;
  while (count > 0) {
    if (key != "NODES") xfer_err(x);
    ++block;
    const int first = mesh.NODES;
    const int first_cell = m.cellids.length();
    load_nodes(x, filepos, m, count, block, all_ids);
    if (all_ids && repeats(m.nodeids, first + 1, mesh.NODES, work)) xfer_err(x);
    int32_t cells = tag_line(x, key);
    if (key != "CELLS") xfer_err(x);
    load_cells(x, filepos, m, cells, block, first, count);
    if (repeats(m.cellids, first_cell + 1, m.cellids.length(), work)) xfer_err(x);
    count = tag_line(x, key);
  }
  mesh.find_bounds();
  if (mesh.dim == 2) mesh.resolve_nabors2();
  if (mesh.dim == 3) mesh.resolve_nabors3(0);
  if (all_ids && mesh.NODES > 0) link_regions(x, m);
  if (!x.xperiodic) x.images.resize(0);
  mesh.check_mesh(mesh.basis, 0);
}

namespace {

// Vertex positions (1-based) of side d of a triangle or face d of a tetrahedron.
const uint8_t* side_vertices(int dim, int d) {
  return dim == 2 ? &tri_side_nodes[1][d][1] : &tet_face_nodes[1][d][1];
}

// Whether side d of cell b and side g of cell f carry the same ids in reversed order
// (faces: in any rotation of the reversed order).
bool reversed_match(const coremesh& mesh, const lvector& ids, int b, int d, int f, int g) {
  const int n = mesh.dim;
  const uint8_t* sb = side_vertices(n, d);
  const uint8_t* sf = side_vertices(n, g);
  int a[3], c[3];
  for (int i = 0; i < n; ++i) {
    a[i] = ids[mesh.NODIX(b, sb[i])];
    c[i] = ids[mesh.NODIX(f, sf[n - 1 - i])];
  }
  for (int r = 0; r < n; ++r) {
    bool same = true;
    for (int i = 0; i < n && same; ++i) same = a[i] == c[(i + r) % n];
    if (same) return true;
    if (n == 2) break;
  }
  return false;
}

// One side (2-D) or face (3-D) of a cell that no neighbour pass has linked, keyed by the
// sorted file ids of its vertices.
struct open_side {
  int32_t key[3];
  int32_t cell;
  int32_t side;
  bool operator<(const open_side& o) const {
    for (int i = 0; i < 3; ++i)
      if (key[i] != o.key[i]) return key[i] < o.key[i];
    return cell < o.cell || (cell == o.cell && side < o.side);
  }
  bool same_key(const open_side& o) const { return key[0] == o.key[0] && key[1] == o.key[1] && key[2] == o.key[2]; }
};

}  // namespace

void link_regions(xfer& x, mesh_transfer_rec& m) {
  TRACE("transfer::link_regions");
  coremesh& mesh = *x.xmesh;
  const int n = mesh.dim;
  if (n != 2 && n != 3) return;
  const lvector& ids = m.nodeids;
  // The open sides, sorted by their ids: the two copies of an interface side meet.
  std::vector<open_side> sides;
  for (int c = 1; c <= mesh.NCELLS; ++c)
    for (int d = 1; d <= n + 1; ++d) {
      if (mesh.NABOR(c, d) != 0) continue;
      const uint8_t* s = side_vertices(n, d);
      open_side o{{0, 0, 0}, c, d};
      for (int i = 0; i < n; ++i) o.key[i] = ids[mesh.NODIX(c, s[i])];
      std::sort(o.key, o.key + n);
      sides.push_back(o);
    }
  std::sort(sides.begin(), sides.end());
  // A side met exactly twice, the other way round, is an interface side; more copies
  // than two belong to no sound mesh and are left unlinked.
  for (size_t i = 0; i < sides.size();) {
    size_t j = i + 1;
    while (j < sides.size() && sides[j].same_key(sides[i])) ++j;
    if (j - i == 2) {
      const open_side &a = sides[i], &b = sides[i + 1];
      if (a.cell != b.cell && reversed_match(mesh, ids, a.cell, a.side, b.cell, b.side)) {
        mesh.NABOR(a.cell, a.side) = b.cell;
        mesh.NABOR(b.cell, b.side) = a.cell;
      }
    }
    i = j;
  }
}

}  // namespace transfer
