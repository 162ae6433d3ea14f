// Look-ups of the linear data tables: searches, values, slopes, curvatures and spacing.
// Included only by the source file that instantiates a table family.
#pragma once
#include <algorithm>
#include <type_traits>

#include "baselib/numerics/lintab_model.h"
#include "baselib/runtime/exception.h"

template <class Types>
void lintab_model<Types>::wrong_dimension() {
  raise_uncle("Illegal Dimensionality");
}

template <class Types>
void lintab_model<Types>::wrong_derivative() {
  raise_uncle("WRONG DERIVATIVE");
}

// The interval h with A[h] <= x < A[h+1] (the last one for x = A[n]), whichever
// interval the walk starts from: a coordinate on an interior axis value always
// takes the interval to its right, so slopes there, and the rounding of values,
// never depend on an earlier look-up (another thread's included).
template <class Types>
int lintab_model<Types>::bracket(axis A, int h, real x) {
  int n = A.n;
  // An axis of one coordinate has no interval: its value is constant.
  if (n < 2) return n == 1 && x > A.a[1] ? n : 0;
  if (h <= 0) h = 1;
  if (h >= n) h = n - 1;
  while (x < A.a[h])
    if (--h == 0) return 0;
  while (x >= A.a[h + 1]) {
    if (h + 1 == n) return x > A.a[n] ? n : h;
    ++h;
  }
  return h;
}

template <class Types>
int lintab_model<Types>::search(int32_t& hint, int32_t& brk, real& last, axis A, real x) {
  poke(last, x);
  int n = bracket(A, peek(hint), x);
  poke(brk, int32_t(n));
  return n;
}

template <class Types>
auto lintab_model<Types>::value_at(axis A, const real* F, int n, real x) -> real {
  if (n <= 0) return F[1];
  if (n >= A.n) return F[A.n];
  return blend(A, n, x, F[n], F[n + 1]);
}

template <class Types>
auto lintab_model<Types>::slope_at(axis A, const real* F, int n) -> real {
  if (n <= 0 || n >= A.n) return 0;
  return (F[n + 1] - F[n]) / (A.a[n + 1] - A.a[n]);
}

// D(j), the centred second divided difference, is 2 (s_j - s_{j-1}) / (A[j+1] - A[j-1])
// with the slopes s in the table's precision and the doubling and division in
// double; inside, the two differences at the ends of the interval are blended in
// double. A line has no curvature: an axis of fewer than three coordinates gives 0.
template <class Types>
template <class Values>
auto lintab_model<Types>::curvature_at(axis A, int n, real x, const Values& f) -> real {
  int L = A.n;
  if (n <= 0 || n >= L || L < 3) return 0;
  const real* a = A.a;
  auto D = [&](int j) {
    real s = (f(j + 1) - f(j)) / (a[j + 1] - a[j]) - (f(j) - f(j - 1)) / (a[j] - a[j - 1]);
    return real(2 * double(s) / (double(a[j + 1]) - double(a[j - 1])));
  };
  if (n == 1) return D(2);
  if (n == L - 1) return D(L - 1);
  real t = (x - a[n]) / (a[n + 1] - a[n]);
  return real(double(D(n)) * (1 - double(t)) + double(D(n + 1)) * double(t));
}

template <class Types>
auto lintab_model<Types>::plane_value(const vec2& G, int nx, int ny, real x, real y) const -> real {
  axis ax = x_axis(), ay = y_axis();
  if (ny <= 0) return value_at(ax, G[1].buf, nx, x);
  if (ny >= ay.n) return value_at(ax, G[ay.n].buf, nx, x);
  return blend(ay, ny, y, value_at(ax, G[ny].buf, nx, x), value_at(ax, G[ny + 1].buf, nx, x));
}

template <class Types>
auto lintab_model<Types>::plane_slope(const vec2& G, int nx, int ny, real x, real y, int axis_no) const -> real {
  axis ax = x_axis(), ay = y_axis();
  bool outside = ny <= 0 || ny >= ay.n;
  if (axis_no == 1) {
    if (outside) return slope_at(ax, G[ny <= 0 ? 1 : ay.n].buf, nx);
    return blend(ay, ny, y, slope_at(ax, G[ny].buf, nx), slope_at(ax, G[ny + 1].buf, nx));
  }
  if (outside) return 0;
  return (value_at(ax, G[ny + 1].buf, nx, x) - value_at(ax, G[ny].buf, nx, x)) / (ay.a[ny + 1] - ay.a[ny]);
}

