// The one conversion by which the reader turns a double of the script into an integer.
#pragma once
#include <cmath>
#include <limits>

namespace rdexpr {

// Truncates towards zero. A value beyond the target's range gives its nearest
// bound and NaN gives 0, where a plain cast would be undefined.
template <class Int>
Int truncate_to(double x) {
  static_assert(std::numeric_limits<Int>::is_integer);
  if (std::isnan(x)) return 0;
  // 2^digits is the first value past the largest; doubles hold it exactly.
  const double above = std::ldexp(1.0, std::numeric_limits<Int>::digits);
  if (x >= above) return std::numeric_limits<Int>::max();
  if (std::numeric_limits<Int>::is_signed ? x <= -above : x <= -1.0) return std::numeric_limits<Int>::min();
  return static_cast<Int>(x);
}

}  // namespace rdexpr
