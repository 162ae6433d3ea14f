// Sweep plans for a pool: built where sharing pays, and walked so that every
// row comes once, after every row its sum reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "baselib/sparse/sparsemx.h"
#include "baselib/sparse/sweep_plan.h"
#include "support/packed_rows.h"
#include "support/sparse_grids.h"

namespace {

// Rows of a band whose rows each read only the rows `step` before and after.
void strided(SparseMx& m, int n, int step) {
  m.resize(n, -1);
  for (int i = 1; i <= n; ++i) {
    m.row[i].len = 0;
    if (i > step) m.row[i].push(i - step, -1.0);
    m.row[i].push(i, 3.0);
    if (i + step <= n) m.row[i].push(i + step, -1.0);
  }
}

TEST(SweepPlan, PoolPlansOnlyWhereSharingPays) {
  SparseMx wide, deep, band, scattered, chain, small;
  poisson7(wide, 40);
  poisson5(deep, 400);
  quadratic_mesh(band, 90);
  random_sparse(scattered, 40000, 3, 0, 5, true);
  strided(chain, 90000, 1);  // each row reads the row before and after
  poisson5(small, 20);
  struct plan_case {
    const char* name;
    const SparseMx* m;
    bool shared;
  } cases[] = {{"seven-point grid", &wide, true},
               {"five-point grid", &deep, true},
               {"band-ordered quadratic mesh", &band, true},
               {"random pattern", &scattered, true},
               {"one chain", &chain, false},
               {"small grid", &small, false}};
  for (const plan_case& c : cases) {
    packed_rows p(*c.m);
    for (bool upper : {false, true})
      for (int workers : {2, 3, 4, 8}) {
        sweep_plan plan;
        EXPECT_EQ(p.build(plan, upper, workers), c.shared) << c.name << (upper ? " upper, " : " lower, ") << workers;
        EXPECT_EQ(plan.workers(), c.shared ? workers : 1);
      }
    sweep_plan one;
    EXPECT_TRUE(p.build(one, false, 1)) << c.name;
  }
}

// A one-thread plan's windows are the least that hold four rows a level, however
// far the rows reach: rows that read only rows two thousand away keep the least
// window (one six times their reach went out of the nearest caches and ran half
// as long again); a grid numbered line by line, each row reading the one before,
// takes windows of several lines; one chain of rows is a single window.
TEST(SweepPlan, AOneThreadWindowIsTheLeastThatHoldsFourRowsALevel) {
  SparseMx far, grid, chain;
  strided(far, 90000, 2000);
  poisson5(grid, 400);
  strided(chain, 90000, 1);
  struct window_case {
    const char* name;
    const SparseMx* m;
    int window;
  } cases[] = {{"rows two thousand apart", &far, 1024},
               {"five-point grid of 400 lines", &grid, 2048},
               {"one chain", &chain, 131072}};
  for (const window_case& c : cases) {
    packed_rows p(*c.m);
    for (bool upper : {false, true}) {
      sweep_plan plan;
      ASSERT_TRUE(p.build(plan, upper, 1)) << c.name;
      EXPECT_EQ(plan.window(), c.window) << c.name << (upper ? ", upper" : ", lower");
    }
  }
}

// Each row checks that the rows its sum reads are done, then marks itself,
// from the workers at once; on a pool of another size the walk runs on the
// calling thread.
TEST(SweepPlan, PooledWalkTakesEachRowOnceAfterItsReads) {
  SparseMx grid, band, scattered;
  poisson7(grid, 40);
  quadratic_mesh(band, 90);
  random_sparse(scattered, 40000, 3, 0, 5, true);
  for (const SparseMx* m : {&grid, &band, &scattered}) {
    for (bool upper : {false, true}) {
      packed_rows p(*m);
      const int n = m->nrows;
      for (int workers : {2, 3, 4, 8}) {
        SCOPED_TRACE(testing::Message() << n << " rows, " << (upper ? "upper, " : "lower, ") << workers << " workers");
        sweep_plan plan;
        ASSERT_TRUE(p.build(plan, upper, workers));
        for (int size : {workers, workers + 1}) {
          ServiceThreadVector pool(size, stdout, stdout);
          std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[n + 1]);
          for (int i = 0; i <= n; ++i) seen[i].store(0);
          std::atomic<int> early{0};
          plan.walk(pool, [&](int i, int count, bool has, const int32_t* col, const double*, double) {
            for (int k = 0; k < count; ++k)
              if (seen[col[k]].load(std::memory_order_relaxed) == 0) early.fetch_add(1);
            if (!has) early.fetch_add(1);
            seen[i].fetch_add(1, std::memory_order_relaxed);
          });
          EXPECT_EQ(early.load(), 0) << "rows read before they were done";
          int once = 0;
          for (int i = 1; i <= n; ++i) once += seen[i].load() == 1;
          EXPECT_EQ(once, n);
        }
      }
    }
  }
}

