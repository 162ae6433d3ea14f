// Scalar special functions: gamma family, exponential integrals, Bessel and error functions.
#pragma once
#include <cstdint>

// Angle of the segment (x1,y1)-(x2,y2) against the x axis, in [0, 2*pi).
double segment_angle(double x1, double y1, double x2, double y2);
// Cube root of a by Newton steps from the start b; b = 0 returns 0.
double cube_root(double a, double b);

double log_gamma(double x);
double gamma_function(double x);
// Regularised incomplete gamma functions P(a,x), Q(a,x) and the unnormalised Q(a,x)*Gamma(a).
double Gammap(double a, double x);
double Gammaq(double a, double x);
double Gammaq1(double a, double x);

double Ei(double x);
double Expint(uint16_t n, double x);

double bessel_j0(double x);
double bessel_j1(double x);
double bessel_jn(int n, double x);
double bessel_y0(double x);
double bessel_y1(double x);
double bessel_yn(int n, double x);
double bessel_i0(double x);
double bessel_i1(double x);
double bessel_in(int n, double x);
double bessel_k0(double x);
double bessel_k1(double x);
double bessel_kn(int n, double x);

double erfc_function(double x);
// erfc(x)/2: a smooth step from 1 at -infinity to 0 at +infinity.
double erfc_half(double x);
