// dvector kernels: pool forms against plain forms, worker-order sums, extended precision.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "baselib/containers/dvector.h"
#include "support/raised.h"

namespace {

void fill_pattern(dvector& v, int n, double scale) {
  v.resize(n, -1);
  for (int i = 1; i <= n; ++i) v[i] = scale * ((i * 7919) % 101 - 50) / 7.0 + 1e-3 * i;
}
bool same_bits(const dvector& a, const dvector& b) {
  return a.len == b.len && std::memcmp(a.buf + 1, b.buf + 1, sizeof(double) * a.len) == 0;
}

class PoolKernels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int count : {1, 2, 4, 8}) pools_.emplace_back(std::make_unique<ServiceThreadVector>(count, stdout, stdout));
  }
  static void TearDownTestSuite() { pools_.clear(); }
  static std::vector<std::unique_ptr<ServiceThreadVector>> pools_;
};
std::vector<std::unique_ptr<ServiceThreadVector>> PoolKernels::pools_;

}  // namespace

TEST_F(PoolKernels, ElementWiseFormsMatchThePlainLoop) {
  using op = std::function<void(dvector&, const dvector&, const dvector&, ServiceThreadVector*)>;
  const std::vector<std::pair<const char*, op>> ops = {
      {"negate", [](dvector& t, const dvector&, const dvector&, ServiceThreadVector* p) { p ? t.negate(p) : t.negate(); }},
      {"abs", [](dvector& t, const dvector&, const dvector&, ServiceThreadVector* p) { p ? t.abs(p) : t.abs(); }},
      {"add", [](dvector& t, const dvector& a, const dvector&, ServiceThreadVector* p) { p ? t.add(a, p) : t.add(a); }},
      {"sub", [](dvector& t, const dvector& a, const dvector&, ServiceThreadVector* p) { p ? t.sub(a, p) : t.sub(a); }},
      {"mul", [](dvector& t, const dvector& a, const dvector&, ServiceThreadVector* p) { p ? t.mul(a, p) : t.mul(a); }},
      {"div", [](dvector& t, const dvector& a, const dvector&, ServiceThreadVector* p) { p ? t.div(a, p) : t.div(a); }},
      {"addw", [](dvector& t, const dvector& a, const dvector&, ServiceThreadVector* p) { p ? t.addw(0.3, a, p) : t.addw(0.3, a); }},
      {"subw", [](dvector& t, const dvector& a, const dvector&, ServiceThreadVector* p) { p ? t.subw(0.3, a, p) : t.subw(0.3, a); }},
      {"addc", [](dvector& t, const dvector&, const dvector&, ServiceThreadVector* p) { p ? t.addc(1.5, p) : t.addc(1.5); }},
      {"subc", [](dvector& t, const dvector&, const dvector&, ServiceThreadVector* p) { p ? t.subc(1.5, p) : t.subc(1.5); }},
      {"mulc", [](dvector& t, const dvector&, const dvector&, ServiceThreadVector* p) { p ? t.mulc(1.5, p) : t.mulc(1.5); }},
      {"divc", [](dvector& t, const dvector&, const dvector&, ServiceThreadVector* p) { p ? t.divc(3.0, p) : t.divc(3.0); }},
      {"copy", [](dvector& t, const dvector& a, const dvector&, ServiceThreadVector* p) { p ? t.copy(a, p) : t.copy(a); }},
      {"sum", [](dvector& t, const dvector& a, const dvector& b, ServiceThreadVector* p) { p ? t.sum(a, b, p) : t.sum(a, b); }},
      {"diff", [](dvector& t, const dvector& a, const dvector& b, ServiceThreadVector* p) { p ? t.diff(a, b, p) : t.diff(a, b); }},
      {"prod", [](dvector& t, const dvector& a, const dvector& b, ServiceThreadVector* p) { p ? t.prod(a, b, p) : t.prod(a, b); }},
      {"quot", [](dvector& t, const dvector& a, const dvector& b, ServiceThreadVector* p) { p ? t.quot(a, b, p) : t.quot(a, b); }},
      {"zaxpy", [](dvector& t, const dvector& a, const dvector& b, ServiceThreadVector* p) { p ? t.zaxpy(0.7, a, b, p) : t.zaxpy(0.7, a, b); }},
      {"zaxpby", [](dvector& t, const dvector& a, const dvector& b, ServiceThreadVector* p) { p ? t.zaxpby(0.7, a, -2.5, b, p) : t.zaxpby(0.7, a, -2.5, b); }},
  };
  // The longest is long enough for the pool to share (see ServiceThreadVector::share).
  for (int n : {0, 1, 3, 10, 1001, 100003}) {
    dvector a, b;
    fill_pattern(a, n, 1.0);
    fill_pattern(b, n, -3.0);
    for (const auto& [name, f] : ops) {
      dvector plain;
      fill_pattern(plain, n, 2.0);
      f(plain, a, b, nullptr);
      for (const auto& pool : pools_) {
        dvector pooled;
        fill_pattern(pooled, n, 2.0);
        f(pooled, a, b, pool.get());
        EXPECT_TRUE(same_bits(plain, pooled)) << name << " n=" << n << " workers=" << pool->count();
      }
    }
  }
}

