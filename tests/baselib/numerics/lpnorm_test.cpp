// Lp norm accumulator: powers, roots, saturation past the guard, merging and bad selectors.
#include "baselib/numerics/lpnorm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "baselib/runtime/exception.h"

// Checks an accumulator that adds up |x| to the power p and counts the values. The norm is the
// p-th root of the mean, not of the sum: 3 and -4 give sum 25, mean 12.5 and norm sqrt(12.5). init
// sets p and must come before add, while clear empties the sums but keeps p. An empty accumulator
// gives 0 for both results.
TEST(Lpnorm, TwoNormOfThreeAndFour) {
  lpnorm n;
  n.init(2);
  n.add(3);
  n.add(-4);
  EXPECT_EQ(n.count, 2);
  EXPECT_EQ(n.sum, 25);
  EXPECT_EQ(n.mean(), 12.5);
  EXPECT_EQ(n.norm(), std::sqrt(12.5));
  n.clear();
  EXPECT_EQ(n.count, 0);
  EXPECT_EQ(n.p, 2);
  EXPECT_EQ(n.norm(), 0);
  EXPECT_EQ(n.mean(), 0);
}

TEST(Lpnorm, OneNormIsMeanAbsoluteValue) {
  lpnorm n;
  n.init(1);
  EXPECT_EQ(n.guard, 1e300);
  for (double v : {1.0, -2.0, 6.0}) n.add(v);
  EXPECT_EQ(n.norm(), 3);
}

TEST(Lpnorm, PowersAndRootsForEverySelector) {
  for (int p = 1; p <= 16; ++p) {
    lpnorm n;
    n.init(p);
    for (double x : {-1.7, 0.3, 2.5, 1e-3, 123.0}) {
      double expected = std::pow(std::fabs(x), p);
      EXPECT_NEAR(n.power(x), expected, 4e-15 * expected) << "p=" << p << " x=" << x;
      EXPECT_NEAR(n.root(n.power(x)), std::fabs(x), 1e-12 * std::fabs(x)) << "p=" << p << " x=" << x;
    }
    EXPECT_EQ(n.root(0), 0) << "p=" << p;
  }
}

TEST(Lpnorm, SixteenSaturatesNearTheOverflowBound) {
  lpnorm n;
  n.init(16);
  // The guard is the 16th root of 1e300, which is 10 to the power 18.75.
  EXPECT_NEAR(n.guard, 5.62e18, 0.01e18);
  EXPECT_LT(n.power(5.6e18), 1e300);
  n.add(1e19);
  EXPECT_EQ(n.sum, 1e300);
  EXPECT_EQ(n.count, 1);
  // Adding 1 to 1e300 is lost in rounding, so only the count moves and the mean drops to 1e300 /
  // 2.
  n.add(1);  // still added to the saturated sum
  EXPECT_EQ(n.count, 2);
  EXPECT_TRUE(std::isfinite(n.norm()));
  EXPECT_NEAR(n.norm(), std::pow(1e300 / 2, 1.0 / 16), 1e-12 * n.norm());
  EXPECT_EQ(n.power(-1e19), 1e300);
}

TEST(Lpnorm, MergeIntoEmpty) {
  lpnorm a, b;
  a.init(2);
  b.init(2);
  b.add(3);
  b.add(4);
  a.merge(b);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.sum, 25);
  a.merge(b);
  EXPECT_EQ(a.count, 4);
  EXPECT_EQ(a.sum, 50);
}

TEST(Lpnorm, BadSelectorRaisedAtFirstAdd) {
  for (int p : {17, 0, -2}) {
    lpnorm n;
    n.init(p);  // accepted here
    try {
      n.add(2);
      ADD_FAILURE() << "no error for p=" << p;
    } catch (const rt_exception& e) {
      EXPECT_EQ(std::string(e.text()), "Bad Norm Selector");
      EXPECT_EQ(e.kind, 1);
    }
    // The power has to be worked out before count and sum change, or the raised error would leave
    // a half-counted value.
    EXPECT_EQ(n.count, 0);  // the refused value is not counted
    EXPECT_EQ(n.sum, 0);
  }
  lpnorm n;
  n.init(17);
  n.add(1e18);  // beyond the guard: saturates without asking for the power
  EXPECT_EQ(n.sum, 1e300);
}
