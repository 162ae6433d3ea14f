// The reach of a mesh's cells: each cell's box widened for the finder's tolerances and
// for its curved sides, and the bucket grid that lists the cells reaching each bucket.
#include "engine/mesh/cell_reach.h"

#include <algorithm>
#include <cmath>

#include "engine/expr/basisinfo.h"
#include "engine/mesh/coremesh.h"

namespace {

// A point x(L) of a curved cell strays from the straight cell's point by the basis
// functions times each node's offset from its straight place; over local coordinates
// down to -0.1 their absolute values add up to under 12 for the cubic tetrahedron.
constexpr double kCurveFactor = 12;
// The cells a bucket holds on average, and the most buckets an axis is cut into.
constexpr double kCellsPerBucket = 1;
constexpr int kMostPerAxis = 4096;

// The finder and the reach lent to it on this thread.
thread_local const finderec* lent_finder = nullptr;
thread_local const cell_reach* lent = nullptr;

double& at(dpoint3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }
double at(const dpoint3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

}  // namespace

void cell_reach::build(const coremesh& m, double tolerance) {
  dim_ = std::clamp(static_cast<int>(m.dim), 1, 3);
  const double t = std::max(tolerance, 0.1);
  const int b = m.basis;
  const int vertices = dim_ + 1;
  const int nodes = std::min(static_cast<int>(basisinfo.nodes[b]), static_cast<int>(m.nodes_per_cell));
  const lcoords* ref = b >= 1 && b < kNodalBases ? refcoords[b] : nullptr;
  // The local coordinate that is 1 at each vertex.
  int slot[4] = {0, 1, 2, 3};
  if (ref)
    for (int k = 1; k <= vertices; ++k)
      slot[k - 1] = static_cast<int>(std::max_element(ref[k].L, ref[k].L + vertices) - ref[k].L);

  low_.assign(static_cast<size_t>(m.NCELLS) + 1, dpoint3{});
  high_.assign(static_cast<size_t>(m.NCELLS) + 1, dpoint3{});
  std::vector<int32_t> live;
  dpoint3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    const int32_t* row = m.NODIX.row(c);
    dpoint3 v[4];
    bool whole = true;
    for (int k = 0; k < vertices; ++k) {
      whole = whole && row[k] >= 1 && row[k] <= m.NODES;
      if (whole) v[k] = m.POS[row[k]];
    }
    if (!whole) continue;
    dpoint3 vl = v[0], vh = v[0];
    for (int k = 1; k < vertices; ++k)
      for (int a = 0; a < dim_; ++a) {
        at(vl, a) = std::min(at(vl, a), at(v[k], a));
        at(vh, a) = std::max(at(vh, a), at(v[k], a));
      }
    double extent = 0;
    for (int a = 0; a < dim_; ++a) extent = std::max(extent, at(vh, a) - at(vl, a));
    // How far the other nodes stand from their places in the straight cell.
    double offset = 0;
    for (int k = vertices + 1; k <= nodes; ++k) {
      const int n = row[k - 1];
      if (n < 1 || n > m.NODES) continue;
      if (!ref) {
        offset = std::max(offset, extent);
        continue;
      }
      dpoint3 straight{0, 0, 0};
      for (int i = 0; i < vertices; ++i) straight = straight + ref[k].L[slot[i]] * v[i];
      for (int a = 0; a < dim_; ++a) offset = std::max(offset, std::fabs(at(m.POS[n], a) - at(straight, a)));
    }
    // Local coordinates down to -t reach (dim + 1) t of the cell's extent past its box.
    const double margin = vertices * t * extent + kCurveFactor * offset;
    if (!std::isfinite(margin)) continue;
    for (int a = 0; a < dim_; ++a) {
      at(low_[c], a) = at(vl, a) - margin;
      at(high_[c], a) = at(vh, a) + margin;
      at(lo, a) = std::min(at(lo, a), at(low_[c], a));
      at(hi, a) = std::max(at(hi, a), at(high_[c], a));
    }
    live.push_back(c);
  }

