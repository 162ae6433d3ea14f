// Element arithmetic shared by the vector families: integers wrap, pointers order by address.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

namespace element_ops {

// Integer arithmetic of the families is two's complement and wraps silently, so it
// is done on an unsigned type at least as wide as int (no promotion to signed int).
template <class T>
using wide_unsigned = std::conditional_t<(sizeof(T) <= 4), uint32_t, uint64_t>;

template <class T>
constexpr T add(T a, T b) {
  if constexpr (std::is_integral_v<T>) return T(wide_unsigned<T>(a) + wide_unsigned<T>(b));
  else return a + b;
}
template <class T>
constexpr T sub(T a, T b) {
  if constexpr (std::is_integral_v<T>) return T(wide_unsigned<T>(a) - wide_unsigned<T>(b));
  else return a - b;
}
template <class T>
constexpr T mul(T a, T b) {
  if constexpr (std::is_integral_v<T>) return T(wide_unsigned<T>(a) * wide_unsigned<T>(b));
  else return a * b;
}
template <class T>
constexpr T neg(T a) {
  if constexpr (std::is_integral_v<T>) return T(wide_unsigned<T>(0) - wide_unsigned<T>(a));
  else return -a;
}
// Truncating division; the most negative value divided by -1 wraps to itself
// instead of trapping. A zero divisor stays the caller's duty.
template <class T>
constexpr T div(T a, T b) {
  if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) >= sizeof(int)) {
    if (b == T(-1)) return neg(a);
  }
  return T(a / b);
}
template <class T>
constexpr T abs(T a) {
  if constexpr (std::is_unsigned_v<T>) return a;
  else if constexpr (std::is_floating_point_v<T>) return std::fabs(a);  // -0.0 becomes 0.0
  else return a < T(0) ? neg(a) : a;
}
// Order of the element type: signed, unsigned or floating; pointers by address.
template <class T>
constexpr bool less(T a, T b) {
  if constexpr (std::is_pointer_v<T>) return std::less<T>()(a, b);
  else return a < b;
}
template <class T>
T byte_swapped(T x) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &x, sizeof(T));
  for (size_t i = 0; i < sizeof(T) / 2; ++i) {
    unsigned char t = b[i];
    b[i] = b[sizeof(T) - 1 - i];
    b[sizeof(T) - 1 - i] = t;
  }
  std::memcpy(&x, b, sizeof(T));
  return x;
}

}  // namespace element_ops
