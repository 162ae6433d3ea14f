// Row sums of the sparse products and sweeps, accumulated in extended precision
// in row order so that every caller gets the same rounding. The loops test a
// row's bounds once, not each entry: products run at the speed of the memory.
#pragma once
#include "baselib/containers/ldvector.h"

// Sum of a_rc x_c over the leading entries of row r whose column is below lim;
// stop receives the position of the first entry not taken.
inline long double lower_dot(const ldvector& r, const double* x, int lim, int& stop) {
  const int32_t* key = r.keys;
  const double* val = r.values;
  long double s = 0;
  int k = 1;
  if (r.len > 0 && key[r.len] >= lim) {
    // Some entry ends the scan inside the row.
    for (; key[k] < lim; ++k) s += static_cast<long double>(val[k]) * x[key[k]];
  } else {
    for (; k <= r.len && key[k] < lim; ++k) s += static_cast<long double>(val[k]) * x[key[k]];
  }
  stop = k;
  return s;
}

inline long double lower_dot(const ldvector& r, const double* x, int lim) {
  int stop;
  return lower_dot(r, x, lim, stop);
}

// Sum of a_rc x_c over the entries of row r from position from on; columns
// beyond n add nothing. Ascending tells that the row's columns ascend, so that
// its last column bounds them all.
inline long double tail_dot(const ldvector& r, const double* x, int n, bool ascending, int from = 1) {
  const int32_t* key = r.keys;
  const double* val = r.values;
  int len = r.len;
  long double s = 0;
  if (ascending && (len < from || key[len] <= n)) {
    for (int k = from; k <= len; ++k) s += static_cast<long double>(val[k]) * x[key[k]];
  } else {
    for (int k = from; k <= len; ++k) {
      int c = key[k];
      if (c <= n) s += static_cast<long double>(val[k]) * x[c];
    }
  }
  return s;
}
