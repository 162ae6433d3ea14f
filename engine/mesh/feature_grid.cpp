// The feature-node grid of the sizing law: filing by cell and the ring search.
#include "engine/mesh/feature_grid.h"

#include <algorithm>
#include <cmath>

void feature_grid::build(const lvector& nodes, const dpoint3vector& pos, const dvector& scale) {
  const int n = nodes.length();
  built_ = n > 0;
  if (!built_) return;
  double x1 = pos[nodes[1]].x, y1 = pos[nodes[1]].y;
  x0_ = x1;
  y0_ = y1;
  min_scale_ = scale[nodes[1]];
  for (int i = 1; i <= n; ++i) {
    const dpoint3& p = pos[nodes[i]];
    x0_ = std::min(x0_, p.x);
    y0_ = std::min(y0_, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
    min_scale_ = std::min(min_scale_, scale[nodes[i]]);
  }
  double extent = std::max(x1 - x0_, y1 - y0_);
  int across = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n))), 1, 512);
  h_ = extent > 0 ? extent / across : 1;
  nx_ = static_cast<int>((x1 - x0_) / h_) + 1;
  ny_ = static_cast<int>((y1 - y0_) / h_) + 1;
  const int cells = nx_ * ny_;
  start_.resize(cells + 1, cells + 1);
  start_.fill(0);
  items_.resize(n, n);
  auto cell_of = [this](const dpoint3& p) {
    int i = std::clamp(static_cast<int>((p.x - x0_) / h_), 0, nx_ - 1);
    int j = std::clamp(static_cast<int>((p.y - y0_) / h_), 0, ny_ - 1);
    return 1 + j * nx_ + i;
  };
  for (int k = 1; k <= n; ++k) ++start_[cell_of(pos[nodes[k]])];
  // Counts to starts: cell c begins after the items of cells 1 .. c - 1.
  int next = 1;
  for (int c = 1; c <= cells; ++c) {
    int count = start_[c];
    start_[c] = next;
    next += count;
  }
  start_[cells + 1] = next;
  lvector fill;
  fill.copy(start_);
  for (int k = 1; k <= n; ++k) items_[fill[cell_of(pos[nodes[k]])]++] = nodes[k];
}

double feature_grid::smallest(const dpoint3& p, double grading, double cap, const dpoint3vector& pos,
                              const dvector& scale) const {
  double best = cap;
  const int ci = std::clamp(static_cast<int>(std::floor((p.x - x0_) / h_)), 0, nx_ - 1);
  const int cj = std::clamp(static_cast<int>(std::floor((p.y - y0_) / h_)), 0, ny_ - 1);
  const int rings = std::max(nx_, ny_);
  auto visit = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return;
    const int c = 1 + j * nx_ + i;
    for (int k = start_[c]; k < start_[c + 1]; ++k) {
      int n = items_[k];
      best = std::min(best, scale[n] + grading * distance(pos[n], p));
    }
  };
  for (int k = 0; k <= rings; ++k) {
    // Nodes of ring k and beyond lie more than k - 1 cells away in the plane; one cell
    // more of slack keeps the bound safe from rounding at cell borders.
    if (min_scale_ + grading * std::max(0, k - 2) * h_ >= best) break;
    if (k == 0) {
      visit(ci, cj);
      continue;
    }
    for (int i = ci - k; i <= ci + k; ++i) {
      visit(i, cj - k);
      visit(i, cj + k);
    }
    for (int j = cj - k + 1; j <= cj + k - 1; ++j) {
      visit(ci - k, j);
      visit(ci + k, j);
    }
  }
  return best;
}
