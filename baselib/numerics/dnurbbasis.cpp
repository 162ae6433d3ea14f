// Spline basis functions: the p + 1 functions of a span and their derivatives in
// closed form from the reciprocal knot differences, and single functions by knot.
#include <algorithm>

#include "baselib/numerics/dnurbdomain.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"

namespace {

[[noreturn]] void order_not_supported() { throw rt_exception("Derivative order not supported", 1); }

// Trace names of the basis routines by derivative order.
const char* const kBasisTrace[3] = {"dnurbcurve::get_basis", "dnurbcurve::get_dbasis", "dnurbcurve::get_ddbasis"};
const char* const kOneTrace[3] = {"dnurbcurve::one_basis", "dnurbcurve::one_dbasis", "dnurbcurve::one_ddbasis"};

}  // namespace

// Entries N_i .. N_{i+p} on span i, differentiated order times, with d_j = x - t[j].
// Degree 3 lifts the degree-2 entries Q of the span: values by the recursion,
// derivatives by N' = 3 (Q_{k-1} / (t_k - t_{k-3}) - Q_k / (t_{k+1} - t_{k-2})).
void dNurbDomain::span_basis(double* out, double x, int i, int order) const {
  auto d = [&](int j) { return x - t(j); };
  double r1 = recip1.at(i);
  if (degree == 1) {
    out[0] = order == 0 ? -d(i + 1) * r1 : order == 1 ? -r1 : 0;
    out[1] = order == 0 ? d(i) * r1 : order == 1 ? r1 : 0;
    return;
  }
  double cd = r1 * recip2.at(i);      // c' of the degree-2 entries
  double bd = r1 * recip2.at(i + 1);  // b'
  double c = cd * d(i + 1), b = bd * d(i);
  auto quadratic = [&](int k, double* q) {
    switch (k) {
      case 0:
        q[0] = d(i + 1) * c;
        q[1] = -(d(i - 1) * c + d(i + 2) * b);
        q[2] = d(i) * b;
        break;
      case 1:
        q[0] = 2 * cd * d(i + 1);
        q[1] = -(cd * (d(i + 1) + d(i - 1)) + bd * (d(i) + d(i + 2)));
        q[2] = 2 * bd * d(i);
        break;
      case 2:
        q[0] = 2 * cd;
        q[1] = -2 * (cd + bd);
        q[2] = 2 * bd;
        break;
      default:
        q[0] = q[1] = q[2] = 0;
    }
  };
  if (degree == 2) {
    quadratic(order, out);
    return;
  }
  double e0 = recip3.at(i - 1), e1 = recip3.at(i), e2 = recip3.at(i + 1);
  double q[3];
  if (order == 0) {
    quadratic(0, q);
    double di1 = d(i + 1), di = d(i);
    out[0] = -e0 * c * (di1 * di1);
    out[1] = d(i - 2) * e0 * q[0] - d(i + 2) * e1 * q[1];
    out[2] = d(i - 1) * e1 * q[1] - d(i + 3) * e2 * q[2];
    out[3] = e2 * b * (di * di);
    return;
  }
  quadratic(order - 1, q);
  out[0] = -3 * (e0 * q[0]);
  out[1] = 3 * (e0 * q[0] - e1 * q[1]);
  out[2] = 3 * (e1 * q[1] - e2 * q[2]);
  out[3] = 3 * (e2 * q[2]);
}

void dNurbDomain::traced_basis(double* out, double x, int span, int order) const {
  TRACE(kBasisTrace[order]);
  span_basis(out, x, span, order);
}

int dNurbDomain::traced_basis(double* out, double x, int order) {
  TRACE(kBasisTrace[order]);
  int span = lookup(x);
  span_basis(out, x, span, order);
  return span;
}

void dNurbDomain::get_basis(double* out, double x, int span) const { traced_basis(out, x, span, 0); }
int dNurbDomain::get_basis(double* out, double x) { return traced_basis(out, x, 0); }
void dNurbDomain::get_dbasis(double* out, double x, int span) const { traced_basis(out, x, span, 1); }
int dNurbDomain::get_dbasis(double* out, double x) { return traced_basis(out, x, 1); }
void dNurbDomain::get_ddbasis(double* out, double x, int span) const { traced_basis(out, x, span, 2); }
int dNurbDomain::get_ddbasis(double* out, double x) { return traced_basis(out, x, 2); }

