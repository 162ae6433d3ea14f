// dvector table operations: interpolation, natural cubic splines, parabolas and integrals.
#include <cmath>

#include "baselib/containers/dvector.h"

namespace {
using ext = long double;
}

double dvector::interp_linear(double x, const dvector& xs, int* hint) const {
  if (x < xs.buf[1]) return buf[1];
  if (x > xs.buf[len]) return buf[len];
  int k = xs.locate(x, hint);
  double t = (x - xs.buf[k]) / (xs.buf[k + 1] - xs.buf[k]);
  return t * buf[k + 1] + (1 - t) * buf[k];
}

double dvector::interp_table(double x, const dvector& y, const dvector& xs, int* hint) const {
  int k = xs.locate(x, hint);
  double h = xs.buf[k + 1] - xs.buf[k];
  return (xs.buf[k + 1] - x) / h * y.buf[k] + (x - xs.buf[k]) / h * y.buf[k + 1];
}

void dvector::spline_setup(dvector& y2, const dvector& xs) const {
  int n = xs.len;
  if (y2.len != n) y2.resize(n, -1);
  if (n < 1) return;  // no knots, nothing to set
  dvector u(n, 0);
  const double* x = xs.buf;
  const double* y = buf;
  y2.buf[1] = u.buf[1] = 0;
  for (int i = 2; i <= n - 1; ++i) {
    double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    double p = sig * y2.buf[i - 1] + 2;
    y2.buf[i] = (sig - 1) / p;
    u.buf[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u.buf[i] = (6 * u.buf[i] / (x[i + 1] - x[i - 1]) - sig * u.buf[i - 1]) / p;
  }
  y2.buf[n] = 0;
  for (int i = n - 1; i >= 2; --i) y2.buf[i] = y2.buf[i] * y2.buf[i + 1] + u.buf[i];
  u.release();
}

double dvector::spline_eval(double x, const dvector& y2, const dvector& xs, int* hint) const {
  if (x < xs.buf[1]) return buf[1];
  if (x > xs.buf[len]) return buf[len];
  int k = xs.locate(x, hint);
  double h = xs.buf[k + 1] - xs.buf[k];
  double a = (xs.buf[k + 1] - x) / h;
  double b = (x - xs.buf[k]) / h;
  return a * buf[k] + b * buf[k + 1] +
         ((a * a * a - a) * y2.buf[k] + (b * b * b - b) * y2.buf[k + 1]) * (h * h) / 6;
}

double dvector::spline_slope(double x, const dvector& y2, const dvector& xs, int* hint) const {
  int k = xs.locate(x, hint);
  double h = xs.buf[k + 1] - xs.buf[k];
  double a = (xs.buf[k + 1] - x) / h;
  double b = (x - xs.buf[k]) / h;
  return (buf[k + 1] - buf[k]) / h - h / 6 * ((3 * a * a - 1) * y2.buf[k] - (3 * b * b - 1) * y2.buf[k + 1]);
}

void dvector::parabola_setup(dvector& a, dvector& b, const dvector& xs) const {
  int n = xs.len;
  if (a.len != n) a.resize(n, -1);
  if (b.len != n) b.resize(n, -1);
  if (n < 1) return;
  const double* x = xs.buf;
  const double* y = buf;
  a.buf[1] = b.buf[1] = a.buf[n] = b.buf[n] = 0;
  for (int i = 2; i <= n - 1; ++i) {
    double h1 = x[i] - x[i - 1];
    double h2 = x[i + 1] - x[i];
    double d1 = y[i] - y[i - 1];
    double d2 = y[i + 1] - y[i];
    a.buf[i] = (d2 * h1 - h2 * d1) / ((x[i + 1] - x[i - 1]) * h1 * h2);
    b.buf[i] = h1 * a.buf[i] + d1 / h1;
  }
}

double dvector::parabola_eval(double x, const dvector& a, const dvector& b, const dvector& xs, int* hint) const {
  if (x < xs.buf[1]) return buf[1];
  if (x > xs.buf[len]) return buf[len];
  // Two knots carry no parabola (both ends have none): the line through them.
  if (len == 2) return interp_linear(x, xs, hint);
  int k = xs.locate(x, hint);
  auto p = [&](int j) {
    double d = x - xs.buf[j];
    return buf[j] + b.buf[j] * d + a.buf[j] * d * d;
  };
  if (k == 1) return p(2);
  if (k + 1 == len) return p(k);
  double t1 = x - xs.buf[k];
  double t2 = x - xs.buf[k + 1];
  return (p(k + 1) * t1 - p(k) * t2) / (t1 - t2);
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
