// Threads and the worker pool: slots, ranges, failures and signal recovery.
#include <gtest/gtest.h>

#include <csignal>
#include <fenv.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "support/raised.h"
#include "support/temp_folder.h"

namespace {

struct Range {
  int first, last;
};

std::vector<Range> ranges_of(int workers, int n) {
  ServiceThreadVector pool(workers, stdout, stdout);
  std::vector<Range> seen(pool.count() + 1, Range{-1, -1});
  pool.for_ranges(n, "test::ranges", [&](int first, int last, int w) { seen[w] = {first, last}; });
  return seen;
}

}  // namespace

TEST(WorkerPool, SplitsIntoConsecutiveRanges) {
  auto r = ranges_of(3, 10);
  EXPECT_EQ(r[1].first, 1);
  EXPECT_EQ(r[1].last, 4);
  EXPECT_EQ(r[2].first, 5);
  EXPECT_EQ(r[2].last, 8);
  EXPECT_EQ(r[3].first, 9);
  EXPECT_EQ(r[3].last, 10);
  r = ranges_of(4, 12);
  EXPECT_EQ(r[3].last, 12);
  EXPECT_EQ(r[4].first, 13);  // empty, but the worker still ran
  EXPECT_EQ(r[4].last, 12);
  r = ranges_of(3, 0);
  EXPECT_EQ(r[1].first, 1);
  EXPECT_EQ(r[1].last, 0);
  EXPECT_GT(r[3].first, r[3].last);
}

// Mended: near the top of the int range first + chunk overflowed and the
// ranges past it never ran.
TEST(WorkerPool, RangesReachTheTopOfTheIntRange) {
  for (int workers : {2, 3, 7}) {
    for (int n : {INT_MAX, INT_MAX - 1}) {
      auto r = ranges_of(workers, n);
      int64_t next = 1, chunk = n / workers;
      for (int w = 1; w <= workers; ++w) {
        EXPECT_EQ(r[w].first, next) << workers << " workers, worker " << w;
        EXPECT_EQ(r[w].last, std::min<int64_t>(next + chunk, n)) << workers << " workers, worker " << w;
        next = int64_t{r[w].last} + 1;
      }
      EXPECT_EQ(r[workers].last, n);
    }
  }
}

// Guards the worker count: zero or less must still run the job.
TEST(WorkerPool, NonPositiveCountIsOneWorker) {
  for (int count : {0, -3}) {
    ServiceThreadVector pool(count, stdout, stdout);
    EXPECT_EQ(pool.count(), 1);
    int sum = 0;
    pool.for_ranges(5, "test::one", [&](int first, int last, int) {
      for (int i = first; i <= last; ++i) sum += i;
    });
    EXPECT_EQ(sum, 15);
  }
}

TEST(WorkerPool, HigherNumberedFailureWinsAndSlotsAreCleared) {
  ServiceThreadVector pool(3, stdout, stdout);
  try {
    pool.for_ranges(9, "test::fail", [](int, int, int w) {
      if (w == 1) raise_trap("worker one");
      if (w == 3) raise_trap("worker three");
    });
    FAIL();
  } catch (const rt_exception& e) {
    EXPECT_STREQ(e.text(), "worker three");
  }
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(pool.worker(i)->failure.kind, 0);
  pool.for_ranges(9, "test::after", [](int, int, int) {});  // next dispatch is clean
}

// Guards foreign exceptions: they fail the dispatch as kind 1, never vanish.
TEST(WorkerPool, ForeignExceptionsAreKindOne) {
  ServiceThreadVector pool(2, stdout, stdout);
  for (int variant = 0; variant < 3; ++variant) {
    try {
      pool.for_ranges(4, "test::foreign", [variant](int, int, int w) {
        if (w != 2) return;
        if (variant == 0) throw 42;
        if (variant == 1) throw "text";
        throw std::runtime_error("std");
      });
      FAIL() << variant;
    } catch (const rt_exception& e) {
      EXPECT_EQ(e.kind, 1);
      EXPECT_STREQ(e.text(), "ServiceThread (test::foreign2) Caught Anonymous Exception");
    }
  }
}

