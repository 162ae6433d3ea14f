// Counted string with a 16-bit length and a buffer in steps of 16 bytes.
#pragma once
#include <cstdint>
#include <cstdio>

// Holds a text as three public fields, a length, a limit and a buffer pointer, which bstringvector
// also swaps and clears directly. The number conversions print into a local character array first
// and hand the finished text to assign(). The equality operators rest on compare().
class bstring {
 public:
  // 65519 characters and a closing zero take 65520 bytes, which is 4095 * 16, the largest multiple
  // of 16 that a 16-bit field can hold.
  static constexpr int kMaxText = 65519;

  bstring() : bstring(0, 0) {}
  bstring(int len, int cap);
  bstring(const char* text);  // NOLINT: a C text converts naturally
  bstring(const bstring& other);
  bstring(bstring&& other) noexcept;
  bstring& operator=(const bstring& other);
  bstring& operator=(bstring&& other) noexcept;
  bstring& operator=(const char* text) { return assign(text, 0); }
  ~bstring() { release(); }

  void release();
  void move(bstring& other);
  // Sets the length to len, growing to hold max(len, cap) characters.
  void resize(int len, int cap = 0);

  bstring& assign(const char* text, int n = 0);
  bstring& assign(const bstring& other);
  bstring& append(const char* text, int n = 0);
  bstring& append(const bstring& other);
  bstring& push(char c);
  unsigned char pop();
  bstring& concat(const char* a, const char* b = nullptr, const char* c = nullptr, const char* d = nullptr,
                  const char* e = nullptr, const char* f = nullptr);
  bstring& fill(char c);

  bstring& substr(const bstring& source, int pos, int n);
  bstring& remove(int pos, int n);
  bstring& insert(const bstring& other, int pos);
  int span(const bstring& source, int pos, const char* delimiters);
  int getline(const char* text, int pos);
  bstring& trim();
  bstring& upper();
  bstring& lower();

  int compare(const bstring& other) const;
  int compare(const char* text) const;
  int casecompare(const bstring& other) const;
  int casecompare(const char* text) const;
  int find(const char* text) const;
  int find(const bstring& other) const;
  int casefind(const bstring& other) const;

  uint32_t hash() const;
  uint32_t hash(uint32_t seed) const;
  uint32_t hash16() const;
  uint32_t hash16(uint32_t seed) const;

  bstring& from_int(int value);
  // Right-aligns the number with blanks. A width above 48 is cut to 48 to fit the local array; a
  // number longer than the width is kept whole.
  bstring& from_int(int value, int width);
  bstring& from_hex(unsigned value);
  bstring& from_float_bits(float x, int width);
  // The digits budget includes the point and, unless exponent_outside is set, the exponent, but
  // not the leading sign or blank. With 8 digits 2.5 gives " 2.500000", or " 2.5" with
  // strip_zeros, and 1e7 gives " 1.000e+7". A budget outside 1 to 18 becomes 18.
  bstring& from_real(double x, int digits, bool strip_zeros = false, bool exponent_outside = false);
  bstring& from_double(double x);
  bstring& from_double_trim(double x);

  int to_int() const { return to_int(10); }
  int to_hex_int() const { return to_int(16); }
  int to_int(int base) const;

  void print(FILE* file) const;
  void fput(FILE* file, const char* prefix, const char* suffix) const;
  void dump(FILE* file, const char* prefix, const char* suffix) const;

  // The text; "" for a string without a buffer.
  const char* c_str() const { return buf ? buf : ""; }
  int length() const { return len; }
  bool empty() const { return len == 0; }
  // Counts from 0 without a range check; buf must not be null here, unlike in c_str().
  char& operator[](int i) { return buf[i]; }
  char operator[](int i) const { return buf[i]; }
  bool operator==(const bstring& o) const { return compare(o) == 0; }
  bool operator==(const char* t) const { return compare(t) == 0; }

  uint16_t len = 0;
  uint16_t limit = 0;
  char* buf = nullptr;

 private:
  void grow(int n);
};

uint32_t string_hash(const char* text);
uint32_t string_hash(const char* text, uint32_t seed);
uint32_t string_hash16(const char* text);
uint32_t string_hash16(const char* text, uint32_t seed);
void text_upper(char* text);
void text_lower(char* text);
// Returns the previous setting so that a caller can put it back. The value is shared by all
// threads, starts at 8 and serves from_double() and from_double_trim().
int set_real_digits(int n);
// The width is a minimum: shorter texts get blanks in front, longer ones are not cut.
void fprint_real(FILE* file, double x, int digits, int width);
void fprint_real_line(FILE* file, double x, int digits, int width);
void split_path(const char* path, bstring& dir, bstring& name, bstring& ext, char separator = '/');
