// The power of two by which sums of squares are taken when squares of numbers as large
// as the largest would leave the range of doubles.
#pragma once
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

}  // namespace square_scale
