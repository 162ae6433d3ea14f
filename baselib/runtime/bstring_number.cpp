// Number texts of bstring: integers, hexadecimal, float bits and the real formatter.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/rtutil.h"

namespace {
int default_real_digits = 8;

int exponent_width(int e) {
  int a = e < 0 ? -e : e;
  return a <= 9 ? 3 : a <= 99 ? 4 : a <= 999 ? 5 : 6;
}
}  // namespace

int set_real_digits(int n) {
  int old = default_real_digits;
  default_real_digits = n;
  return old;
}

bstring& bstring::from_int(int value) {
  char t[32];
  std::snprintf(t, sizeof t, "%d", value);
  return assign(t, 0);
}

bstring& bstring::from_int(int value, int width) {
  char t[64];
  if (width > 48) width = 48;
  std::snprintf(t, sizeof t, "%*d", width, value);
  return assign(t, 0);
}

bstring& bstring::from_hex(unsigned value) {
  char t[32];
  std::snprintf(t, sizeof t, "%x", value);
  return assign(t, 0);
}

bstring& bstring::from_float_bits(float x, int width) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  char t[64];
  if (width > 48) width = 48;
  std::snprintf(t, sizeof t, "%*.*x", width, width, bits);
  return assign(t, 0);
}

bstring& bstring::from_real(double x, int digits, bool strip_zeros, bool exponent_outside) {
  if (digits < 1 || digits > 18) digits = 18;
  char work[44];
  int pos = 0;
  work[pos++] = x < 0 ? '-' : ' ';
  if (!std::isfinite(x)) {  // no digits to show
    std::snprintf(work + 1, sizeof work - 1, "%s", std::isnan(x) ? "NaN" : "Inf");
    return assign(work, 0);
  }
  if (x < 0) x = -x;

  int e = 0;
  double m = x;
  if (x >= 1) {
    while (m >= 10 && e < 308) {
      m /= 10;
      ++e;
    }
  } else if (x == 0) {
    m = 0;
  } else {
    while (m < 1 && e > -308) {
      m *= 10;
      --e;
    }
  }
  int w = exponent_width(e);
  int f = exponent_outside ? 0 : w;
  int s = exponent_outside ? e + 2 : e + w;
  bool exp_form = e + 2 > digits || s < 0 || e > 8;

  int k = exp_form ? digits - f - 1 : (e >= 0 ? digits - 1 : digits + e - 1);
  // A budget too small for one mantissa digit still rounds to one digit rather
  // than adding a rounding term larger than the number's own scale.
  if (k < 1) k = 1;
  m += 5.0 / pow10(static_cast<int16_t>(k));
  if (m >= 10) {
    // The shown digits rounded up to a power of ten: the mantissa is exactly 1.
    m = 1;
    ++e;
  }
  if (!exp_form && e < 0) m /= pow10(static_cast<int16_t>(-e));

  const double m0 = m < 10 ? m : 9;
  int n = exp_form && exponent_outside ? digits + w : digits;
  int point_after = !exp_form && e > 0 ? e + 1 : 1;
  int produced = 0;
  bool point_done = false;
  for (int i = 1; i <= n; ++i) {
    if (produced == point_after && !point_done) {
      work[pos++] = '.';
      point_done = true;
      continue;
    }
    int d = static_cast<int>(m);
    if (d > 9) d = 9;
    if (d < 0) d = 0;
    work[pos++] = static_cast<char>('0' + d);
    m = (m - d) * 10;
    ++produced;
  }
  work[pos] = 0;

  // Stripping stops at the point, and never takes the first digit.
  if (!exp_form) {
    if (strip_zeros)
      while (pos > 2 && work[pos - 1] == '0') work[--pos] = 0;
    return assign(work, 0);
  }
  // The exponent ends at the last position and takes its width from the mantissa.
  char etext[8];
  std::snprintf(etext, sizeof etext, "e%c%d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  int ew = static_cast<int>(std::strlen(etext));
  int mant_end = 1 + n - ew;  // index after the mantissa
  if (mant_end < 2) {  // keep one mantissa digit even when the exponent fills the budget
    mant_end = 2;
    work[1] = static_cast<char>('0' + static_cast<int>(m0));
  }
  pos = mant_end;
  if (strip_zeros)
    while (pos > 2 && work[pos - 1] == '0') --pos;
  std::memcpy(work + pos, etext, ew + 1);
  return assign(work, 0);
}

bstring& bstring::from_double(double x) { return from_real(x, default_real_digits, false, false); }
bstring& bstring::from_double_trim(double x) { return from_real(x, default_real_digits, true, false); }

void fprint_real(FILE* file, double x, int digits, int width) {
  bstring t;
  t.from_real(x, digits, false, false);
  std::fprintf(file, "%*s", width, t.c_str());
}

void fprint_real_line(FILE* file, double x, int digits, int width) {
  bstring t;
  t.from_real(x, digits, false, false);
  std::fprintf(file, "%*s\n", width, t.c_str());
}
