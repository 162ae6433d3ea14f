// Complex arithmetic on a plain (re, im) pair of doubles.
#pragma once

struct dcomplex {
  double re = 0;
  double im = 0;
};

// Each operation writes its result into the pair passed first and returns it.
double complex_abs(const dcomplex& z);
dcomplex complex_add(dcomplex& z, double a, double b);
dcomplex complex_sub(dcomplex& z, double a, double b);
dcomplex complex_mul(dcomplex& z, double a, double b);
// No test for a zero divisor: IEEE infinities or NaN result.
dcomplex complex_div(dcomplex& z, double a, double b);
dcomplex complex_add2(dcomplex& out, double a, double b, double c, double d);
dcomplex complex_sub2(dcomplex& out, double a, double b, double c, double d);
dcomplex complex_mul2(dcomplex& out, double a, double b, double c, double d);
dcomplex complex_div2(dcomplex& out, double a, double b, double c, double d);
// Principal logarithm of x + iy: imaginary part in (-pi, pi].
dcomplex complex_log(dcomplex& out, double x, double y);
dcomplex complex_exp(dcomplex& out, double a, double b);
// Principal root; the imaginary part is negative only when b < 0.
dcomplex complex_sqrt(dcomplex& out, double a, double b);
