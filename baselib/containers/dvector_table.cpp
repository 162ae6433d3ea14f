// dvector integrals over a table of knots (the interpolations are vector_tables).
#include <cmath>

#include "baselib/containers/dvector.h"

namespace {
using ext = long double;
}

double dvector::trapezoid(const dvector& xs) const {
  int n = len;
  if (n < 2) return 0;  // no interval to integrate over
  const double* x = xs.buf;
  ext s = ext(buf[1]) * (ext(x[2]) - x[1]) + ext(buf[n]) * (ext(x[n]) - x[n - 1]);
  for (int i = 2; i <= n - 1; ++i) s += ext(buf[i]) * (ext(x[i + 1]) - x[i - 1]);
  return double(s / 2);
}

dvector& dvector::cumulative_trapezoid(const dvector& y, const dvector& xs) {
  int n = xs.len;
  if (len != n) resize(n, -1);
  if (n < 1) return *this;
  buf[1] = 0;
  for (int i = 2; i <= n; ++i) buf[i] = buf[i - 1] + (y.buf[i] + y.buf[i - 1]) / 2 * (xs.buf[i] - xs.buf[i - 1]);
  return *this;
}
