// Log-gamma, gamma and the incomplete gamma functions.
#include <cmath>

#include "baselib/numerics/numconst.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/exception.h"

double log_gamma(double x) {
  static constexpr double kCoeffs[6] = {76.18009172947146,     -86.50532032941677,
                                        24.01409824083091,     -1.231739572450155,
                                        0.1208650973866179e-2, -0.5395239384953e-5};
  double t = x + 5.5;
  double s = 1.000000000190015;
  for (int k = 0; k < 6; ++k) s += kCoeffs[k] / (x + (k + 1));
  return std::log(2.506628274631 * s / x) - (t - (x + 0.5) * std::log(t));
}

double gamma_function(double x) { return std::exp(log_gamma(x)); }

namespace {

// exp(-x + a ln x - ln Gamma(a)), the prefactor of both expansions.
double incomplete_prefactor(double a, double x, double gln) { return std::exp(-x + a * std::log(x) - gln); }

// P(a,x) by its series; converges fast for x < a + 1.
double gamma_series(double a, double x, double gln) {
  if (x <= 0) {
    if (x < 0) raise_uncle("Gammap: X < 0");
    return 0;
  }
  double term = 1 / a;
  double sum = term;
  for (int k = 1; k <= 100; ++k) {
    term *= x / (a + k);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * numconst::series_eps) return sum * incomplete_prefactor(a, x, gln);
  }
  raise_uncle("Gammap: Iteration failure");
}

// Q(a,x) by its continued fraction (modified Lentz); for x >= a + 1. Not
// converging within its steps is not reported: the last estimate is used.
double gamma_fraction(double a, double x, double gln) {
  auto guard = [](double v) { return std::fabs(v) < numconst::float_min ? numconst::float_min : v; };
  double b = x + 1 - a;
  double c = numconst::float_max;
  double d = 1 / b;
  double h = d;
  for (int i = 1; i <= 101; ++i) {
    double an = -i * (i - a);
    b += 2;
    d = guard(an * d + b);
    c = guard(b + an / c);
    d = 1 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < numconst::series_eps) break;
  }
  return incomplete_prefactor(a, x, gln) * h;
}

// Q(a,x) for checked arguments.
double upper_regularised(double a, double x) {
  double gln = log_gamma(a);
  return x < a + 1 ? 1 - gamma_series(a, x, gln) : gamma_fraction(a, x, gln);
}

// Written as a negation so that NaN arguments are refused too.
bool gamma_arguments_ok(double a, double x) { return x >= 0 && a > 0; }

}  // namespace

double Gammap(double a, double x) {
  if (!gamma_arguments_ok(a, x)) raise_uncle("Gammap: Illegal argument");
  double gln = log_gamma(a);
  return x < a + 1 ? gamma_series(a, x, gln) : 1 - gamma_fraction(a, x, gln);
}

double Gammaq(double a, double x) {
  if (!gamma_arguments_ok(a, x)) raise_uncle("Gammaq: Illegal argument");
  return upper_regularised(a, x);
}

double Gammaq1(double a, double x) {
  if (!gamma_arguments_ok(a, x)) raise_uncle("Gammaq1: Illegal argument");
  return upper_regularised(a, x) * gamma_function(a);
}
