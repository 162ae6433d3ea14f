// Named recursive locks and the semaphore that starts fully taken.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "baselib/runtime/mutex.h"
#include "support/capture_file.h"

using namespace std::chrono_literals;

TEST(Semaphore, StartsClosedAndOneSignalPassesOneWait) {
  Semaphore s(25);
  EXPECT_FALSE(s.wait_for_ms(50));
  s.signal();
  EXPECT_TRUE(s.wait_for_ms(50));
  EXPECT_FALSE(s.wait_for_ms(50));
}

TEST(Semaphore, SignalsBeyondCapacityAreLost) {
  Semaphore s(1);
  s.signal();
  s.signal();
  EXPECT_TRUE(s.wait_for_ms(50));
  EXPECT_FALSE(s.wait_for_ms(50));
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    s.wait();
    passed = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(passed.load());
  s.signal();
  waiter.join();
  EXPECT_TRUE(passed.load());
}

// A hand-over semaphore lives on the waiter's stack and ends when its wait
// returns; the signal that woke it must not touch it after that. The sanitizer
// builds see a late touch on every round; a plain build only when it corrupts.
TEST(Semaphore, WaiterMayEndItAsSoonAsItsWaitReturns) {
  for (int round = 0; round < 200; ++round) {
    auto* s = new Semaphore(1);
    std::thread signaller([s] { s->signal(); });
    s->wait();
    delete s;
    signaller.join();
  }
}

// Units that come long after the wait began (a signaller without a processor, or
// one busy with serial work) teach the semaphore to sleep at once: each spin that
// catches nothing halves the next, down to none; the waits still pass.
TEST(Semaphore, SpinsThatCatchNothingDieAway) {
  Semaphore s(1);
  EXPECT_EQ(s.spin_micros(), 40);
  for (int round = 0; round < 8; ++round) {
    std::thread late([&s] {
      std::this_thread::sleep_for(20ms);
      s.signal();
    });
    s.wait();
    late.join();
  }
  EXPECT_EQ(s.spin_micros(), 0);
}

TEST(Mutex, RecordsHolderAndIsRecursive) {
  Mutex m;
  EXPECT_EQ(m.owner(), -1);
  m.lock("first");
  EXPECT_STREQ(m.holder(), "first");
  EXPECT_EQ(m.owner(), 0);
  m.lock("again");  // the holder may lock again; a request that finds a holder counts
  EXPECT_STREQ(m.holder(), "again");
  EXPECT_EQ(m.contention(), 1);
  m.unlock();
  EXPECT_EQ(m.holder(), nullptr);
  EXPECT_EQ(m.contention(), 0);
  // Still held by this thread: another thread cannot take it.
  std::atomic<int> got{-1};
  std::thread other([&] { got = m.trylock("other"); });
  other.join();
  EXPECT_EQ(got.load(), 0);
  EXPECT_EQ(m.holder(), nullptr);
  m.unlock();
}

TEST(Mutex, ReportAndScopedLock) {
  Mutex m;
  std::string text = capture_file([&](FILE* f) {
    m.report(f);
    MutexLock lock(&m, "scope");
    std::thread other([&] { m.report(f); });
    other.join();
  });
  MutexLock none(nullptr, "nothing");  // a null mutex neither locks nor unlocks
  EXPECT_NE(text.find("is Free\n"), std::string::npos);
  EXPECT_NE(text.find("is Held by scope\n"), std::string::npos);
  EXPECT_EQ(m.holder(), nullptr);
}
