// Fused solver steps and products with inner products give the very bits of
// the separate scaled sums, products and inner products, plain and over pools
// of 1, 2, 3 and 8 workers; the inner products are the same on every pool.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "baselib/containers/dvectorv.h"
#include "baselib/sparse/krylov_steps.h"
#include "baselib/sparse/sparsemx.h"
#include "support/sparse_grids.h"

namespace {

constexpr int kLength = 1001;  // no multiple of four, nor of any pool's share

bool same_bits(const dvector& a, const dvector& b) {
  return a.len == b.len && std::memcmp(a.buf + 1, b.buf + 1, sizeof(double) * a.len) == 0;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values of every magnitude and all 53 bits, so that any other rounding shows.
void random_vector(dvector& v, uint32_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-20, 20);
  v.resize(kLength, -1);
  for (int i = 1; i <= kLength; ++i) v[i] = std::ldexp(mantissa(gen), exponent(gen));
}

class FusedSteps : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() > 0) pool = std::make_unique<ServiceThreadVector>(GetParam(), stdout, stdout);
    for (int k = 0; k < 4; ++k) random_vector(v[k], 100 + k);
  }
  ServiceThreadVector* workers() { return pool.get(); }
  std::unique_ptr<ServiceThreadVector> pool;
  dvector v[4];
};

INSTANTIATE_TEST_SUITE_P(Pools, FusedSteps, testing::Values(0, 1, 2, 3, 8));

}  // namespace

TEST_P(FusedSteps, GiveTheBitsOfTheSeparateSteps) {
  ServiceThreadVector* p = workers();
  const double a = 0.7853981633974483, c = -1.3333333333333333;
  dvector x, r, x2, r2;
  {  // x = a p + x, r = c q + r, r.r, x.x
    x.copy(v[0]);
    r.copy(v[1]);
    x2.copy(v[0]);
    r2.copy(v[1]);
    double rr, xx;
    step_solution_residual(x, a, v[2], r, c, v[3], p, rr, xx);
    x2.zaxpy(a, v[2], x2, p);
    r2.zaxpy(c, v[3], r2, p);
    EXPECT_TRUE(same_bits(x, x2));
    EXPECT_TRUE(same_bits(r, r2));
    EXPECT_TRUE(same_bits(rr, ordered_dot(r2, r2, p)));
    EXPECT_TRUE(same_bits(xx, ordered_dot(x2, x2, p)));
  }
  {  // x = a u + x, x = c w + x, x.x
    x.copy(v[0]);
    x2.copy(v[0]);
    double xx = step_solution_twice(x, a, v[1], c, v[2], p);
    x2.zaxpy(a, v[1], x2, p);
    x2.zaxpy(c, v[2], x2, p);
    EXPECT_TRUE(same_bits(x, x2));
    EXPECT_TRUE(same_bits(xx, ordered_dot(x2, x2, p)));
  }
  {  // r = c t + r, u.r, r.r
    r.copy(v[0]);
    r2.copy(v[0]);
    double ur, rr;
    step_residual(r, c, v[1], v[2], p, ur, rr);
    r2.zaxpy(c, v[1], r2, p);
    EXPECT_TRUE(same_bits(r, r2));
    EXPECT_TRUE(same_bits(ur, ordered_dot(v[2], r2, p)));
    EXPECT_TRUE(same_bits(rr, ordered_dot(r2, r2, p)));
  }
  {  // p = c v + p, p = b p + r
    x.copy(v[0]);
    x2.copy(v[0]);
    step_direction(x, c, v[1], a, v[2], p);
    x2.zaxpy(c, v[1], x2, p);
    x2.zaxpy(a, x2, v[2], p);
    EXPECT_TRUE(same_bits(x, x2));
  }
}

// The product's inner products, with the rows as built and while held.
TEST_P(FusedSteps, ProductsTakeTheBitsOfTheirInnerProducts) {
  ServiceThreadVector* p = workers();
  SparseMx a;
  random_sparse(a, kLength, 6, 40, 5, false);
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "as built");
    a.hold_for_solve(held);
    dvector y, y2;
    SparseMx::product_dots dots;
    dots.with = &v[1];
    dots.self = true;
    a.mv(y, v[0], p, dots);
    a.mv(y2, v[0], p);
    EXPECT_TRUE(same_bits(y, y2));
    EXPECT_TRUE(same_bits(dots.with_y, ordered_dot(v[1], y2, p)));
    EXPECT_TRUE(same_bits(dots.y_y, ordered_dot(y2, y2, p)));
  }
}

// The inner product is summed in blocks fixed by the length, so a pool of any
// size gives the bits of the calling thread alone, for lengths below the
// count of blocks as well.
TEST_P(FusedSteps, InnerProductsAreTheSameOnEveryPool) {
  ServiceThreadVector* p = workers();
  EXPECT_TRUE(same_bits(ordered_dot(v[0], v[1], p), ordered_dot(v[0], v[1], nullptr)));
  for (int n : {0, 1, 5, 200}) {
    dvector a, b;
    a.resize(n, -1);
    b.resize(n, -1);
    for (int i = 1; i <= n; ++i) {
      a[i] = v[0][i];
      b[i] = v[1][i];
    }
    EXPECT_TRUE(same_bits(ordered_dot(a, b, p), ordered_dot(a, b, nullptr))) << n;
  }
  // Terms of opposite sign and far apart in size: the order of additions shows.
  dvector big, ones;
  big.resize(kLength, -1);
  ones.resize(kLength, -1);
  ones.fill(1);
  for (int i = 1; i <= kLength; ++i) big[i] = i % 7 == 0 ? 1e20 : (i % 7 == 3 ? -1e20 : 0.1 * i);
  EXPECT_TRUE(same_bits(ordered_dot(big, ones, p), ordered_dot(big, ones, nullptr)));
}
