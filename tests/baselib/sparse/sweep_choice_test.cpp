// The choice between a pool's sweep and one thread's: both are timed first,
// then the quicker takes the sweeps and the slower is timed again now and then.
#include <gtest/gtest.h>

#include "baselib/sparse/sweep_choice.h"

namespace {

// Runs the given count of sweeps, the pool's taking pool_seconds and one
// thread's one_seconds; returns how many the pool took.
int pooled_runs(sweep_choice& choice, int count, double pool_seconds, double one_seconds) {
  int pooled = 0;
  for (int k = 0; k < count; ++k) {
    bool on_pool = choice.pooled();
    pooled += on_pool;
    choice.took(on_pool, on_pool ? pool_seconds : one_seconds);
  }
  return pooled;
}

TEST(SweepChoice, TimesBothThenKeepsToTheQuickerAndRetriesTheOther) {
  sweep_choice quick_pool;
  EXPECT_TRUE(quick_pool.pooled());
  quick_pool.took(true, 1.0);
  EXPECT_FALSE(quick_pool.pooled()) << "one thread is timed second";
  quick_pool.took(false, 3.0);
  EXPECT_EQ(pooled_runs(quick_pool, 64, 1.0, 3.0), 60) << "one thread tried every 32, two jobs a trial";

  sweep_choice slow_pool;
  EXPECT_EQ(pooled_runs(slow_pool, 66, 3.0, 1.0), 5) << "the first and two trials";
  // The machine grows quiet: after 31 more jobs on one thread the pool's next
  // trial finds it quicker, and it keeps the jobs but for one thread's two
  // trials.
  EXPECT_EQ(pooled_runs(slow_pool, 128, 0.5, 1.0), 128 - 31 - 2 * 2);

  slow_pool.reset();
  EXPECT_TRUE(slow_pool.pooled());
}

// A way that keeps losing its trials is tried ever more rarely, yet still tried:
// once the machine grows quiet it wins a trial, takes the sweeps back, and the
// other is tried every 32 again.
TEST(SweepChoice, TriesALosingWayLessOftenAndTakesItBackOnceItWins) {
  sweep_choice c;
  const int pooled = pooled_runs(c, 2000, 3.0, 1.0);
  EXPECT_LE(pooled, 19) << "the first, then trials of two jobs: three 32 apart, then gaps of 64, 128, 256 and 512";
  EXPECT_GE(pooled, 15);
  int waited = 0;
  for (; !c.pooled() && waited < 1000; ++waited) c.took(false, 1.0);
  EXPECT_LT(waited, 512);
  c.took(true, 0.5);
  EXPECT_EQ(pooled_runs(c, 64, 0.5, 1.0), 62);
}

// The quicker way falls behind on its own times after the other has lost many
// trials (one slow spell of the machine): the other takes the jobs, and the way
// that fell behind is timed again within 32 jobs, not after the gap of 512 that
// the other's losses had grown; finding itself quick again, it takes them back.
TEST(SweepChoice, AWayThatFellBehindOnItsOwnTimesIsRetriedSoon) {
  sweep_choice c;
  pooled_runs(c, 2000, 3.0, 1.0);
  while (c.pooled()) c.took(true, 3.0);
  int slow = 0;
  for (; !c.pooled() && slow < 10; ++slow) c.took(false, 12.0);
  ASSERT_TRUE(c.pooled()) << "one thread's mean passed the pool's time";
  EXPECT_GE(pooled_runs(c, 31, 3.0, 1.0), 30);
  EXPECT_LE(pooled_runs(c, 34, 3.0, 1.0), 2) << "one thread timed again and back";
  EXPECT_LE(pooled_runs(c, 64, 3.0, 1.0), 3) << "the pool's trials only, of two jobs";
}

// The first job of a way after the other's pays for what the other left behind
// (workers asleep, caches cold): it is not timed, a trial is timed on its second
// job, and a pool slow on its first job but quicker once running takes the jobs.
TEST(SweepChoice, AWayIsTimedFromItsSecondJobAfterTheOthers) {
  sweep_choice c;
  int pooled = 0;
  bool last_pooled = false;
  for (int k = 0; k < 2000; ++k) {
    const bool on_pool = c.pooled();
    pooled += on_pool;
    c.took(on_pool, !on_pool ? 1.0 : last_pooled ? 0.5 : 3.0);
    last_pooled = on_pool;
  }
  EXPECT_GE(pooled, 1900);
}

// What a hold's end remembers of the pattern: one thread won only once both were
// timed and it was the quicker.
TEST(SweepChoice, OneThreadWonOnlyWhenBothWereTimedAndItWasQuicker) {
  sweep_choice c;
  EXPECT_FALSE(c.one_thread_won());
  c.took(true, 3.0);
  EXPECT_FALSE(c.one_thread_won()) << "one thread not timed yet";
  c.took(false, 1.0);
  EXPECT_TRUE(c.one_thread_won());
  sweep_choice p;
  pooled_runs(p, 8, 1.0, 3.0);
  EXPECT_FALSE(p.one_thread_won());
}

// A job one thread must never do slower for a pool (the incomplete factor) starts
// on one thread and tries the pool only at the first retry, then keeps the quicker.
TEST(SweepChoice, OneThreadFirstTriesThePoolOnlyAtTheFirstRetry) {
  for (double pool_seconds : {0.5, 3.0}) {
    SCOPED_TRACE(pool_seconds);
    sweep_choice c(sweep_choice::first::one_thread);
    EXPECT_EQ(pooled_runs(c, 31, pool_seconds, 1.0), 0);
    EXPECT_TRUE(c.pooled()) << "the first retry";
    c.took(true, pool_seconds);
    EXPECT_EQ(c.pooled(), pool_seconds < 1.0);
    c.reset();
    EXPECT_FALSE(c.pooled()) << "reset keeps the start";
  }
}

}  // namespace
