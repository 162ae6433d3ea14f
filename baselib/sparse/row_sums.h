// Row sums of the sparse products and sweeps, accumulated in extended precision
// in row order so that every caller gets the same rounding.
#pragma once
#include "baselib/containers/ldvector.h"

// Sum of a_rc x_c over the leading entries of row r whose column is below lim;
// stop receives the position of the first entry not taken.
inline long double lower_dot(const ldvector& r, const double* x, int lim, int& stop) {
  long double s = 0;
  int k = 1;
  for (; k <= r.len && r.keys[k] < lim; ++k) s += static_cast<long double>(r.values[k]) * x[r.keys[k]];
  stop = k;
  return s;
}

inline long double lower_dot(const ldvector& r, const double* x, int lim) {
  int stop;
  return lower_dot(r, x, lim, stop);
}

// Sum of a_rc x_c over the entries of row r from position from on; columns
// beyond n add nothing.
inline long double tail_dot(const ldvector& r, const double* x, int n, int from = 1) {
  long double s = 0;
  for (int k = from; k <= r.len; ++k) {
    int c = r.keys[k];
    if (c <= n) s += static_cast<long double>(r.values[k]) * x[c];
  }
  return s;
}
