// Spline surface evaluation: one tensor-product loop over the basis of each
// direction serves the plain, weighted and rational forms of every net type.
#include "baselib/numerics/dnurbsurf.h"

#include <algorithm>
#include <array>

#include "baselib/runtime/trace.h"

namespace {

// Coordinates of the control value types, read and written by number.
template <class T>
struct coords;
// A plain number acts as a point with one coordinate and ignores the coordinate number, so the
// loops over n also serve scalar nets.
template <>
struct coords<double> {
  static constexpr int n = 1;
  static double get(const double& v, int) { return v; }
  static void set(double& v, int, double x) { v = x; }
};
// The last coordinate is the fallback of the selection and no number is checked, so callers must
// keep c below n. The same holds for the larger points.
template <>
struct coords<dpoint> {
  static constexpr int n = 2;
  static double get(const dpoint& v, int c) { return c == 0 ? v.x : v.y; }
  static void set(dpoint& v, int c, double x) { (c == 0 ? v.x : v.y) = x; }
};
template <>
struct coords<dpoint3> {
  static constexpr int n = 3;
  static double get(const dpoint3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }
  static void set(dpoint3& v, int c, double x) { (c == 0 ? v.x : c == 1 ? v.y : v.z) = x; }
};
template <>
struct coords<dpoint4> {
  static constexpr int n = 4;
  static double get(const dpoint4& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : c == 2 ? v.z : v.w; }
  static void set(dpoint4& v, int c, double x) { (c == 0 ? v.x : c == 1 ? v.y : c == 2 ? v.z : v.w) = x; }
};

// f(a, b, B) for the control points (a, b) that carry the value at p, B = Bu Bv.
template <class F>
void value_terms(dNurbDomain2& d, const dpoint& p, F&& f) {
  // Two cubic directions give 4 x 4 = 16 calls of f. The look-ups also update the span hints,
  // which is why the domains are not const.
  double bu[4], bv[4];
  int su = d.u.get_basis(bu, p.x);
  int sv = d.v.get_basis(bv, p.y);
  for (int k = 0; k <= d.u.degree; ++k)
    for (int l = 0; l <= d.v.degree; ++l) f(su + k, sv + l, bu[k] * bv[l]);
}

// A negative order becomes 0, and degrees 3 and 1 allow at most order 1. The limit of 3 matches
// the four derivative columns of the tables below.
int clamped(const dNurbDomain2& d, int order) {
  return std::clamp(order, 0, std::min<int>({d.u.degree, d.v.degree, 3}));
}

// f(i, j, a, b, B) with B the (i, j)-th derivative of Bu Bv, i, j up to the clamped order.
template <class F>
int derivative_terms(dNurbDomain2& d, const dpoint& p, int order, F&& f) {
  order = clamped(d, order);
  // Each span is looked up once and shared by all derivative orders, so every term refers to the
  // same control points.
  int su = d.u.lookup(p.x), sv = d.v.lookup(p.y);
  double tu[4][4] = {}, tv[4][4] = {};
  d.u.all_dervs(tu, p.x, su, order);
  d.v.all_dervs(tv, p.y, sv, order);
  // lookup holds a span to 1..ncoef - degree, so su + k and sv + l stay within 1..ncoef. Both i
  // and j run to the full order: order 2 yields nine derivatives, among them the mixed one with i
  // = j = 2.
  for (int k = 0; k <= d.u.degree; ++k)
    for (int l = 0; l <= d.v.degree; ++l)
      for (int i = 0; i <= order; ++i)
        for (int j = 0; j <= order; ++j) f(i, j, su + k, sv + l, tu[k][i] * tv[l][j]);
  return order;
}

// Adds the control value c times B to the sums s; weighted: B times its last
// coordinate (the weight) times the others, and that product to the weight sum.
template <bool Weighted, class T>
void add_term(double* s, const T& c, double B) {
  // Traced for the weighted form: the point (2, 3, 0.5) with B = 0.4 gives bw = 0.2, so the sums
  // grow by 0.4, 0.6 and 0.2.
  constexpr int n = coords<T>::n;
  if (!Weighted) {
    for (int q = 0; q < n; ++q) s[q] += B * coords<T>::get(c, q);
    return;
  }
  double bw = B * coords<T>::get(c, n - 1);
  for (int q = 0; q < n - 1; ++q) s[q] += bw * coords<T>::get(c, q);
  s[n - 1] += bw;
}

// Sums of the net's coordinates at p, plain or weighted.
template <bool Weighted, class Net>
void value_sums(dNurbDomain2& d, const dpoint& p, const Net& net, double* sums) {
  // The terms are added to whatever sums holds, so the caller has to zero it first, as value_form
  // does.
  value_terms(d, p, [&](int a, int b, double B) { add_term<Weighted>(sums, net[a][b], B); });
}

// The same sums for every derivative (i, j) up to the clamped order: s[i][j][q].
template <bool Weighted, class Net>
int derivative_sums(dNurbDomain2& d, const dpoint& p, const Net& net, int order, double (&s)[4][4][4]) {
  // All 4 x 4 x 4 = 64 entries are cleared, whatever the order, because add_term only adds.
  std::fill(&s[0][0][0], &s[0][0][0] + 64, 0.0);
  return derivative_terms(d, p, order,
                          [&](int i, int j, int a, int b, double B) { add_term<Weighted>(s[i][j], net[a][b], B); });
}

// out sized (order+1) x (order+1), zeroed, then (i+1, j+1) = the sums' first n coordinates.
template <class M>
void size_zeroed(M& out, int order) {
  // A matrix that already has the right shape keeps its storage, so the fill is what removes the
  // values of an earlier evaluation.
  if (out.rows != order + 1 || out.cols != order + 1) out.Resize(order + 1, order + 1, -1);
  out.fill({});
}

template <class M>
void write_sums(M& out, int order, const double (&s)[4][4][4]) {
  using T = std::decay_t<decltype(out(1, 1))>;
  // The order must be the clamped one returned by derivative_sums, since it sets the size of the
  // result as well as the range read from s.
  size_zeroed(out, order);
  for (int i = 0; i <= order; ++i)
    for (int j = 0; j <= order; ++j)
      for (int q = 0; q < coords<T>::n; ++q) coords<T>::set(out(i + 1, j + 1), q, s[i][j][q]);
}

// Rational derivatives of each coordinate q < w from the weighted sums, w being
// the weight's place, up to the second order.
template <class M>
void write_rational(M& out, int order, const double (&s)[4][4][4], int w) {
  using T = std::decay_t<decltype(out(1, 1))>;
  // The loop assigns only elements whose i + j is at most the smaller of order and 2; the others
  // keep the 0 set here.
  size_zeroed(out, order);
  for (int q = 0; q < w; ++q) {
    double W = s[0][0][w];
    double r = s[0][0][q] / W;
    coords<T>::set(out(1, 1), q, r);
    if (order < 1) continue;
    // With A the weighted sum and A = r W, the product rule gives Au = ru W + r Wu, solved here
    // for ru. For A = 6, W = 2, Au = 5 and Wu = 1, r is 3 and ru = (5 - 3) / 2 = 1.
    double ru = (s[1][0][q] - r * s[1][0][w]) / W;
    double rv = (s[0][1][q] - r * s[0][1][w]) / W;
    coords<T>::set(out(2, 1), q, ru);
    coords<T>::set(out(1, 2), q, rv);
    if (order < 2) continue;
    // Differentiating A = r W twice gives Auu = ruu W + 2 ru Wu + r Wuu, so ru must be known
    // first. Continuing the numbers with Auu = 9 and Wuu = 1, ruu = (9 - 2 - 3) / 2 = 2.
    coords<T>::set(out(3, 1), q, (s[2][0][q] - 2 * ru * s[1][0][w] - r * s[2][0][w]) / W);
    coords<T>::set(out(1, 3), q, (s[0][2][q] - 2 * rv * s[0][1][w] - r * s[0][2][w]) / W);
    // The mixed derivative has two separate cross terms, ru Wv and rv Wu, in place of the doubled
    // one, and so needs both first derivatives.
    coords<T>::set(out(2, 2), q, (s[1][1][q] - r * s[1][1][w] - ru * s[0][1][w] - rv * s[1][0][w]) / W);
  }
}

// The three steps of every derivative form: sums, then the matrix of them.
template <bool Weighted, class Net, class M>
int derivative_form(dNurbDomain2& d, const dpoint& p, const Net& net, int order, M& out) {
  double s[4][4][4];
  // The sums are cleared inside this call, and order is replaced by its clamped value before it
  // sizes the result.
  order = derivative_sums<Weighted>(d, p, net, order, s);
  write_sums(out, order, s);
  return order;
}

// weight is the place of the weight counted from 0, which is also the number of coordinates left
// in the result: a dpoint3 net passes 2 and fills a matrix of dpoint.
template <class Net, class M>
int rational_form(dNurbDomain2& d, const dpoint& p, const Net& net, int order, M& out, int weight) {
  double s[4][4][4];
  order = derivative_sums<true>(d, p, net, order, s);
  write_rational(out, order, s, weight);
  return order;
}

// Four slots fit the largest point type. They start at 0 because value_sums adds, and slots beyond
// the net's coordinates stay 0.
template <bool Weighted, class Net>
std::array<double, 4> value_form(dNurbDomain2& d, const dpoint& p, const Net& net) {
  std::array<double, 4> s{};
  value_sums<Weighted>(d, p, net, s.data());
  return s;
}

}  // namespace