// Mended: a worker out of memory failed the job as an anonymous exception, and one
// whose report itself ran out of memory ended without answering, so the job waited for
// good. The caller gets the shortage itself, by the rule of the highest-numbered failure.
TEST(WorkerPool, AWorkerOutOfMemoryFailsTheJobAsOutOfMemory) {
  ServiceThreadVector pool(3, stdout, stdout);
  struct row {
    int short_of_memory, trapped;  // workers (0 for none)
    bool says_out_of_memory;
  };
  for (const row& c : {row{2, 0, true}, row{3, 1, true}, row{1, 3, false}}) {
    SCOPED_TRACE(c.short_of_memory);
    try {
      pool.for_ranges(9, "test::memory", [&c](int, int, int w) {
        if (w == c.short_of_memory) throw std::bad_alloc();
        if (w == c.trapped) raise_trap("worker trapped");
      });
      FAIL();
    } catch (const std::bad_alloc&) {
      EXPECT_TRUE(c.says_out_of_memory);
    } catch (const rt_exception& e) {
      EXPECT_FALSE(c.says_out_of_memory) << e.text();
      EXPECT_STREQ(e.text(), "worker trapped");
    }
    pool.for_ranges(9, "test::after", [](int, int, int) {});  // the next job is clean
  }
}

namespace {
// A real segmentation fault, on purpose: the one write the null check must not
// catch. The pointer is read at run time, so that no compiler drops the write
// as undefined.
int* volatile no_target = nullptr;
__attribute__((noinline, no_sanitize("null"))) void write_through_null() { *no_target = 1; }

void faulting_function(int kind) {
  TRACE("test::faulting_function");
  if (kind == 0) {
    write_through_null();
  } else {
    raise(kind);
  }
}
}  // namespace

TEST(WorkerPool, FatalSignalsComeBackAsKindOne) {
  struct {
    int signal;
    const char* text;
  } cases[] = {{0, "Memory Protection Fault"}, {SIGBUS, "Memory Protection Fault"},
               {SIGFPE, "Floating-Point Error"}, {SIGILL, "Unknown Signal"}};
  ServiceThreadVector pool(2, stdout, stdout);
  for (auto& c : cases) {
    try {
      pool.for_ranges(2, "test::signal", [&](int, int, int w) {
        if (w == 2) {
          feraiseexcept(FE_DIVBYZERO);
          faulting_function(c.signal);
        }
      });
      FAIL() << c.text;
    } catch (const rt_exception& e) {
      EXPECT_EQ(e.kind, 1);
      EXPECT_STREQ(e.text(), c.text);
      EXPECT_NE(std::string(e.traceback()).find("test::faulting_function"), std::string::npos);
    }
    // The worker serves the next dispatch with a clean trace stack.
    int depth = -1, flags = -1;
    pool.for_ranges(2, "test::next", [&](int, int, int w) {
      if (w != 2) return;
      depth = thread_trace()->depth();
      flags = fetestexcept(FE_DIVBYZERO);
    });
    EXPECT_EQ(depth, thread_trace()->depth() + 1);  // the creator's chain plus the worker loop
    if (c.signal == SIGFPE) {
      EXPECT_EQ(flags, 0);
    }
  }
}

namespace {
volatile int recursion_limit = 1 << 30;  // never reached: the stack ends first

// Deep, not tail, recursion with a frame the compiler cannot drop.
__attribute__((noinline)) int runaway(int depth) {
  volatile char frame[512];
  frame[depth % 512] = static_cast<char>(depth);
  if (depth == recursion_limit) return 0;
  return runaway(depth + 1) + frame[(depth * 7) % 512];
}
}  // namespace

