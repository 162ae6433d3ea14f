// The incomplete Cholesky factor on a pool's workers: the bits of one thread's
// factor, its failures, and the sweeps of the hold that follows it.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "baselib/sparse/sparsemx.h"
#include "support/sparse_grids.h"

namespace {

// a's rows laid out in one block, as the solver's preconditioner lays them.
void laid_copy(SparseMx& f, const SparseMx& a) {
  lvector lengths(a.nrows, a.nrows);
  for (int i = 1; i <= a.nrows; ++i) lengths[i] = a.row[i].len;
  f.resize(a.nrows, a.maxrows);
  ASSERT_TRUE(f.lay_rows(lengths));
  f.copy(a);
}

// A right-hand side of smooth values: b_i = cos(step i).
void fill_cosines(dvector& b, double step) {
  for (int i = 1; i <= b.len; ++i) b[i] = std::cos(step * i);
}

bool same_bits(const SparseMx& a, const SparseMx& b) {
  if (a.nrows != b.nrows) return false;
  for (int i = 1; i <= a.nrows; ++i)
    if (a.row[i].len != b.row[i].len ||
        std::memcmp(a.row[i].values + 1, b.row[i].values + 1, sizeof(double) * a.row[i].len) != 0 ||
        std::memcmp(a.row[i].keys + 1, b.row[i].keys + 1, sizeof(int32_t) * a.row[i].len) != 0)
      return false;
  return true;
}

// Grids whose lower sweep a pool shares, as they stand, with an indefinite tail
// past the firm rows, with a factor entry that is not finite, with a firm row
// that fails, and with an upper entry whose mirror is missing (0: allowed; not
// 0: the factor fails).
TEST(PooledFactor, FactorsToTheBitsOfOneThread) {
  SparseMx grid2, grid3, band;
  poisson5(grid2, 160);
  poisson7(grid3, 40);
  quadratic_mesh(band, 90);
  enum change { as_is, soft_tail, infinite, firm_fails, lone_zero, lone_value };
  int infinite_factors = 0;
  for (const SparseMx* m : {&grid2, &grid3, &band}) {
    const int n = m->nrows;
    for (change c : {as_is, soft_tail, infinite, firm_fails, lone_zero, lone_value}) {
      SparseMx a;
      a.copy(*m);
      int firm = n;
      const int mid = n / 2;
      if (c == soft_tail || c == infinite) {
        firm = n - n / 8;
        for (int i = firm + 1; i <= n; ++i) a.store_element(i, i, -50.0, 0);
      }
      if (c == infinite) {
        // Among the soft rows: the rows after it that lack some of its columns
        // meet the infinite entry through their sums.
        const int m = n - 3;
        a.store_element(m, m - 1, INFINITY, 0);
        a.store_element(m - 1, m, INFINITY, 0);
      }
      if (c == firm_fails) a.store_element(mid, mid, -1.0, 0);
      // Row n lacks column 1: the entry (1, n) has no mirror.
      if (c == lone_zero || c == lone_value) a.store_element(1, n, c == lone_zero ? 0.0 : 0.5, 0);
      SCOPED_TRACE(testing::Message() << n << " rows, change " << c);
      SparseMx one;
      laid_copy(one, a);
      const bool one_ok = one.ic_factor(firm);
      if (c != infinite) {
        EXPECT_EQ(one_ok, c != firm_fails && c != lone_value);
      }
      infinite_factors += c == infinite && one_ok;
      for (int workers : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        ServiceThreadVector pool(workers, stdout, stdout);
        SparseMx shared;
        laid_copy(shared, a);
        shared.retime_factors();  // the pool's factor first
        ASSERT_EQ(shared.ic_factor(firm, &pool), one_ok);
        if (one_ok) {
          EXPECT_TRUE(same_bits(shared, one));
        }
      }
    }
  }
  EXPECT_GT(infinite_factors, 0);  // the infinite entry is factored, not refused
}

// grid's rows with one more entry, a zero at (n, 1): another pattern, the same values.
void with_lone_zero(SparseMx& other, const SparseMx& grid) {
  other.copy(grid);
  other.store_element(grid.nrows, 1, 0.0, 0);
}

// The sweeps of a hold after a pooled factor give the bits of a factor and hold
// on one thread, also when the values or the pattern change between the factor
// and the hold, and when the same matrix factors again, rows of the pattern of
// its last hold (which take up that hold's plan) or of another.
TEST(PooledFactor, TheNextHoldSweepsWithTheValuesAsTheyStand) {
  SparseMx grid, other;
  poisson7(grid, 40);
  with_lone_zero(other, grid);
  const int n = grid.nrows;
  dvector b(n, n);
  for (int i = 1; i <= n; ++i) b[i] = std::sin(0.01 * i);
  enum between { nothing, values, pattern };
  struct round {
    const SparseMx* rows;
    between what;
  } rounds[] = {{&grid, nothing}, {&grid, values}, {&grid, nothing}, {&other, nothing},
                {&other, pattern}, {&grid, nothing}, {&grid, nothing}};
  ServiceThreadVector pool(4, stdout, stdout);
  SparseMx shared;
  int r = 0;
  for (const round& at : rounds) {
    SCOPED_TRACE(testing::Message() << "round " << r++);
    SparseMx one;
    laid_copy(one, *at.rows);
    laid_copy(shared, *at.rows);
    ASSERT_TRUE(one.ic_factor(n));
    shared.retime_factors();  // the pool's factor, whichever was the quicker
    ASSERT_TRUE(shared.ic_factor(n, &pool));
    ASSERT_TRUE(same_bits(shared, one));
    for (SparseMx* f : {&one, &shared}) {
      if (at.what == values)
        for (int i = 1; i <= n; ++i) f->row[i].values[1] *= 0.5;
      if (at.what == pattern) f->store_element(n - 1, 2, 0.0, 0);
      f->hold_for_solve(true);
    }
    dvector x1, y1, x4, y4;
    one.ic_lower_solve(x1, b);
    one.ic_upper_solve(y1, x1);
    for (int pass = 0; pass < 3; ++pass) {
      shared.ic_lower_solve(x4, b, &pool);
      shared.ic_upper_solve(y4, x4, &pool);
      ASSERT_EQ(std::memcmp(x4.buf + 1, x1.buf + 1, sizeof(double) * n), 0) << "pass " << pass;
      ASSERT_EQ(std::memcmp(y4.buf + 1, y1.buf + 1, sizeof(double) * n), 0) << "pass " << pass;
    }
    one.hold_for_solve(false);
    shared.hold_for_solve(false);
  }
}

// A solve's second factor, on one thread, of rows of the same pattern with other
// values: the next hold's pooled sweeps take up the pool's plan of the hold
// before with the new values, and give the bits of one thread; rows of another
// pattern get a plan of their own.
TEST(PooledFactor, ASecondFactorSweepsOnTheLastHoldsPlanWithItsOwnValues) {
  SparseMx grid, other;
  quadratic_mesh(grid, 90);
  with_lone_zero(other, grid);
  const int n = grid.nrows;
  dvector b(n, n);
  fill_cosines(b, 0.002);
  ServiceThreadVector pool(4, stdout, stdout);
  SparseMx shared;
  const SparseMx* rounds[] = {&grid, &grid, &grid, &other, &other, &grid};
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(testing::Message() << "round " << r);
    SparseMx a;
    a.copy(*rounds[r]);
    for (int i = 1; i <= n; ++i) a.store_element(i, i, a.get_element(i, i) * (1.0 + 0.25 * r), 0);
    SparseMx one;
    laid_copy(one, a);
    laid_copy(shared, a);
    ASSERT_TRUE(one.ic_factor(n));
    ASSERT_TRUE(shared.ic_factor(n, &pool));
    one.hold_for_solve(true);
    shared.hold_for_solve(true);
    // One sweep a hold, the pool's: the plan is not lost to one thread.
    dvector x1, x4;
    one.ic_lower_solve(x1, b);
    shared.ic_lower_solve(x4, b, &pool);
    ASSERT_EQ(std::memcmp(x4.buf + 1, x1.buf + 1, sizeof(double) * n), 0);
    one.hold_for_solve(false);
    shared.hold_for_solve(false);
  }
}