namespace dnurbsurf {

double interp(dNurbDomain2& d, const dpoint& p, const dvector2& net) {
  TRACE("dnurbsurf::interp");
  auto s = value_form<false>(d, p, net);
  return s[0];
}

int interp2(dNurbDomain2& d, const dpoint& p, const dvector2& net, int order, dmatrix& out) {
  TRACE("dnurbsurf::interp2");
  return derivative_form<false>(d, p, net, order, out);
}

dpoint interp3(dNurbDomain2& d, const dpoint& p, const dpointvector2& net) {
  TRACE("dnurbsurf::interp3");
  auto s = value_form<false>(d, p, net);
  return {s[0], s[1]};
}

int interp4(dNurbDomain2& d, const dpoint& p, const dpointvector2& net, int order, dpointmatrix& out) {
  TRACE("dnurbsurf::interp4");
  return derivative_form<false>(d, p, net, order, out);
}

dpoint3 interp5(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net) {
  TRACE("dnurbsurf::interp5");
  auto s = value_form<false>(d, p, net);
  return {s[0], s[1], s[2]};
}

int interp6(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net, int order, dpoint3matrix& out) {
  TRACE("dnurbsurf::interp6");
  return derivative_form<false>(d, p, net, order, out);
}

void interp7(dNurbDomain2& d, dvector& out, const dpoint& p, const dtensor& net) {
  TRACE("dnurbsurf::interp7");
  // The length of out decides how many components are computed, so it must not exceed the number
  // of columns in the net.
  out.fill(0.0);
  value_terms(d, p, [&](int a, int b, double B) {
    // The net is stored as one matrix with net.rows rows per step of a: with net.rows = 5, the
    // point a = 2, b = 3 is row 8. The row pointer counts from 0 while out counts from 1.
    const double* row = net.m.row((a - 1) * net.rows + b);
    for (int c = 1; c <= out.len; ++c) out[c] += B * row[c - 1];
  });
}

int interp8(dNurbDomain2& d, dtensor& D, const dpoint& p, const dtensor& net, int order) {
  TRACE("dnurbsurf::interp8");
  // D is sized before the terms are formed, so the order has to be clamped here; derivative_terms
  // clamps it again without changing it.
  order = clamped(d, order);
  D.resize(order + 1, order + 1, net.m.cols, 0);
  D.m.fill(0.0);
  return derivative_terms(d, p, order, [&](int i, int j, int a, int b, double B) {
    const double* row = net.m.row((a - 1) * net.rows + b);
    // Derivative (i, j) occupies one row of D: for order 2, i = 1 and j = 2 lead to row 1 * 3 + 2
    // + 1 = 6.
    double* to = D.m.row(i * (order + 1) + j + 1);
    for (int c = 0; c < net.m.cols; ++c) to[c] += B * row[c];
  });
}

// Because the result is added, sums must hold a valid start value, 0 if the sums of this net alone
// are wanted.
void winterp(dNurbDomain2& d, const dpoint& p, const dpointvector2& net, dpoint& sums) {
  TRACE("dnurbsurf::winterp");
  auto s = value_form<true>(d, p, net);
  sums.x += s[0];
  sums.y += s[1];
}

int winterp(dNurbDomain2& d, const dpoint& p, const dpointvector2& net, int order, dpointmatrix& out) {
  TRACE("dnurbsurf::winterp");
  return derivative_form<true>(d, p, net, order, out);
}

void winterp(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net, dpoint3& sums) {
  TRACE("dnurbsurf::winterp");
  auto s = value_form<true>(d, p, net);
  sums.x += s[0];
  sums.y += s[1];
  sums.z += s[2];
}

int winterp(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net, int order, dpoint3matrix& out) {
  TRACE("dnurbsurf::winterp");
  return derivative_form<true>(d, p, net, order, out);
}

void winterp(dNurbDomain2& d, const dpoint& p, const dpoint4vector2& net, double sums[4]) {
  TRACE("dnurbsurf::winterp");
  auto s = value_form<true>(d, p, net);
  for (int q = 0; q < 4; ++q) sums[q] += s[q];
}

int winterp(dNurbDomain2& d, const dpoint& p, const dpoint4vector2& net, int order, dpoint4matrix& out) {
  TRACE("dnurbsurf::winterp");
  return derivative_form<true>(d, p, net, order, out);
}

double rinterp(dNurbDomain2& d, const dpoint& p, const dpointvector2& net) {
  TRACE("dnurbsurf::rinterp");
  auto s = value_form<true>(d, p, net);
  // The second coordinate is the weight, so s[1] is the weight sum. If all control points have the
  // value 5, the quotient is 5 whatever their weights, up to rounding.
  return s[0] / s[1];
}

int rinterp(dNurbDomain2& d, const dpoint& p, const dpointvector2& net, int order, dmatrix& out) {
  TRACE("dnurbsurf::rinterp");
  // Removing the weight from a dpoint leaves a single number, which is why the result is a plain
  // dmatrix.
  return rational_form(d, p, net, order, out, 1);
}

dpoint rinterp(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net) {
  TRACE("dnurbsurf::rinterp");
  auto s = value_form<true>(d, p, net);
  return {s[0] / s[2], s[1] / s[2]};
}

int rinterp(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net, int order, dpointmatrix& out) {
  TRACE("dnurbsurf::rinterp");
  return rational_form(d, p, net, order, out, 2);
}

dpoint3 rinterp(dNurbDomain2& d, const dpoint& p, const dpoint4vector2& net) {
  TRACE("dnurbsurf::rinterp");
  auto s = value_form<true>(d, p, net);
  // The weight sum is the fourth entry and divides the other three, so scaling all weights by one
  // common nonzero factor leaves the point unchanged apart from rounding.
  return {s[0] / s[3], s[1] / s[3], s[2] / s[3]};
}

int rinterp(dNurbDomain2& d, const dpoint& p, const dpoint4vector2& net, int order, dpoint3matrix& out) {
  TRACE("dnurbsurf::rinterp");
  return rational_form(d, p, net, order, out, 3);
}

}  // namespace dnurbsurf
