// The cells that hold each face of a list of tetrahedra, for all the faces at once.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class coremesh;
class lvector;

// The most cells a mask of one bit per cell covers.
constexpr int kMaskedCells = 64;

// The cells of `list` whose bits are set in `mask` (bit i - 1: the cell at list position
// i): how many, and the first two in list order (0 where there are fewer).
template <class List>
int masked_cells(uint64_t mask, const List& list, int32_t& first, int32_t& second) {
  const int count = std::popcount(mask);
  first = mask != 0 ? list[std::countr_zero(mask) + 1] : 0;
  mask &= mask - 1;
  second = mask != 0 ? list[std::countr_zero(mask) + 1] : 0;
  return count;
}

// Finds the holders of a face as coremesh::common_cells3 does (the cells of the face's
// first corner whose nodes include its other two, in that corner's order), but each
// corner's cells are read once for all the faces that start at it instead of once per
// face: a whole-mesh pass reads each cell a few times rather than some hundred.
class face_holders {
 public:
  // Faces 1..4 of every cell of the list.
  void find(const coremesh& m, const lvector& cells);
  // Of face f (1..4) of the cell at list position i (1-based): the number of holders and
  // the first two of them (0 where there are fewer).
  int count(int i, int f) const { return held_[slot(i, f)]; }
  int first(int i, int f) const { return one_[slot(i, f)]; }
  int second(int i, int f) const { return two_[slot(i, f)]; }

 private:
  // The holders of face q (corners b, e besides the first) among the first corner's
  // cells, whose rows are in rows_; Fixed: the row length, 0 when it is read from rows_.
  template <int Fixed>
  int tally(const lvector& list, int b, int e, size_t q);
  // A node with at most kMaskedCells cells has its faces' holders found from one mask
  // per node of its cells (bit i - 1: the cell at list position i has that node): the
  // holders of a face are the bits its other two corners share, in list order.
  void by_mask(const coremesh& m, const lvector& list, size_t from, size_t to);
  // Corner j (1..3) of face q (0-based: cell q / 4 of the list, face q % 4 + 1).
  int face_corner(const coremesh& m, size_t q, int j) const;
  static size_t slot(int i, int f) { return 4 * static_cast<size_t>(i - 1) + static_cast<size_t>(f - 1); }
  std::vector<int32_t> held_, one_, two_;
  std::vector<int32_t> start_, order_, rows_;
  // Per mesh node: the mask of the current first corner's cells that have it; all clear
  // between corners.
  std::vector<uint64_t> cells_of_;
  const lvector* cells_ = nullptr;
};
