// svector: single-precision elements with double-precision sums, pool forms, tables, integrals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "baselib/containers/svector.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {

using floats = std::vector<float>;
// Reads the calling thread's own record, so the tests compare differences from a starting value
// and not absolute amounts.
int64_t counter() { return thread_record()->allocated_bytes; }

// Builds the pools once for the whole suite and shares them between tests: pools_[0] has 2 workers
// and pools_[1] has 4.
class SvectorPools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int count : {2, 4}) pools_.emplace_back(std::make_unique<ServiceThreadVector>(count, stdout, stdout));
  }
  // Destroys the pools when the suite ends instead of leaving them to static destruction at
  // program exit.
  static void TearDownTestSuite() { pools_.clear(); }
  static std::vector<std::unique_ptr<ServiceThreadVector>> pools_;
};
std::vector<std::unique_ptr<ServiceThreadVector>> SvectorPools::pools_;

}  // namespace

TEST(Svector, SumsAccumulateInDoublePrecision) {
  svector a, ones;
  // Neighbouring floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to 1e8 in single precision
  // and the total would be 0.
  set_values(a, {1e8f, 1, -1e8f});
  set_values(ones, {1, 1, 1});
  EXPECT_EQ(a.dot(ones), 1.0);  // a float sum would lose the 1
  EXPECT_EQ(a.total(), 1.0);
  EXPECT_DOUBLE_EQ(a.mean_abs(), (2e8 + 1) / 3);
  svector b;
  set_values(b, {4097});
  EXPECT_EQ(b.selfdot(), 16785409.0);  // 2^24 + 2^13 + 1, squared in double
  // 4097 squared needs 25 significant bits and a float holds 24. The value lies halfway between
  // 16785408 and 16785410 and rounds to the even neighbour, 16785408.
  EXPECT_EQ(b.selfdot(1, 1), 16785408.0);  // the range form squares in single precision
  EXPECT_EQ(b.mean_square(), 16785409.0);

  // One rounding of s x + y (and s x + t y) from double precision.
  const float x1 = 1.0f + std::ldexp(1.0f, -23);
  // x1 is the next float above 1, so 3 * x1 - 3 is exactly 3 * 2^-23 when the product is not
  // rounded first.
  svector x, y, z;
  set_values(x, {x1});
  set_values(y, {-3});
  z.zaxpy(3, x, y);
  EXPECT_EQ(z[1], static_cast<float>(3 * std::ldexp(1.0, -23)));
  z.zaxpby(3, x, 1, y);
  EXPECT_EQ(z[1], static_cast<float>(3 * std::ldexp(1.0, -23)));
  // addw rounds the product to single precision before adding.
  set_values(z, {-3});
  z.addw(3, x);
  // Storing the product in a float forces the rounding that addw makes. 3 + 3 * 2^-23 is a tie and
  // becomes 3 + 2^-21, so the result is 4 * 2^-23 where zaxpy gives 3 * 2^-23.
  const float product = 3.0f * x1;
  EXPECT_EQ(z[1], -3.0f + product);
}

TEST(Svector, NormsOverSingleElementsInDouble) {
  svector v;
  set_values(v, {1, -2, 3});
  // For a positive p the result is the mean of |v|^p with no root taken: (1 + 2 + 3) / 3, then (1
  // + 4 + 9) / 3, then (1 + 16 + 81) / 3. An argument of 0 does not follow this pattern, which
  // would give 1.
  EXPECT_DOUBLE_EQ(v.norm(1), 2.0);
  EXPECT_DOUBLE_EQ(v.norm(2), 14.0 / 3);
  EXPECT_DOUBLE_EQ(v.norm(4), 98.0 / 3);
  EXPECT_EQ(v.norm(0), 3.0);
  svector e;
  // An empty vector gives 0 and not the NaN of 0/0.
  EXPECT_EQ(e.norm(2), 0.0);
}

