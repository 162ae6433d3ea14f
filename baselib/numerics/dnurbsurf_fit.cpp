// The spline surface fitted through a rectangular grid: bilinear, or bicubic by
// a sparse system of interpolation and natural end conditions solved iteratively.
#include <algorithm>
#include <cmath>

#include "baselib/containers/dvectorv.h"
#include "baselib/numerics/dnurbsurf.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "baselib/sparse/sparsecg.h"

dNurbSurf::~dNurbSurf() {
  system.release();
  net.m.Release();
}

double dNurbSurf::interp(dpoint& p) {
  double value = 0;
  dvectorref out(&value, 1);
  dnurbsurf::interp7(*this, out, p, net);
  return value;
}

void dNurbSurf::surfit(const dvector& X, const dvector& Y, const dvector2& F, int p, uint8_t periodic) {
  TRACE("dnurbsurf::surfit");
  if (p == 3) return surfit3(X, Y, F, periodic);
  if (p != 1) raise_trap("Unimplemented Nurb Degree");
  int m = X.len, k = Y.len;
  u.build_param(X, 1, periodic);
  v.build_param(Y, 1, periodic);
  net.resize(m, k, 1, 0);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= k; ++j) net.m((i - 1) * k + j, 1) = F[i][j];
}

namespace {

// Whether x solves A x = r to the solver's accuracy: |r - A x| <= 1e-6 |r|.
bool fits(const SparseMx& A, const dvector& x, const dvector& r) {
  dvector y;
  A.mv(y, x);
  double rr = 0, dd = 0;
  for (int i = 1; i <= r.len; ++i) {
    double d = r[i] - y[i];
    rr += r[i] * r[i];
    dd += d * d;
  }
  return std::isfinite(dd) && dd <= 1e-12 * rr;
}

}  // namespace

void dNurbSurf::surfit3(const dvector& X, const dvector& Y, const dvector2& F, uint8_t periodic) {
  TRACE("dnurbsurf::surfit3");
  int m = X.len, k = Y.len;
  int nu = m + 2, nv = k + 2, n = nu * nv;
  dvectorpool pool(20, 0);
  sparsecg solver;
  surfit_matrix(X, Y, 3, periodic);
  net.resize(nu, nv, 1, 0);
  // Data sit on the rows whose two directions are both edge or value rows.
  auto data_index = [](int I, int count) { return I == 1 ? 1 : I == count + 2 ? count : I - 1; };
  auto carries_data = [](int I, int count) { return I == 1 || I == count + 2 || (I >= 3 && I <= count); };
  dvector r(n, n);
  for (int I = 1; I <= nu; ++I)
    for (int J = 1; J <= nv; ++J)
      if (carries_data(I, m) && carries_data(J, k)) r[(I - 1) * nv + J] = F[data_index(I, m)][data_index(J, k)];
  dvectorref solution(net.m.data, n);
  // The rows mix grid values with second derivatives. Without a preconditioner
  // the method breaks down on small grids (on every 2 x 2 one) and leaves a net
  // of huge values; symmetric Gauss-Seidel sweeps over the system itself cost
  // no memory of their own and settle it on every grid shape.
  solver.method = sparsecg::kLanczos;
  solver.preconditioner = sparsecg::kSGS;
  solver.vectors = &pool;
  bool solved = solver.cg(system, solution, r) && fits(system, solution, r);
  if (!solved) {
    solver.method = sparsecg::kBicgstab;
    solved = solver.cg(system, solution, r) && fits(system, solution, r);
  }
  system.release();
  // A net that does not fit the grid would be evaluated as the table's values.
  if (!solved) raise_uncle("Spline Table fit failed");
}

namespace {

// The three coefficients of one direction's row type at index I (1..count+2):
// first control index and its coefficients; 0 for the edge rows.
struct row_type {
  int first = 0;
  double c[3] = {0, 0, 0};
  bool edge = false, condition = false, value = false;
};

row_type type_of(const dNurbDomain& d, const dvector& s, int I) {
  int count = s.len;
  row_type t;
  double b[4];
  if (I == 1 || I == count + 2) {
    t.edge = true;
    t.first = I;
  } else if (I == 2) {
    d.get_ddbasis(b, s[1], 1);
    t.condition = true;
    t.first = 1;
    std::copy(b, b + 3, t.c);
  } else if (I == count + 1) {
    d.get_ddbasis(b, s[count], count - 1);
    t.condition = true;
    t.first = count;
    std::copy(b + 1, b + 4, t.c);
  } else {
    d.get_basis(b, s[I - 1], I - 1);
    t.value = true;
    t.first = I - 1;
    std::copy(b, b + 3, t.c);
  }
  return t;
}

}  // namespace

void dNurbSurf::surfit_matrix(const dvector& X, const dvector& Y, int p, uint8_t periodic) {
  TRACE("dnurbsurf::surfit_matrix");
  int m = X.len, k = Y.len;
  u.build_fit_param(X, p, periodic);
  v.build_fit_param(Y, p, periodic);
  int nu = m + 2, nv = k + 2, n = nu * nv;
  system.resize(n, -1);
  for (int i = 1; i <= n; ++i) system.row[i].len = 0;
  auto column = [nv](int a, int b) { return (a - 1) * nv + b; };
  for (int I = 1; I <= nu; ++I) {
    row_type tu = type_of(u, X, I);
    for (int J = 1; J <= nv; ++J) {
      row_type tv = type_of(v, Y, J);
      int eq = (I - 1) * nv + J;
      // Along v on control row I (edge rows, and the v conditions of the others).
      auto along_v = [&](bool add_meeting) {
        if (tv.edge) {
          system.store_element(eq, column(I, J), 1.0, 0);
          return;
        }
        for (int q = 0; q < 3; ++q) {
          int b = tv.first + q;
          if (add_meeting && b == J) system.add_element(eq, column(I, b), tv.c[q], 0);
          else system.store_element(eq, column(I, b), tv.c[q], 0);
        }
      };
      if (tu.edge) {
        along_v(false);
      } else if (tu.condition) {
        for (int q = 0; q < 3; ++q) system.store_element(eq, column(tu.first + q, J), tu.c[q], 0);
        if (tv.condition) along_v(true);
      } else if (tv.edge) {
        for (int q = 0; q < 3; ++q) system.store_element(eq, column(tu.first + q, J), tu.c[q], 0);
      } else if (tv.condition) {
        along_v(false);
      } else {
        for (int q = 0; q < 3; ++q)
          for (int w = 0; w < 3; ++w)
            system.store_element(eq, column(tu.first + q, tv.first + w), tu.c[q] * tv.c[w], 0);
      }
    }
  }
}
