// A relaxer sweep shared among the workers of a pool, node for node the one-thread
// sweep: each node moves once every earlier node it reads (or that reads it) has moved
// in this sweep, and before any later such node, so it sees the very positions the
// sweep in node order gives it and every node ends on the same bits.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class coremesh;
class relax_stars;

class relax_shares {
 public:
  // Plans a sweep of the stars' moving nodes (region 0: all) for `workers` workers:
  // the nodes in levels (one more than the highest level of the earlier nodes they
  // wait for), each level split into equal runs, one per worker. Every node shows no
  // sweep finished.
  void plan(const coremesh& m, const relax_stars& stars, int region, int workers);

  // The moving nodes, ascending.
  const std::vector<int32_t>& nodes() const { return nodes_; }
  int levels() const { return levels_; }

  // Worker w's part of sweep `sweep` (1, 2, ... within one plan): move(k) for each of
  // its nodes k in level order, each once the nodes it waits for show the sweep done.
  // A move that throws stops the other workers' waits, so that none waits for a node
  // that will not move.
  template <class Move>
  void run_share(int w, int32_t sweep, const Move& move) const {
    const size_t W = static_cast<size_t>(w);
    try {
      for (int32_t p = share_start_[W]; p < share_start_[W + 1]; ++p) {
        const int32_t k = order_[static_cast<size_t>(p)];
        const size_t K = static_cast<size_t>(k);
        for (int32_t q = wait_start_[K]; q < wait_start_[K + 1]; ++q)
          if (!wait_for(waits_[static_cast<size_t>(q)], sweep)) return;
        move(k);
        done_[K].store(sweep, std::memory_order_release);
      }
    } catch (...) {
      failed_.store(true, std::memory_order_release);
      throw;
    }
  }

 private:
  // False when another worker failed instead.
  bool wait_for(int32_t node, int32_t sweep) const;

  std::vector<int32_t> nodes_;
  int levels_ = 0;
  // Per node (1-based): the earlier moving nodes it waits for, those whose position it
  // reads or that read its own, at waits_[wait_start_[k] .. wait_start_[k + 1] - 1].
  std::vector<int32_t> wait_start_, waits_;
  // Worker w's nodes, in level order: order_[share_start_[w] .. share_start_[w + 1] - 1].
  std::vector<int32_t> share_start_, order_;
  // Per node: the last sweep it finished.
  std::unique_ptr<std::atomic<int32_t>[]> done_;
  mutable std::atomic<bool> failed_{false};
};
