// Special functions against the C library and closed forms, their edge cases and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "baselib/numerics/numconst.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/exception.h"
#include "support/raised.h"

namespace {

// Compares special functions with the standard library where it has a counterpart and with closed
// forms or recurrences elsewhere. Arguments are spread over small and large values so that the
// different expansions behind one function are both exercised. Tolerances are absolute where a
// function passes through zero and relative where it grows or decays over many magnitudes. The
// edge cases pin down which bad arguments raise an error and which quietly return a defined value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The bound scales with the wanted value, so a wanted 0 would demand an exact match. A NaN result
// fails, because comparisons with NaN are false.
void expect_relative(double got, double want, double tol, const char* what, double x) {
  EXPECT_LE(std::fabs(got - want), tol * std::fabs(want)) << what << " at " << x << ": " << got << " vs " << want;
}

}  // namespace

TEST(SegmentAngle, QuadrantsMapIntoZeroToTwoPi) {
  const double pi = std::numbers::pi;
  struct Case {
    // std::atan2 gives angles from -pi to pi, so the lower half must be shifted by a full turn:
    // straight down is -pi / 2 there and 1.5 pi here.
    double x1, y1, x2, y2, want;
  } cases[] = {{0, 0, 1, 0, 0},      {0, 0, 0, 1, pi / 2},  {0, 0, -1, 0, pi},
               {0, 0, 0, -1, 1.5 * pi}, {1, 1, 2, 2, pi / 4}, {2, 2, 1, 1, 1.25 * pi}};
  for (const Case& c : cases) EXPECT_NEAR(segment_angle(c.x1, c.y1, c.x2, c.y2), c.want, 1e-15);
}

TEST(CubeRoot, ConvergesFromTheCallersStart) {
  EXPECT_NEAR(cube_root(27, 1), 3, 3e-9);
  EXPECT_NEAR(cube_root(2, 1.2), std::cbrt(2.0), 2e-9);
  EXPECT_NEAR(cube_root(1e300, 1), 1e100, 1e91);
  // A start of 0 gives 0 whatever the argument, so callers need a non-zero start to get a root.
  EXPECT_EQ(cube_root(8, 0), 0);
}

// Mended fault: these arguments used to loop forever (a negative root never met
// a tolerance taken from a negative b, 0 shrank b without end, infinities and
// overflowing steps turned b into NaN).
TEST(CubeRoot, EndsWithADefinedResultOnAnyArgument) {
  EXPECT_NEAR(cube_root(-27, 1), -3, 3e-9);
  // The sign of the root comes from the argument, not from the start.
  EXPECT_NEAR(cube_root(27, -1), 3, 3e-9);
  EXPECT_EQ(cube_root(0, 5), 0);
  EXPECT_TRUE(std::isnan(cube_root(kNaN, 1)));
  EXPECT_TRUE(std::isnan(cube_root(27, kNaN)));
  EXPECT_EQ(cube_root(kInf, 1), kInf);
  EXPECT_EQ(cube_root(-kInf, 1), -kInf);
  EXPECT_NEAR(cube_root(27, kInf), 3, 3e-9);
  // The square of 1e-300 underflows to 0, so a plain Newton step a / b^2 would be infinite. The
  // next case is the opposite one, where the square of 1e300 overflows.
  EXPECT_NEAR(cube_root(27, 1e-300), 3, 3e-9);
  EXPECT_NEAR(cube_root(1e-300, 1e300), 1e-100, 1e-109);
}

