// A uniform grid over the nodes that carry sizes in one region: the sizing law's search
// for the smallest graded feature size visits only the cells that can still lower it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"

class feature_grid {
 public:
  // Files the listed nodes by position; item k of a search stands for nodes[k]. A
  // `solid` set lies on the surface of a volume, any other on curves or a surface.
  // Their sizes may only fall below the least they were filed with when each fall is
  // told through lower().
  void build(const lvector& nodes, const dpoint3vector& pos, const dvector& scale, bool solid = false);
  void build(const lvector& nodes, const dpoint3vector& pos, double smallest_size, bool solid);
  void clear() { built_ = false; }
  bool built() const { return built_; }
  void lower(double size) { min_scale_ = std::min(min_scale_, size); }
  // The least of `cap` and scale[n] + grading * |p - pos[n]| over the nodes n of the
  // list the grid was built from (grading >= 0).
  double smallest(const dpoint3& p, double grading, double cap, const lvector& nodes, const dpoint3vector& pos,
                  const dvector& scale) const {
    return smallest(p, grading, cap, [&](int k) {
      const int n = nodes[k];
      return scale[n] + grading * distance(pos[n], p);
    });
  }
  // The least of `cap` and term(k) over the items k whose cells the grading cannot rule
  // out: term(k) must be at least the item's size plus grading times its distance from p.
  template <class Term>
  double smallest(const dpoint3& p, double grading, double cap, Term term) const;

 private:
  int axis_cell(double x, double origin, int count) const {
    return std::clamp(static_cast<int>(std::floor((x - origin) / h_)), 0, count - 1);
  }
  bool built_ = false;
  double x0_ = 0, y0_ = 0, z0_ = 0, h_ = 1;
  int32_t nx_ = 0, ny_ = 0, nz_ = 1;
  double min_scale_ = 0;
  // Cell c holds items_[start_[c] .. start_[c + 1] - 1]; cells are 1-based, x fastest.
  lvector start_;
  lvector items_;
};

template <class Term>
double feature_grid::smallest(const dpoint3& p, double grading, double cap, Term term) const {
  double best = cap;
  const int ci = axis_cell(p.x, x0_, nx_), cj = axis_cell(p.y, y0_, ny_), ck = axis_cell(p.z, z0_, nz_);
  auto visit = [&](int i, int j, int k) {
    const int c = 1 + (k * ny_ + j) * nx_ + i;
    for (int m = start_[c]; m < start_[c + 1]; ++m) best = std::min(best, term(items_[m]));
  };
  const int rings = std::max({nx_, ny_, nz_});
  for (int r = 0; r <= rings; ++r) {
    // Items of ring r and beyond lie more than r - 1 cells away along some axis; one
    // cell more of slack keeps the bound safe from rounding at cell borders.
    if (min_scale_ + grading * std::max(0, r - 2) * h_ >= best) break;
    // The cells of ring r: those whose largest index offset from (ci, cj, ck) is r,
    // as far as the grid reaches (a long thin grid has few cells across).
    const bool deep = nz_ > 1;
    const int k0 = deep ? std::max(ck - r, 0) : ck, k1 = deep ? std::min(ck + r, nz_ - 1) : ck;
    const int j0 = std::max(cj - r, 0), j1 = std::min(cj + r, ny_ - 1);
    const int i0 = std::max(ci - r, 0), i1 = std::min(ci + r, nx_ - 1);
    for (int k = k0; k <= k1; ++k) {
      const bool cap_layer = deep ? k == ck - r || k == ck + r : r == 0;
      for (int j = j0; j <= j1; ++j) {
        if (cap_layer || j == cj - r || j == cj + r) {
          for (int i = i0; i <= i1; ++i) visit(i, j, k);
        } else {
          if (ci - r >= 0) visit(ci - r, j, k);
          if (r > 0 && ci + r < nx_) visit(ci + r, j, k);
        }
      }
    }
    // The ring reached past the grid on every side: no cell is left.
    const bool all_k = !deep || (ck - r <= 0 && ck + r >= nz_ - 1);
    if (ci - r <= 0 && ci + r >= nx_ - 1 && cj - r <= 0 && cj + r >= ny_ - 1 && all_k) break;
  }
  return best;
}