int dNurbDomain::select_basis(double* out, double x, int order) {
  TRACE("dnurbcurve::select_basis");
  switch (order) {
    case 0: return get_basis(out, x);
    case 1: return get_dbasis(out, x);
    case 2: return get_ddbasis(out, x);
    default: order_not_supported();
  }
}

void dNurbDomain::all_dervs(double (*table)[4], double x, int span, int m) const {
  TRACE("dnurbcurve::all_dervs");
  // The table has room for derivatives 0..3 only.
  if (m < 0 || m > 3) order_not_supported();
  double entries[4];
  for (int d = 0; d <= m; ++d) {
    if (d <= degree) span_basis(entries, x, span, d);
    for (int k = 0; k <= degree; ++k) table[k][d] = d <= degree ? entries[k] : 0;
  }
}

// The function whose support starts at knot a0, on the piece [t[m], t[m+1]):
// degree-0 indicators raised level by level, the top order levels by the
// derivative rule. The level-q difference t[a+q] - t[a] is recip1[a],
// recip2[a+1] or recip3[a+1].
double dNurbDomain::single_basis(int a0, int m, double x, int order) const {
  int p = degree;
  if (order > p) return 0;
  auto r = [&](int q, int a) { return q == 1 ? recip1.at(a) : q == 2 ? recip2.at(a + 1) : recip3.at(a + 1); };
  double N[4] = {0, 0, 0, 0};
  N[m - a0] = 1;
  for (int q = 1; q <= p; ++q) {
    for (int e = 0; e <= p - q; ++e) {
      int a = a0 + e;
      if (q <= p - order)
        N[e] = (x - t(a)) * r(q, a) * N[e] + (t(a + q + 1) - x) * r(q, a + 1) * N[e + 1];
      else
        N[e] = q * (r(q, a) * N[e] - r(q, a + 1) * N[e + 1]);
    }
  }
  return N[0];
}

// The piece is found from t[j]: left of it (or always, past the last span) among
// the pieces down to the support's start, else among those up to its end.
double dNurbDomain::single_piece(double x, int j, int order) const {
  int p = degree;
  int k = p == 1 ? j : j + 1;  // the control point the function belongs to
  int a0 = k - p, a1 = k + 1;  // support [t[a0], t[a1]]
  int m;
  if (x < t(j) || j > nspan) {
    if (x < t(a0)) return 0;
    // Empty pieces (repeated knots) are passed over: at the end of a clamped
    // domain the last function takes its value from the last real piece.
    m = j - 1;
    while (m > a0 && (x < t(m) || t(m) == t(m + 1))) --m;
  } else {
    if (x >= t(a1)) return 0;
    m = j;
    while (m < a1 - 1 && x >= t(m + 1)) ++m;
  }
  return single_basis(a0, m, x, order);
}

double dNurbDomain::one_of_order(double x, int j, int order) const {
  TRACE(kOneTrace[order]);
  return single_piece(x, j, order);
}

double dNurbDomain::one_of_order(double x, int order) {
  TRACE(kOneTrace[order]);
  return single_piece(x, lookup(x), order);
}

double dNurbDomain::one_basis(double x, int j) const { return one_of_order(x, j, 0); }
double dNurbDomain::one_dbasis(double x, int j) const { return one_of_order(x, j, 1); }
double dNurbDomain::one_ddbasis(double x, int j) const { return one_of_order(x, j, 2); }
double dNurbDomain::one_basis(double x) { return one_of_order(x, 0); }
double dNurbDomain::one_dbasis(double x) { return one_of_order(x, 1); }
double dNurbDomain::one_ddbasis(double x) { return one_of_order(x, 2); }

void dNurbDomain::print_basis(FILE* file, const double* values, const char* title) const {
  std::fputs(title ? title : "", file);
  for (int k = 0; k <= degree; ++k) std::fprintf(file, " %g", values[k]);
  std::fputc('\n', file);
}

// The rows that all_dervs fills (one per basis entry), derivatives 0..m of each.
void dNurbDomain::print_dervs(FILE* file, const double (*table)[4], int m, const char* title) const {
  std::fprintf(file, "%s\n", title ? title : "");
  for (int k = 0; k <= degree; ++k) {
    for (int d = 0; d <= std::min(m, 3); ++d) std::fprintf(file, " %g", table[k][d]);
    std::fputc('\n', file);
  }
}
