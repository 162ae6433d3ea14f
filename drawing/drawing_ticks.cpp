// Tick values: nice linear spacings, logarithmic decades and the exponent of a scale.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/rtutil.h"
#include "drawing/drawing.h"
#include "drawing/saturate.h"
#include "drawing/subdecades.h"

namespace {
// A degenerate scale: one tick at the value.
tickrec single_tick(double at) {
  tickrec t;
  t.mantissa = at;
  t.first = t.last = 1;
  t.subdivisions = 1;
  return t;
}
}  // namespace

tickrec drawing::tickstep(double a, double b, int n, double tol) {
  // An infinite limit (a plotted 1/0) would never be normalised: one tick at once.
  if (!std::isfinite(a) || !std::isfinite(b)) return single_tick(std::isfinite(a) ? a : std::isfinite(b) ? b : 0);
  if (n < 1) n = 1;
  tickrec t;
  double hi = std::max(a, b), lo = std::min(a, b);
  double m = std::max(std::fabs(lo), std::fabs(hi));
  if (m == 0) m = 1;
  if (m * 1e-6 > hi - lo) return single_tick(hi);
  double e = (hi - lo) / (1.5 * n);
  while (e < 1) {
    e *= 10;
    t.power /= 10;
    --t.exponent;
  }
  while (e >= 7.071) {
    e /= 10;
    t.power *= 10;
    ++t.exponent;
  }
  if (e > 3.162) {
    t.mantissa = 5;
    t.subdivisions = 5;
  } else if (e > 1.732) {
    t.mantissa = 3;
    t.subdivisions = 3;
  } else if (e > 1.414) {
    t.mantissa = 2;
    t.subdivisions = 5;
  } else {
    t.mantissa = 1;
    t.subdivisions = 5;
  }
  double g = t.mantissa * t.power;
  t.first = saturate_int(std::fabs(lo / g) + 0.9999);
  if (lo < 0) t.first = -t.first;
  if (lo > (t.first + tol) * g) ++t.first;
  t.last = saturate_int(std::fabs(hi / g) + 0.9999);
  if (hi < 0) t.last = -t.last;
  if ((t.last - tol) * g > hi) --t.last;
  // Bring the mantissa to the size of a label; the tick values stay.
  while (std::fabs(t.mantissa * t.first) >= 10 && std::fabs(t.mantissa * t.last) >= 10) {
    t.mantissa /= 10;
    t.power *= 10;
    ++t.exponent;
  }
  while (std::fabs(t.mantissa * t.first) < 1 && std::fabs(t.mantissa * t.last) < 1 && t.mantissa != 0) {
    t.mantissa *= 10;
    t.power /= 10;
    --t.exponent;
  }
  return t;
}

int drawing::linearticks(double a, double b, int n, dvector& values, bool extend, bool pin) {
  constexpr int kMaxTicks = 64;
  tickrec t;
  for (;;) {
    t = tickstep(a, b, n, 0.01);
    if (extend) {
      if (t.mantissa * t.power * t.first > a) --t.first;
      if (b > t.mantissa * t.power * t.last) ++t.last;
    }
    if (static_cast<int64_t>(t.last) - t.first + 1 <= kMaxTicks || n <= 1) break;
    --n;
  }
  if (static_cast<int64_t>(t.last) - t.first + 1 > kMaxTicks) t.last = t.first + kMaxTicks - 1;
  int count = t.last >= t.first ? t.last - t.first + 1 : 0;
  if (values.len != 0 || values.capacity() < count) values.resize(0, count);
  for (int i = t.first; i <= t.last; ++i) values.push(t.mantissa * t.power * i);
  if (values.len == 0) {
    values.push(a);
  } else if (pin && values.len >= 2) {
    if ((a - values[1]) / (values[2] - values[1]) > 0.99999) values.remove_at(1);
    values[1] = a;
    int k = values.len;
    if (k >= 2 && !((b - values[k - 1]) / (values[k] - values[k - 1]) >= 0.0001)) values.remove_at(k);
    values[values.len] = b;
  }
  return values.len;
}

decaderec drawing::decades(double lo, double hi, int n) {
  decaderec d;
  double x = std::min(lo, hi) / std::numbers::ln10, y = std::max(lo, hi) / std::numbers::ln10;
  d.first = saturate_int(x);
  if (d.first > x) --d.first;
  d.last = saturate_int(y);
  if (d.last < y) ++d.last;
  double span = y - x;
  d.density = span > n ? 1 : span > n / 2.0 ? 2 : span > n / 4.0 ? 3 : 4;
  return d;
}

int drawing::logticks(double a, double b, int n, dvector& values, bool extend) {
  using subdecades::kCount;
  using subdecades::kMultiplier;
  values.len = 0;
  double f = std::max(b * 1e-18, a);
  // A limit without a finite logarithm would run the decades for ever.
  if (!std::isfinite(a) || !std::isfinite(b) || !(b > 0) || !(f > 0)) {
    values.push(std::isfinite(a) ? a : std::isfinite(b) ? b : 0);
    return values.len;
  }
  decaderec d = decades(std::log(f), std::log(b), n);
  double previous = b;
  for (int k = d.first;; ++k) {
    double v = 0;
    for (int j = 0; j < kCount[d.density]; ++j) {
      // exp(k ln 10 + ln m), formed exactly so that a limit on a decade is met exactly.
      v = pow10(static_cast<int16_t>(k)) * kMultiplier[d.density][j];
      // With extend the list opens with the last value below the limit, once: that may be
      // the last multiplier of the decade before, and no value after the first repeats it.
      if (v >= f) {
        if (extend && values.len == 0 && previous < f) values.push(previous);
        values.push(v);
      } else {
        previous = v;
      }
      if (v > b || j == kCount[d.density] - 1) break;
    }
    if (v > b) return values.len;
    if (!(k < d.last || extend)) return values.len;
  }
}

int drawing::label_digits(double step, double top) {
  constexpr int kUsual = 6, kMost = 18;
  step = std::fabs(step);
  top = std::fabs(top);
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(top)) return kUsual;
  // Decimals down to the step's own digit (the round steps are 1, 2, 3 or 5 of a power
  // of ten), the integer digits of the largest label, and the point.
  const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  const int whole = top >= 1 ? static_cast<int>(std::floor(std::log10(top) + 1e-12)) + 1 : 1;
  return std::clamp(whole + 1 + decimals, kUsual, kMost);
}

int drawing::scale_exponent(double v) {
  double m = std::fabs(v);
  if (m == 0 || (m >= 0.1 && m <= 999.999)) return 0;
  double l = std::log10(m);
  if (m > 999.999) return saturate_int(l);
  return -saturate_int(std::fabs(l)) - 1;
}
