// How long a thread that waits on another spins before it sleeps, learnt from
// what its spins catch.
//
// A hand-over between running threads (the pool's dispatch, a sweep's worker
// waiting on the stage of the worker before it) usually lasts microseconds,
// while a sleep and a wake-up cost tens of microseconds where system calls are
// slow, and far more on a virtual machine, whose sleeping processor the host
// may take away. So a waiter first spins, for up to kFullMicros. A spin that
// catches what it waits for keeps the full budget; one that catches nothing
// halves it, so that where the awaited thread is not running (a busy machine)
// or not coming soon (a long stretch of serial work), waiters soon sleep at
// once. With no budget left, every kProbeEvery-th wait spins in full once, so a
// machine that has quietened learns it back. The spin never yields: on a busy
// machine a yield hands the processor to another program for a whole time
// slice, long after what it waits for has come.
#pragma once
#include <atomic>
#include <chrono>

#include "baselib/runtime/cpu_relax.h"

class spin_budget {
 public:
  static constexpr int kFullMicros = 40;

  // Spins until ready() holds or the budget is spent; true when ready() held.
  template <class Ready>
  bool spin(const Ready& ready) {
    int budget = micros_.load(std::memory_order_relaxed);
    const bool probing =
        budget == 0 && missed_.fetch_add(1, std::memory_order_relaxed) % kProbeEvery == kProbeEvery - 1;
    if (probing) budget = kFullMicros;
    if (budget == 0) return false;
    bool caught = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(budget);
    for (int i = 1; !(caught = ready()); ++i) {
      cpu_relax();
      if (i % kSpinsPerLook == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    // Written only when it changes: the budget may share a cache line that
    // the awaited thread reads.
    const int next = caught ? kFullMicros : probing ? 0 : budget / 2;
    if (next != micros_.load(std::memory_order_relaxed)) micros_.store(next, std::memory_order_relaxed);
    return caught;
  }
  // The next wait's spin, in microseconds.
  int micros() const { return micros_.load(std::memory_order_relaxed); }

 private:
  static constexpr int kSpinsPerLook = 16;
  static constexpr unsigned kProbeEvery = 32;
  std::atomic<int> micros_{kFullMicros};
  std::atomic<unsigned> missed_{0};
};
