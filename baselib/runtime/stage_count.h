// A count of finished stages that other threads wait on: the thread that
// raises it wakes only the threads asleep on it, and a waiter never sleeps
// through a raise.
#pragma once
#include <atomic>
#include <cstdint>

#include "baselib/runtime/spin_budget.h"

class stage_count {
 public:
  // For a new run, while no thread waits on the count.
  void reset(int32_t value) { value_.store(value, std::memory_order_relaxed); }
  // Publishes a new count and wakes the threads asleep on it.
  void raise(int32_t value);
  // Waits until the count is at least target (spinning first, as a wait
  // usually lasts microseconds: see spin_budget, and on while the count
  // moves); returns the count it then shows.
  int32_t wait_for(int32_t target) const;
  // How long the next wait that is not met at once spins, in microseconds.
  int spin_micros() const { return spin_.micros(); }

 private:
  // The count is published, then the sleepers are read; a waiter registers,
  // then reads the count. Both pairs are sequentially consistent, so either the
  // raise sees the sleeper and wakes it, or the sleeper sees the new count. A
  // release store would let the read of the sleepers pass the count's store
  // still queued behind the thread's other stores, and a waiter slept for good.
  std::atomic<int32_t> value_{0};
  alignas(64) mutable std::atomic<int32_t> sleepers_{0};
  mutable spin_budget spin_;
};