TEST_F(PoolKernels, PooledSumsAddWorkerPartialsInWorkerOrder) {
  dvector x, y;
  fill_pattern(x, 1000, 1e8);
  fill_pattern(y, 1000, 3.3);
  x[17] = 1e22;  // large terms make the order of additions show
  x[501] = -1e22;
  for (const auto& pool : pools_) {
    int count = pool->count();
    // The same split as the pool: consecutive ranges of n/count+1 elements.
    int chunk = 1000 / count;
    long double total = 0;
    for (int w = 1, first = 1; w <= count; ++w) {
      int last = std::min(first + chunk, 1000);
      total += (long double)x.dot(y, first, last);  // the worker's partial, rounded once
      first = last + 1;
    }
    double expected = count == 1 ? x.dot(y) : (double)total;
    double first_run = x.dot(y, 0, pool.get());
    EXPECT_EQ(first_run, expected) << count << " workers";
    for (int run = 0; run < 20; ++run) ASSERT_EQ(x.dot(y, 0, pool.get()), first_run);
  }
  // dot of 10 elements over 4 workers: ranges of 3, 3, 3 and 1.
  dvector a, ones;
  a.resize(10, -1);
  ones.resize(10, -1);
  ones.fill(1);
  for (int i = 1; i <= 10; ++i) a[i] = i;
  EXPECT_EQ(a.dot(ones, 0, pools_[2].get()), 55.0);
  EXPECT_EQ(a.selfdot(4, pools_[3].get()), 30.0);
}

// Fault mended: the partial sums lived in a fixed array of 25 slots, so a pool of
// more than 24 workers wrote past it.
TEST(DvectorKernels, PoolsBeyondTwentyFourWorkersKeepEveryPartial) {
  ServiceThreadVector pool(30, stdout, stdout);
  dvector a, ones;
  a.resize(100, -1);
  ones.resize(100, -1);
  ones.fill(1);
  for (int i = 1; i <= 100; ++i) a[i] = i;
  EXPECT_EQ(a.dot(ones, 0, &pool), 5050.0);
  EXPECT_EQ(a.selfdot(0, &pool), 338350.0);
}

TEST(DvectorKernels, SumsKeepAnExtendedMantissaUntilTheEnd) {
  dvector v, ones;
  v.push3(1e16, 1, -1e16);
  ones.resize(3, -1);
  ones.fill(1);
  // In double 1e16 + 1 is 1e16; with a 64-bit mantissa it is exact.
  EXPECT_EQ(v.dot(ones), 1.0);
  EXPECT_EQ(v.total(), 1.0);
  EXPECT_EQ(v.dot(ones, 2), 1e16 + 1);
  EXPECT_EQ(v.mean_abs(), (2e16 + 1) / 3);
  // 3 (2^53 - 1) - 3 (2^53): the product is inexact in double, exact here.
  dvector z, x, y;
  x.push(9007199254740991.0);
  y.push(9007199254740992.0);
  z.zaxpby(3, x, -3, y);
  EXPECT_EQ(z[1], -3.0);
  EXPECT_EQ(v.selfdot(), 2e32 + 1);
  EXPECT_EQ(v.mean_square(2, 2), 1.0);
}

TEST(DvectorKernels, ScaledSumsCheckOperandLengths) {
  dvector t, x, y;
  x.resize(3, -1);
  y.resize(4, -1);
  t.push(5);
  EXPECT_EQ(raised_text([&] { t.zaxpby(1, x, 1, y); }), "Length Error 3:4 in dvector::zaxpby");
  EXPECT_EQ(raised_text([&] { t.zaxpy(1, x, y); }), "Length Error 3:4 in dvector::zaxpy");
  EXPECT_EQ(t.len, 1);  // nothing was written
  EXPECT_EQ(t[1], 5.0);
}

TEST(DvectorKernels, RangeFormsTouchOnlyTheirRange) {
  dvector v, o;
  v.resize(5, -1);
  v.fill(1);
  o.resize(5, -1);
  o.fill(2);
  v.add(o, 2, 3).mulc(10, 3, 4);
  EXPECT_EQ(std::vector<double>(v.buf + 1, v.buf + 6), (std::vector<double>{1, 3, 30, 10, 1}));
  EXPECT_EQ(v.dot(o, 2, 3), 66.0);
}

// Fault mended: a pass over a few thousand values was handed to every worker of a
// pool, whose waking cost more than the pass; it stays on the calling thread, and
// a long pass is shared with the caller taking the first range.
TEST(DvectorKernels, AShortPassOnAPoolWakesNoWorker) {
  struct row {
    int n;
    bool woken;
  } rows[] = {{10, false}, {4000, false}, {200000, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << " values");
    ServiceThreadVector pool(4, stdout, stdout);
    dvector x, y, z;
    fill_pattern(x, r.n, 1.0);
    fill_pattern(y, r.n, 2.0);
    z.resize(r.n, -1);
    z.zaxpy(0.5, x, y, &pool);
    for (int w = 1; w <= 4; ++w) EXPECT_EQ(pool.worker(w)->task_name != nullptr, r.woken && w > 1) << w;
  }
}
