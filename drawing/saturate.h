// Float-to-integer conversions of the drawing layer that saturate instead of overflowing.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// The integer part (towards zero) clamped to 32 bits; NaN gives 0.
inline int32_t saturate_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A device coordinate: as saturate_int, but NaN lies beyond every window (ok false).
inline int32_t device_int(double v, bool& ok) {
  if (std::isnan(v)) {
    ok = false;
    return std::numeric_limits<int32_t>::max();
  }
  return saturate_int(v);
}
