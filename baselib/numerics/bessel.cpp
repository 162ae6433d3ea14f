// Bessel functions J, Y and modified Bessel functions I, K of integer order.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "baselib/numerics/specfun.h"

namespace {

// c[0] + y (c[1] + y (c[2] + ...)).
double horner(double y, std::initializer_list<double> c) {
  double r = 0;
  // Works from the highest coefficient down: {1, 2, 3} at y = 2 gives 3, then 3*2+2 = 8, then
  // 8*2+1 = 17.
  for (auto it = c.end(); it != c.begin();) r = r * y + *--it;
  return r;
}

constexpr double kTwoOverPi = 0.636619772;

// Large-argument form of order 0 or 1 for x >= 8: amplitude, phase and the P, Q
// polynomials; J takes cos P - z sin Q, Y takes sin P + z cos Q. The order-0 Q
// polynomial ends in q0_last: Y keeps its published coefficient, which differs
// from J's in the sixth digit.
struct hankel_form {
  double amplitude, cosine, sine, p, zq;
  hankel_form(int order, double x, double q0_last = 0) {
    // For x >= 8, z and y stay within 0..1, the range in which the polynomials below are used.
    double z = 8.0 / x;
    double y = z * z;
    // The phase lags x by pi/4 for order 0 and by 3 pi/4 for order 1.
    double phase = x - (order == 0 ? 0.785398164 : 2.356194491);
    amplitude = std::sqrt(kTwoOverPi / x);
    cosine = std::cos(phase);
    sine = std::sin(phase);
    if (order == 0) {
      p = horner(y, {1.0, -0.1098628627e-2, 0.2734510407e-4, -0.2073370639e-5, 0.2093887211e-6});
      zq = z * horner(y, {-0.1562499995e-1, 0.1430488765e-3, -0.6911147651e-5, 0.7621095161e-6, q0_last});
    } else {
      p = horner(y, {1.0, 0.183105e-2, -0.3516396496e-4, 0.2457520174e-5, -0.240337019e-6});
      zq = z * horner(y, {0.04687499995, -0.2002690873e-3, 0.8449199096e-5, -0.88228987e-6, 0.105787412e-6});
    }
  }
  double j() const { return amplitude * (cosine * p - sine * zq); }
  double y() const { return amplitude * (sine * p + cosine * zq); }
};

// Start index of the downward recurrences; 64-bit so that no order overflows it.
int64_t downward_start(int n) { return static_cast<int64_t>(n) + static_cast<int64_t>(std::sqrt(40.0 * n)); }

// Upward recurrence f(k+1) = (2k/x) f(k) + sign f(k-1) from orders 0 and 1.
double upward(int n, double x, double f0, double f1, double sign) {
  double tox = 2.0 / x;
  // Step j produces order j+1, so n = 3 takes two steps: order 2, then order 3. With n <= 1 the
  // loop is skipped and f1 is returned, so callers handle order 0 themselves.
  for (int j = 1; j < n; ++j) {
    double f2 = j * tox * f1 + sign * f0;
    f0 = f1;
    f1 = f2;
  }
  return f1;
}

// When a downward recurrence passes kBig, its running values are all multiplied by kBigInverse.
// Only their ratios matter until the final normalisation, so the result is unchanged while
// overflow is avoided.
constexpr double kBig = 1e10;
constexpr double kBigInverse = 1e-10;

}  // namespace

// J0 is even: the small branch sees only x squared and the large one only |x|.
double bessel_j0(double x) {
  double ax = std::fabs(x);
  if (ax < 8.0) {
    double y = x * x;
    return horner(y, {57568490574.0, -13362590354.0, 651619640.7, -11214424.18, 77392.33017, -184.9052456}) /
           horner(y, {57568490411.0, 1029532985.0, 9494680.718, 59272.64853, 267.8532712, 1.0});
  }
  return hankel_form(0, ax, -0.934935152e-7).j();
}