// Every thread of the process on one processor while it lives: the workers of
// a pool then take turns, and its sweeps are slower than one thread's.
class one_processor {
 public:
  one_processor() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    sched_getaffinity(0, sizeof mine, &mine);
    int cpu = 0;
    while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &mine)) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      const pid_t tid = std::stoi(task.path().filename().string());
      cpu_set_t was;
      if (sched_getaffinity(tid, sizeof was, &was) == 0 && sched_setaffinity(tid, sizeof one, &one) == 0)
        saved_.emplace_back(tid, was);
    }
  }
  ~one_processor() {
    for (const auto& [tid, was] : saved_) sched_setaffinity(tid, sizeof was, &was);
  }
  one_processor(const one_processor&) = delete;
  one_processor& operator=(const one_processor&) = delete;

 private:
  std::vector<std::pair<pid_t, cpu_set_t>> saved_;
};

// Fault mended: a hold that ended with one thread the quicker (here the pool's
// workers share one processor; in a run, a near tie or a slow spell of the
// machine) kept the pool from the lower sweeps of every later hold of the same
// rows, for the rest of the run. Its plan and its choice's times now go on to
// the next hold, where the pool is timed again as it would have been.
TEST(PooledFactor, AHoldThatEndsWithOneThreadQuickerLeavesThePoolToTheNext) {
  SparseMx grid;
  quadratic_mesh(grid, 90);
  const int n = grid.nrows;
  dvector b(n, n);
  fill_cosines(b, 0.002);
  ServiceThreadVector pool(4, stdout, stdout);
  SparseMx shared;
  // A sweep the pool's workers shared: one of them was handed the job.
  const auto pooled_sweep = [&](dvector& x) {
    for (int w = 1; w <= pool.count(); ++w) pool.worker(w)->task_name = nullptr;
    shared.ic_lower_solve(x, b, &pool);
    for (int w = 1; w <= pool.count(); ++w) {
      const char* name = pool.worker(w)->task_name;
      if (name && std::strcmp(name, "Sweep") == 0) return true;
    }
    return false;
  };
  SparseMx one;
  dvector x1;
  for (int hold = 0; hold < 2; ++hold) {
    SCOPED_TRACE(testing::Message() << "hold " << hold);
    // A solve's second factor: other values on the same rows.
    SparseMx a;
    a.copy(grid);
    for (int i = 1; i <= n; ++i) a.store_element(i, i, a.get_element(i, i) * (1.0 + 0.25 * hold), 0);
    laid_copy(one, a);
    laid_copy(shared, a);
    ASSERT_TRUE(one.ic_factor(n));
    ASSERT_TRUE(shared.ic_factor(n));
    one.hold_for_solve(true);
    shared.hold_for_solve(true);
    one.ic_lower_solve(x1, b);
    dvector x;
    int pooled = 0;
    if (hold == 0) {
      ASSERT_TRUE(pooled_sweep(x)) << "the first sweep of a hold is the pool's";
      one_processor pinned;
      for (int s = 0; s < 40; ++s) pooled += pooled_sweep(x);
      EXPECT_LT(pooled, 40) << "one thread is timed";
    } else {
      for (int s = 0; s < 40; ++s) pooled += pooled_sweep(x);
      EXPECT_GT(pooled, 0) << "the pool is timed again within 32 sweeps of its last trial";
    }
    EXPECT_EQ(std::memcmp(x.buf + 1, x1.buf + 1, sizeof(double) * n), 0);
    one.hold_for_solve(false);
    shared.hold_for_solve(false);
  }
}

