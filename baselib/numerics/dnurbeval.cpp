// Spline evaluation against vectors of values and of points.
#include "baselib/numerics/dnurbeval.h"

#include "baselib/runtime/trace.h"

namespace {

// Taken from the axis table at compile time, so the loops and the stack arrays below get their
// size from the point type alone.
template <class P>
constexpr int kDims = static_cast<int>(point_axes<P>::at.size());

// The point whose coordinates are the basis-weighted sums of the control points.
template <class P, class V>
P blend_points(const double* B, int span, int p, const V& c) {
  // The braces zero every coordinate, which the += below relies on.
  P r{};
  // The span and the entry number add up to the control point: for degree 3 on span 2, entries 0
  // to 3 weigh points 2 to 5.
  for (int k = 0; k <= p; ++k)
    for (auto axis : point_axes<P>::at) r.*axis += B[k] * c[span + k].*axis;
  return r;
}

// Weighted sums of points whose last coordinate is the weight.
template <class P, class V>
P weighted_points(dNurbDomain& d, double x, int order, const V& c) {
  // Four basis entries are enough because resize admits no degree above 3.
  double B[4], S[kDims<P>];
  int span = d.select_basis(B, x, order);
  // weigh clears S before it adds, so S can start uninitialized.
  nurb_eval::weigh(B, span, d.degree, kDims<P>, nurb_eval::point_component(c), S);
  P r;
  for (int k = 0; k < kDims<P>; ++k) r.*point_axes<P>::at[k] = S[k];
  return r;
}

// Rational components of points whose last coordinate is the weight.
template <class V>
void rational_points(dNurbDomain& d, double* out, double x, const V& c, int order) {
  // The weight counts in m but gets no result, so out must hold m - 1 values: three for dpoint4,
  // two for dpoint3, one for dpointvector.
  constexpr int m = kDims<std::remove_cvref_t<decltype(c[1])>>;
  // Only the sums of orders 0 to the requested one are filled. The first derivative left in slope
  // is dropped here, since rational already copies it to out when order is 1.
  double s0[m], s1[m], s2[m], slope[m];
  double* const sums[3] = {s0, s1, s2};
  nurb_eval::rational(d, x, order, m, nurb_eval::point_component(c), sums, out, slope);
}

}  // namespace

double dNurbDomain::interp(double x, const dvector& c, int order) {
  TRACE("dnurbcurve::interp");
  double B[4];
  int span = select_basis(B, x, order);
  double r = 0;
  for (int k = 0; k <= degree; ++k) r += B[k] * c[span + k];
  return r;
}

dpoint dNurbDomain::interp(double x, const dpointvector& c, int order) {
  TRACE("dnurbcurve::interp");
  double B[4];
  int span = select_basis(B, x, order);
  return blend_points<dpoint>(B, span, degree, c);
}

dpoint3 dNurbDomain::interp(double x, const dpoint3vector& c, int order) {
  TRACE("dnurbcurve::interp");
  double B[4];
  int span = select_basis(B, x, order);
  return blend_points<dpoint3>(B, span, degree, c);
}

dpoint3 dNurbDomain::winterp(double x, const dpoint3vector& c, int order) {
  TRACE("dnurbcurve::winterp");
  return weighted_points<dpoint3>(*this, x, order, c);
}

dpoint4 dNurbDomain::winterp(double x, const dpoint4vector& c, int order) {
  TRACE("dnurbcurve::winterp");
  return weighted_points<dpoint4>(*this, x, order, c);
}

// The pair comes back undivided; the overload that takes an order performs the division.
dpoint dNurbDomain::rinterp(double x, const dpointvector& c) {
  TRACE("dnurbcurve::rinterp");
  return weighted_points<dpoint>(*this, x, 0, c);
}

double dNurbDomain::rinterp(double x, const dpointvector& c, int order) {
  TRACE("dnurbcurve::rinterp");
  double r;
  // With two coordinates per point just one component is written, so the address of a single
  // double serves as the output array.
  rational_points(*this, &r, x, c, order);
  return r;
}

// An order outside 0 to 2 throws inside rational before the look-up, leaving out untouched.
void dNurbDomain::rinterp(double out[3], double x, const dpoint4vector& c, int order) {
  TRACE("dnurbcurve::rinterp");
  rational_points(*this, out, x, c, order);
}

void dNurbDomain::rinterp(double out[2], double x, const dpoint3vector& c, int order) {
  TRACE("dnurbcurve::rinterp");
  rational_points(*this, out, x, c, order);
}
