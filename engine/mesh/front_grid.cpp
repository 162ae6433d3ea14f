// The front's node grid: laying the cells, filing and dropping nodes.
#include "engine/mesh/front_grid.h"

#include <cmath>

void front_grid::build(const dpoint3& lo, const dpoint3& hi, double h, int max_cells, int nodes) {
  const double ex = std::max(hi.x - lo.x, 0.0), ey = std::max(hi.y - lo.y, 0.0), ez = std::max(hi.z - lo.z, 0.0);
  const double extent = std::max({ex, ey, ez});
  if (!(h > 0) || !std::isfinite(h) || !std::isfinite(extent)) h = extent > 0 && std::isfinite(extent) ? extent : 1;
  if (!(h > 0)) h = 1;
  max_cells = std::max(max_cells, 1);
  // Cells along an axis, never more than the cap allows in all.
  auto count = [](double e, double size) { return static_cast<long long>(e / size) + 1; };
  for (;;) {
    long long cells = count(ex, h) * count(ey, h) * count(ez, h);
    if (cells <= max_cells) break;
    h *= 1.25;
  }
  h_ = h;
  ox_ = lo.x;
  oy_ = lo.y;
  oz_ = lo.z;
  nx_ = static_cast<int>(count(ex, h));
  ny_ = static_cast<int>(count(ey, h));
  nz_ = static_cast<int>(count(ez, h));
  head_.assign(static_cast<size_t>(nx_) * ny_ * nz_ + 1, 0);
  next_.assign(static_cast<size_t>(nodes) + 1, 0);
  prev_.assign(static_cast<size_t>(nodes) + 1, 0);
  home_.assign(static_cast<size_t>(nodes) + 1, 0);
  built_ = true;
}

void front_grid::reserve(int n) {
  if (static_cast<size_t>(n) < home_.size()) return;
  // Grown by half again so that nodes added one by one do not copy every time.
  const size_t size = static_cast<size_t>(n) + static_cast<size_t>(n) / 2 + 16;
  next_.resize(size, 0);
  prev_.resize(size, 0);
  home_.resize(size, 0);
}

void front_grid::drop(int n) {
  if (n < 1 || static_cast<size_t>(n) >= home_.size() || home_[n] == 0) return;
  const int p = prev_[n], q = next_[n];
  if (p != 0) next_[p] = q;
  else head_[home_[n]] = q;
  if (q != 0) prev_[q] = p;
  home_[n] = 0;
  next_[n] = prev_[n] = 0;
}

void front_grid::place(int n, const dpoint3& p) {
  if (!built_ || n < 1) return;
  reserve(n);
  const size_t c = index_of(p);
  if (home_[n] == c) return;
  drop(n);
  home_[n] = c;
  prev_[n] = 0;
  next_[n] = head_[c];
  if (head_[c] != 0) prev_[head_[c]] = n;
  head_[c] = n;
}