template <class Types>
int lintab_model<Types>::cell::piece() const {
  if (a >= b) return b <= 1 - a ? 0 : 1;
  return b >= 1 - a ? 2 : 3;
}

template <class Types>
auto lintab_model<Types>::cell_at(int nx, int ny, real x, real y) const -> cell {
  const real* X0 = X.buf;
  const real* Y0 = Y.buf;
  cell k;
  k.e = F2[ny][nx];
  k.f = F2[ny][nx + 1];
  k.g = F2[ny + 1][nx + 1];
  k.h = F2[ny + 1][nx];
  k.c = (k.e + k.f + k.g + k.h) / 4;
  k.a = (x - X0[nx]) / (X0[nx + 1] - X0[nx]);
  k.b = (y - Y0[ny]) / (Y0[ny + 1] - Y0[ny]);
  return k;
}

// The plane through the triangle's two corners and the centre (1/2, 1/2, c), as
// weights of the three, so that corners and centre come out exactly.
template <class Types>
auto lintab_model<Types>::triangle_value(int nx, int ny, real x, real y) const -> real {
  if (ny <= 0 || ny >= Y.len || nx <= 0 || nx >= X.len) return plane_value(F2, nx, ny, x, y);
  cell k = cell_at(nx, ny, x, y);
  const real a = k.a, b = k.b;
  switch (k.piece()) {
    case 0: return k.e * (1 - a - b) + k.f * (a - b) + k.c * (2 * b);
    case 1: return k.c * (2 * (1 - a)) + k.f * (a - b) + k.g * (a + b - 1);
    case 2: return k.c * (2 * (1 - b)) + k.g * (a + b - 1) + k.h * (b - a);
    default: return k.e * (1 - a - b) + k.h * (b - a) + k.c * (2 * a);
  }
}

template <class Types>
auto lintab_model<Types>::triangle_slope(int nx, int ny, real x, real y, int axis_no) const -> real {
  if (ny <= 0 || ny >= Y.len) return axis_no == 1 ? slope_at(x_axis(), F2[ny <= 0 ? 1 : Y.len].buf, nx) : 0;
  if (nx <= 0 || nx >= X.len) return 0;
  cell k = cell_at(nx, ny, x, y);
  const real c = k.c;
  real dx = X[nx + 1] - X[nx];
  real dy = Y[ny + 1] - Y[ny];
  bool along_x = axis_no == 1;
  switch (k.piece()) {
    case 0: return along_x ? (k.f - k.e) / dx : (2 * c - k.e - k.f) / dy;
    case 1: return along_x ? (k.f + k.g - 2 * c) / dx : (k.g - k.f) / dy;
    case 2: return along_x ? (k.g - k.h) / dx : (k.g + k.h - 2 * c) / dy;
    default: return along_x ? (2 * c - k.e - k.h) / dx : (k.h - k.e) / dy;
  }
}

template <class Types>
auto lintab_model<Types>::linterp(const point3& p) -> real {
  real r;
  switch (dim) {
    case 1: {
      int nx = search_x(p.x);
      r = value_at(x_axis(), F1.buf, nx, p.x);
      poke(xhint, int32_t(std::max(nx, 1)));
      return r;
    }
    case 2: {
      int ny = search_y(p.y);
      int nx = search_x(p.x);
      r = triangles ? triangle_value(nx, ny, p.x, p.y) : plane_value(F2, nx, ny, p.x, p.y);
      poke(xhint, int32_t(std::max(nx, 1)));
      poke(yhint, int32_t(std::max(ny, 1)));
      return r;
    }
    case 3: {
      int nz = search_z(p.z);
      int ny = search_y(p.y);
      int nx = search_x(p.x);
      int LZ = Z.len;
      if (nz <= 0 || nz >= LZ)
        r = plane_value(F3[nz <= 0 ? 1 : LZ], nx, ny, p.x, p.y);
      else
        r = blend(z_axis(), nz, p.z, plane_value(F3[nz], nx, ny, p.x, p.y),
                  plane_value(F3[nz + 1], nx, ny, p.x, p.y));
      poke(xhint, int32_t(std::max(nx, 1)));
      poke(yhint, int32_t(std::max(ny, 1)));
      poke(zhint, int32_t(std::max(nz, 1)));
      return r;
    }
    default:
      if (dim <= 0) return 0;
      wrong_dimension();
  }
}

