// Double-double numbers: an unevaluated sum hi + lo carrying about 32 digits.
#pragma once

// Every operation returns a normalized pair: hi is the double nearest the value
// and |lo| is at most half an ulp of hi. Exact only without fused multiply-add
// or wider intermediates, which the build forbids.
struct ddouble {
  double hi = 0;
  double lo = 0;

  ddouble& operator+=(ddouble b);
  ddouble& operator-=(ddouble b);
  ddouble& operator*=(ddouble b);
  ddouble& operator*=(double b);
  ddouble& operator/=(ddouble b);
};

ddouble operator+(ddouble a, ddouble b);
ddouble operator-(ddouble a, ddouble b);
ddouble operator*(ddouble a, ddouble b);
ddouble operator*(double x, ddouble a);
// One correction step: about 2^-104 relative, not correctly rounded. A zero
// divisor gives what IEEE division gives.
ddouble operator/(ddouble a, ddouble b);