// Everything a plan walks, in order: each place's row, whether it has a
// diagonal, its sum's columns and values, and its diagonal value.
std::vector<double> contents(const sweep_plan& plan) {
  std::vector<double> all;
  plan.walk([&](int i, int count, bool has, const int32_t* col, const double* val, double diag) {
    all.insert(all.end(), {double(i), double(count), double(has), diag});
    for (int k = 0; k < count; ++k) all.insert(all.end(), {double(col[k]), val[k]});
  });
  return all;
}

// The ways of sharing a sweep, weighed side by side on a pool's workers, give the
// very plan they give weighed one after another; a plan of one thread laid out
// and filled on a pool is the plan laid out by one thread. A refill on the pool
// takes the new values of the same rows, and leaves the plan as it was when a
// row's columns differ.
TEST(SweepPlan, APoolBuildsThePlanOfOneThread) {
  SparseMx grid, band, scattered;
  poisson7(grid, 40);
  quadratic_mesh(band, 90);
  random_sparse(scattered, 40000, 3, 0, 5, true);
  for (const SparseMx* m : {&grid, &band, &scattered}) {
    packed_rows p(*m);
    for (bool upper : {false, true})
      for (int workers : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << m->nrows << " rows, " << (upper ? "upper, " : "lower, ") << workers);
        // A pool's plan is weighed on a pool of its size; one thread's is laid out on four.
        ServiceThreadVector pool(workers > 1 ? workers : 4, stdout, stdout);
        sweep_plan alone, weighed;
        ASSERT_TRUE(p.build(alone, upper, workers));
        ASSERT_TRUE(p.build(weighed, upper, workers, &pool));
        EXPECT_EQ(contents(weighed), contents(alone));

        packed_rows changed = p;
        for (double& v : changed.values) v = 0.5 * v + 1.0;
        sweep_plan fresh;
        ASSERT_TRUE(changed.build(fresh, upper, workers));
        const int n = int(p.rows.size()) - 1;
        EXPECT_TRUE(weighed.refill(changed.rows.data(), n, changed.keys.data(), changed.values.data(), upper, &pool));
        EXPECT_EQ(contents(weighed), contents(fresh));

        // The middle row's outermost column of the sweep's side moved one further out.
        packed_rows moved = changed;
        const int i = n / 2;
        int64_t at = 0;
        for (int r = 1; r < i; ++r)
          if (moved.rows[r].len > 0) at += moved.rows[r].len + 1;
        int32_t& key = moved.keys[at + (upper ? moved.rows[i].len : 1)];
        ASSERT_TRUE(upper ? key > i && key < n : key < i && key > 1);
        key += upper ? 1 : -1;
        const std::vector<double> before = contents(weighed);
        EXPECT_FALSE(weighed.matches(moved.rows.data(), n, moved.keys.data(), upper));
        EXPECT_FALSE(weighed.refill(moved.rows.data(), n, moved.keys.data(), moved.values.data(), upper, &pool));
        EXPECT_EQ(contents(weighed), before);
      }
  }
}

// A worker that finds the rows it reads not yet done sleeps until their worker
// marks its stage, and a mark made just as it goes to sleep must still wake
// it: thousands of walks in a row, each of thousands of stages. A wake-up
// missed stalled a walk for good; the watchdog reports a walk that stays
// stalled rather than letting the test hang.
TEST(SweepPlan, PooledWalksNeverStall) {
  SparseMx band;
  quadratic_mesh(band, 60);
  packed_rows p(band);
  constexpr int kWorkers = 4, kWalks = 10000;
  sweep_plan plan;
  ASSERT_TRUE(p.build(plan, false, kWorkers));
  ServiceThreadVector pool(kWorkers, stdout, stdout);
  std::atomic<int> walks{0};
  std::atomic<bool> over{false};
  std::thread watchdog([&] {
    int last = -1;
    auto since = std::chrono::steady_clock::now();
    while (!over.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const int now = walks.load();
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(30)) {
        std::fprintf(stderr, "pooled walk %d stalled for 30 s: a worker slept through its wake-up\n", now + 1);
        std::abort();
      }
    }
  });
  std::vector<double> x(band.nrows + 1, 0.0);
  for (int walk = 0; walk < kWalks; ++walk) {
    plan.walk(pool, [&](int i, int count, bool, const int32_t* col, const double* val, double) {
      double s = 0;
      for (int k = 0; k < count; ++k) s += val[k] * x[col[k]];
      x[i] = 1.0 + 1e-3 * s;
    });
    walks.fetch_add(1);
  }
  over.store(true);
  watchdog.join();
  EXPECT_EQ(walks.load(), kWalks);
}

}  // namespace
