// Sizing, copying, printing, coordinate insertion and merging of the linear data tables.
// Included only by the source file that instantiates a table family.
#pragma once
#include <cmath>

#include "baselib/numerics/lintab_model.h"
#include "baselib/runtime/exception.h"

template <class Types>
void lintab_model<Types>::size_values(int nx, int ny, int nz) {
  auto size_rows = [nx, ny](vec2& G) {
    if (G.len != ny) G.resize(ny, -1);
    for (int j = 1; j <= ny; ++j)
      if (G[j].len != nx) G[j].resize(nx, -1);
  };
  switch (dim) {
    case 1:
      if (F1.len != nx) F1.resize(nx, -1);
      break;
    case 2:
      size_rows(F2);
      break;
    case 3:
      if (F3.len != nz) F3.resize(nz, -1);
      for (int l = 1; l <= nz; ++l) size_rows(F3[l]);
      break;
    default:
      break;
  }
}

template <class Types>
void lintab_model<Types>::copy(const lintab_model& o) {
  if (&o == this) return;
  dim = o.dim;
  if (dim >= 1) X.copy(o.X);
  if (dim >= 2) Y.copy(o.Y);
  if (dim >= 3) Z.copy(o.Z);
  if (dim == 1) F1.copy(o.F1);
  if (dim == 2) F2.copy(o.F2);
  if (dim == 3) F3.copy(o.F3);
}

template <class Types>
void lintab_model<Types>::print(FILE* file, const char* title) const {
  std::fputs(title ? title : "", file);
  if (dim < 1 || dim > 3) {
    std::fprintf(file, "ILLEGAL TABLE DIMENSION %d\n", dim);
    return;
  }
  X.print(file, "X", 10, 10);
  if (dim >= 2) Y.print(file, "Y", 10, 10);
  if (dim >= 3) Z.print(file, "Z", 10, 10);
  if (dim == 1) F1.print(file, "F1", 10, 10);
  if (dim == 2) F2.print(file, "F2", Types::kGridDigits, 10);
  if (dim == 3) F3.print(file, "F3", Types::kGridDigits, 10);
}

namespace lintab_detail {

// Whether x lies within t of coordinate n or n+1 of the axis A[1..L] (bracket n).
// A coordinate already on the axis is always near: a repeated coordinate would
// make an interval of zero length.
template <class R>
bool near_coordinate(const R* A, int L, int n, R x, double t) {
  auto near = [&](int i) { return std::fabs(double(A[i]) - double(x)) < t || A[i] == x; };
  return (n >= 1 && near(n)) || (n < L && near(n + 1));
}

}  // namespace lintab_detail

template <class Types>
void lintab_model<Types>::insert_x(real x, real tol) {
  int L = X.len;
  if (dim <= 0 || L < 1) return;
  int n = bracket(x_axis(), 0, x);
  double t = double(X[L] - X[1]) * double(tol);
  if (lintab_detail::near_coordinate(X.buf, L, n, x, t)) return;
  auto insert_row = [&](vec& F) { F.insert_at(n + 1, value_at(x_axis(), F.buf, n, x)); };
  if (dim == 1) insert_row(F1);
  for (int j = 1; dim == 2 && j <= F2.len; ++j) insert_row(F2[j]);
  // A 3-D table keeps every plane's rows as long as the axis.
  for (int l = 1; dim == 3 && l <= F3.len; ++l)
    for (int j = 1; j <= F3[l].len; ++j) insert_row(F3[l][j]);
  poke(lastx, x);
  poke(xbrk, int32_t(n));
  X.insert_at(n + 1, x);
}

template <class Types>
void lintab_model<Types>::insert_y(real y, real tol) {
  if (dim != 2) raise_trap("insert_y bad dimension");
  int L = Y.len;
  if (L < 1) return;
  int n = bracket(y_axis(), 0, y);
  double t = double(Y[L] - Y[1]) * double(tol);
  if (lintab_detail::near_coordinate(Y.buf, L, n, y, t)) return;
  int LX = X.len;
  vec row(LX, 0);
  for (int i = 1; i <= LX; ++i) {
    int nx = bracket(x_axis(), i, X[i]);
    row[i] = plane_value(F2, nx, n, X[i], y);
  }
  // The new row's storage is handed over; the rows above move up by one.
  F2.resize(L + 1, -1);
  for (int j = L; j >= n + 1; --j) F2[j + 1].move(F2[j]);
  F2[n + 1].move(row);
  poke(lasty, y);
  poke(ybrk, int32_t(n));
  Y.insert_at(n + 1, y);
}

template <class Types>
void lintab_model<Types>::merge(const lintab_model& o, real tol) {
  if (dim <= 0) return;
  if (dim == 3) raise_trap("unimplemented Table Merge");
  // The other table may be this one: walk over its axes as they stood.
  int nx = o.X.len, ny = o.Y.len;
  for (int i = 1; i <= nx; ++i) insert_x(o.X[i], tol);
  for (int j = 1; dim == 2 && j <= ny; ++j) insert_y(o.Y[j], tol);
}
