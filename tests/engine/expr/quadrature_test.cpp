// Quadrature rules: exactness on monomials up to each rule's degree, weight sums,
// selectors without a rule, rebuilding and accounting, and the start-up table.
#include <gtest/gtest.h>

#include <cmath>

#include "baselib/runtime/threadrec.h"
#include "engine/expr/quadrature.h"
#include "support/raised.h"
#include "tests/engine/expr/fem_cells.h"

namespace {

// Checks the quadrature rules on simplex cells against exact integrals, then checks their storage.
// init selects a rule by kind and point count and fills the points and weights arrays, which are
// read from index 1. The kind equals the dimension, so a point of kind d has d + 1 barycentric
// coordinates. The weights sum to 1, which makes the weighted sums means over the cell. The
// storage tests compare the thread's allocated_bytes counter with a reading taken beforehand.
double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

struct rule_case {
  int kind, points, degree;
  bool exact_sum;  // the weights add up to exactly 1 in double arithmetic
};

const rule_case kRules[] = {
    {1, 2, 3, true},   {1, 3, 5, false},  {1, 5, 9, false}, {1, 7, 13, false}, {1, 9, 17, true},
    {2, 3, 2, true},   {2, 4, 3, true},   {2, 7, 5, false}, {2, 13, 7, false}, {3, 5, 3, true},
    {3, 15, 5, true},
};

TEST(Quadrature, EveryRuleIntegratesTheMonomialsOfItsDegree) {
  for (const rule_case& c : kRules) {
    quadrature q;
    q.init(c.kind, c.points);
    ASSERT_EQ(q.count, c.points);
    ASSERT_EQ(q.kind, c.kind);
    int d = c.kind;
    double sum = 0;
    for (int i = 1; i <= q.count; ++i) {
      sum += q.weights[i];
      // The last coordinate must equal 1 minus the others bit for bit, so the subtraction runs in
      // the order L[0], L[1], L[2]; another order could round differently.
      double rest = 1;
      for (int k = 0; k < d; ++k) rest -= q.points[i].L[k];
      EXPECT_EQ(q.points[i].L[d], rest);
    }
    if (c.exact_sum)
      EXPECT_EQ(sum, 1.0) << c.kind << "/" << c.points;
    else
      EXPECT_NEAR(sum, 1.0, 1e-12) << c.kind << "/" << c.points;
    // Exponents (a, b, e) of L1, L2, L3 in the dimension's independent coordinates.
    for (int a = 0; a <= c.degree; ++a)
      for (int b = 0; b <= (d > 1 ? c.degree - a : 0); ++b)
        for (int e = 0; e <= (d > 2 ? c.degree - a - b : 0); ++e) {
          double got = 0;
          for (int i = 1; i <= q.count; ++i) {
            const double* L = q.points[i].L;
            got += q.weights[i] * std::pow(L[0], a) * std::pow(L[1], b) * std::pow(L[2], e);
          }
          // Exact mean of L1^a L2^b L3^e over a d-simplex. For d = 2, a = b = 1, e = 0 it is 2 * 1
          // * 1 * 1 / 4! = 1/12.
          double want = factorial(d) * factorial(a) * factorial(b) * factorial(e) / factorial(d + a + b + e);
          EXPECT_NEAR(got, want, 1e-11 * want) << c.kind << "/" << c.points << " L^(" << a << "," << b << "," << e
                                               << ")";
        }
  }
}

TEST(Quadrature, FourPointTriangleRuleIsExactForTheBubble) {
  quadrature q;
  q.init(2, 4);
  double got = 0;
  // The product of all three coordinates has degree 3, with the mean 2! / 5! = 2/120 = 1/60.
  for (int i = 1; i <= q.count; ++i) got += q.weights[i] * q.points[i].L[0] * q.points[i].L[1] * q.points[i].L[2];
  EXPECT_NEAR(got, 1.0 / 60, 1e-16);
}

TEST(Quadrature, KindZeroIsThePointRuleWhateverTheCount) {
  for (int n : {0, 1, 7, -3}) {
    quadrature q;
    q.init(0, n);
    ASSERT_EQ(q.count, 1);
    EXPECT_EQ(q.kind, 0);
    EXPECT_EQ(q.points[1].L[0], 1);
    EXPECT_EQ(q.points[1].L[1], 0);
    EXPECT_EQ(q.points[1].L[2], 0);
    EXPECT_EQ(q.points[1].L[3], 0);
    EXPECT_EQ(q.weights[1], 1);
  }
}

TEST(Quadrature, SelectorsWithoutARuleRaiseAndLeaveTheRecordEmpty) {
  const int bad[][2] = {{1, 4}, {2, 6}, {3, 4}, {1, 0}, {4, 3}, {-1, 5}};
  for (const auto& s : bad) {
    quadrature q;
    // Starts from a valid rule, so the failing init must drop the seven-point arrays as well as
    // raise.
    q.init(2, 7);
    int64_t before_bytes = thread_record()->allocated_bytes;
    for (int attempt = 0; attempt < 2; ++attempt) {
      // The second attempt must raise again rather than find a rule of zero points.
      EXPECT_NE(raised_text([&] { q.init(s[0], s[1]); }).find("Illegal quadrature selector"), std::string::npos)
          << s[0] << "," << s[1] << " attempt " << attempt;
      EXPECT_EQ(q.count, 0);
      EXPECT_EQ(q.points, nullptr);
      EXPECT_EQ(q.weights, nullptr);
    }
    EXPECT_LT(thread_record()->allocated_bytes, before_bytes);
  }
}

TEST(Quadrature, SameSelectorKeepsTheArraysAndReleaseBalancesTheCounter) {
  int64_t before = thread_record()->allocated_bytes;
  {
    quadrature q;
    q.init(3, 15);
    const lcoords* points = q.points;
    const double* weights = q.weights;
    // Slot 0 is allocated but holds no point of the rule, so 15 points take 16 slots of four
    // doubles and one weight.
    EXPECT_EQ(thread_record()->allocated_bytes - before, 16 * (32 + 8));
    q.init(3, 15);
    EXPECT_EQ(q.points, points);
    EXPECT_EQ(q.weights, weights);
    q.init(0, 9);
    q.init(0, 9);
    // Kind 0 stores one point whatever count was asked for, hence two slots; asking for (0, 9)
    // again must not add to the counter.
    EXPECT_EQ(thread_record()->allocated_bytes - before, 2 * (32 + 8));
    q.init(2, 13);
    EXPECT_EQ(q.count, 13);
    q.release();
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(q.kind, 2);
    EXPECT_EQ(thread_record()->allocated_bytes, before);
    // Leaves a live rule for the destructor, which the reading after the block checks.
    q.init(1, 5);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

TEST(Quadrature, StartUpTableHoldsTheRuleOfEachBasis) {
  fem_tables();
  const int expect[kNodalBases][2] = {{0, 0}, {1, 2}, {1, 3}, {1, 5}, {2, 3}, {2, 4},
                                      {2, 4}, {2, 4}, {3, 5}, {3, 5}, {3, 5}};
  for (int b = 0; b < kNodalBases; ++b) {
    EXPECT_EQ(basis_quadrature[b].kind, expect[b][0]) << b;
    EXPECT_EQ(basis_quadrature[b].count, expect[b][1]) << b;
  }
}

}  // namespace
