// ddvector kernels over the error-free double-double operators.
#include "baselib/containers/ddvector.h"

#include "baselib/runtime/bstring.h"

namespace {

// Element-wise kernels and sums over 1-based vectors of hi/lo pairs, with conversions to and from
// plain doubles. Most kernels hand a small lambda to each, which runs it over an index range; the
// sums use a plain loop in index order. negated adds the negated parts and recovers in lo what
// that sum rounded off: (1, 2^-60) gives hi = -1 and lo = -2^-60.
ddouble negated(ddouble x) {
  double hi = -x.lo + -x.hi;
  return {hi, (-x.hi - hi) + -x.lo};
}

}  // namespace

ddvector& ddvector::negate() {
  return each(1, len, [](ddouble& e, int) { e = negated(e); });
}

ddvector& ddvector::abs() {
  return each(1, len, [](ddouble& e, int) {
    if (e.hi < 0) e = negated(e);
  });
}

ddvector& ddvector::abs_of(const ddvector& o) {
  if (len != o.len) resize(o.len, -1);
  const ddouble* ob = o.buf;
  return each(1, len, [ob](ddouble& e, int i) { e = ob[i].hi < 0 ? negated(ob[i]) : ob[i]; });
}

ddvector& ddvector::mul(const dvector& v) {
  // No length is compared here: v must hold at least len elements.
  const double* vb = v.buf;
  return each(1, len, [vb](ddouble& e, int i) { e *= vb[i]; });
}

ddvector& ddvector::prod(const dvector& a, const ddvector& b) {
  size_for(a, b);
  const double* ab = a.buf;
  const ddouble* bb = b.buf;
  return each(1, a.len, [ab, bb](ddouble& e, int i) { e = ab[i] * bb[i]; });
}

ddvector& ddvector::prod(const dvector& a, const dvector& b) {
  size_for(a, b);
  const double *ab = a.buf, *bb = b.buf;
  return each(1, a.len, [ab, bb](ddouble& e, int i) { e = ddouble{ab[i] * bb[i], 0}; });
}

ddvector& ddvector::zaxpy(ddouble s, const ddvector& x, const ddvector& y) {
  size_for_scaled(x, y, "zaxpy");
  return zaxpy(s, x, y, 1, x.len);
}

// This form sizes nothing, so this vector, x and y must already hold first..last.
ddvector& ddvector::zaxpy(ddouble s, const ddvector& x, const ddvector& y, int first, int last) {
  const ddouble *xb = x.buf, *yb = y.buf;
  return each(first, last, [s, xb, yb](ddouble& e, int i) { e = s * xb[i] + yb[i]; });
}

ddvector& ddvector::zaxpby(ddouble s, const ddvector& x, double t, const ddvector& y) {
  size_for_scaled(x, y, "zaxpby");
  const ddouble *xb = x.buf, *yb = y.buf;
  return each(1, x.len, [s, t, xb, yb](ddouble& e, int i) { e = s * xb[i] + t * yb[i]; });
}

ddouble ddvector::dot(const ddvector& other, int first, int last) const {
  ddouble s;
  for (int i = first; i <= last; ++i) s += other.buf[i] * buf[i];
  return s;
}

double ddvector::mean_square(int first, int last) const {
  ddouble s = dot(*this, first, last);
  // The pair becomes one double only after the whole sum is formed; the range must not be empty,
  // since its count is the divisor.
  return (s.hi + s.lo) / (last - first + 1);
}

ddvector& ddvector::from_dvector(const dvector& v) {
  // The test is on capacity, so storage that is large enough is reused and only len changes.
  if (capacity() < v.len) resize(v.len, v.capacity());
  len = v.len;
  const double* vb = v.buf;
  return each(1, len, [vb](ddouble& e, int i) { e = ddouble{vb[i], 0}; });
}

void ddvector::round_to_dvector(dvector& d, const ddvector& v) {
  if (d.capacity() < v.len) d.resize(v.len, v.capacity());
  d.len = v.len;
  for (int i = 1; i <= v.len; ++i) d[i] = v.buf[i].hi + v.buf[i].lo;
}

void ddvector::put_value(FILE* file, const ddouble& x, int p) {
  bstring text;
  // Both parts are formatted through the same text object, so hi is written out before lo is
  // converted.
  std::fprintf(file, "(%s", text.from_real(x.hi, p, false, false).c_str());
  std::fprintf(file, ",%s)", text.from_real(x.lo, p, false, false).c_str());
}
