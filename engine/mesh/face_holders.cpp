// The holders of every face of a list of tetrahedra, grouped by the faces' first corners.
#include "engine/mesh/face_holders.h"

#include <algorithm>

#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"

// Scans the packed rows of the first corner's cells for those holding both b and e. A nonzero
// Fixed gives the compiler the row length as a constant.
template <int Fixed>
int face_holders::tally(const lvector& list, int b, int e, size_t q) {
  if (list.length() == 0) return 0;
  // Without Fixed the row length is recovered by division, which works only because find() sizes
  // rows_ to exactly list length times P.
  const size_t P = Fixed > 0 ? static_cast<size_t>(Fixed) : rows_.size() / static_cast<size_t>(list.length());
  int held = 0;
  for (int i = 1; i <= list.length(); ++i) {
    const int32_t* row = rows_.data() + (static_cast<size_t>(i) - 1) * P;
    bool has_b = false, has_e = false;
    for (size_t j = 0; j < P; ++j) {
      has_b |= row[j] == b;
      has_e |= row[j] == e;
    }
    if (!(has_b && has_e)) continue;
    // Counting goes on past two, but only the first two cells are stored; find() has zeroed both
    // slots beforehand.
    if (++held == 1) one_[q] = list[i];
    else if (held == 2) two_[q] = list[i];
  }
  return held;
}

int face_holders::face_corner(const coremesh& m, size_t q, int j) const {
  // For q = 6 this is the cell at list position 2 and its face 3.
  return m.NODIX((*cells_)[static_cast<int>(q / 4) + 1], tet_face_nodes[1][q % 4 + 1][j]);
}

// Requires a list of at most kMaskedCells cells, as the shift must stay below 64, and cells_of_
// all clear on entry.
void face_holders::by_mask(const coremesh& m, const lvector& list, size_t from, size_t to) {
  const int P = m.nodes_per_cell;
  for (int i = 1; i <= list.length(); ++i) {
    const int32_t* row = m.NODIX.row(list[i]);
    for (int j = 0; j < P; ++j) cells_of_[static_cast<size_t>(row[j])] |= uint64_t{1} << (i - 1);
  }
  for (size_t k = from; k < to; ++k) {
    const size_t q = static_cast<size_t>(order_[k]);
    const int b = face_corner(m, q, 2), e = face_corner(m, q, 3);
    if (b == 0 || e == 0) continue;
    // If b is in cells 1 and 3 (binary 101) and e in 3 and 4 (binary 1100), the shared bit is 100:
    // one holder, list[3].
    const uint64_t both = cells_of_[static_cast<size_t>(b)] & cells_of_[static_cast<size_t>(e)];
    held_[q] = masked_cells(both, list, one_[q], two_[q]);
  }
  // Clears just the entries set above, so the cost follows the list and not the whole mesh.
  for (int i = 1; i <= list.length(); ++i) {
    const int32_t* row = m.NODIX.row(list[i]);
    for (int j = 0; j < P; ++j) cells_of_[static_cast<size_t>(row[j])] = 0;
  }
}

void face_holders::find(const coremesh& m, const lvector& cells) {
  const size_t faces = 4 * static_cast<size_t>(cells.length());
  held_.assign(faces, 0);
  one_.assign(faces, 0);
  two_.assign(faces, 0);
  cells_ = &cells;
  auto corner = [&](size_t q, int j) { return face_corner(m, q, j); };
  // The faces by first corner (a counting sort, each group in list order).
  start_.assign(static_cast<size_t>(m.NODES) + 2, 0);
  cells_of_.assign(static_cast<size_t>(m.NODES) + 1, 0);
  // Counts are filed one place up so that the running sum turns them into group starts. First
  // corners 2, 1, 2 give group 1 the start 0 and group 2 the start 1; after placement, start_[1] =
  // 1 and start_[2] = 3 bound group 2.
  for (size_t q = 0; q < faces; ++q) ++start_[static_cast<size_t>(corner(q, 1)) + 1];
  for (size_t x = 1; x < start_.size(); ++x) start_[x] += start_[x - 1];
  order_.resize(faces);
  for (size_t q = 0; q < faces; ++q)
    order_[static_cast<size_t>(start_[static_cast<size_t>(corner(q, 1))]++)] = static_cast<int32_t>(q);
  // start_[x] is now where the group of x + 1 begins. Corner 0 is no node: its faces have
  // no holders, as common_cells3 finds none.
  const size_t P = static_cast<size_t>(m.nodes_per_cell);
  for (int x = 1; x <= m.NODES; ++x) {
    const size_t from = static_cast<size_t>(start_[static_cast<size_t>(x) - 1]);
    const size_t to = static_cast<size_t>(start_[static_cast<size_t>(x)]);
    if (from == to) continue;
    const lvector& list = m.NODECELLS[x];
    if (list.length() <= kMaskedCells) {
      by_mask(m, list, from, to);
      continue;
    }
    // Too many cells for one mask: their rows are packed together once, then scanned for each face
    // of this corner.
    rows_.resize(static_cast<size_t>(list.length()) * P);
    for (int i = 1; i <= list.length(); ++i) {
      const int32_t* row = m.NODIX.row(list[i]);
      std::copy(row, row + P, rows_.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(i) - 1) * P));
    }
    for (size_t k = from; k < to; ++k) {
      const size_t q = static_cast<size_t>(order_[k]);
      const int b = corner(q, 2), e = corner(q, 3);
      if (b == 0 || e == 0) continue;
      // Tetrahedra of four nodes, the usual case, with the row length known.
      held_[q] = P == 4 ? tally<4>(list, b, e, q) : tally<0>(list, b, e, q);
    }
  }
}
