// A bucket grid over the boxes of a domain's edges: the searches that only want the edges
// near a point visit a few cells instead of every edge.
#pragma once
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>

#include "baselib/containers/lvector.h"
#include "engine/domain/edge_boxes.h"

class edge_grid {
 public:
  // Files every edge (live ones only when asked) by the cells its box meets; curves
  // without a box are visited by every search.
  void build(const edges& list, bool live_only);
  void clear();
  bool empty() const { return !built_; }

  // Calls fn(e) once for every filed edge whose box may lie within r of p.
  template <class Fn>
  void near(const dpoint3& p, double r, Fn&& fn) {
    if (now_ == INT32_MAX) {
      stamp_.fill(0);
      now_ = 0;
    }
    ++now_;
    for (int k = 1; k <= unboxed_.length(); ++k) fn(unboxed_[k]);
    const int i0 = column(p.x - r), i1 = column(p.x + r), j0 = row(p.y - r), j1 = row(p.y + r);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const int c = j * nx_ + i + 1;
        for (int k = start_[c]; k < start_[c + 1]; ++k) {
          const int e = items_[k];
          if (stamp_[e] == now_) continue;
          stamp_[e] = now_;
          fn(e);
        }
      }
  }

 private:
  int column(double x) const { return std::clamp(static_cast<int>(std::floor((x - x0_) / cell_)), 0, nx_ - 1); }
  int row(double y) const { return std::clamp(static_cast<int>(std::floor((y - y0_) / cell_)), 0, ny_ - 1); }

  bool built_ = false;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int nx_ = 1, ny_ = 1;
  // Cell c (1-based, row by row) holds items_[start_[c]] .. items_[start_[c + 1] - 1].
  lvector start_;
  lvector items_;
  lvector unboxed_;
  lvector stamp_;
  int32_t now_ = 0;
};