// One matrix factored again and again on a pool: the first factors take one
// thread, the pool is tried at the first retry, the later ones take the quicker
// (and now and then the other); each gives the bits of one thread's factor, and
// the hold after it the bits of one thread's sweeps.
TEST(PooledFactor, RepeatedFactorsGiveTheBitsOfOneThreadWhicheverWayTheyTake) {
  SparseMx grid;
  quadratic_mesh(grid, 60);
  const int n = grid.nrows;
  dvector b(n, n);
  fill_cosines(b, 0.003);
  ServiceThreadVector pool(3, stdout, stdout);
  SparseMx shared;
  int first_on_pool = 0;
  for (int round = 0; round < 36; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    SparseMx a;
    a.copy(grid);
    for (int i = 1; i <= n; ++i) a.store_element(i, i, a.get_element(i, i) + 0.01 * (round % 5), 0);
    SparseMx one;
    laid_copy(one, a);
    laid_copy(shared, a);
    ASSERT_TRUE(one.ic_factor(n));
    // A worker given a job names it.
    for (int w = 1; w <= 3; ++w) pool.worker(w)->task_name = nullptr;
    ASSERT_TRUE(shared.ic_factor(n, &pool));
    ASSERT_TRUE(same_bits(shared, one));
    if (!first_on_pool && pool.worker(1)->task_name) first_on_pool = round + 1;
    if (round % 7 != 0) continue;
    one.hold_for_solve(true);
    shared.hold_for_solve(true);
    dvector x1, y1, x3, y3;
    one.ic_lower_solve(x1, b);
    one.ic_upper_solve(y1, x1);
    shared.ic_lower_solve(x3, b, &pool);
    shared.ic_upper_solve(y3, x3, &pool);
    EXPECT_EQ(std::memcmp(x3.buf + 1, x1.buf + 1, sizeof(double) * n), 0);
    EXPECT_EQ(std::memcmp(y3.buf + 1, y1.buf + 1, sizeof(double) * n), 0);
    one.hold_for_solve(false);
    shared.hold_for_solve(false);
  }
  EXPECT_EQ(first_on_pool, 32);
}

// Fault mended: the first factor of a matrix on a pool of four waited on the
// workers level by level and built their plan, and took longer than one thread
// (2.1 s against 1.5 s at a million rows): no worker is woken for it now.
TEST(PooledFactor, TheFirstFactorOnAPoolWakesNoWorker) {
  SparseMx grid;
  poisson5(grid, 120);
  ServiceThreadVector pool(4, stdout, stdout);
  SparseMx one, shared;
  laid_copy(one, grid);
  laid_copy(shared, grid);
  ASSERT_TRUE(one.ic_factor(grid.nrows));
  ASSERT_TRUE(shared.ic_factor(grid.nrows, &pool));
  EXPECT_TRUE(same_bits(shared, one));
  for (int w = 1; w <= 4; ++w) EXPECT_EQ(pool.worker(w)->task_name, nullptr) << w;
}

}  // namespace
