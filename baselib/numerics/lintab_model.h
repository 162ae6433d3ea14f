// The model of the linear data tables: values on a 1-, 2- or 3-D grid, interpolated
// linearly (bilinear, four triangles a cell, trilinear), with slopes, curvatures and
// the local spacing. Written once over the precision of the table.
//
// A table family names its types in a traits struct:
//   real          the coordinate and value type
//   vec, vec2, vec3  axes and 1-D values, 2-D values (a row per y), 3-D (a plane per z)
//   point2, point3   the look-up points
//   kGridDigits   the character count of the printed 2-D and 3-D values
// and gets its members from lintab_lookup.h and lintab_edit.h, instantiated once in
// its own source file.
//
// Look-ups from several threads share one table: each remembers where its searches
// ended (brackets, hints, last coordinates) for the next search to start from. Those
// fields are written and read as relaxed atomics, so another thread's look-up can
// only move where a search starts, never what it finds.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

template <class Types>
class lintab_model {
 public:
  using real = typename Types::real;
  using vec = typename Types::vec;
  using vec2 = typename Types::vec2;
  using vec3 = typename Types::vec3;
  using point2 = typename Types::point2;
  using point3 = typename Types::point3;

  // Brackets of the last search along x, y, z: 0 below the axis, its length above
  // it, else the interval.
  int32_t xbrk = 0, ybrk = 0, zbrk = 0;
  int32_t dim = 0;  // 1, 2 or 3; 0 while empty
  // Intervals from which the next searches start.
  int32_t xhint = 0, yhint = 0, zhint = 0;
  uint8_t triangles = 0;  // a 2-D table interpolates each cell on four triangles
  real lastx = 0, lasty = 0, lastz = 0;  // coordinates of the last look-up
  vec X, Y, Z;  // strictly increasing axes
  vec F1;       // F1[i] at X[i]
  vec2 F2;      // F2[j][i] at (X[i], Y[j])
  vec3 F3;      // F3[l][j][i] at (X[i], Y[j], Z[l])

  lintab_model() = default;
  // tri: interpolate each cell of a 2-D table on four triangles.
  explicit lintab_model(bool tri) : triangles(tri ? 1 : 0) {}
  // The vectors are released after the hook, F3 first and X last (member order).
  ~lintab_model() { cleanup(); }
  lintab_model(const lintab_model&) = delete;
  lintab_model& operator=(const lintab_model&) = delete;

  // A hook for derived tables; nothing to do here.
  void cleanup() {}

  // Value at the point; constant beyond the axes.
  real linterp(const point3& p);
  real linterp(const point2& p) { return linterp(point3{p.x, p.y, 0}); }
  // First derivative along axis 1 (x), 2 (y) or 3 (z); 0 beyond the axis' ends.
  real derivative(const point3& p, int axis);
  // Second derivative along axis 1 or 2 (1-D and 2-D tables).
  real curvature(const point2& p, int axis);
  // Coordinate spacing at the point of the last look-up.
  real local_spacing();

  void size_values(int nx, int ny, int nz);
  void copy(const lintab_model& other);
  void print(FILE* file, const char* title) const;
  // Adds the coordinate with the table's interpolated values unless it lies
  // within tol * (axis extent) of one already there.
  void insert_x(real x, real tol);
  void insert_y(real y, real tol);
  void merge(const lintab_model& other, real tol);

 protected:
  // A read-only view of an axis.
  struct axis {
    const real* a;
    int n;
  };
  axis x_axis() const { return {X.buf, X.len}; }
  axis y_axis() const { return {Y.buf, Y.len}; }
  axis z_axis() const { return {Z.buf, Z.len}; }

  template <class T>
  static T peek(T& field) {
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
  }
  template <class T>
  static void poke(T& field, T v) {
    std::atomic_ref<T>(field).store(v, std::memory_order_relaxed);
  }

  // Walks from interval h to the interval of x (0 below, n above the axis).
  static int bracket(axis A, int h, real x);
  // The bracket along x, y or z from the remembered hint; records it and the coordinate.
  int search_x(real x) { return search(xhint, xbrk, lastx, x_axis(), x); }
  int search_y(real y) { return search(yhint, ybrk, lasty, y_axis(), y); }
  int search_z(real z) { return search(zhint, zbrk, lastz, z_axis(), z); }
  int search(int32_t& hint, int32_t& brk, real& last, axis A, real x);

  // Linear interpolation of a and b, given at A[n] and A[n+1], at x. The weight
  // form gives a and b exactly at the two ends (a quotient of products can miss
  // them by a unit in the last place).
  static real blend(axis A, int n, real x, real a, real b) {
    real t = (x - A.a[n]) / (A.a[n + 1] - A.a[n]);
    return (1 - t) * a + t * b;
  }
  // Value and slope of the values F along A in bracket n; constant beyond the ends.
  static real value_at(axis A, const real* F, int n, real x);
  static real slope_at(axis A, const real* F, int n);
  // Second derivative of the values f(j) along A in bracket n.
  template <class Values>
  static real curvature_at(axis A, int n, real x, const Values& f);

  // Bilinear value and slope on a plane of rows, at brackets nx, ny.
  real plane_value(const vec2& G, int nx, int ny, real x, real y) const;
  real plane_slope(const vec2& G, int nx, int ny, real x, real y, int axis) const;
  // The cell of a triangle-mode table: its corners, centre value and cell coordinates.
  struct cell {
    real e, f, g, h, c, a, b;
    int piece() const;  // 0 lower, 1 right, 2 upper, 3 left
  };
  cell cell_at(int nx, int ny, real x, real y) const;
  real triangle_value(int nx, int ny, real x, real y) const;
  real triangle_slope(int nx, int ny, real x, real y, int axis) const;

  static real axis_spacing(axis A, real x, int n);

  [[noreturn]] static void wrong_dimension();
  [[noreturn]] static void wrong_derivative();
};