// Mended: a stack overflow in a task killed the process, since the handler had
// no stack left to run on. It comes back as kind 1 and the worker goes on.
TEST(WorkerPool, StackOverflowInATaskComesBackAsKindOne) {
  ServiceThreadVector pool(2, stdout, stdout);
  for (int round = 0; round < 2; ++round) {
    try {
      pool.for_ranges(2, "test::runaway", [](int, int, int w) {
        if (w == 2) runaway(0);
      });
      FAIL() << round;
    } catch (const rt_exception& e) {
      EXPECT_EQ(e.kind, 1);
      EXPECT_STREQ(e.text(), "Memory Protection Fault");
    }
  }
  std::atomic<int> served{0};
  pool.for_ranges(2, "test::next", [&](int first, int last, int) {
    if (first <= last) served += last - first + 1;
  });
  EXPECT_EQ(served.load(), 2);
}

// Guards the signal mask: a worker that recovered from a fault takes the same fault again.
TEST(WorkerPool, SameSignalTwiceOnOneWorker) {
  ServiceThreadVector pool(1, stdout, stdout);
  for (int round = 0; round < 2; ++round) {
    try {
      pool.for_ranges(1, "test::again", [](int, int, int) { faulting_function(0); });
      FAIL() << round;
    } catch (const rt_exception& e) {
      EXPECT_STREQ(e.text(), "Memory Protection Fault");
    }
  }
}

TEST(BThreadSlots, RecordsSlotsAndMemory) {
  int before = thread_count();
  {
    ServiceThreadVector pool(3, stdout, stdout);
    std::vector<int> slots(4, -1);
    pool.for_ranges(3, "test::slots", [&](int, int, int w) { slots[w] = current_thread_slot(); });
    for (int w = 1; w <= 3; ++w) {
      EXPECT_GT(slots[w], 0);
      EXPECT_EQ(thread_table::record_at(slots[w]), pool.worker(w)->record());
    }
    EXPECT_EQ(pool.memory_kb(), (3 * 1024) >> 10);
    int64_t per_slot[kThreadSlots] = {0};
    EXPECT_GE(thread_memory_kb(per_slot, kThreadSlots - 1), 4);
  }
  // Freed slots are reused: a new pool does not raise the count.
  int after = thread_count();
  { ServiceThreadVector again(3, stdout, stdout); }
  EXPECT_EQ(thread_count(), after);
  EXPECT_GE(after, before);
}

namespace {
struct EmptyThread : BThread {
  EmptyThread() : BThread(stdout, stdout) {}
  void xrun() override {}
};
}  // namespace

// Mended fault: a thread started after a BThread had ended (and the system may
// hand it the ended thread's id) took that thread's record, soon to be freed.
TEST(BThreadSlots, EndedThreadsRecordGoesToNoOtherThread) {
  EmptyThread ended;
  ended.start();
  ended.wait();
  threadrec* seen = nullptr;
  std::thread plain([&] { seen = thread_record(); });
  plain.join();
  EXPECT_NE(seen, ended.record());
  EXPECT_NE(seen, thread_table::record_at(0));
}

// Mended: threads that no BThread started shared the first thread's record, so
// their trace stacks and byte counts ran into each other. Each now has its own,
// in the table while it runs and given back when it ends.
TEST(BThreadSlots, PlainThreadsGetRecordsOfTheirOwn) {
  constexpr int kThreads = 4;
  std::vector<threadrec*> seen(kThreads, nullptr);
  std::vector<int> slots(kThreads, -1);
  std::atomic<int> arrived{0};
  std::atomic<bool> leave{false};
  std::vector<std::thread> plain;
  for (int k = 0; k < kThreads; ++k) {
    plain.emplace_back([&, k] {
      TRACE("test::plain");
      seen[k] = thread_record();
      slots[k] = current_thread_slot();
      thread_record()->allocated_bytes += 1 << 20;
      arrived.fetch_add(1);
      while (!leave.load()) std::this_thread::yield();
      thread_record()->allocated_bytes -= 1 << 20;
    });
  }
  while (arrived.load() < kThreads) std::this_thread::yield();
  int64_t counted = 0;
  for (int k = 0; k < kThreads; ++k) counted += thread_table::record_at(slots[k])->allocated_bytes;
  leave = true;
  for (auto& t : plain) t.join();
  for (int k = 0; k < kThreads; ++k) {
    EXPECT_GT(slots[k], 0);
    EXPECT_NE(seen[k], thread_table::record_at(0));
    for (int j = 0; j < k; ++j) EXPECT_NE(seen[k], seen[j]);
    EXPECT_EQ(thread_table::record_at(slots[k]), nullptr);  // given back at the thread's end
  }
  EXPECT_EQ(counted, kThreads * ((1 << 20) + 1024));  // each from its own 1024
}

