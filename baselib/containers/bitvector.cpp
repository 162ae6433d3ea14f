// Bit vectors: storage, single bits, the member walk, word-wise set operations, printing.
#include "baselib/containers/bitvector.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "baselib/containers/vector_support.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

// Keeps a set of bit numbers in 32-bit words, under a header of buffer, length and capacity.
// create, resize and release handle the storage and pair allocation with byte accounting. Setting
// or clearing a bit past the length lengthens the vector first, while the walk stops at the
// length. The set operations share one in-place loop, combine, over the words that the length
// covers.
constexpr const char* kName = "bitvector";

// Words that hold bit numbers 0..n.
int words_for(int n) { return (n >> 5) + 1; }

// sign is 1 when words are made and -1 when they are freed; the widening comes before the
// multiplication, so a large count cannot overflow int.
void account_words(int words, int sign) { account_bytes(sign * static_cast<int64_t>(words) * 4); }

}  // namespace

void bitvector::create(int n, int cap) {
  TRACE("bitvector::create");
  int want = vector_support::checked_capacity(kName, std::max(n, cap));
  if (want <= 0) {
    buf = nullptr;
    capflag = 0;
    len = n;
    return;
  }
  // The length is set only once the words are made (see vector_model::create).
  int w = words_for(want);
  buf = new uint32_t[w]();
  account_words(w, 1);
  // Capacity is the last bit number of the last word, kept above four low bits: n = 40 takes 2
  // words, so capacity 63.
  capflag = (32 * w - 1) << 4;
  len = n;
}

// Storage only grows here. A smaller n just lowers len, and the bits beyond it stay in the words.
void bitvector::resize(int n, int cap) {
  TRACE("bitvector::resize");
  int want = std::max(n, cap);
  if (!buf) {
    create(n, want);
    return;
  }
  if (want > capacity()) {
    int old = words();
    int w = words_for(vector_support::checked_capacity(kName, want));
    // The new words start at zero, so only the old ones need copying; if the allocation throws,
    // the vector is still unchanged.
    uint32_t* grown = new uint32_t[w]();
    std::memcpy(grown, buf, sizeof(uint32_t) * old);
    delete[] buf;
    account_words(old, -1);
    account_words(w, 1);
    buf = grown;
    capflag = ((32 * w - 1) << 4) | (capflag & 15);
  }
  len = n;
}

void bitvector::release() {
  TRACE("bitvector::release");
  if (buf) {
    // words() reads buf and capflag, so the count is taken before they are cleared.
    account_words(words(), -1);
    delete[] buf;
  }
  buf = nullptr;
  len = 0;
  capflag = 0;
}

void bitvector::take_header(bitvector& other) {
  buf = other.buf;
  len = other.len;
  capflag = other.capflag;
  other.buf = nullptr;
  other.len = 0;
  other.capflag = 0;
}

bitvector& bitvector::move(bitvector& other) {
  // Without this test a self-move would free the very words it is about to take.
  if (&other == this) return *this;
  if (buf) release();
  take_header(other);
  return *this;
}

bitvector& bitvector::copy(const bitvector& other) {
  if (&other == this) return *this;
  // Equal lengths without storage here still need storage for other's words.
  if (other.len != len || (!buf && other.buf)) resize(other.len, other.capacity());
  if (!buf) return *this;
  int n = std::min({other.used_words(), other.words(), words()});
  std::memcpy(buf, other.buf, sizeof(uint32_t) * n);
  // Words past the copied ones are zeroed, so no old bits reappear when the length grows later.
  std::fill(buf + n, buf + words(), 0u);
  return *this;
}

void bitvector::make_room(int i) {
  if (i > len) resize(i, i);
  // Bit 0 of a vector without storage: create(0, 0) would allocate nothing.
  if (!buf) {
    int keep = len;
    create(0, 1);
    len = keep;
  }
}

void bitvector::set(int i) {
  if (i < 0) return;
  make_room(i);
  // Bit 37 is in word 1 under 0x80000000 >> 5, which is 0x04000000.
  buf[i >> 5] |= 0x80000000u >> (i & 31);
}

