// Test helper: fills a linear data table (of doubles or floats) with a function on given axes.
#pragma once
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
