// Test helpers: fill a linear data table (of doubles or floats) with a function on given
// axes, and check that every grid point gives back its stored value exactly.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

template <class Vec>
void set_axis(Vec& a, std::initializer_list<double> xs) {
  a.resize(0);
  for (double x : xs) a.push(static_cast<typename Vec::value_type>(x));
}

// A table of dimension d on the given axes holding f at every grid point.
template <class Table>
void fill_table(Table& t, int d, std::initializer_list<double> xs, std::initializer_list<double> ys,
                std::initializer_list<double> zs, const std::function<double(double, double, double)>& f) {
  using real = typename Table::real;
  t.dim = d;
  set_axis(t.X, xs);
  if (d >= 2) set_axis(t.Y, ys);
  if (d >= 3) set_axis(t.Z, zs);
  t.size_values(t.X.len, t.Y.len, t.Z.len);
  for (int i = 1; i <= t.X.len; ++i) {
    if (d == 1) t.F1[i] = real(f(t.X[i], 0, 0));
    for (int j = 1; d >= 2 && j <= t.Y.len; ++j) {
      if (d == 2) t.F2[j][i] = real(f(t.X[i], t.Y[j], 0));
      for (int l = 1; d == 3 && l <= t.Z.len; ++l) t.F3[l][j][i] = real(f(t.X[i], t.Y[j], t.Z[l]));
    }
  }
}

// Every grid point of the table looks up exactly the value stored there.
template <class Table, class Point3>
void expect_grid_points_exact(Table& t) {
  int d = t.dim;
  for (int l = 1; l <= (d == 3 ? t.Z.len : 1); ++l)
    for (int j = 1; j <= (d >= 2 ? t.Y.len : 1); ++j)
      for (int i = 1; i <= t.X.len; ++i) {
        auto stored = d == 1 ? t.F1[i] : d == 2 ? t.F2[j][i] : t.F3[l][j][i];
        Point3 p{t.X[i], d >= 2 ? t.Y[j] : 0, d == 3 ? t.Z[l] : 0};
        EXPECT_EQ(t.linterp(p), stored) << "dim " << d << " at " << i << "," << j << "," << l;
      }
}
