// Spline evaluation against dense matrices of control rows (one column per component).
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dnurbeval.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

// Element (row, c + 1) of the matrix: the components counted from 0.
auto column_of(const dmatrix& M) {
  return [&M](int row, int c) { return M(row, c + 1); };
}

void size_to(dvector& v, int n) {
  if (v.len != n) v.resize(n, -1);
}

}  // namespace

dvector& dNurbDomain::interp(dvector& out, double x, const dmatrix& M, int order) {
  TRACE("dnurbcurve::interp");
  double B[4];
  int span = select_basis(B, x, order);
  size_to(out, M.cols);
  out.fill(0);
  for (int k = 0; k <= degree; ++k)
    for (int c = 1; c <= M.cols; ++c) out[c] += B[k] * M(span + k, c);
  return out;
}

double dNurbDomain::interp1(double x, const dmatrix& M, int col, int order) {
  TRACE("dnurbcurve::interp1");
  double B[4];
  int span = select_basis(B, x, order);
  double r = 0;
  for (int k = 0; k <= degree; ++k) r += B[k] * M(span + k, col);
  return r;
}

dvector& dNurbDomain::winterp(dvector& out, double x, const dmatrix& M, int order) {
  TRACE("dnurbcurve::winterp");
  double B[4];
  int span = select_basis(B, x, order);
  size_to(out, M.cols);
  nurb_eval::weigh(B, span, degree, M.cols, column_of(M), &out[1]);
  return out;
}

// The weighted sums of each order go to w1..w3 of the thread's work area, R' to w4.
dvector& dNurbDomain::rinterp(dvector& out, double x, const dmatrix& M, int order) {
  TRACE("dnurbcurve::rinterp");
  nurb_eval::check_order(order);
  dnurbworkspace* w = get_nurb_workspace(thread_record());
  int m = M.cols;
  for (dvector* v : {&w->w1, &w->w2, &w->w3, &w->w4}) size_to(*v, m);
  size_to(out, m - 1);
  double* const sums[3] = {&w->w1[1], &w->w2[1], &w->w3[1]};
  nurb_eval::rational(*this, x, order, m, column_of(M), sums, &out[1], &w->w4[1]);
  return out;
}