TEST_F(SvectorPools, PoolFormsAndWorkerOrderSums) {
  svector a, b, plain, pooled;
  set_values(a, {3, -1.5f, 2});
  // Products and partial sums of these values are exact in binary (the dot product is 1.5 - 6 - 16
  // = -20.5), so the way the work is split among workers cannot change the result and exact
  // comparison is valid.
  set_values(b, {0.5f, 4, -8});
  for (auto& pool : pools_) {
    // Three elements over four workers: the fourth has an empty range.
    EXPECT_EQ(a.dot(b, 0, pool.get()), a.dot(b)) << pool->count();
    pooled.copy(a, pool.get());
    pooled.divc(2, pool.get());
    plain.copy(a);
    plain.divc(2);
    EXPECT_EQ(values_of(pooled), values_of(plain));
    EXPECT_EQ(values_of(pooled), (floats{1.5f, -0.75f, 1}));
    pooled.zaxpby(2, a, -1, b, pool.get());
    plain.zaxpby(2, a, -1, b);
    EXPECT_EQ(values_of(pooled), values_of(plain));
    pooled.sum(a, b, pool.get());
    EXPECT_EQ(values_of(pooled), (floats{3.5f, 2.5f, -6}));
  }
  // The pool form squares in single precision; without a pool the plain form runs.
  svector c;
  set_values(c, {4097});
  EXPECT_EQ(c.selfdot(0, pools_[0].get()), 16785408.0);
  EXPECT_EQ(c.selfdot(0, nullptr), 16785409.0);
}

TEST(Svector, LengthErrorsNameTheFamily) {
  svector s, x, y;
  set_values(x, {1, 2});
  set_values(y, {1, 2, 3});
  EXPECT_EQ(raised_text([&] { s.zaxpby(1, x, 1, y); }), "Length Error 2:3 in svector::zaxpby");
  EXPECT_EQ(raised_text([&] { s.zaxpy(1, x, y); }), "Length Error 2:3 in svector::zaxpy");
  // The lengths are checked before the target is resized, so a failed call leaves s empty. The
  // message gives the length of x first, then that of y.
  EXPECT_EQ(s.len, 0);
}

TEST(Svector, ConversionsAndExtremes) {
  dvector d;
  // 1e39 is beyond the largest float, about 3.4e38, so it becomes an infinity of the same sign;
  // the NaN stays a NaN.
  set_values(d, {0.1, 1e39, -1e39, std::numeric_limits<double>::quiet_NaN()});
  svector s;
  s.from_dvector(d);
  ASSERT_EQ(s.len, 4);
  EXPECT_EQ(s[1], 0.1f);
  EXPECT_EQ(s[2], std::numeric_limits<float>::infinity());
  EXPECT_EQ(s[3], -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(s[4]));

  svector one, swapped;
  set_values(one, {1.0f});
  swapped.copy_swapped(one);
  const uint32_t bits = 0x0000803Fu;  // the bytes 3F 80 00 00 read in this order
  float want;
  // memcpy reinterprets the bits without a pointer cast. The swapped pattern is a tiny subnormal
  // number and not a NaN, so the float comparison is meaningful.
  std::memcpy(&want, &bits, sizeof want);
  EXPECT_EQ(swapped[1], want);

  vector_extremes<float> r;
  svector empty;
  // With no elements both indices are 0, which no element has because numbering starts at 1, and
  // min stays above max.
  svector::min_max_index(r, empty, false);
  EXPECT_EQ(r.min_index, 0);
  EXPECT_EQ(r.max_index, 0);
  EXPECT_EQ(r.min, 3.4028235e38f);
  EXPECT_EQ(r.max, -3.4028235e38f);
  set_values(s, {3, -1, 7, -1, 7});
  // Ties go to the first occurrence: -1 stands at 2 and 4, 7 at 3 and 5.
  svector::min_max_index(r, s, false);
  EXPECT_EQ(r.min_index, 2);
  EXPECT_EQ(r.max_index, 3);
  set_values(s, {9});
  // With true the search carries on from the values already in r. The 9 beats the earlier 7 and
  // sets max_index to 1, while min keeps the -1 found in the previous vector.
  svector::min_max_index(r, s, true);
  EXPECT_EQ(r.max_index, 1);
  EXPECT_EQ(r.min, -1.0f);
}

TEST(Svector, RampsAndIntegrals) {
  svector v;
  // The end value is included, so steps of 0.5 from 0 to 2 give five elements.
  v.ramp(0, 0.5f, 2);
  EXPECT_EQ(values_of(v), (floats{0, 0.5f, 1, 1.5f, 2}));
  // A start already past the end gives one element holding the end value, not an empty vector.
  v.ramp(5, 1, 2);
  EXPECT_EQ(values_of(v), (floats{2}));

  svector y, xs, c;
  set_values(y, {1, 1, 1});
  set_values(xs, {0, 1, 3});
  // The first entry is 0 and each later one adds its strip: width 1, then width 2, at height 1.
  c.cumulative_trapezoid(y, xs);
  EXPECT_EQ(values_of(c), (floats{0, 1, 3}));
  set_values(y, {1, 2, 3});
  set_values(xs, {0, 1, 2});
  EXPECT_EQ(y.trapezoid(xs), 4.0);
  // The two end terms are added in single precision ...
  set_values(y, {1e8f, 1});
  set_values(xs, {0, 1});
  // 1e8f + 1 rounds to 1e8 before halving; in double the result would be 50000000.5.
  EXPECT_EQ(y.trapezoid(xs), 5e7);
  // ... every further term in double precision.
  set_values(y, {0, 1e8f, 1, 0});
  set_values(xs, {0, 1, 2, 3});
  EXPECT_EQ(y.trapezoid(xs), 100000001.0);
}

