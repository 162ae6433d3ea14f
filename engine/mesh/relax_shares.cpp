// The plan of a relaxer sweep shared among a pool's workers, and a worker's wait.
#include "engine/mesh/relax_shares.h"

#include <algorithm>
#include <thread>

#include "baselib/runtime/cpu_relax.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/relax_stars.h"

int relax_shares::plan(const coremesh& m, const relax_stars& stars, int region, int workers, int axis) {
  nodes_.clear();
  for (int k = 1; k <= m.NODES; ++k)
    if (relax_stars::moves(m, k, region)) nodes_.push_back(k);
  if (axis >= 0 && axis <= 2) {
    lay(m, stars, workers, axis);
    return axis;
  }
  // The slabs across each axis in turn: the one whose sweep waits least.
  int best = 0;
  int64_t least = 0;
  for (int a = 0; a <= 2; ++a) {
    lay(m, stars, workers, a);
    const int64_t steps = span();
    if (a == 0 || steps < least) {
      best = a;
      least = steps;
    }
  }
  if (best != 2) lay(m, stars, workers, best);
  return best;
}

int64_t relax_shares::span() const {
  // Each node takes one step once its worker's last node and the nodes it waits for
  // are done; the workers take turns as far as each can go.
  const size_t W = static_cast<size_t>(workers_);
  std::vector<int64_t> done_at(order_.size(), 0), clock(W, 0);
  std::vector<size_t> next(W);
  for (size_t w = 0; w < W; ++w) next[w] = static_cast<size_t>(share_start_[w]);
  int64_t last = 0;
  for (bool went = true; went;) {
    went = false;
    for (size_t w = 0; w < W; ++w)
      for (; next[w] < static_cast<size_t>(share_start_[w + 1]); ++next[w]) {
        const size_t p = next[w];
        int64_t at = clock[w];
        bool ready = true;
        for (int32_t q = wait_start_[p]; ready && q < wait_start_[p + 1]; ++q) {
          const share_wait& e = waits_[static_cast<size_t>(q)];
          const size_t v = static_cast<size_t>(e.worker);
          const size_t needed = static_cast<size_t>(share_start_[v] + e.moved) - 1;
          ready = next[v] > needed;
          if (ready) at = std::max(at, done_at[needed]);
        }
        if (!ready) break;
        done_at[p] = clock[w] = at + 1;
        last = std::max(last, at + 1);
        went = true;
      }
  }
  return last;
}

void relax_shares::lay(const coremesh& m, const relax_stars& stars, int workers, int axis) {
  const int N = m.NODES;
  const size_t end = static_cast<size_t>(N) + 2;
  const size_t W = static_cast<size_t>(std::max(workers, 1));
  // 0 for a node that stays, else one more than its worker.
  std::vector<int32_t> owner(static_cast<size_t>(N) + 1, 0);

  // Each worker takes the nodes of one slab across the axis, an equal count of them:
  // its nodes' rings lie mostly in its own slab.
  if (!nodes_.empty()) {
    auto along = [&](int32_t k) { return axis == 0 ? m.POS[k].x : axis == 1 ? m.POS[k].y : m.POS[k].z; };
    std::vector<int32_t> sorted(nodes_);
    std::sort(sorted.begin(), sorted.end(), [&](int32_t a, int32_t b) {
      const double pa = along(a), pb = along(b);
      return pa < pb || (pa == pb && a < b);
    });
    for (size_t i = 0; i < sorted.size(); ++i)
      owner[static_cast<size_t>(sorted[i])] = static_cast<int32_t>(i * W / sorted.size()) + 1;
  }
  // Each worker's nodes ascending, as the one-thread sweep takes them.
  share_start_.assign(W + 1, 0);
  for (const int32_t k : nodes_) ++share_start_[static_cast<size_t>(owner[static_cast<size_t>(k)])];
  for (size_t w = 1; w <= W; ++w) share_start_[w] += share_start_[w - 1];
  order_.resize(nodes_.size());
  {
    std::vector<int32_t> at(share_start_.begin(), share_start_.end() - 1);
    for (const int32_t k : nodes_) order_[static_cast<size_t>(at[static_cast<size_t>(owner[static_cast<size_t>(k)] - 1)]++)] = k;
  }

  // A node reads its ring: of two moving nodes one reads the other, the later waits
  // for the earlier. A worker's own earlier nodes are done before it: only the other
  // workers' are waited for, each worker's latest once.
  place_.assign(static_cast<size_t>(N) + 1, -1);
  for (size_t p = 0; p < order_.size(); ++p) place_[static_cast<size_t>(order_[p])] = static_cast<int32_t>(p);
  // Per node, the earlier nodes of other workers: its own ring's and those whose ring
  // holds it, gathered by the later node of each pair.
  std::vector<int32_t> from(end, 0), earlier;
  auto each_pair = [&](auto pair) {
    for (const int32_t k : nodes_) {
      const int32_t* ring = stars.ring(k);
      const int32_t ok = owner[static_cast<size_t>(k)];
      for (int j = 0, n = stars.ring_length(k); j < n; ++j) {
        const int32_t q = ring[j], oq = owner[static_cast<size_t>(q)];
        if (q != k && oq != 0 && oq != ok) pair(std::max(q, k), std::min(q, k));
      }
    }
  };
  each_pair([&](int32_t later, int32_t) { ++from[static_cast<size_t>(later) + 1]; });
  for (size_t k = 1; k < end; ++k) from[k] += from[k - 1];
  earlier.resize(static_cast<size_t>(from[end - 1]));
  {
    std::vector<int32_t> at(from.begin(), from.end() - 1);
    each_pair([&](int32_t later, int32_t e) { earlier[static_cast<size_t>(at[static_cast<size_t>(later)]++)] = e; });
  }
  wait_start_.assign(order_.size() + 1, 0);
  waits_.clear();
  std::vector<int32_t> most(W, -1);
  for (size_t p = 0; p < order_.size(); ++p) {
    const size_t K = static_cast<size_t>(order_[p]);
    wait_start_[p] = static_cast<int32_t>(waits_.size());
    std::fill(most.begin(), most.end(), -1);
    for (int32_t q = from[K]; q < from[K + 1]; ++q) {
      const int32_t e = earlier[static_cast<size_t>(q)];
      const size_t v = static_cast<size_t>(owner[static_cast<size_t>(e)] - 1);
      most[v] = std::max(most[v], place_[static_cast<size_t>(e)] - share_start_[v]);
    }
    for (size_t v = 0; v < W; ++v)
      if (most[v] >= 0) waits_.push_back(share_wait{static_cast<int32_t>(v), most[v] + 1});
  }
  wait_start_[order_.size()] = static_cast<int32_t>(waits_.size());
  workers_ = static_cast<int>(W);
  progress_.reset(new progress[W]);
  failed_.store(false, std::memory_order_relaxed);
}

void relax_shares::restart() const {
  for (int w = 0; w < workers_; ++w) progress_[w].moved.store(0, std::memory_order_relaxed);
}

// Spins briefly, as a node usually waits for a few microseconds, then yields, so that a
// loaded machine runs the worker being waited for.
int32_t relax_shares::wait_for(int32_t worker, int32_t moved) const {
  const std::atomic<int32_t>& count = progress_[worker].moved;
  int32_t now;
  for (int spin = 0; (now = count.load(std::memory_order_acquire)) < moved; ++spin) {
    if (failed_.load(std::memory_order_acquire)) return -1;
    if (spin < 64) cpu_relax();
    else std::this_thread::yield();
  }
  return now;
}
