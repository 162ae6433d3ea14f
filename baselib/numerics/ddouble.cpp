// Double-double arithmetic from Dekker's split and product and Knuth's two-sum.
#include "baselib/numerics/ddouble.h"

namespace {

struct pair2 {
  double s, e;
};

// 2^27 + 1: splits a double into two halves of 26 significant bits.
constexpr double kSplitter = 134217729.0;

pair2 split(double a) {
  double c = kSplitter * a;
  double ah = c - (c - a);
  return {ah, a - ah};
}

// a * b = p + e exactly.
pair2 two_prod(double a, double b) {
  double p = a * b;
  pair2 sa = split(a), sb = split(b);
  double e = (((sa.s * sb.s - p) + sa.s * sb.e) + sb.s * sa.e) + sa.e * sb.e;
  return {p, e};
}

// a + b = s + e exactly.
pair2 two_sum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  return {s, (b - bb) + (a - (s - bb))};
}

// As two_sum, valid when |a| >= |b|.
ddouble quick_two_sum(double a, double b) {
  double s = a + b;
  return {s, b + (a - s)};
}

}  // namespace

ddouble operator+(ddouble a, ddouble b) {
  pair2 se = two_sum(a.hi, b.hi);
  pair2 tf = two_sum(b.lo, a.lo);
  ddouble r = quick_two_sum(se.s, se.e + tf.s);
  return quick_two_sum(r.hi, r.lo + tf.e);
}

ddouble operator-(ddouble a, ddouble b) {
  double nh = (-b.lo) + (-b.hi);
  ddouble nb{nh, ((-b.hi) - nh) + (-b.lo)};
  return a + nb;
}

ddouble operator*(ddouble a, ddouble b) {
  pair2 pe = two_prod(a.hi, b.hi);
  return quick_two_sum(pe.s, pe.e + (a.hi * b.lo + b.hi * a.lo));
}

ddouble operator*(double x, ddouble a) {
  pair2 pe = two_prod(x, a.hi);
  return quick_two_sum(pe.s, pe.e + x * a.lo);
}

ddouble operator/(ddouble a, ddouble b) {
  double q = a.hi / b.hi;
  pair2 pe = two_prod(b.hi, q);
  double r = ((((a.hi - pe.s) - pe.e) + a.lo) - q * b.lo) / b.hi;
  return quick_two_sum(q, r);
}

// The compound forms share the two-operand code so both round alike.
ddouble& ddouble::operator+=(ddouble b) { return *this = *this + b; }
ddouble& ddouble::operator-=(ddouble b) { return *this = *this - b; }
ddouble& ddouble::operator*=(ddouble b) { return *this = *this * b; }
ddouble& ddouble::operator/=(ddouble b) { return *this = *this / b; }

ddouble& ddouble::operator*=(double x) {
  pair2 pe = two_prod(hi, x);
  return *this = quick_two_sum(pe.s, pe.e + x * lo);
}
