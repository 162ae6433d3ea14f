// Tokenizer base: integers in any base up to 16, hexadecimal "0x", and reals.
#include "baselib/runtime/btoken.h"

#include <cmath>

#include "baselib/runtime/rtutil.h"

namespace {

constexpr int kNoDigit = 99;
// Significant digits after which a fraction's further digits cannot change the double.
constexpr int kFractionDigits = 19;
// Fraction digits counted at most: beyond it the fraction's weight is below any double.
constexpr int kFractionPlaces = 30000;
constexpr int kExponentLimit = 299;

int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return kNoDigit;
}

bool is_decimal(int c) { return c >= '0' && c <= '9'; }

}  // namespace

void btoken::scan_number(int first) {
  // Unsigned, so that a value past the signed range wraps instead of
  // overflowing; it is still reported as too long.
  uint64_t value = static_cast<uint64_t>(first - '0');
  constexpr uint64_t kLargest = static_cast<uint64_t>(INT64_MAX);
  int count = first == '0' ? 0 : 1;
  int work_base = base;
  kind = kInt;
  ch = ' ';
  for (;;) {
    int c = get_char() & 0xFF;
    int d = digit_value(c);
    if (d < work_base) {
      if (count > 0 || d > 0) {
        if (++count == 20) error = 3;
      }
      if (value > (kLargest - static_cast<uint64_t>(d)) / static_cast<uint64_t>(work_base)) error = 3;
      value = value * static_cast<uint64_t>(work_base) + static_cast<uint64_t>(d);
      continue;
    }
    int_value = static_cast<int64_t>(value);
    if (c == '.') {
      int n = get_char() & 0xFF;
      unget_char(n);
      if (n == '.') {
        unget_char(c);  // "1..5": a range, not a real
        return;
      }
      scan_real(get_char() & 0xFF, true);
      return;
    }
    if (c == 'E' || c == 'e') {
      scan_real(c, false);
      return;
    }
    if ((c == 'X' || c == 'x') && value == 0) {
      work_base = 16;
      count = 0;
      ch = 'x';
      continue;
    }
    unget_char(c);
    return;
  }
}

// c is the first character after the integer part (after the '.' when there is
// a fraction). The integer part is in int_value.
void btoken::scan_real(int c, bool fraction) {
  kind = kReal;
  double r = static_cast<double>(int_value);
  double f = 0;
  int k = 0, significant = 0;
  if (fraction) {
    for (; is_decimal(c); c = get_char() & 0xFF) {
      if (significant >= kFractionDigits || k >= kFractionPlaces) continue;
      f = f * 10 + (c - '0');
      ++k;
      if (f > 0) ++significant;
    }
  }
  int x = 0;
  bool negative = false;
  if (c == 'E' || c == 'e') {
    c = get_char() & 0xFF;
    if (c == '-' || c == '+') {
      negative = c == '-';
      c = get_char() & 0xFF;
    }
    bool any = false;
    for (; is_decimal(c); c = get_char() & 0xFF) {
      any = true;
      if (x <= kExponentLimit) x = x * 10 + (c - '0');
    }
    if (!any) error = 5;
  }
  unget_char(c);
  if (x > kExponentLimit) {
    real_value = negative ? 0.0 : 1e299;
    return;
  }
  int e = negative ? -x : x;
  real_value = r * pow10(static_cast<int16_t>(e)) + f * pow10(static_cast<int16_t>(e - k));
  // Many digits before a large exponent overflow the double: such a number is held at
  // the same bound as one of too large an exponent, never read as infinite.
  if (!std::isfinite(real_value)) real_value = 1e299;
}
