// Double-double arithmetic: exactness of the error-free steps and the documented accuracy.
#include "baselib/numerics/ddouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// hi is the double nearest the value: adding lo to hi does not change it.
void expect_normalized(const ddouble& v) { EXPECT_EQ(v.hi + v.lo, v.hi) << v.hi << " " << v.lo; }

__int128 as_int128(const ddouble& v) {
  return static_cast<__int128>(v.hi) + static_cast<__int128>(v.lo);
}

}  // namespace

TEST(Ddouble, SumKeepsTinyPart) {
  ddouble one{1.0}, tiny{1e-20};
  ddouble s = one + tiny;
  EXPECT_EQ(s.hi, 1.0);
  EXPECT_EQ(s.lo, 1e-20);
  ddouble d = s - one;
  EXPECT_EQ(d.hi, 1e-20);
  EXPECT_EQ(d.lo, 0.0);
}

// The compound sum must not drop the rounding error of hi (the two-operand
// value is the reference).
TEST(Ddouble, CompoundFormsEqualTwoOperandForms) {
  ddouble x{1.0};
  x += ddouble{1e-20};
  EXPECT_EQ(x.hi, 1.0);
  EXPECT_EQ(x.lo, 1e-20);
  x -= ddouble{1.0};
  EXPECT_EQ(x.hi, 1e-20);

  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int i = 0; i < 200; ++i) {
    ddouble a{u(gen), u(gen) * 1e-17}, b{u(gen), u(gen) * 1e-17};
    a = a + ddouble{};  // normalize the random pair
    b = b + ddouble{};
    double k = u(gen);
    ddouble c = a;
    c += b;
    EXPECT_EQ(c.hi, (a + b).hi);
    EXPECT_EQ(c.lo, (a + b).lo);
    c = a;
    c -= b;
    EXPECT_EQ(c.lo, (a - b).lo);
    c = a;
    c *= b;
    EXPECT_EQ(c.lo, (a * b).lo);
    c = a;
    c *= k;
    EXPECT_EQ(c.lo, (k * a).lo);
    c = a;
    c /= b;
    EXPECT_EQ(c.lo, (a / b).lo);
  }
}

TEST(Ddouble, ThirdTimesThreeIsOne) {
  ddouble third = ddouble{1.0} / ddouble{3.0};
  expect_normalized(third);
  ddouble r = 3.0 * third;
  EXPECT_LT(std::fabs((r.hi - 1.0) + r.lo), 1e-31);
  ddouble r2 = third * ddouble{3.0};
  EXPECT_LT(std::fabs((r2.hi - 1.0) + r2.lo), 1e-31);
}

// Products of integers below 2^40 fit in 80 bits; hi + lo must hold them
// exactly. A fused multiply-add or a wider intermediate breaks this.
TEST(Ddouble, ProductOfDoublesIsExact) {
  std::mt19937_64 gen(11);
  std::uniform_int_distribution<int64_t> u(-(int64_t(1) << 40), int64_t(1) << 40);
  for (int i = 0; i < 1000; ++i) {
    int64_t a = u(gen), b = u(gen);
    ddouble p = static_cast<double>(a) * ddouble{static_cast<double>(b)};
    EXPECT_EQ(as_int128(p), static_cast<__int128>(a) * b);
    ddouble q = ddouble{static_cast<double>(a)} * ddouble{static_cast<double>(b)};
    EXPECT_EQ(as_int128(q), static_cast<__int128>(a) * b);
    ddouble s = ddouble{static_cast<double>(a) * 1099511627776.0} + ddouble{static_cast<double>(b)};
    EXPECT_EQ(as_int128(s), static_cast<__int128>(a) * (int64_t(1) << 40) + b);
  }
}

TEST(Ddouble, LowPartsProductIsTheOnlyLoss) {
  double t = std::ldexp(1.0, -54);
  ddouble a{1.0, t};
  ddouble p = a * a;  // exact value 1 + 2^-53 + 2^-108
  EXPECT_EQ(p.hi, 1.0);
  EXPECT_EQ(p.lo, std::ldexp(1.0, -53));
}

TEST(Ddouble, QuotientAccuracyAndNormalization) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> u(0.5, 1000);
  for (int i = 0; i < 500; ++i) {
    ddouble a = ddouble{u(gen)} / ddouble{u(gen)};
    ddouble b = ddouble{u(gen)} + ddouble{u(gen) * 1e-18};
    ddouble q = a / b;
    expect_normalized(q);
    ddouble back = q * b - a;
    EXPECT_LT(std::fabs(back.hi), 1e-30 * std::fabs(a.hi));
  }
}

TEST(Ddouble, ZeroDivisorFollowsIeee) {
  ddouble q = ddouble{1.0} / ddouble{0.0};
  EXPECT_FALSE(std::isfinite(q.hi));
  ddouble z = ddouble{0.0} / ddouble{0.0};
  EXPECT_TRUE(std::isnan(z.hi));
}
