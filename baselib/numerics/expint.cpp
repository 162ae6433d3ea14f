// Exponential integrals Ei(x) and E_n(x).
#include <cmath>

#include "baselib/numerics/numconst.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/exception.h"

namespace {
// Evaluates both integrals with an expansion suited to the size of x, adding terms until they no
// longer matter or, in the asymptotic series, stop shrinking. Arguments outside the domain, and
// expansions that have not settled within kMaxTerms steps, end in raise_uncle rather than in an
// inaccurate value.
constexpr int kMaxTerms = 99;
}

double Ei(double x) {
  using numconst::euler;
  using numconst::series_eps;
  if (x <= 0) raise_uncle("Ei: Bad Argument");
  if (x < numconst::float_min) return std::log(x) + euler;
  // The asymptotic terms k!/x^k shrink only to about exp(-x), so they can get below series_eps
  // only for x beyond this bound.
  if (x <= -std::log(series_eps)) {
    // Power series: sum of x^k / (k k!).
    double sum = 0;
    double fact = 1;
    for (int k = 1; k <= kMaxTerms; ++k) {
      fact *= x / k;
      double term = fact / k;
      sum += term;
      if (term < series_eps * sum) return sum + std::log(x) + euler;
    }
    raise_uncle("Ei: Series failed");
  }
  // Asymptotic series, cut off before its terms start to grow.
  double sum = 0;
  double term = 1;
  for (int k = 1; k <= kMaxTerms; ++k) {
    double prev = term;
    term *= k / x;
    if (term < series_eps) return std::exp(x) * (1 + sum) / x;
    if (term < prev) {
      sum += term;
    } else {
      // Terms fall only while k < x; the last one added is taken back out before stopping.
      sum -= prev;
      return std::exp(x) * (1 + sum) / x;
    }
  }
  raise_uncle("Ei: Series diverges");
}

double Expint(uint16_t n, double x) {
  using numconst::euler;
  using numconst::series_eps;
  const int nm1 = n - 1;
  if (x < 0 || (x == 0 && (n == 0 || n == 1))) raise_uncle("Expint: Bad Arguments");
  if (n == 0) return std::exp(-x) / x;
  if (x == 0) return 1.0 / nm1;
  if (x > 1) {
    // Continued fraction (modified Lentz).
    double b = x + n;
    // Stands in for infinity, so that the first c comes out as b.
    double c = numconst::float_max;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i <= kMaxTerms; ++i) {
      // For n = 1 the numerators run -1, -4, -9 over x + 3, x + 5, x + 7.
      double an = -static_cast<double>(i) * (nm1 + i);
      b += 2;
      d = 1 / (an * d + b);
      c = b + an / c;
      double del = c * d;
      h *= del;
      if (std::fabs(del - 1) < series_eps) return h * std::exp(-x);
    }
    raise_uncle("Expint: Continued Fraction failed");
  }
  // Power series, with the digamma term at i = n - 1.
  double sum = nm1 != 0 ? 1.0 / nm1 : -std::log(x) - euler;
  double fact = 1;
  for (int i = 1; i <= kMaxTerms; ++i) {
    fact *= -x / i;
    double term;
    // fact is (-x)^i / i!. At i = n - 1 the divisor would be 0, so a logarithmic term takes its
    // place; for n = 1 that part is already in the starting sum.
    if (i != nm1) {
      term = -fact / (i - nm1);
    } else {
      double psi = -euler;
      for (int k = 1; k <= nm1; ++k) psi += 1.0 / k;
      term = fact * (psi - std::log(x));
    }
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * series_eps) return sum;
  }
  raise_uncle("Expint: Series failed");
}