// Guards the table of 100 slots: one thread too many is a clear error.
TEST(BThreadSlots, TooManyThreadsIsAnError) {
  std::vector<ServiceThreadVector*> pools;
  bool raised = false;
  try {
    for (int i = 0; i < 30; ++i) pools.push_back(new ServiceThreadVector(4, stdout, stdout));
  } catch (const rt_exception& e) {
    raised = std::string(e.text()).find("Too many threads") != std::string::npos;
  }
  for (auto* p : pools) delete p;
  EXPECT_TRUE(raised);
  ServiceThreadVector fine(2, stdout, stdout);  // slots are free again
  EXPECT_EQ(fine.count(), 2);
}

TEST(BThreadSlots, WorkerStartsWithCreatorsTrace) {
  TRACE("test::creator");
  ServiceThreadVector pool(1, stdout, stdout);
  std::string chain;
  pool.for_ranges(1, "test::chain", [&](int, int, int) { chain = thread_trace()->chain(5); });
  EXPECT_EQ(chain.rfind("<-ServiceThread::xrun <-test::creator ", 0), 0u);
}

TEST(WorkerPool, NamedPoolWritesWorkerLogs) {
  TempFolder dir;
  std::string prefix = dir.file("job");
  {
    ServiceThreadVector pool(2, stdout, stdout, prefix.c_str());
    pool.for_ranges(2, "test::log", [](int, int, int) { std::fprintf(thread_record()->out, "hello\n"); });
  }
  for (int i = 1; i <= 2; ++i) {
    std::string path = prefix + "_thread" + std::to_string(i) + ".dbg";
    EXPECT_TRUE(platform::file_exists(path.c_str())) << path;
  }
}

namespace {
std::atomic<int> exit_hook_calls{0};
void count_exit() { exit_hook_calls.fetch_add(1); }
}  // namespace

// Guards per-thread work areas: each ending thread runs the release hooks on itself.
TEST(BThreadSlots, ExitHooksRunOnEveryEndingThread) {
  add_thread_exit_hook(count_exit);
  add_thread_exit_hook(count_exit);  // registered once
  int before = exit_hook_calls.load();
  { ServiceThreadVector pool(3, stdout, stdout); }
  EXPECT_EQ(exit_hook_calls.load() - before, 3);
}