TEST(Svector, TablesInSinglePrecision) {
  svector xs, y, y2;
  set_values(xs, {0, 1, 2});
  set_values(y, {0, 1, 0});
  y.spline_setup(y2, xs);
  // The end second derivatives are 0, and the middle one solves (2/3) * m = -2, the change in
  // slope from 1 to -1, so m = -3.
  EXPECT_EQ(values_of(y2), (floats{0, -3, 0}));
  // Halfway along, the straight line gives 0.5 and the cubic term adds (0.125 - 0.5) * -3 / 6 =
  // 0.1875.
  EXPECT_EQ(y.spline_eval(0.5f, y2, xs), 0.6875);
  // The end cubic is not continued outside the table: 1.5x - 0.5x^3 would give -1 here.
  EXPECT_EQ(y.spline_eval(-1, y2, xs), 0.0);
  EXPECT_EQ(y.spline_eval(7, y2, xs), 0.0);
  EXPECT_DOUBLE_EQ(y.spline_slope(0, y2, xs), 1.5);

  // The interval fraction is a float: 1/3 of the way reads as 1.0f/3.0f.
  set_values(xs, {0, 3});
  set_values(y, {0, 1});
  EXPECT_EQ(y.interp_linear(1, xs), double(1.0f / 3.0f));
  EXPECT_EQ(y.interp_linear(9, xs), 1.0);  // clamped
  svector other;
  // The table comes entirely from the arguments, so an empty vector can make the call. The slope
  // of 1/3 carried on to 6 gives 2.
  EXPECT_EQ(other.interp_table(6, y, xs), 2.0);  // continued beyond the end

  svector a, b;
  set_values(xs, {0, 1, 2, 3});
  set_values(y, {0, 1, 4, 9});
  y.parabola_setup(a, b, xs);
  // One hint variable serves all three look-ups while x moves up an interval each time, so a hint
  // left by the previous call must not spoil the next. The data are squares, which the parabolas
  // reproduce exactly.
  int hint = 0;
  for (float x : {0.5f, 1.5f, 2.5f}) EXPECT_EQ(y.parabola_eval(x, a, b, xs, &hint), double(x) * x);
}

TEST(Svector, StorageAccountingAndPrinting) {
  int64_t start = counter();
  {
    svector v;
    for (int i = 1; i <= 9; ++i) v.push(float(i));
    EXPECT_EQ(v.capacity(), 18);
    // Room for 18 elements takes 19 floats, one more than the capacity.
    EXPECT_EQ(counter() - start, int64_t(19 * sizeof(float)));
    svector w;
    set_values(w, {1.0f});
    CaptureFile f;
    w.print_hex(f.get(), "h", 9, 4);
    EXPECT_EQ(f.text(), "h 3f800000\n");
  }
  // Both vectors went out of scope above, so the thread's counter must be back at its starting
  // value.
  EXPECT_EQ(counter(), start);
}

TEST_F(SvectorPools, NestedForms) {
  int64_t start = counter();
  {
    svector2 a, b, c;
    a.Create(2, 0);
    // Gives each of the two inner vectors three elements; the fills and sums below rely on
    // matching shapes.
    a.resize_all(2, 3);
    a.fill(2);
    b.create_like(a);
    b.fill(1);
    c.sum(a, b, pools_[1].get());
    EXPECT_EQ(values_of(c[2]), (floats{3, 3, 3}));
    c.zaxpy(2, a, b);
    EXPECT_EQ(values_of(c[1]), (floats{5, 5, 5}));
    c.copy_each(b, pools_[0].get());
    EXPECT_EQ(values_of(c[1]), (floats{1, 1, 1}));

    svector3 t, u;
    t.Create(1, 0);
    t[1].resize_all(2, 2);
    t.fill(4);
    u.create_like(t);
    // The same object serves as both operands: 0.5 * 4 + 4 = 6.
    u.zaxpy(0.5f, t, t);
    EXPECT_EQ(values_of(u[1][2]), (floats{6, 6}));
  }
  EXPECT_EQ(counter(), start);
}
