// The power of two by which sums of squares are taken when squares of numbers as large
// as the largest would leave the range of doubles.
#pragma once
#include <algorithm>
#include <cmath>

namespace square_scale {

// The power of two of the largest number (its frexp exponent) when it lies past 2^256 or
// below 2^-256, where squares and cubes overflow or fall below the floor; else 0, and
// sums run on the plain numbers with their plain bits.
inline int exponent(double largest) {
  if (largest == 0 || !std::isfinite(largest)) return 0;
  int k = 0;
  std::frexp(std::fabs(largest), &k);
  return k >= -256 && k <= 256 ? 0 : k;
}

// A sum of squares taken times 2^-2k, with k = exponent of the largest term.
struct scaled_sum {
  double sum = 0;
  int exponent = 0;
};

// The squares of term(1) .. term(n), in that order, scaled as above: the plain sum,
// to the bit, for terms in the ordinary range.
template <class Term>
scaled_sum sum_of_squares(int n, const Term& term) {
  double largest = 0;
  for (int i = 1; i <= n; ++i) largest = std::max(largest, std::fabs(term(i)));
  scaled_sum s;
  s.exponent = exponent(largest);
  for (int i = 1; i <= n; ++i) {
    const double a = std::ldexp(term(i), -s.exponent);
    s.sum += a * a;
  }
  return s;
}

}  // namespace square_scale