template <class Types>
auto lintab_model<Types>::derivative(const point3& p, int axis_no) -> real {
  if (dim <= 0) return 0;
  if (dim > 3) wrong_dimension();
  if (axis_no < 1 || axis_no > dim) wrong_derivative();
  real r;
  if (dim == 1) {
    int nx = search_x(p.x);
    r = slope_at(x_axis(), F1.buf, nx);
    poke(xhint, int32_t(nx));
    return r;
  }
  int nz = dim == 3 ? search_z(p.z) : 0;
  int ny = search_y(p.y);
  int nx = search_x(p.x);
  if (dim == 2) {
    r = triangles ? triangle_slope(nx, ny, p.x, p.y, axis_no) : plane_slope(F2, nx, ny, p.x, p.y, axis_no);
  } else {
    int LZ = Z.len;
    bool outside = nz <= 0 || nz >= LZ;
    if (axis_no == 3)
      r = outside ? 0
                  : (plane_value(F3[nz + 1], nx, ny, p.x, p.y) - plane_value(F3[nz], nx, ny, p.x, p.y)) /
                        (Z[nz + 1] - Z[nz]);
    else if (outside)
      r = plane_slope(F3[nz <= 0 ? 1 : LZ], nx, ny, p.x, p.y, axis_no);
    else
      r = blend(z_axis(), nz, p.z, plane_slope(F3[nz], nx, ny, p.x, p.y, axis_no),
                plane_slope(F3[nz + 1], nx, ny, p.x, p.y, axis_no));
    poke(zhint, int32_t(nz));
  }
  poke(xhint, int32_t(nx));
  poke(yhint, int32_t(ny));
  return r;
}

template <class Types>
auto lintab_model<Types>::curvature(const point2& p, int axis_no) -> real {
  if (dim <= 0) return 0;
  if (dim > 3) wrong_dimension();
  if (axis_no < 1 || axis_no > dim) wrong_derivative();
  if (dim == 3) raise_uncle("3D Table Curvature not implemented");
  axis ax = x_axis();
  if (dim == 1) {
    int nx = search_x(p.x);
    const real* F = F1.buf;
    real r = curvature_at(ax, nx, p.x, [F](int j) { return F[j]; });
    poke(xhint, int32_t(nx));
    return r;
  }
  int ny = search_y(p.y);
  int nx = search_x(p.x);
  axis ay = y_axis();
  auto along_x = [&](int row) {
    const real* F = F2[row].buf;
    return curvature_at(ax, nx, p.x, [F](int j) { return F[j]; });
  };
  real r;
  if (axis_no == 1)
    r = ny <= 0 ? along_x(1) : ny >= ay.n ? along_x(ay.n) : blend(ay, ny, p.y, along_x(ny), along_x(ny + 1));
  else
    r = curvature_at(ay, ny, p.y, [&](int j) { return value_at(ax, F2[j].buf, nx, p.x); });
  poke(xhint, int32_t(nx));
  poke(yhint, int32_t(ny));
  return r;
}

// The interval lengths h_i, placed at the midpoints m_i, interpolated linearly;
// constant beyond the first and last midpoints. Two coordinates have one spacing.
template <class Types>
auto lintab_model<Types>::axis_spacing(axis A, real x, int n) -> real {
  int L = A.n;
  const real* a = A.a;
  if (L < 2) return 0;
  auto h = [a](int i) { return a[i + 1] - a[i]; };
  auto m = [a](int i) { return (a[i] + a[i + 1]) / 2; };
  auto between = [&](int i) { return h(i) + (h(i + 1) - h(i)) * (x - m(i)) / (m(i + 1) - m(i)); };
  if (n < 1 || L == 2) return h(1);
  if (n >= L) return h(L - 1);
  if (n == 1) return x < m(1) ? h(1) : between(1);
  if (n == L - 1) return x < m(L - 1) ? between(L - 2) : h(L - 1);
  return x < m(n) ? between(n - 1) : between(n);
}

template <class Types>
auto lintab_model<Types>::local_spacing() -> real {
  if (dim <= 0) return 0;
  real sx = axis_spacing(x_axis(), peek(lastx), peek(xhint));
  if (dim != 2) return sx;
  return (sx + axis_spacing(y_axis(), peek(lasty), peek(yhint))) / 2;
}
