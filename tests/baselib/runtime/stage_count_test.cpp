// The stage count a pooled sweep's workers wait on: waits end at the count
// raised, and the spin before a sleep learns from what it catches.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