void bitvector::unset(int i) {
  if (i < 0) return;
  if (i > len) resize(i, i);
  if (buf) buf[i >> 5] &= ~(0x80000000u >> (i & 31));
}

// Tests single bits up to the next word boundary, then skips zero words whole. With bits 5 and 66
// set and len 70, next(5, none) tests 6 to 31, skips word 1 and finds two leading zeros in word 2,
// giving 64 + 2 = 66. Starting from -1 includes bit 0.
int bitvector::next(int i, int none) const {
  if (!buf) return none;
  ++i;
  while (i & 31) {
    if (i > len) return none;
    if (test(i)) return i;
    ++i;
  }
  for (int w = i >> 5, last = len >> 5; w <= last; ++w, i += 32) {
    uint32_t word = buf[w];
    if (word == 0) continue;
    int bit = i + std::countl_zero(word);
    return bit > len ? none : bit;
  }
  return none;
}

int bitvector::count() const {
  int n = 0;
  for (int w = 0, end = used_words(); w < end; ++w) n += std::popcount(buf[w]);
  return n;
}

void bitvector::clear() { fill(0); }

// Covers the whole storage, not just the words up to len; len itself stays.
void bitvector::fill(uint32_t w) { std::fill(buf, buf + words(), w); }

void bitvector::set_range(int a, int b) {
  if (!buf || a < 0 || b < 0) return;
  int p = a & 31, q = b & 31;
  int wa = std::min(a, len) >> 5, wb = std::min(b, len) >> 5;
  if (wa == wb) {
    buf[wa] |= range_mask(p, q);
    return;
  }
  // For 30..65 within the length, word 0 gets its last two bits, word 1 all 32, and word 2 its
  // first two.
  buf[wa] |= range_mask(p, 31);
  for (int w = wa + 1; w < wb; ++w) buf[w] = 0xffffffffu;
  buf[wb] |= range_mask(0, q);
}

template <class Op>
uint32_t bitvector::combine(const bitvector& other, Op op) {
  if (other.len <= 0) return 0;
  int n = used_words();
  // Reading past other's storage would be out of bounds: refuse it.
  if (other.words() < n) incompatible_length(len, other.len);
  uint32_t any = 0;
  // Collects the resulting words, so the return value is nonzero exactly when some bit is left in
  // them.
  for (int w = 0; w < n; ++w) any |= (buf[w] = op(buf[w], other.buf[w]));
  return any;
}

bitvector& bitvector::or_with(const bitvector& other) {
  combine(other, [](uint32_t a, uint32_t b) { return a | b; });
  return *this;
}

bitvector& bitvector::and_with(const bitvector& other) {
  combine(other, [](uint32_t a, uint32_t b) { return a & b; });
  return *this;
}

uint32_t bitvector::and_any(const bitvector& other) {
  return combine(other, [](uint32_t a, uint32_t b) { return a & b; });
}

bitvector& bitvector::xor_with(const bitvector& other) {
  combine(other, [](uint32_t a, uint32_t b) { return a ^ b; });
  return *this;
}

bitvector& bitvector::and_not(const bitvector& other) {
  combine(other, [](uint32_t a, uint32_t b) { return a & ~b; });
  return *this;
}

bitvector& bitvector::not_and(const bitvector& other) {
  combine(other, [](uint32_t a, uint32_t b) { return ~a & b; });
  return *this;
}

void bitvector::print(FILE* file, const char* label) const {
  std::fprintf(file, "        %s\n", label ? label : "");
  if (!buf) return;
  // print_rows counts from 1 but the words from 0, hence buf[i - 1].
  vector_support::print_rows(file, "", used_words(), 10, vector_support::row_style::indexed, true,
                             [&](int i) { std::fprintf(file, " %08x", buf[i - 1]); });
}

void bitvector::incompatible_length(int n, int m) {
  raise_trap(format_text("Incompatible Length %d::%d in bitvector", n, m).c_str());
}
