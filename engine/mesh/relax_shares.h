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

// The wall time of a sweep on the calling thread alone and shared among a pool's
// workers, as last measured: a sweep goes the cheaper way and every kRetry-th the
// other, as the machine's load changes what sharing saves.
class relax_pace {
 public:
  static constexpr int kRetry = 8;
  // Whether the next sweep goes to the pool.
  bool pooled() {
    if (alone_ == 0) return false;
    if (shared_ == 0) return true;
    const bool cheaper = shared_ < alone_;
    if (++since_ < kRetry) return cheaper;
    since_ = 0;
    return !cheaper;
  }
  void note(bool pooled, double seconds) { (pooled ? shared_ : alone_) = seconds > 0 ? seconds : 1e-9; }
  // The axis of the slabs, chosen at the first plan (-1 until then).
  int axis = -1;

 private:
  double alone_ = 0, shared_ = 0;
  int since_ = 0;
};

class relax_shares {
 public:
  // Plans a sweep of the stars' moving nodes (region 0: all) for `workers` workers:
  // each takes the nodes of one slab of the mesh across the axis (0, 1, 2 for x, y, z;
  // any other: the axis whose slabs wait least) in node order, waiting only for the
  // earlier nodes of other slabs next to its own. Returns the axis.
  int plan(const coremesh& m, const relax_stars& stars, int region, int workers, int axis = -1);

  // The steps of a sweep where every node takes one: the nodes, over the workers, where
  // none waits.
  int64_t span() const;

  // The moving nodes, ascending, and each one's place in the workers' shares.
  const std::vector<int32_t>& nodes() const { return nodes_; }
  int32_t place(int32_t node) const { return place_[static_cast<size_t>(node)]; }
  int workers() const { return workers_; }

  // Makes every share show no node moved: before each sweep, ahead of its dispatch.
  void restart() const;

  // Worker w's share of a sweep: move(k, place) for each of its nodes k in node order,
  // each once the nodes it waits for have moved. A move that throws stops the other
  // workers' waits, so that none waits for a node that will not move.
  template <class Move>
  void run_share(int w, const Move& move) const {
    // The counts last seen of the first kSeen workers: a wait they already cover
    // reads no other worker's line.
    constexpr int kSeen = 64;
    int32_t seen[kSeen] = {};
    const size_t W = static_cast<size_t>(w);
    const int32_t first = share_start_[W];
    try {
      for (int32_t p = first; p < share_start_[W + 1]; ++p) {
        const int32_t k = order_[static_cast<size_t>(p)];
        for (int32_t q = wait_start_[static_cast<size_t>(p)]; q < wait_start_[static_cast<size_t>(p) + 1]; ++q) {
          const share_wait& at = waits_[static_cast<size_t>(q)];
          if (at.worker < kSeen && seen[at.worker] >= at.moved) continue;
          const int32_t now = wait_for(at.worker, at.moved);
          if (now < 0) return;
          if (at.worker < kSeen) seen[at.worker] = now;
        }
        move(k, p);
        progress_[W].moved.store(p + 1 - first, std::memory_order_release);
      }
    } catch (...) {
      failed_.store(true, std::memory_order_release);
      throw;
    }
  }

 private:
  void lay(const coremesh& m, const relax_stars& stars, int workers, int axis);
  // Waits until the worker shows at least `moved` nodes moved; returns its count then,
  // or -1 when another worker failed instead.
  int32_t wait_for(int32_t worker, int32_t moved) const;

  struct share_wait {
    int32_t worker;
    int32_t moved;  // the nodes of its share that must have moved
  };
  // Each worker's count of nodes moved in the sweep, on a cache line of its own.
  struct alignas(64) progress {
    std::atomic<int32_t> moved{0};
  };

  int workers_ = 1;
  std::vector<int32_t> nodes_;
  // Per node (1-based): its place in order_.
  std::vector<int32_t> place_;
  // Worker w's nodes, ascending: order_[share_start_[w] .. share_start_[w + 1] - 1].
  std::vector<int32_t> share_start_, order_;
  // Per place: the other workers' counts its node waits for, the latest per worker of
  // the earlier nodes whose positions it reads or that read its own, at
  // waits_[wait_start_[p] .. wait_start_[p + 1] - 1].
  std::vector<int32_t> wait_start_;
  std::vector<share_wait> waits_;
  std::unique_ptr<progress[]> progress_;
  mutable std::atomic<bool> failed_{false};
};
