// ddvector: the 1-based vector of double-double numbers, for accumulations that must
// not lose digits; ddvector2 is its nested form.
#pragma once
#include <cstdio>

#include "baselib/containers/dvector.h"
#include "baselib/containers/nested_vector.h"
#include "baselib/containers/vector_arith.h"
#include "baselib/numerics/ddouble.h"

// Every arithmetic step is the error-free ddouble operator; reductions add in
// index order into a ddouble starting at (0, 0). No pool forms, no reference type.
class ddvector : public vector_arith<ddvector, ddouble> {
 public:
  static constexpr const char* kName = "ddvector";
  static constexpr const char* kCreateTrace = "ddvector::create";
  using vector_arith::vector_arith;
  using vector_arith::mul;
  using vector_arith::prod;

  // Negation is the renormalised pair of the negated parts; abs negates the
  // elements whose hi is negative.
  ddvector& negate();
  ddvector& abs();
  ddvector& abs_of(const ddvector& o);

  // this[i] *= v[i], a double factor.
  ddvector& mul(const dvector& v);
  // this[i] = a[i] * b[i] with a of doubles; with both of doubles the product is
  // formed in double and taken as (p, 0).
  ddvector& prod(const dvector& a, const ddvector& b);
  ddvector& prod(const dvector& a, const dvector& b);

  // this = s x + y and this = s x + t y; x and y must have one length.
  ddvector& zaxpy(ddouble s, const ddvector& x, const ddvector& y);
  ddvector& zaxpy(ddouble s, const ddvector& x, const ddvector& y, int first, int last);
  ddvector& zaxpby(ddouble s, const ddvector& x, double t, const ddvector& y);

  // Sums over 1..n (n = 0: the length) or over first..last.
  ddouble dot(const ddvector& other, int n = 0) const { return dot(other, 1, n ? n : len); }
  ddouble dot(const ddvector& other, int first, int last) const;
  ddouble selfdot(int n = 0) const { return dot(*this, 1, n ? n : len); }
  double mean_square(int n = 0) const { return mean_square(1, n ? n : len); }
  double mean_square(int first, int last) const;

  // Element i = (v[i], 0).
  ddvector& from_dvector(const dvector& v);
  // d[i] = hi + lo of v[i].
  static void round_to_dvector(dvector& d, const ddvector& v);

  // "(hi" and ",lo)", each as number text of p characters.
  static void put_value(FILE* file, const ddouble& x, int p);
};

NESTED_VECTOR_FAMILY(ddvector2, ddvector);
