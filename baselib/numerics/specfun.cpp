// Segment angle, Newton cube root and the error-function approximations.
#include <cmath>
#include <limits>

#include "baselib/numerics/numconst.h"
#include "baselib/numerics/specfun.h"

double segment_angle(double x1, double y1, double x2, double y2) {
  double angle = std::atan2(y2 - y1, x2 - x1);
  if (angle < 0) angle += numconst::two_pi;
  return angle;
}

double cube_root(double a, double b) {
  if (b == 0) return b;
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  // Newton never settles on these: 0 shrinks b by 2/3 a step without a relative
  // end, and an infinity turns the step into NaN.
  if (a == 0 || std::isinf(a)) return a;
  // From a start far above the root a step shrinks b by only a third, so a
  // finite start needs at most about 3500 steps down the double range.
  constexpr int kMaxSteps = 5000;
  if (std::isfinite(b)) {
    for (int k = 0; k < kMaxSteps; ++k) {
      double step = (a / (b * b) - b) / 3;
      if (!std::isfinite(step)) break;
      b += step;
      // Relative to |b|: a negative root (a < 0) must end too.
      if (std::fabs(step) <= numconst::series_eps * std::fabs(b)) return b;
    }
  }
  // A start so small that a/b^2 overflows, or an infinite start.
  return std::cbrt(a);
}

namespace {

// Abramowitz and Stegun 7.1.26 for x >= 0 with the given coefficients.
double erfc_form(double x, const double (&c)[5]) {
  double t = 1 / (1 + 0.3275911 * x);
  return t * (c[0] + t * (c[1] + t * (c[2] + t * (c[3] + c[4] * t)))) * std::exp(-x * x);
}

constexpr double kErfcCoeffs[5] = {0.254829592, -0.284496736, 1.421413741, -1.453152027, 1.061405429};
constexpr double kErfcHalfCoeffs[5] = {0.254829592, -0.28449674, 1.4214137, -1.453152, 1.0614054};

}  // namespace

double erfc_function(double x) {
  if (!(x < 10)) return 0;
  if (x < 0) return 2 - erfc_function(-x);
  return erfc_form(x, kErfcCoeffs);
}

double erfc_half(double x) {
  double ax = std::fabs(x);
  double e = ax <= 10 ? erfc_form(ax, kErfcHalfCoeffs) : 0;
  if (x < 0) e = 2 - e;
  return e / 2;
}