double bessel_j1(double x) {
  double ax = std::fabs(x);
  if (ax < 8.0) {
    double y = x * x;
    return x * horner(y, {72362614232.0, -7895059235.0, 242396853.1, -2972611.439, 15704.48260, -30.16036606}) /
           horner(y, {144725228442.0, 2300535178.0, 18583304.74, 99447.43394, 376.9991397, 1.0});
  }
  // J1 is odd. The small branch gets its sign from the factor x, but this form needs a positive
  // argument, so the sign is put back afterwards.
  double r = hankel_form(1, ax).j();
  return x < 0 ? -r : r;
}

// Needs x > 0: a negative x takes the first branch, where the logarithm gives NaN. That branch
// adds the logarithmic part, built on J0, to a ratio of polynomials.
double bessel_y0(double x) {
  if (x < 8.0) {
    double y = x * x;
    return horner(y, {-2957821389.0, 7062834065.0, -512359803.6, 10879881.29, -86327.92757, 228.4622733}) /
               horner(y, {40076544269.0, 745249964.8, 7189466.438, 47447.26470, 226.1030244, 1.0}) +
           kTwoOverPi * bessel_j0(x) * std::log(x);
  }
  return hankel_form(0, x, -0.934945152e-7).y();
}

double bessel_y1(double x) {
  if (x < 8.0) {
    double y = x * x;
    return x *
               horner(y, {-0.4900604943e13, 0.1275274390e13, -0.5153438139e11, 0.7349264551e9, -0.4237922726e7,
                          0.8511937935e4}) /
               horner(y, {0.2499580570e14, 0.4244419664e12, 0.3733650367e10, 0.2245904002e8, 0.1020426050e6,
                          0.3549632885e3, 1.0}) +
           kTwoOverPi * (bessel_j1(x) * std::log(x) - 1.0 / x);
  }
  return hankel_form(1, x).y();
}

// Below 3.75 a polynomial in (x/3.75)^2 is enough; above it the growth exp(ax)/sqrt(ax) is
// factored out and the polynomial in 3.75/ax only corrects it.
double bessel_i0(double x) {
  double ax = std::fabs(x);
  if (ax < 3.75) {
    double t = x / 3.75;
    return horner(t * t, {1.0, 3.5156229, 3.0899424, 1.2067492, 0.2659732, 0.360768e-1, 0.45813e-2});
  }
  double y = 3.75 / ax;
  return std::exp(ax) / std::sqrt(ax) *
         horner(y, {0.39894228, 0.1328592e-1, 0.225319e-2, -0.157565e-2, 0.916281e-2, -0.2057706e-1, 0.2635537e-1,
                    -0.1647633e-1, 0.392377e-2});
}

double bessel_i1(double x) {
  double ax = std::fabs(x);
  double r;
  if (ax < 3.75) {
    double t = x / 3.75;
    r = ax * horner(t * t, {0.5, 0.87890594, 0.51498869, 0.15084934, 0.2658733e-1, 0.301532e-2, 0.32411e-3});
  } else {
    double y = 3.75 / ax;
    r = std::exp(ax) / std::sqrt(ax) *
        horner(y, {0.39894228, -0.3988024e-1, -0.362018e-2, 0.163801e-2, -0.1031555e-1, 0.2282967e-1,
                   -0.2895312e-1, 0.1787654e-1, -0.420059e-2});
  }
  // Both branches work on |x|, so the odd symmetry of I1 is applied once here.
  return x < 0 ? -r : r;
}

// Needs x > 0. Up to 2 the logarithmic singularity is carried by the I0 term; beyond 2 the decay
// exp(-x)/sqrt(x) is factored out.
double bessel_k0(double x) {
  if (x <= 2.0) {
    double y = x * x / 4.0;
    return -std::log(x / 2.0) * bessel_i0(x) +
           horner(y, {-0.57721566, 0.42278420, 0.23069756, 0.3488590e-1, 0.262698e-2, 0.10750e-3, 0.74e-5});
  }
  double y = 2.0 / x;
  return std::exp(-x) / std::sqrt(x) *
         horner(y, {1.25331414, -0.7832358e-1, 0.2189568e-1, -0.1062446e-1, 0.587872e-2, -0.251540e-2, 0.53208e-3});
}