  // Buckets of about the cells' size over the box of every reach.
  count_[0] = count_[1] = count_[2] = 1;
  lo_ = lo;
  step_ = dpoint3{1, 1, 1};
  if (!live.empty()) {
    double volume = 1;
    for (int a = 0; a < dim_; ++a) volume *= std::max(at(hi, a) - at(lo, a), 1e-300);
    const double side = std::pow(volume * kCellsPerBucket / static_cast<double>(live.size()), 1.0 / dim_);
    for (int a = 0; a < dim_; ++a) {
      const double span = at(hi, a) - at(lo, a);
      const double n = side > 0 ? std::ceil(span / side) : 1;
      count_[a] = static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMostPerAxis)));
      at(step_, a) = span > 0 ? span / count_[a] : 1;
    }
  }
  const size_t buckets = static_cast<size_t>(count_[0]) * count_[1] * count_[2];
  start_.assign(buckets + 1, 0);
  cells_.clear();
  // The buckets a cell's reach covers, on each axis.
  auto range = [&](int c, int a, int& first, int& last) {
    if (a >= dim_) {
      first = last = 0;
      return;
    }
    const double s = at(step_, a), o = at(lo_, a);
    first = std::clamp(static_cast<int>(std::floor((at(low_[c], a) - o) / s)), 0, count_[a] - 1);
    last = std::clamp(static_cast<int>(std::floor((at(high_[c], a) - o) / s)), 0, count_[a] - 1);
  };
  auto each_bucket = [&](int c, auto&& f) {
    int f0, l0, f1, l1, f2, l2;
    range(c, 0, f0, l0);
    range(c, 1, f1, l1);
    range(c, 2, f2, l2);
    for (int k = f2; k <= l2; ++k)
      for (int j = f1; j <= l1; ++j)
        for (int i = f0; i <= l0; ++i) f(static_cast<size_t>(i) + count_[0] * (static_cast<size_t>(j) + count_[1] * k));
  };
  for (const int32_t c : live) each_bucket(c, [&](size_t at_bucket) { ++start_[at_bucket + 1]; });
  for (size_t k = 1; k <= buckets; ++k) start_[k] += start_[k - 1];
  cells_.resize(static_cast<size_t>(start_[buckets]));
  std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
  for (const int32_t c : live) each_bucket(c, [&](size_t at_bucket) { cells_[static_cast<size_t>(fill[at_bucket]++)] = c; });
}

std::span<const int32_t> cell_reach::candidates(const dpoint3& p) const {
  if (start_.empty()) return {};
  size_t bucket = 0, scale = 1;
  for (int a = 0; a < dim_; ++a) {
    const double x = (at(p, a) - at(lo_, a)) / at(step_, a);
    // Outside the grid (or not a number): far from every cell.
    if (!(x >= 0 && x < count_[a])) return {};
    bucket += scale * static_cast<size_t>(x);
    scale *= static_cast<size_t>(count_[a]);
  }
  const int32_t first = start_[bucket], end = start_[bucket + 1];
  return {cells_.data() + first, static_cast<size_t>(end - first)};
}

bool cell_reach::reaches(int cell, const dpoint3& p) const {
  if (cell < 1 || static_cast<size_t>(cell) >= low_.size()) return false;
  for (int a = 0; a < dim_; ++a)
    if (!(at(p, a) >= at(low_[cell], a) && at(p, a) <= at(high_[cell], a))) return false;
  return true;
}

const cell_reach* cell_reach::lent_to(const finderec& f) { return lent_finder == &f ? lent : nullptr; }

lent_reach::lent_reach(const finderec& f, const cell_reach& r) : prior_finder_(lent_finder), prior_reach_(lent) {
  lent_finder = &f;
  lent = &r;
}

lent_reach::~lent_reach() {
  lent_finder = prior_finder_;
  lent = prior_reach_;
}
