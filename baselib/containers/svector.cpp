// svector members of its own: single-precision squares, ramps, conversion and integrals.
#include "baselib/containers/svector.h"

double svector::selfdot(int first, int last) const {
  double s = 0;
  for (int i = first; i <= last; ++i) {
    float square = buf[i] * buf[i];
    s += square;
  }
  return s;
}

int svector::ramp(float first, float step, float last) {
  int n = ramp_count(first, step, last);
  if (len != 0 || capacity() < n) resize(0, n);
  float v = first;
  for (int k = 0; k < n - 1; ++k) {
    push(v);
    v += step;
  }
  return push(last);
}

svector& svector::from_dvector(const dvector& d) {
  if (capacity() < d.len && (len != d.len || capacity() < d.capacity())) resize(d.len, d.capacity());
  len = d.len;
  for (int i = kBase; i < kBase + len; ++i) buf[i] = static_cast<float>(d.buf[i]);
  return *this;
}

double svector::trapezoid(const svector& xs) const {
  int n = len;
  if (n < 2) return 0;  // no interval to integrate over
  const float* x = xs.buf;
  // Each term and the sum of the two end terms in single precision, the rest in double.
  float ends = buf[1] * (x[2] - x[1]) + buf[n] * (x[n] - x[n - 1]);
  double s = ends;
  for (int i = 2; i <= n - 1; ++i) {
    float term = buf[i] * (x[i + 1] - x[i - 1]);
    s += term;
  }
  return s / 2;
}

svector& svector::cumulative_trapezoid(const svector& y, const svector& xs) {
  int n = xs.len;
  if (len != n) resize(n, -1);
  if (n < 1) return *this;
  buf[1] = 0;
  for (int i = 2; i <= n; ++i) {
    float pair = y.buf[i] + y.buf[i - 1];
    buf[i] = static_cast<float>(buf[i - 1] + pair * 0.5 * (double(xs.buf[i]) - xs.buf[i - 1]));
  }
  return *this;
}
