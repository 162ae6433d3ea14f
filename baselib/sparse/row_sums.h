// Row sums of the sparse products and sweeps, accumulated in extended precision
// in row order so that every caller gets the same rounding. The loops test a
// row's bounds once, not each entry: products run at the speed of the memory.
#pragma once
#include <algorithm>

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

// Hands put(i, sum of row i) for the rows first..last in row order, four rows
// at a time: their sums are independent chains that keep the extended adder
// busy, while each row is still summed alone in its own column order, so every
// sum is the one tail_dot gives. The vector x must not be the result.
template <class Put>
inline void row_sums(const ldvector* row, const double* x, int n, bool ascending, int first, int last,
                     const Put& put) {
  auto bounded = [&](const ldvector& r) { return ascending && (r.len == 0 || r.keys[r.len] <= n); };
  int i = first;
  for (; i + 3 <= last; i += 4) {
    const ldvector &r0 = row[i], &r1 = row[i + 1], &r2 = row[i + 2], &r3 = row[i + 3];
    if (!(bounded(r0) && bounded(r1) && bounded(r2) && bounded(r3))) {
      for (int g = 0; g < 4; ++g) put(i + g, tail_dot(row[i + g], x, n, ascending));
      continue;
    }
    const int32_t *k0 = r0.keys, *k1 = r1.keys, *k2 = r2.keys, *k3 = r3.keys;
    const double *v0 = r0.values, *v1 = r1.values, *v2 = r2.values, *v3 = r3.values;
    int common = std::min(std::min(r0.len, r1.len), std::min(r2.len, r3.len));
    long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int k = 1; k <= common; ++k) {
      s0 += static_cast<long double>(v0[k]) * x[k0[k]];
      s1 += static_cast<long double>(v1[k]) * x[k1[k]];
      s2 += static_cast<long double>(v2[k]) * x[k2[k]];
      s3 += static_cast<long double>(v3[k]) * x[k3[k]];
    }
    for (int k = common + 1; k <= r0.len; ++k) s0 += static_cast<long double>(v0[k]) * x[k0[k]];
    for (int k = common + 1; k <= r1.len; ++k) s1 += static_cast<long double>(v1[k]) * x[k1[k]];
    for (int k = common + 1; k <= r2.len; ++k) s2 += static_cast<long double>(v2[k]) * x[k2[k]];
    for (int k = common + 1; k <= r3.len; ++k) s3 += static_cast<long double>(v3[k]) * x[k3[k]];
    put(i, s0);
    put(i + 1, s1);
    put(i + 2, s2);
    put(i + 3, s3);
  }
  for (; i <= last; ++i) put(i, tail_dot(row[i], x, n, ascending));
}
