// The cell finder of a mesh: a tree of cubic boxes over the cell centroids, one cell a
// leaf, that gives a neighbour walk its start cell near the point sought.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/lmatrix.h"
#include "baselib/containers/lvector.h"

class coremesh;
class locator;

class finderec {
 public:
  // Deeper than any pair of distinct finite centroids inside the root box needs: the
  // 1e-9 rule stops those within about 30 levels.
  static constexpr int kDepthLimit = 64;

  finderec();
  ~finderec();
  finderec(const finderec&) = delete;
  finderec& operator=(const finderec&) = delete;

  // Frees the boxes and marks the finder not built; dim and mesh stay.
  void reset();

  uint8_t built = 0;
  int32_t dim = 0;
  int32_t children = 0;
  coremesh* mesh = nullptr;  // not owned
  dpoint3vector box_centres;
  dpoint3vector box_extents;
  lvector box_cells;  // > 0 the leaf's cell, 0 an empty leaf, -1 an inner box
  lmatrix box_children;
  dpoint3vector cell_centres;  // only during a build
};

namespace finder {

// Builds the tree over the live cells 1..n (0: all) unless it is built.
void build_finder(finderec& f, coremesh* mesh, int n);
// The cell that holds the locator's point (> 0); 0 or the failed walk's negative
// result when none. The locator is left at the point in the cell returned.
int find_cell(finderec& f, locator& loc, double tol);
// The leaf box that holds the point, starting at box b.
int descend(const finderec& f, const dpoint3& p, int b);
void print(const finderec& f, FILE* file, const char* title);

}  // namespace finder
