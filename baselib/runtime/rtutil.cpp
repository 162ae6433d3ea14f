// Free functions of the runtime core.
#include "baselib/runtime/rtutil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <cstring>

#include "baselib/runtime/exception.h"

// The result is never null: a null path or a failed open gives stdout.
FILE* open_output_file(const char* path) {
  if (!path) return stdout;
  // Emptied as it opens, then only added to: a second program that opens the same log
  // empties it too, and each then writes at the end, never over the other's lines or
  // past the end into a gap of zeros. Whole lines go out at once, so lines stay whole.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  FILE* f = fd >= 0 ? fdopen(fd, "a") : nullptr;
  if (!f) {
    // A failed fdopen does not take over the descriptor, so it is closed here.
    if (fd >= 0) close(fd);
    return stdout;
  }
  std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
  return f;
}

void close_output_file(FILE* stream) {
  if (!stream) return;
  std::fflush(stream);
  // The standard streams are only flushed, since open_output_file may have handed out stdout and
  // others still write to it.
  if (stream != stdout && stream != stderr) std::fclose(stream);
}

char* charcopy(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  // Zeroed, with two bytes past the text, so it ends in two zeros; charcat keeps that up.
  char* c = static_cast<char*>(std::calloc(n + 2, 1));
  if (!c) throw std::bad_alloc();
  if (n) std::memcpy(c, text, n);
  return c;
}

char* charcat(char* owned, const char* text) {
  if (!owned) return charcopy(text);
  if (!text) return owned;
  size_t a = std::strlen(owned), b = std::strlen(text);
  // The block may move, so the old pointer is dead once this succeeds, and text must not point
  // into it.
  char* c = static_cast<char*>(std::realloc(owned, a + b + 2));
  if (!c) throw std::bad_alloc();  // the caller still owns its text
  std::memcpy(c + a, text, b + 1);
  c[a + b + 1] = 0;
  return c;
}

double maxf(double a, double b, double c) {
  double m = a > b ? a : b;
  return m > c ? m : c;
}

int maxi(int a, int b, int c) {
  int m = a > b ? a : b;
  return m > c ? m : c;
}

double pow10(int16_t n) {
  static const double table[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (n < 0) return 1.0 / pow10(static_cast<int16_t>(-n));
  if (n <= 9) return table[n];
  // The halves add up to n: 25 splits into 12 and 13, then 6 and 6, 6 and 7, which the table
  // holds.
  int16_t h = static_cast<int16_t>(n >> 1);
  return pow10(h) * pow10(static_cast<int16_t>(n - h));
}

double pow2(uint16_t n) {
  static const double low[16] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
  // The remainder comes from the table and each 16 in n multiplies by 65536: 20 gives 16 * 65536 =
  // 1048576. From 1024 on the result is infinity.
  double r = low[n % 16];
  for (int i = 0; i < n / 16; ++i) r *= 65536.0;
  return r;
}

double ipow(double x, int n) {
  // Negated as unsigned, because the lowest int has no positive counterpart.
  unsigned k = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  double r = 1, b = x;
  // Squares b for each binary digit of k and multiplies in those that are set: for 5, binary 101,
  // r takes x and then x^4.
  while (k) {
    if (k & 1) r *= b;
    b *= b;
    k >>= 1;
  }
  if (n >= 0) return r;
  // A negative power of zero, or of a value whose power is tiny, gives 1e300 with the sign of r
  // instead of a division by zero.
  if (std::abs(r) > 1e-300) return 1.0 / r;
  return r >= 0 ? 1e300 : -1e300;
}

int32_t pow2_checked(uint16_t n) {
  if (n > 31) raise_uncle("BAD POWER OF 2");
  // 31 sets the sign bit, so that result is negative.
  return static_cast<int32_t>(1u << n);
}

int bit_test(const uint32_t* w, int i) { return (w[i / 32] & (0x80000000u >> (i % 32))) ? 1 : 0; }
void bit_set(uint32_t* w, int i) { w[i / 32] |= 0x80000000u >> (i % 32); }
void bit_clear(uint32_t* w, int i) { w[i / 32] &= ~(0x80000000u >> (i % 32)); }

// Both ends are included, counted from the top bit as in bit_test: bits 4 to 7 of 0xA5000000 are
// 5.
uint32_t bit_field(uint32_t word, int first, int last) {
  if (first < 0) first = 0;
  if (last > 31) last = 31;
  if (last < first) return 0;
  int width = last - first + 1;
  uint32_t shifted = word >> (31 - last);
  // Shifting a 32-bit one by 32 is undefined, so the full width skips the mask.
  return width >= 32 ? shifted : shifted & ((1u << width) - 1);
}

uint32_t bit_reverse(uint32_t w) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) {
    r = (r << 1) | (w & 1);
    w >>= 1;
  }
  return r;
}

// count is in four-byte values, not bytes. Working bytewise, it needs no alignment.
void swap_bytes32(void* buffer, int count) {
  auto* b = static_cast<unsigned char*>(buffer);
  for (int i = 0; i < count; ++i, b += 4) {
    unsigned char t0 = b[0], t1 = b[1];
    b[0] = b[3];
    b[1] = b[2];
    b[2] = t1;
    b[3] = t0;
  }
}

void swap_bytes16(void* buffer, int count) {
  auto* b = static_cast<unsigned char*>(buffer);
  for (int i = 0; i < count; ++i, b += 2) {
    unsigned char t = b[0];
    b[0] = b[1];
    b[1] = t;
  }
}

int find_char(const char* a, char v, int n) {
  // n is the last index, not the length, so n + 1 elements are read.
  for (int i = 0; i <= n; ++i)
    if (a[i] == v) return i;
  return 0;
}

int find_short(const int16_t* a, int16_t v, int n) {
  for (int i = 0; i <= n; ++i)
    if (a[i] == v) return i;
  return 0;
}

int find_int(const int32_t* a, int32_t v, int n) {
  for (int i = 0; i <= n; ++i)
    if (a[i] == v) return i;
  return 0;
}
