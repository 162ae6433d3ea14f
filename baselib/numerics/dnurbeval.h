// Evaluation of spline domains against control data, written once over the layout
// of the data: plain and weighted sums and the rational (NURBS) forms. Included
// only by the evaluation sources of the domain.
#pragma once
#include <type_traits>

#include "baselib/numerics/dnurbdomain.h"
#include "baselib/runtime/exception.h"

namespace nurb_eval {

// Component c (counted from 0) of point row of a point vector.
template <class V>
auto point_component(const V& v) {
  return [&v](int row, int c) {
    using P = std::remove_cvref_t<decltype(v[row])>;
    return v[row].*point_axes<P>::at[c];
  };
}

// Chord-length parameters of the points: 0, then the distances added up.
template <class V>
void chord_lengths(dvector& s, const V& P) {
  if (s.len != P.len) s.resize(P.len, -1);
  if (P.len > 0) s[1] = 0;
  for (int i = 1; i < P.len; ++i) s[i + 1] = s[i] + distance(P[i + 1], P[i]);
}

inline void check_order(int order) {
  if (order < 0 || order > 2) throw rt_exception("Derivative order not supported", 1);
}

// Basis entries of the order on a span already looked up.
inline void basis_of_order(const dNurbDomain& d, double* B, double x, int span, int order) {
  if (order == 0) d.get_basis(B, x, span);
  else if (order == 1) d.get_dbasis(B, x, span);
  else d.get_ddbasis(B, x, span);
}

// S[c] = sum over the span's control rows of B w v_c for the m - 1 components, and
// S[m-1] = sum of B w; get(row, c) reads component c (the weight is c = m - 1).
template <class Get>
void weigh(const double* B, int span, int p, int m, const Get& get, double* S) {
  for (int c = 0; c < m; ++c) S[c] = 0;
  for (int k = 0; k <= p; ++k) {
    double bw = B[k] * get(span + k, m - 1);
    for (int c = 0; c + 1 < m; ++c) S[c] += bw * get(span + k, c);
    S[m - 1] += bw;
  }
}

// The m - 1 rational components R (order 0), R' or R'' from the weighted sums of
// orders 0..order; slope receives R' (order > 0). A zero weight sum divides by 1.
template <class Get>
void rational(dNurbDomain& d, double x, int order, int m, const Get& get, double* const sums[3], double* out,
              double* slope) {
  check_order(order);
  int span = d.lookup(x);
  double B[4];
  for (int k = 0; k <= order; ++k) {
    basis_of_order(d, B, x, span, k);
    weigh(B, span, d.degree, m, get, sums[k]);
  }
  int w = m - 1;
  double inv = sums[0][w] == 0 ? 1 : 1 / sums[0][w];
  for (int c = 0; c < w; ++c) {
    double r = sums[0][c] * inv;
    if (order == 0) {
      out[c] = r;
      continue;
    }
    double r1 = (sums[1][c] - r * sums[1][w]) * inv;
    slope[c] = r1;
    out[c] = order == 1 ? r1 : (sums[2][c] - 2 * r1 * sums[1][w] - r * sums[2][w]) * inv;
  }
}

}  // namespace nurb_eval