// A kernel's job shared with the caller: little work stays whole on the calling
// thread and wakes no worker; more gives the caller worker 1's range and the
// workers the rest, the ranges for_ranges gives.
TEST(WorkerPool, ShareKeepsLittleWorkOnTheCallerAndTakesTheFirstRangeItself) {
  struct row {
    int workers, n;
    int64_t work;
    bool shared;
  } rows[] = {
      {4, 1000, ServiceThreadVector::kLeastShare - 1, false},
      {4, 1000, ServiceThreadVector::kLeastShare, true},
      {3, 10, int64_t{1} << 30, true},
      {4, 3, int64_t{1} << 30, false},  // fewer items than workers
      {1, 1000, int64_t{1} << 30, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.workers << " workers, " << r.n << " items, work " << r.work);
    ServiceThreadVector pool(r.workers, stdout, stdout);
    std::vector<Range> seen(pool.count() + 1, Range{-1, -1});
    std::vector<std::thread::id> by(pool.count() + 1);
    pool.share(r.n, r.work, "test::share", [&](int first, int last, int w) {
      seen[w] = {first, last};
      by[w] = std::this_thread::get_id();
    });
    EXPECT_EQ(by[1], std::this_thread::get_id());
    EXPECT_EQ(pool.jobs(), r.shared ? 1 : 0);
    if (!r.shared) {
      EXPECT_EQ(seen[1].first, 1);
      EXPECT_EQ(seen[1].last, r.n);
      for (int w = 2; w <= pool.count(); ++w) EXPECT_EQ(seen[w].first, -1) << w;
      continue;
    }
    const auto split = ranges_of(r.workers, r.n);
    for (int w = 1; w <= pool.count(); ++w) {
      EXPECT_EQ(seen[w].first, split[w].first) << w;
      EXPECT_EQ(seen[w].last, split[w].last) << w;
      if (w > 1) {
        EXPECT_NE(by[w], std::this_thread::get_id()) << w;
      }
    }
    for (int w = 1; w <= pool.count(); ++w) EXPECT_EQ(pool.worker(w)->task_name != nullptr, w > 1) << w;
  }
}

// A failure of the caller's range is raised once every worker is done with the
// job's data; a worker's failure wins over the caller's, as the higher-numbered.
TEST(WorkerPool, ShareRaisesAFailureOnceTheWorkersAreDone) {
  ServiceThreadVector pool(4, stdout, stdout);
  for (bool worker_fails : {false, true}) {
    std::atomic<int> done{0};
    const std::string text = raised_text([&] {
      // A job name of each case: each is the first of its kind, which the pool takes.
      pool.share(400, int64_t{1} << 30, worker_fails ? "test::worker_fails" : "test::caller_fails", [&](int, int, int w) {
        if (w == 1) raise_trap("caller");
        if (w == 3 && worker_fails) raise_trap("worker three");
        for (int k = 0; k < 1000; ++k) std::this_thread::yield();
        ++done;
      });
    });
    EXPECT_EQ(text, worker_fails ? "worker three" : "caller");
    EXPECT_EQ(done.load(), worker_fails ? 2 : 3);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(pool.worker(i)->failure.kind, 0);
  }
}

// A job whose workers wait on each other (a pooled sweep) runs on every worker
// however little it is, the caller taking worker 1's range itself: a range kept
// back from its worker would leave the others waiting for good.
TEST(WorkerPool, WithCallerRunsEveryRangeTheCallerTakingTheFirst) {
  struct row {
    int workers, n;
  } rows[] = {{4, 4}, {4, 1000}, {3, 2}, {2, 7}, {1, 5}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.workers << " workers, " << r.n << " items");
    ServiceThreadVector pool(r.workers, stdout, stdout);
    const int count = pool.count();
    std::vector<Range> seen(count + 1, Range{-1, -1});
    std::vector<std::thread::id> by(count + 1);
    std::vector<std::atomic<int>> arrived(count + 1);
    pool.with_caller(r.n, "test::with_caller", [&](int first, int last, int w) {
      seen[w] = {first, last};
      by[w] = std::this_thread::get_id();
      // Each waits until every worker has started its range.
      arrived[w].store(1);
      for (int v = 1; v <= count; ++v)
        while (arrived[v].load() == 0) std::this_thread::yield();
    });
    EXPECT_EQ(pool.jobs(), count > 1 ? 1 : 0);
    EXPECT_EQ(by[1], std::this_thread::get_id());
    const auto split = ranges_of(r.workers, r.n);
    for (int w = 1; w <= count; ++w) {
      EXPECT_EQ(seen[w].first, split[w].first) << w;
      EXPECT_EQ(seen[w].last, split[w].last) << w;
      if (w > 1) {
        EXPECT_NE(by[w], std::this_thread::get_id()) << w;
      }
    }
  }
}
