// How far each cell of a mesh reaches: the box in which the cell finder could take a
// point as the cell's, filed in a grid of buckets, so that a point far from the mesh
// is known to lie in no cell without the test of every cell.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "baselib/numerics/dpoint.h"

class coremesh;
class finderec;

class cell_reach {
 public:
  // The reach of every live cell of the mesh, as it stands, for points taken up to
  // `tolerance` in local coordinates outside a cell (the finder's walk takes up to 0.1).
  void build(const coremesh& m, double tolerance);
  // The cells whose reach may hold p, in increasing order; none far from every cell.
  std::span<const int32_t> candidates(const dpoint3& p) const;
  // Whether p lies in the reach of the cell.
  bool reaches(int cell, const dpoint3& p) const;
  // The reach lent to the finder on the calling thread (lent_reach), if any.
  static const cell_reach* lent_to(const finderec& f);

 private:
  int dim_ = 0;
  dpoint3 lo_{}, step_{};
  int count_[3] = {0, 0, 0};
  // Bucket b's cells are cells_[start_[b]] .. cells_[start_[b + 1] - 1].
  std::vector<int32_t> start_;
  std::vector<int32_t> cells_;
  // Each cell's reach, by cell number (index 0 unused).
  std::vector<dpoint3> low_, high_;
};

// Lends a reach to a mesh's finder for the searches of the calling thread while it lives
// (an export's, say): the finder's last resort, the test of every cell, then tests only
// the cells that can hold the point. The mesh must not change meanwhile.
class lent_reach {
 public:
  lent_reach(const finderec& f, const cell_reach& r);
  ~lent_reach();
  lent_reach(const lent_reach&) = delete;
  lent_reach& operator=(const lent_reach&) = delete;

 private:
  const finderec* prior_finder_;
  const cell_reach* prior_reach_;
};
