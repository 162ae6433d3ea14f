// Complex arithmetic on (re, im) pairs, including branch cuts and zero divisors.
#include "baselib/numerics/dcomplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

TEST(Dcomplex, InPlaceAndTwoOperandForms) {
  dcomplex z{1, 0};
  // The product is both stored in z and returned. The steps continue from there: i + (2 + 3i) = 2
  // + 4i, then minus (1 + i) leaves 1 + 3i.
  dcomplex r = complex_mul(z, 0, 1);
  EXPECT_EQ(z.re, 0);
  EXPECT_EQ(z.im, 1);
  EXPECT_EQ(r.im, 1);
  complex_add(z, 2, 3);
  EXPECT_EQ(z.re, 2);
  EXPECT_EQ(z.im, 4);
  complex_sub(z, 1, 1);
  EXPECT_EQ(z.re, 1);
  EXPECT_EQ(z.im, 3);
  EXPECT_DOUBLE_EQ(complex_abs(dcomplex{3, 4}), 5);

  std::mt19937_64 gen(1);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int n = 0; n < 100; ++n) {
    double a = u(gen), b = u(gen), c = u(gen), d = u(gen);
    std::complex<double> x(a, b), y(c, d);
    dcomplex out;
    complex_mul2(out, a, b, c, d);
    EXPECT_NEAR(out.re, (x * y).real(), 1e-12);
    EXPECT_NEAR(out.im, (x * y).imag(), 1e-12);
    complex_div2(out, a, b, c, d);
    // A small divisor makes the quotient large, so the tolerance is wider than for the product.
    // The one for exp is wider still, since its size can reach e^5, about 148.
    EXPECT_NEAR(out.re, (x / y).real(), 1e-10);
    EXPECT_NEAR(out.im, (x / y).imag(), 1e-10);
    dcomplex w{a, b};
    complex_div(w, c, d);
    // Exact equality: the in-place division must give the same real part as the two-operand form,
    // to the last bit.
    EXPECT_EQ(w.re, out.re);
    complex_add2(out, a, b, c, d);
    EXPECT_EQ(out.re, a + c);
    complex_sub2(out, a, b, c, d);
    EXPECT_EQ(out.im, b - d);
    complex_exp(out, a, b);
    EXPECT_NEAR(out.re, std::exp(x).real(), 1e-9);
    EXPECT_NEAR(out.im, std::exp(x).imag(), 1e-9);
    complex_log(out, a, b);
    EXPECT_NEAR(out.re, std::log(x).real(), 1e-12);
    EXPECT_NEAR(out.im, std::log(x).imag(), 1e-12);
    complex_sqrt(out, a, b);
    EXPECT_NEAR(out.re, std::sqrt(x).real(), 1e-12);
    EXPECT_NEAR(out.im, std::sqrt(x).imag(), 1e-12);
  }
}

TEST(Dcomplex, BranchCutsAndZeroDivisor) {
  dcomplex out;
  // On the negative real axis the root is +2i for both signs of zero, whereas std::sqrt would give
  // -2i for -0.0. A truly negative imaginary part, however small, selects -2i.
  struct Case {
    double a, b, re, im;
  } roots[] = {{-4, 0, 0, 2}, {-4, -0.0, 0, 2}, {-4, -1e-300, 0, -2}, {4, 0, 2, 0}};
  for (const Case& c : roots) {
    complex_sqrt(out, c.a, c.b);
    EXPECT_EQ(out.re, c.re) << c.a << " " << c.b;
    EXPECT_EQ(out.im, c.im) << c.a << " " << c.b;
  }
  complex_sqrt(out, -4, std::nan(""));
  EXPECT_TRUE(std::isnan(out.re));

  // The logarithm of 0 is minus infinity with an angle of 0, not a NaN.
  complex_log(out, 0, 0);
  EXPECT_TRUE(std::isinf(out.re) && out.re < 0);
  EXPECT_EQ(out.im, 0);
  complex_log(out, -1, 0);
  EXPECT_EQ(out.re, 0);
  EXPECT_DOUBLE_EQ(out.im, std::numbers::pi);

  dcomplex z{1, 1};
  // Division by zero raises no error; both parts come out as infinity or NaN.
  complex_div(z, 0, 0);
  EXPECT_FALSE(std::isfinite(z.re));
  EXPECT_FALSE(std::isfinite(z.im));
}
