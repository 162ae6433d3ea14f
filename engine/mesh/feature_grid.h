// A uniform grid over the nodes that carry sizes in one region: the sizing law's search
// for the smallest graded feature size visits only the cells that can still lower it.
#pragma once
#include <cstdint>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"

class feature_grid {
 public:
  // Files the listed nodes by their x and y; their sizes must stay as they are until
  // the grid is cleared.
  void build(const lvector& nodes, const dpoint3vector& pos, const dvector& scale);
  void clear() { built_ = false; }
  bool built() const { return built_; }
  // The least of `cap` and scale[n] + grading * |p - pos[n]| over the nodes (grading >= 0).
  double smallest(const dpoint3& p, double grading, double cap, const dpoint3vector& pos,
                  const dvector& scale) const;

 private:
  bool built_ = false;
  double x0_ = 0, y0_ = 0, h_ = 1;
  int32_t nx_ = 0, ny_ = 0;
  double min_scale_ = 0;
  // Cell c holds items_[start_[c] .. start_[c + 1] - 1]; cells are 1-based, row by row.
  lvector start_;
  lvector items_;
};