double bessel_k1(double x) {
  if (x <= 2.0) {
    double y = x * x / 4.0;
    return std::log(x / 2.0) * bessel_i1(x) +
           (1.0 / x) *
               horner(y, {1.0, 0.15443144, -0.67278579, -0.18156897, -0.1919402e-1, -0.110404e-2, -0.4686e-4});
  }
  double y = 2.0 / x;
  return std::exp(-x) / std::sqrt(x) *
         horner(y, {1.25331414, 0.23498619, -0.3655620e-1, 0.1504268e-1, -0.780353e-2, 0.325614e-2, -0.68245e-3});
}

double bessel_jn(int n, double x) {
  if (n < 0) return 0;
  if (n == 0) return bessel_j0(x);
  if (n == 1) return bessel_j1(x);
  double ax = std::fabs(x);
  // Every order above 0 vanishes at zero, and returning here keeps 2/ax finite.
  if (ax == 0) return 0;
  double tox = 2.0 / ax;
  double ans;
  if (ax > n) {
    // Upward recurrence is stable above the order.
    ans = upward(n, ax, bessel_j0(ax), bessel_j1(ax), -1.0);
  } else {
    // Downward recurrence from an even start, normalised by 1 = J0 + 2 (J2 + J4 + ...).
    bool even = false;
    // The seed 1 is arbitrary: the recurrence yields values proportional to J, and the sum later
    // fixes the scale. bj holds the current order and bjp the one above it.
    double bjp = 0, sum = 0, bj = 1;
    ans = 0;
    // Halving and doubling rounds the start down to even: n = 3 gives 3 + 10 = 13, then 12. The
    // even flag below relies on this.
    for (int64_t j = 2 * (downward_start(n) / 2); j > 0; --j) {
      double bjm = j * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      if (std::fabs(bj) > kBig) {
        bj *= kBigInverse;
        bjp *= kBigInverse;
        ans *= kBigInverse;
        sum *= kBigInverse;
      }
      // After step j, bj has order j-1. The first step from an even start gives an odd order, so
      // the flag begins false and the sum collects the even orders down to and including 0.
      if (even) sum += bj;
      even = !even;
      // The shift has already happened, so order n now sits in bjp, not bj.
      if (j == n) ans = bjp;
    }
    // bj ends as the unscaled J0, which the sum also contains. Doubling the sum and subtracting bj
    // once counts J0 once and the other even orders twice.
    ans /= 2.0 * sum - bj;
  }
  // The recurrences ran on |x|; odd orders change sign with x.
  return x < 0 && (n & 1) ? -ans : ans;
}

double bessel_in(int n, double x) {
  if (n < 0) return 0;
  if (n == 0) return bessel_i0(x);
  if (n == 1) return bessel_i1(x);
  if (x == 0) return 0;
  double tox = 2.0 / std::fabs(x);
  double bip = 0, ans = 0, bi = 1;
  // Starts at twice the index used for J, so n = 10 begins at 2 * (10 + 20) = 60. No even start is
  // needed because no alternating sum is collected.
  for (int64_t j = 2 * downward_start(n); j > 0; --j) {
    double bim = bip + j * tox * bi;
    bip = bi;
    bi = bim;
    if (std::fabs(bi) > kBig) {
      ans *= kBigInverse;
      bi *= kBigInverse;
      bip *= kBigInverse;
    }
    if (j == n) ans = bip;
  }
  // bi has reached order 0, so the known I0 supplies the scale that the arbitrary seed lacks.
  ans *= bessel_i0(x) / bi;
  return x < 0 && (n & 1) ? -ans : ans;
}

double bessel_yn(int n, double x) {
  // Zero is answered here, before the logarithms and reciprocals of the lower orders are reached.
  if (n < 0 || x == 0) return 0;
  if (n == 0) return bessel_y0(x);
  if (n == 1) return bessel_y1(x);
  // Y grows with the order once past x, so upward recurrence is stable and no downward pass is
  // needed.
  return upward(n, x, bessel_y0(x), bessel_y1(x), -1.0);
}

double bessel_kn(int n, double x) {
  if (n < 0 || x == 0) return 0;
  if (n == 0) return bessel_k0(x);
  if (n == 1) return bessel_k1(x);
  // K follows the same recurrence with a plus sign on the lower order, so its terms add without
  // cancellation.
  return upward(n, x, bessel_k0(x), bessel_k1(x), 1.0);
}
