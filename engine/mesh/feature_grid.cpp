// The feature-node grid of the sizing law: filing the nodes by cell.
#include "engine/mesh/feature_grid.h"

#include <algorithm>
#include <cmath>

void feature_grid::build(const lvector& nodes, const dpoint3vector& pos, const dvector& scale, bool solid) {
  double least = nodes.length() > 0 ? scale[nodes[1]] : 0;
  for (int i = 1; i <= nodes.length(); ++i) least = std::min(least, scale[nodes[i]]);
  build(nodes, pos, least, solid);
}

void feature_grid::build(const lvector& nodes, const dpoint3vector& pos, double smallest_size, bool solid) {
  const int n = nodes.length();
  built_ = n > 0;
  if (!built_) return;
  min_scale_ = smallest_size;
  dpoint3 lo = pos[nodes[1]], hi = lo;
  for (int i = 1; i <= n; ++i) {
    const dpoint3& p = pos[nodes[i]];
    lo = dpoint3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = dpoint3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  x0_ = lo.x;
  y0_ = lo.y;
  z0_ = lo.z;
  const dpoint3 span{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
  const double extent = std::max({span.x, span.y, span.z});
  // About one node to a cell on a plane, or on the surface of a solid.
  const double per_axis = solid ? std::sqrt(n / 6.0) : std::sqrt(static_cast<double>(n));
  const int across = std::clamp(static_cast<int>(per_axis), 1, solid ? 128 : 512);
  h_ = extent > 0 ? extent / across : 1;
  if (!solid && extent > 0) {
    // Nodes off a plane (a wall standing in a solid) are filed by z as well, and a long
    // narrow set gets cells as fine as its length needs: about one node to a cell, and
    // never more than a few cells a node.
    const auto cells = [&span](double h) { return (span.x / h + 1) * (span.y / h + 1) * (span.z / h + 1); };
    for (int k = 0; k < 200 && cells(h_ / 1.25) <= n; ++k) h_ /= 1.25;
    for (int k = 0; k < 200 && cells(h_) > 4.0 * n + 1024; ++k) h_ *= 1.25;
  }
  nx_ = static_cast<int>((hi.x - lo.x) / h_) + 1;
  ny_ = static_cast<int>((hi.y - lo.y) / h_) + 1;
  nz_ = static_cast<int>((hi.z - lo.z) / h_) + 1;
  const int cells = nx_ * ny_ * nz_;
  start_.resize(cells + 1, cells + 1);
  start_.fill(0);
  items_.resize(n, n);
  auto cell_of = [this](const dpoint3& p) {
    return 1 + (axis_cell(p.z, z0_, nz_) * ny_ + axis_cell(p.y, y0_, ny_)) * nx_ + axis_cell(p.x, x0_, nx_);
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
  for (int k = 1; k <= n; ++k) items_[fill[cell_of(pos[nodes[k]])]++] = k;
}
