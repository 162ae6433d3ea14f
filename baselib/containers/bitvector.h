// Sets of item numbers kept as bits in 32-bit words, with a fast walk over the members.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/nested_vector.h"

// Bit i lives in word i >> 5 under the mask 0x80000000 >> (i & 31). The header
// is that of the plain vectors, but len is the highest bit number in use and the
// capacity the highest bit number the storage holds; there is no reference flag
// and no growth rule.
class bitvector {
 public:
  // As an inner vector of bitvector2: a plain header whose fill value is a word.
  static constexpr container_kind kKind = container_kind::plain;
  using value_type = uint32_t;

  uint32_t* buf = nullptr;
  int32_t len = 0;
  int32_t capflag = 0;

  bitvector() = default;
  ~bitvector() { release(); }
  bitvector(const bitvector&) = delete;
  bitvector& operator=(const bitvector&) = delete;

  int capacity() const { return capflag >> 4; }
  int length() const { return len; }
  // Storage words: (capacity+1) / 32, 0 without storage.
  int words() const { return buf ? (capacity() + 1) >> 5 : 0; }

  void create(int n, int cap);
  void resize(int n, int cap = -1);
  void release();
  bitvector& move(bitvector& other);
  bitvector& copy(const bitvector& other);

  int test(int i) const {
    if (i > len || i < 0 || !buf) return 0;
    return (buf[i >> 5] & (0x80000000u >> (i & 31))) != 0;
  }
  void set(int i);
  void unset(int i);
  // The smallest set bit above i and not above len, else none.
  int next(int i, int none) const;
  int count() const;
  void clear();
  void fill(uint32_t w);
  void set_range(int a, int b);

  bitvector& or_with(const bitvector& other);
  bitvector& and_with(const bitvector& other);
  // and_with that returns the or of the resulting words.
  uint32_t and_any(const bitvector& other);
  bitvector& xor_with(const bitvector& other);
  bitvector& and_not(const bitvector& other);
  bitvector& not_and(const bitvector& other);

  void print(FILE* file, const char* label) const;

  // Bit positions i..j of one word, position 0 the most significant.
  static uint32_t range_mask(int i, int j) { return (0xffffffffu >> i) & (0xffffffffu << (31 - j)); }
  [[noreturn]] static void incompatible_length(int n, int m);

 private:
  template <class, class>
  friend class nested_vector;

  // Takes the other header's fields and leaves it empty; this one holds nothing.
  void take_header(bitvector& other);
  // Words 0..len >> 5 that the length-bound operations visit.
  int used_words() const { return buf && len >= 0 ? (len >> 5) + 1 : 0; }
  // Storage for bit i (growing the length to i when i is beyond it).
  void make_room(int i);
  template <class Op>
  uint32_t combine(const bitvector& other, Op op);
};

// A vector of bit vectors.
class bitvector2 : public nested_vector<bitvector2, bitvector> {
 public:
  static constexpr const char* kName = "bitvector2";
  static constexpr const char* kCreateTrace = "bitvector2::Create";
  static constexpr const char* kReleaseTrace = "bitvector2::Release";
  using nested_vector::nested_vector;

  // Each inner vector 1..len under the label "%s[%d]"; no count line.
  void print(FILE* file, const char* label) const {
    each_label(label, [&](const bitvector& v, const char* l) { v.print(file, l); });
  }
};
