// A uniform grid over the live nodes of a moving front: nodes are filed by place,
// refiled when they move, and the nodes in a box are visited without walking the
// whole front.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "baselib/numerics/dpoint.h"

class front_grid {
 public:
  // Lays the grid over [lo, hi] in cells of about h (larger when more than
  // `max_cells` would be needed) and empties it; nodes up to `nodes` may be filed.
  void build(const dpoint3& lo, const dpoint3& hi, double h, int max_cells, int nodes);
  void clear() { built_ = false; }
  bool built() const { return built_; }
  // Files node n at p (refiling it when it was filed elsewhere).
  void place(int n, const dpoint3& p);
  // Takes node n out of the grid.
  void drop(int n);
  // Calls f(n) for every node filed in a cell that the box [lo, hi] touches (and
  // perhaps a few more) until f returns true; points outside the grid count in its
  // border cells. f may drop the node it is given.
  template <class F>
  void visit(const dpoint3& lo, const dpoint3& hi, F&& f) {
    const int x0 = cell(lo.x, ox_, nx_), x1 = cell(hi.x, ox_, nx_);
    const int y0 = cell(lo.y, oy_, ny_), y1 = cell(hi.y, oy_, ny_);
    const int z0 = cell(lo.z, oz_, nz_), z1 = cell(hi.z, oz_, nz_);
    for (int z = z0; z <= z1; ++z)
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          for (int n = head_[index(x, y, z)]; n != 0;) {
            const int next = next_[n];
            if (f(n)) return;
            n = next;
          }
  }

 private:
  // The cell of coordinate v along an axis from o in n cells, clamped into the grid;
  // a coordinate that is not a number counts in the first cell.
  int cell(double v, double o, int n) const {
    const double d = (v - o) / h_;
    if (d >= n - 1) return n - 1;
    return d > 0 ? static_cast<int>(d) : 0;
  }
  size_t index(int x, int y, int z) const {
    return (static_cast<size_t>(z) * static_cast<size_t>(ny_) + static_cast<size_t>(y)) * static_cast<size_t>(nx_) +
           static_cast<size_t>(x) + 1;
  }
  size_t index_of(const dpoint3& p) const { return index(cell(p.x, ox_, nx_), cell(p.y, oy_, ny_), cell(p.z, oz_, nz_)); }
  void reserve(int n);

  bool built_ = false;
  double ox_ = 0, oy_ = 0, oz_ = 0, h_ = 1;
  int nx_ = 1, ny_ = 1, nz_ = 1;
  // Cell c's nodes are a doubly linked list from head_[c]; 0 ends it. home_[n] is the
  // cell node n is filed in, 0 when none.
  std::vector<int32_t> head_;
  std::vector<int32_t> next_, prev_;
  std::vector<size_t> home_;
};
