// Complex sums, products, quotients, logarithm, exponential and square root.
#include "baselib/numerics/dcomplex.h"

#include <cmath>

double complex_abs(const dcomplex& z) { return std::sqrt(z.re * z.re + z.im * z.im); }

dcomplex complex_add2(dcomplex& out, double a, double b, double c, double d) { return out = {a + c, b + d}; }
dcomplex complex_sub2(dcomplex& out, double a, double b, double c, double d) { return out = {a - c, b - d}; }
dcomplex complex_mul2(dcomplex& out, double a, double b, double c, double d) {
  return out = {a * c - b * d, b * c + a * d};
}
dcomplex complex_div2(dcomplex& out, double a, double b, double c, double d) {
  double e = c * c + d * d;
  return out = {(a * c + b * d) / e, (b * c - a * d) / e};
}

dcomplex complex_add(dcomplex& z, double a, double b) { return complex_add2(z, z.re, z.im, a, b); }
dcomplex complex_sub(dcomplex& z, double a, double b) { return complex_sub2(z, z.re, z.im, a, b); }
dcomplex complex_mul(dcomplex& z, double a, double b) { return complex_mul2(z, z.re, z.im, a, b); }
dcomplex complex_div(dcomplex& z, double a, double b) { return complex_div2(z, z.re, z.im, a, b); }

dcomplex complex_log(dcomplex& out, double x, double y) {
  return out = {std::log(x * x + y * y) / 2, std::atan2(y, x)};
}

dcomplex complex_exp(dcomplex& out, double a, double b) {
  double r = std::exp(a);
  return out = {r * std::cos(b), r * std::sin(b)};
}

dcomplex complex_sqrt(dcomplex& out, double a, double b) {
  double r = std::sqrt(a * a + b * b);
  double s = b < 0 ? -1 : 1;
  return out = {std::sqrt((r + a) / 2), s * std::sqrt((r - a) / 2)};
}
