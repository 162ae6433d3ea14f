// The node hash: cells keyed by their three cell numbers in an open-addressed table.
#include "engine/mesh/node_hash.h"

#include <algorithm>
#include <cmath>

#include "engine/mesh/coremesh.h"

namespace {

// Each point becomes a cell, each cell a table slot, and the slot heads a chain of node numbers,
// so a lookup reads the 27 cells around a point and the loose list. Positions are not stored: find
// reads them from the caller's vector, which must be the one whose numbers were filed. reset has
// to run before the first file or find, since the table starts with no slots.
uint64_t mix(int64_t i, int64_t j, int64_t k) {
  uint64_t h = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(j) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<uint64_t>(k) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h ^ (h >> 29);
}

bool near(const dpoint3& q, const dpoint3& p, double tol) {
  return std::fabs(q.x - p.x) < tol && std::fabs(q.y - p.y) < tol && std::fabs(q.z - p.z) < tol;
}

}  // namespace

void node_hash::reset(double tolerance) {
  tol_ = tolerance;
  // Two tolerances a cell: a point's matches lie in its own cell or the next on each
  // axis even where the division rounds.
  width_ = tolerance > 0 && std::isfinite(tolerance) ? 2 * tolerance : 0;
  filed_ = 0;
  // The table starts at 64 slots and grow doubles it, so the size stays a power of two, as the
  // mask in slot_of requires.
  keys_.assign(keys_.empty() ? 64 : keys_.size(), key{0, 0, 0});
  head_.assign(keys_.size(), 0);
  next_.clear();
  loose_.clear();
}

bool node_hash::cell_of(const dpoint3& p, key& out) const {
  if (!(width_ > 0)) return false;
  constexpr double kFar = 4e18;
  const double a = std::floor(p.x / width_), b = std::floor(p.y / width_), c = std::floor(p.z / width_);
  // The negated test also turns away NaN. The bound keeps the casts within 64 bits and leaves room
  // for the steps of one cell that find takes.
  if (!(std::fabs(a) < kFar && std::fabs(b) < kFar && std::fabs(c) < kFar)) return false;
  out = key{static_cast<int64_t>(a), static_cast<int64_t>(b), static_cast<int64_t>(c)};
  return true;
}

// Probes linearly to the cell's own slot or the first free one.
int node_hash::slot_of(const key& c) const {
  const size_t mask = keys_.size() - 1;
  size_t s = mix(c.i, c.j, c.k) & mask;
  while (head_[s] != 0 && !(keys_[s] == c)) s = (s + 1) & mask;
  return static_cast<int>(s);
}

void node_hash::grow() {
  std::vector<key> keys(keys_.size() * 2, key{0, 0, 0});
  std::vector<int32_t> head(keys.size(), 0);
  keys.swap(keys_);
  head.swap(head_);
  // Only the heads move; the chains in next_ go by node number and stay valid.
  for (size_t s = 0; s < keys.size(); ++s) {
    if (head[s] == 0) continue;
    const int t = slot_of(keys[s]);
    keys_[t] = keys[s];
    head_[t] = head[s];
  }
}

void node_hash::file(const dpoint3& p) {
  const int n = ++filed_;
  if (static_cast<int>(next_.size()) <= n) next_.resize(std::max<size_t>(static_cast<size_t>(n) + 1, 2 * next_.size()), 0);
  key c;
  if (!cell_of(p, c)) {
    loose_.push_back(n);
    return;
  }
  // The 33rd node in 64 slots doubles them to 128, so a probe always meets a free slot and ends.
  if (2 * static_cast<size_t>(filed_) > keys_.size()) grow();
  const int s = slot_of(c);
  // Nodes come in increasing order: each cell's chain runs from its newest node down.
  keys_[s] = c;
  next_[n] = head_[s];
  head_[s] = n;
}

int node_hash::find(const dpoint3& p, const dpoint3vector& pos) const {
  int best = 0;
  const auto take = [&](int q) {
    if ((best == 0 || q < best) && near(pos[q], p, tol_)) best = q;
  };
  for (int q : loose_) take(q);
  key c;
  if (!cell_of(p, c)) return best;
  // With tolerance 0.1 the cells are 0.2 wide: p.x = 0.39 lies in cell 1 and a node at 0.41 in
  // cell 2, met at di = 1.
  for (int64_t di = -1; di <= 1; ++di)
    for (int64_t dj = -1; dj <= 1; ++dj)
      for (int64_t dk = -1; dk <= 1; ++dk) {
        const int s = slot_of(key{c.i + di, c.j + dj, c.k + dk});
        for (int q = head_[s]; q != 0; q = next_[q]) take(q);
      }
  return best;
}

int node_hash::unique_node(coremesh& m, const dpoint3& p) {
  if (m.NODES < filed_) reset(tol_);
  while (filed_ < m.NODES) file(m.POS[filed_ + 1]);
  int n = find(p, m.POS);
  if (n == 0) {
    n = m.new_node(p, 0);
    file(m.POS[n]);
  }
  return n;
}