TEST(Gamma, MatchesTheLibraryLogGamma) {
  // The logarithm is zero at 1 and 2, where a relative bound would be impossible to meet; the
  // tolerance therefore turns absolute once the value is below 1.
  for (double x : {0.05, 0.5, 1.0, 1.5, 2.0, 3.7, 5.0, 10.0, 33.3, 100.0, 170.5})
    EXPECT_NEAR(log_gamma(x), std::lgamma(x), 2e-10 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
  EXPECT_NEAR(log_gamma(1), 0, 1e-10);
  expect_relative(gamma_function(5), 24, 1e-10, "gamma", 5);
  expect_relative(gamma_function(0.5), std::sqrt(std::numbers::pi), 1e-9, "gamma", 0.5);
}

TEST(IncompleteGamma, ClosedFormsOnBothExpansions) {
  // Arguments below and above a + 1 take the series and the continued fraction.
  for (double x : {0.01, 0.5, 1.5, 2.0, 4.0, 10.0, 30.0}) {
    // The break a + 1 is at 2 for a = 1, 3 for a = 2, 1.5 for a = 0.5 and 4.5 for a = 3.5, so each
    // formula meets arguments on both sides of it.
    EXPECT_NEAR(Gammap(1, x), 1 - std::exp(-x), 1e-8) << x;
    EXPECT_NEAR(Gammaq(2, x), std::exp(-x) * (1 + x), 1e-8) << x;
    EXPECT_NEAR(Gammaq(0.5, x), std::erfc(std::sqrt(x)), 1e-8) << x;
    EXPECT_NEAR(Gammap(3.5, x) + Gammaq(3.5, x), 1, 1e-12) << x;
    // Gammaq1 is not divided by the complete gamma function: for a = 3 it approaches 2 as x goes
    // to 0, hence the doubled tolerance.
    EXPECT_NEAR(Gammaq1(3, x), std::exp(-x) * (x * x + 2 * x + 2), 1e-8 * 2) << x;
  }
  EXPECT_EQ(Gammaq(2.5, 0), 1);
  EXPECT_EQ(Gammap(2.5, 0), 0);
}

TEST(IncompleteGamma, IllegalArgumentsAreRaised) {
  EXPECT_EQ(raised([] { Gammap(2, -1); }).kind, 1);
  EXPECT_EQ(raised_text([] { Gammap(2, -1); }), "Gammap: Illegal argument");
  // An order of 0 is refused, whereas x = 0 is accepted as the test above shows.
  EXPECT_EQ(raised_text([] { Gammap(0, 1); }), "Gammap: Illegal argument");
  EXPECT_EQ(raised_text([] { Gammaq(-1, 1); }), "Gammaq: Illegal argument");
  EXPECT_EQ(raised_text([] { Gammaq1(1, -0.5); }), "Gammaq1: Illegal argument");
  // NaN makes each comparison false, so a test written only as a <= 0 would let it through.
  EXPECT_EQ(raised_text([] { Gammap(kNaN, 1); }), "Gammap: Illegal argument");
  // The series needs more than 100 terms when x lies just below a large a.
  EXPECT_EQ(raised_text([] { Gammap(1000, 900); }), "Gammap: Iteration failure");
}

TEST(ExponentialIntegral, EiOnSeriesAndAsymptoticRanges) {
  for (double x : {1e-30, 1e-5, 0.3, 1.0, 5.0, 15.0, 20.7, 20.8, 25.0, 50.0, 300.0})
    expect_relative(Ei(x), std::expint(x), 2e-8, "Ei", x);
  // The first series term is x itself, and 1e-40 vanishes beside a sum near -91.5, so the
  // logarithm plus the constant must match exactly.
  EXPECT_EQ(Ei(1e-40), std::log(1e-40) + numconst::euler);
  EXPECT_EQ(raised_text([] { Ei(0); }), "Ei: Bad Argument");
  EXPECT_EQ(raised_text([] { Ei(-2); }), "Ei: Bad Argument");
}

TEST(ExponentialIntegral, ExpintFollowsTheOrderRecurrence) {
  // E1(x) = -Ei(-x); E(n+1)(x) = (exp(-x) - x En(x)) / n.
  for (double x : {0.01, 0.5, 1.0, 1.01, 2.5, 10.0, 40.0}) {
    // The recurrence starts from E1 and is advanced only after the comparison, so en belongs to
    // the current n in each pass.
    double en = -std::expint(-x);
    expect_relative(Expint(0, x), std::exp(-x) / x, 1e-15, "E0", x);
    for (int n = 1; n <= 6; ++n) {
      expect_relative(Expint(static_cast<uint16_t>(n), x), en, 1e-8, "En", x);
      // Each step multiplies an inherited error by x / n. At x = 40 the five steps up to E6 give
      // 40^5 / 120, about 8.5e5, which lifts rounding near 1e-16 to about 1e-10, still inside the
      // tolerance.
      en = (std::exp(-x) - x * en) / n;
    }
  }
  // At zero En is 1 / (n - 1), which gives 1 for n = 2 and 0.25 for n = 5. Orders 0 and 1 have no
  // finite value there and raise an error.
  EXPECT_EQ(Expint(2, 0), 1);
  EXPECT_EQ(Expint(5, 0), 0.25);
  EXPECT_EQ(raised_text([] { Expint(1, 0); }), "Expint: Bad Arguments");
  EXPECT_EQ(raised_text([] { Expint(0, 0); }), "Expint: Bad Arguments");
  EXPECT_EQ(raised_text([] { Expint(3, -1); }), "Expint: Bad Arguments");
}

TEST(Bessel, OrdersZeroAndOneOnBothSidesOfTheBreak) {
  for (double x : {0.1, 1.0, 2.5, 5.0, 7.99, 8.0, 8.5, 15.0, 60.0}) {
    EXPECT_NEAR(bessel_j0(x), std::cyl_bessel_j(0.0, x), 1e-7) << x;
    EXPECT_NEAR(bessel_j1(x), std::cyl_bessel_j(1.0, x), 1e-7) << x;
    EXPECT_NEAR(bessel_y0(x), std::cyl_neumann(0.0, x), 1e-7) << x;
    EXPECT_NEAR(bessel_y1(x), std::cyl_neumann(1.0, x), 1e-7) << x;
    // J0 is even and J1 odd, and the symmetry must hold exactly, not just within the accuracy of
    // the fit.
    EXPECT_EQ(bessel_j0(-x), bessel_j0(x));
    EXPECT_EQ(bessel_j1(-x), -bessel_j1(x));
  }
  // The polynomial fits hold about 2e-7 on the scaled function, 5e-7 relative for I.
  for (double x : {0.1, 1.0, 2.0, 3.0, 3.75, 5.0, 20.0, 55.0}) {
    expect_relative(bessel_i0(x), std::cyl_bessel_i(0.0, x), 5e-7, "I0", x);
    expect_relative(bessel_i1(x), std::cyl_bessel_i(1.0, x), 5e-7, "I1", x);
    // K decays exponentially and is below 1e-24 at x = 55, so an absolute tolerance would accept
    // even 0.
    expect_relative(bessel_k0(x), std::cyl_bessel_k(0.0, x), 2e-7, "K0", x);
    expect_relative(bessel_k1(x), std::cyl_bessel_k(1.0, x), 2e-7, "K1", x);
    EXPECT_EQ(bessel_i1(-x), -bessel_i1(x));
  }
}

TEST(Bessel, HigherOrdersByRecurrence) {
  // The downward start n + sqrt(40 n) gives single-precision accuracy.
  for (int n : {2, 3, 5, 10}) {
    for (double x : {0.5, 3.0, 9.5, 25.0}) {
      EXPECT_NEAR(bessel_jn(n, x), std::cyl_bessel_j(double(n), x), 3e-7) << n << " " << x;
      EXPECT_EQ(bessel_jn(n, -x), (n & 1) ? -bessel_jn(n, x) : bessel_jn(n, x));
      expect_relative(bessel_in(n, x), std::cyl_bessel_i(double(n), x), 5e-7, "In", x);
      EXPECT_EQ(bessel_in(n, -x), (n & 1) ? -bessel_in(n, x) : bessel_in(n, x));
      expect_relative(bessel_kn(n, x), std::cyl_bessel_k(double(n), x), 5e-7, "Kn", x);
      // Below its order Y grows enormously, with Y10(0.5) near -1.2e11, so the absolute tolerance
      // is meaningful only for x above n.
      if (x > n) {
        EXPECT_NEAR(bessel_yn(n, x), std::cyl_neumann(double(n), x), 1e-7) << n << " " << x;
      }
    }
  }
  // Downward recurrence with rescaling at a high order and small argument.
  expect_relative(bessel_jn(40, 2.0), std::cyl_bessel_j(40.0, 2.0), 1e-6, "J40", 2.0);
  // The leading term (x / 2)^40 / 40! is about 1e-48 at x = 2, so only a relative bound tests
  // anything.
  expect_relative(bessel_in(40, 2.0), std::cyl_bessel_i(40.0, 2.0), 1e-6, "I40", 2.0);
}

TEST(Bessel, DefinedValuesAtTheEdges) {
  EXPECT_EQ(bessel_jn(-1, 2.0), 0);
  EXPECT_EQ(bessel_jn(3, 0), 0);
  EXPECT_NEAR(bessel_jn(0, 0), 1, 1e-8);
  EXPECT_EQ(bessel_in(2, 0), 0);
  // K and Y are infinite at zero, but these functions return 0 without an error; callers must
  // exclude that argument themselves if it matters.
  EXPECT_EQ(bessel_kn(2, 0), 0);
  EXPECT_EQ(bessel_kn(0, 0), 0);
  EXPECT_EQ(bessel_yn(1, 0), 0);
  EXPECT_EQ(bessel_yn(-2, 1.0), 0);
}

TEST(ErrorFunction, AgainstTheLibraryAndAtTheEdges) {
  // The step 0.25 is exact in binary, so the loop hits 0 and the last value 9.5 without drift.
  for (double x = -9.5; x <= 9.5; x += 0.25) {
    EXPECT_NEAR(erfc_function(x), std::erfc(x), 2e-7) << x;
    EXPECT_NEAR(erfc_half(x), std::erfc(x) / 2, 2e-7) << x;
  }
  EXPECT_NEAR(erfc_function(0), 1, 2e-7);
  EXPECT_EQ(erfc_function(-10), 2);
  EXPECT_EQ(erfc_function(10), 0);
  // A NaN argument comes back as 0, so it cannot be noticed from the result.
  EXPECT_EQ(erfc_function(kNaN), 0);
  EXPECT_EQ(erfc_half(20), 0);
  EXPECT_EQ(erfc_half(-20), 1);
}
