// The plan of a relaxer sweep shared among a pool's workers, and a worker's wait.
#include "engine/mesh/relax_shares.h"

#include <algorithm>
#include <thread>

#include "baselib/runtime/cpu_relax.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/relax_stars.h"

void relax_shares::plan(const coremesh& m, const relax_stars& stars, int region, int workers) {
  const int N = m.NODES;
  const size_t end = static_cast<size_t>(N) + 2;
  workers = std::max(workers, 1);
  nodes_.clear();
  std::vector<uint8_t> moving(static_cast<size_t>(N) + 1, 0);
  for (int k = 1; k <= N; ++k)
    if (relax_stars::moves(m, k, region)) {
      nodes_.push_back(k);
      moving[static_cast<size_t>(k)] = 1;
    }
  // A node reads its ring; the later of the two waits for the earlier either way.
  auto each_pair = [&](auto pair) {
    for (const int32_t k : nodes_) {
      const int32_t* ring = stars.ring(k);
      for (int j = 0, n = stars.ring_length(k); j < n; ++j) {
        const int32_t q = ring[j];
        if (q != k && moving[static_cast<size_t>(q)]) pair(std::max(q, k), std::min(q, k));
      }
    }
  };
  wait_start_.assign(end, 0);
  each_pair([&](int32_t later, int32_t) { ++wait_start_[static_cast<size_t>(later) + 1]; });
  for (size_t k = 1; k < end; ++k) wait_start_[k] += wait_start_[k - 1];
  waits_.resize(static_cast<size_t>(wait_start_[end - 1]));
  std::vector<int32_t> fill(wait_start_.begin(), wait_start_.end() - 1);
  each_pair([&](int32_t later, int32_t earlier) { waits_[static_cast<size_t>(fill[static_cast<size_t>(later)]++)] = earlier; });

  // Each pair is met from both rings: a node keeps each earlier node once. Its level
  // follows from theirs, all set before it.
  std::vector<int32_t> seen(static_cast<size_t>(N) + 1, 0), level(static_cast<size_t>(N) + 1, 0);
  int32_t kept = 0;
  levels_ = 0;
  for (int k = 1; k <= N; ++k) {
    const size_t K = static_cast<size_t>(k);
    const int32_t first = wait_start_[K], last = wait_start_[K + 1];
    wait_start_[K] = kept;
    int32_t top = 0;
    for (int32_t q = first; q < last; ++q) {
      const int32_t j = waits_[static_cast<size_t>(q)];
      if (seen[static_cast<size_t>(j)] == k) continue;
      seen[static_cast<size_t>(j)] = k;
      waits_[static_cast<size_t>(kept++)] = j;
      top = std::max(top, level[static_cast<size_t>(j)]);
    }
    if (moving[K]) {
      level[K] = top + 1;
      levels_ = std::max(levels_, top + 1);
    }
  }
  wait_start_[static_cast<size_t>(N) + 1] = kept;
  waits_.resize(static_cast<size_t>(kept));

  // The nodes by level, ascending in each; each level in equal runs, one per worker.
  std::vector<int32_t> level_start(static_cast<size_t>(levels_) + 2, 0);
  for (const int32_t k : nodes_) ++level_start[static_cast<size_t>(level[static_cast<size_t>(k)]) + 1];
  for (size_t l = 1; l < level_start.size(); ++l) level_start[l] += level_start[l - 1];
  std::vector<int32_t> by_level(nodes_.size());
  {
    std::vector<int32_t> at(level_start.begin(), level_start.end() - 1);
    for (const int32_t k : nodes_) by_level[static_cast<size_t>(at[static_cast<size_t>(level[static_cast<size_t>(k)])]++)] = k;
  }
  const size_t W = static_cast<size_t>(workers);
  share_start_.assign(W + 1, 0);
  order_.resize(nodes_.size());
  auto run = [&](int l, size_t w, int32_t& first, int32_t& last) {
    const int64_t a = level_start[static_cast<size_t>(l)], n = level_start[static_cast<size_t>(l) + 1] - a;
    first = static_cast<int32_t>(a + n * static_cast<int64_t>(w) / workers);
    last = static_cast<int32_t>(a + n * static_cast<int64_t>(w + 1) / workers);
  };
  size_t p = 0;
  for (size_t w = 0; w < W; ++w) {
    share_start_[w] = static_cast<int32_t>(p);
    for (int l = 1; l <= levels_; ++l) {
      int32_t first = 0, last = 0;
      run(l, w, first, last);
      for (int32_t i = first; i < last; ++i) order_[p++] = by_level[static_cast<size_t>(i)];
    }
  }
  share_start_[W] = static_cast<int32_t>(p);
  done_.reset(new std::atomic<int32_t>[static_cast<size_t>(N) + 1]());
  failed_.store(false, std::memory_order_relaxed);
}

// Spins briefly, as a node usually waits for a few microseconds, then yields, so that a
// loaded machine runs the worker being waited for.
bool relax_shares::wait_for(int32_t node, int32_t sweep) const {
  const std::atomic<int32_t>& done = done_[static_cast<size_t>(node)];
  for (int spin = 0; done.load(std::memory_order_acquire) < sweep; ++spin) {
    if (failed_.load(std::memory_order_acquire)) return false;
    if (spin < 64) cpu_relax();
    else std::this_thread::yield();
  }
  return true;
}
