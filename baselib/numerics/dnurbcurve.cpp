// Spline curves: evaluation of the control rows and interpolating fits through data.
#include "baselib/numerics/dnurbcurve.h"

#include "baselib/numerics/dbandmx.h"
#include "baselib/numerics/dnurbeval.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"

// Evaluates a spline curve and fits one through data. All fits end in one template that reads its
// data through get(row, c), with rows from 1 and components from 0, so matrices, vectors and
// points share the same solver. The overloads without parameters first derive them from chord
// lengths.
double dNurbCurve::interp(double x, int order) { return interp1(x, points, 1, order); }

// The system of the natural cubic: first and last control points at the end data,
// second derivative 0 at both ends, the value at every interior parameter. It is
// tridiagonal and factorised without pivoting, which strictly increasing
// parameters keep regular.
template <class Get>
void dNurbCurve::fit(const dvector& s, int rows, int cols, const Get& get, int p, uint8_t periodic) {
  TRACE("dNurbCurve::datacurfit");
  int m = s.len;
  if (rows != m) length_error(m, rows, "dNurbCurve::datacurfit");
  if (p != 1 && p != 3) raise_uncle(format_text("Spline fit of degree %d not supported", p).c_str());
  if (m < 2) raise_uncle("Spline fit needs at least two data points");
  // The negated comparison also rejects NaN parameters.
  for (int i = 1; i < m; ++i)
    if (!(s[i + 1] > s[i]))
      raise_uncle(format_text("Spline fit parameters must increase (point %d of %d)", i + 1, m).c_str());
  // This must come first, as it sets ncoef and the knots that the basis calls below rely on.
  build_fit_param(s, p, periodic);
  int n = ncoef;
  points.Resize(n, cols, 0);
  if (p == 1) {
    // In degree 1 the control points are the data themselves, so no system is solved.
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= cols; ++c) points(i, c) = get(i, c - 1);
    return;
  }
  // The cubic has m + 2 equations. For m = 5 these are 2 end values, 2 end conditions and 3
  // interior values, 7 in all.
  dbandmx A(n, 1, 1);
  double B[4];
  A.at(1, 1) = 1;
  get_ddbasis(B, s[1], 1);
  // The fourth function has zero second derivative at the left end of the span, so leaving out
  // B[3] loses nothing and keeps the row within the band.
  for (int k = 0; k <= 2; ++k) A.at(2, 1 + k) = B[k];
  for (int i = 2; i <= m - 1; ++i) {
    get_basis(B, s[i], i);
    // At s[i], the start of span i, the fourth function is zero, so three entries suffice.
    for (int k = 0; k <= 2; ++k) A.at(i + 1, i + k) = B[k];
  }
  get_ddbasis(B, s[m], m - 1);
  // At the right end of the last span it is the first function, B[0], that vanishes.
  for (int k = 1; k <= 3; ++k) A.at(m + 1, m - 1 + k) = B[k];
  A.at(m + 2, m + 2) = 1;
  // Factorised once, then reused for every component.
  A.crout();
  dvector rhs(n, 0), x(n, 0);
  for (int c = 1; c <= cols; ++c) {
    // The right-hand side follows the row order of A and is refilled completely for each
    // component.
    rhs[1] = get(1, c - 1);
    rhs[2] = 0;
    for (int i = 2; i <= m - 1; ++i) rhs[i + 1] = get(i, c - 1);
    rhs[m + 1] = 0;
    rhs[m + 2] = get(m, c - 1);
    A.crout_solve(x, rhs);
    for (int j = 1; j <= n; ++j) points(j, c) = x[j];
  }
}

void dNurbCurve::datacurfit(const dvector& s, const dmatrix& Y, int p, uint8_t periodic) {
  // Matrix columns count from 1, hence c + 1.
  fit(s, Y.rows, Y.cols, [&Y](int row, int c) { return Y(row, c + 1); }, p, periodic);
}

void dNurbCurve::fit_vector(const dvector& x, const dvector& y, int p, uint8_t periodic) {
  fit(x, y.len, 1, [&y](int row, int) { return y[row]; }, p, periodic);
}

void dNurbCurve::fit_points(const dvector& s, const dpointvector& P, int p, uint8_t periodic) {
  fit(s, P.len, 2, nurb_eval::point_component(P), p, periodic);
}

void dNurbCurve::fit_points3(const dvector& s, const dpoint3vector& P, int p, uint8_t periodic) {
  fit(s, P.len, 3, nurb_eval::point_component(P), p, periodic);
}

// The computed parameters still have to pass the strict increase test in fit.
void dNurbCurve::fit_points(const dpointvector& P, int p, uint8_t periodic) {
  dvector s;
  nurb_eval::chord_lengths(s, P);
  fit_points(s, P, p, periodic);
}

void dNurbCurve::fit_points3(const dpoint3vector& P, int p, uint8_t periodic) {
  dvector s;
  nurb_eval::chord_lengths(s, P);
  fit_points3(s, P, p, periodic);
}
