// The sleeping and waking of a stage count, on the kernel's futex.
#include "baselib/runtime/stage_count.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace {

int* word(const std::atomic<int32_t>& a) { return reinterpret_cast<int*>(const_cast<std::atomic<int32_t>*>(&a)); }

}  // namespace

void stage_count::raise(int32_t value) {
  value_.store(value, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) > 0)
    syscall(SYS_futex, word(value_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

int32_t stage_count::wait_for(int32_t target) const {
  int32_t now = value_.load(std::memory_order_acquire);
  if (now >= target) return now;
  // A count that moves while the waiter spins shows its raiser running, a few
  // stages short of the target: the spin goes on from each move, and the
  // waiter sleeps only once the count has stood still for a whole spin. A
  // sleeper costs the raiser a system call at every stage it finishes.
  for (int32_t seen = now;; seen = now) {
    if (!spin_.spin([&] { return (now = value_.load(std::memory_order_acquire)) >= target || now != seen; })) break;
    if (now >= target) return now;
  }
  // The sleep is bounded too: should a wake-up ever be missed, the waiter
  // looks again within a millisecond.
  const timespec most{0, 1000000};
  for (;;) {
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    now = value_.load(std::memory_order_seq_cst);
    if (now < target) syscall(SYS_futex, word(value_), FUTEX_WAIT_PRIVATE, now, &most, nullptr, 0);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    if (now >= target || (now = value_.load(std::memory_order_acquire)) >= target) return now;
  }
}
