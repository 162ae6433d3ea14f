// The stage count a pooled sweep's workers wait on: waits end at the count
// raised, and the spin before a sleep learns from what it catches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/resource.h>

#include "baselib/runtime/stage_count.h"

using namespace std::chrono_literals;

// A worker waits for another's stages, which here come long after the wait
// began (the other busy with a long share, or without a processor): each spin
// that catches nothing halves the next, down to none, so that the waiter sleeps
// at once rather than spin against the working threads; every wait still ends
// with the count raised, never before it.
TEST(StageCount, SpinsThatCatchNothingDieAwayAndWaitsStillEndAtTheRaise) {
  stage_count count;
  count.reset(0);
  EXPECT_EQ(count.spin_micros(), spin_budget::kFullMicros);
  for (int stage = 1; stage <= 8; ++stage) {
    std::thread late([&count, stage] {
      std::this_thread::sleep_for(20ms);
      count.raise(stage);
    });
    EXPECT_EQ(count.wait_for(stage), stage);
    late.join();
  }
  EXPECT_EQ(count.spin_micros(), 0);
  // A count already reached answers at once, whatever the budget.
  EXPECT_EQ(count.wait_for(3), 8);
  EXPECT_EQ(count.spin_micros(), 0);
}

namespace {

// This thread's involuntary switches so far: a thread that lost its processor.
long preempted() {
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  return use.ru_nivcsw;
}

}  // namespace

// The workers of a trailing product wait for a sweep that raises its count
// every fraction of a microsecond: a wait that outlasts a whole spin while the
// count moves spins on through the moves, as its raiser is running, and keeps
// the full budget; a sleeper would cost the raiser a system call at every
// stage. A round counts only when the raiser never stood still (with the raiser
// off its processor the count rightly stands still and the wait stops
// spinning); a virtual processor may be taken from the waiter too, so one
// counted round of many that keeps the budget is enough, and a machine that
// gives no counted round skips the test.
TEST(StageCount, AWaitOnAMovingCountSpinsOnThroughItsMoves) {
  constexpr int kStages = 4000;
  constexpr auto kEvery = 100ns;  // 400 microseconds in all, ten spins
  int counted = 0;
  bool kept = false;
  for (int round = 0; round < 50 && !kept; ++round) {
    stage_count count;
    count.reset(0);
    std::atomic<bool> started{false}, go{false}, steady{false};
    std::atomic<int> raised{0};
    std::thread raiser([&] {
      started.store(true);
      while (!go.load()) {
      }
      const long before = preempted();
      // The longest gap between two raises: a raiser that stood still.
      auto last = std::chrono::steady_clock::now();
      auto gap = std::chrono::steady_clock::duration::zero();
      for (int stage = 1; stage <= kStages; ++stage) {
        auto now = std::chrono::steady_clock::now();
        while (now < last + kEvery) now = std::chrono::steady_clock::now();
        gap = std::max(gap, now - last);
        last = now;
        count.raise(stage);
        raised.store(stage, std::memory_order_relaxed);
      }
      steady.store(preempted() == before && gap < 10us);
    });
    while (!started.load()) {
    }
    const long before = preempted();
    go.store(true);
    const bool early = raised.load() < kStages / 4;
    EXPECT_EQ(count.wait_for(kStages), kStages);
    const bool waiter_kept = preempted() == before;
    raiser.join();
    if (!early || !waiter_kept || !steady.load()) continue;
    ++counted;
    kept = count.spin_micros() == spin_budget::kFullMicros;
  }
  if (counted == 0) GTEST_SKIP() << "no round ran with both threads on their processors";
  EXPECT_TRUE(kept) << "in all " << counted << " counted rounds the wait gave up spinning while the count moved";
}
