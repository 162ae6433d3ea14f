// The one model of every plain 1-based vector family: header, storage, growth,
// reference flag, accounting on the calling thread, and the life-cycle vocabulary.
//
// Making a new family: derive from the layer that fits, naming the family and its
// element type, and give the two texts the model reads:
//
//   class bvector : public vector_arith<bvector, uint8_t> {
//    public:
//     static constexpr const char* kName = "bvector";                // messages
//     static constexpr const char* kCreateTrace = "bvector::create";  // trace name
//     using vector_arith::vector_arith;                                // (len, cap)
//   };
//
// Layers, each adding to the one before:
//   vector_model  create, release, resize, move, copy, fill, pop, push, push2, push3,
//                 print, print_labelled, print_hex
//   vector_list   finding, inserting, removing and ordering (vector_list.h)
//   vector_arith  element-wise arithmetic, ramp, byte swapping (vector_arith.h)
//   real_vector   range and worker-pool kernels and sums of floating families
//                 (real_vector.h)
// A family may also define static put_value(FILE*, const T&, int p) and
// put_hex(FILE*, const T&, int p) to print its elements in its own format, and
// hide any member with its own where its Part differs. Nested forms (X2, X3, X4)
// come from nested_vector.h.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "baselib/containers/vector_support.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

enum class container_kind { plain, pair_list, nested };

template <class Derived, class Inner>
class nested_vector;

template <class Derived, class T>
class vector_model {
 public:
  using value_type = T;
  static constexpr container_kind kKind = container_kind::plain;
  static constexpr int kGrowMin = 8;
  static constexpr int kGrowRatio = 4;
  static constexpr int kBase = 1;

  // Header: storage of capacity+1 elements (element 0 unused), length, and the
  // capacity in bits 4..31 with the reference flag in bits 0..3.
  T* buf = nullptr;
  int32_t len = 0;
  int32_t capflag = 0;

  vector_model() = default;
  vector_model(int n, int cap) { create(n, cap); }
  // A view never frees what it views; an owning vector frees its storage.
  ~vector_model() {
    if (!is_reference()) free_storage();
  }
  vector_model(const vector_model&) = delete;
  vector_model& operator=(const vector_model&) = delete;

  int capacity() const { return capflag >> 4; }
  int ref_flag() const { return ((capflag & 15) ^ 8) - 8; }
  bool is_reference() const { return (capflag & 15) != 0; }
  int length() const { return len; }
  T& operator[](int i) { return buf[i]; }
  const T& operator[](int i) const { return buf[i]; }

  void create(int n, int cap) {
    TRACE(Derived::kCreateTrace);
    int c = vector_support::checked_capacity(Derived::kName, std::max<int64_t>(n, cap));
    if (c <= 0) {
      buf = nullptr;
      capflag = 0;
      len = n;
      return;
    }
    // The length is set only once the storage is made: a failed allocation leaves
    // no length past the capacity for a destructor or a loop to walk.
    buf = new T[c + 1]();
    account(c, 1);
    capflag = c << 4;
    len = n;
  }

  void release() {
    if (is_reference()) vector_support::reference_error(Derived::kName, "Release");
    free_storage();
  }

  // Sets the length, growing storage to max(n, cap) when needed; never shrinks,
  // so values beyond a shortened length come back when it is lengthened again.
  int resize(int n, int cap = -1) {
    if (is_reference()) {
      vector_support::log_reference_header(this, len, capacity(), buf, ref_flag());
      vector_support::reference_error(Derived::kName, "Resize");
    }
    int64_t want = std::max<int64_t>(n, cap);
    int old = capacity();
    if (old == 0) {
      create(n, static_cast<int>(std::min<int64_t>(want, INT32_MAX)));
      return len;
    }
    if (want > old) {
      int c = vector_support::checked_capacity(Derived::kName, want);
      T* grown = new T[c + 1];
      std::copy(buf, buf + old + 1, grown);
      std::fill(grown + old + 1, grown + c + 1, T());
      delete[] buf;
      account(old, -1);
      account(c, 1);
      buf = grown;
      capflag = (c << 4) | (capflag & 15);
    }
    len = n;
    return len;
  }

  void move(Derived& other) {
    if (&other == &self()) return;  // taking over itself would empty it
    if (capacity() > 0) release();
    take_header(other);
  }

  Derived& copy(const Derived& other) {
    if (&other == &self()) return self();
    if (capacity() < other.len) resize(other.len, other.capacity());
    std::copy(other.buf + kBase, other.buf + kBase + other.len, buf + kBase);
    len = other.len;
    return self();
  }

  Derived& fill(T x) {
    for (int i = kBase; i < kBase + len; ++i) buf[i] = x;
    return self();
  }

  T pop() { return len < 1 ? T() : buf[len--]; }

  int push(T x) {
    int n = len + 1;
    if (n > capacity())
      resize(n, vector_support::grown_capacity(Derived::kName, capacity(), n, kGrowRatio, kGrowMin));
    else
      len = n;
    buf[n] = x;
    return n;
  }
  int push2(T x, T y) {
    push(x);
    return push(y);
  }
  int push3(T x, T y, T z) {
    push(x);
    push(y);
    return push(z);
  }

  void print(FILE* file, const char* label, int p, int perline) const {
    vector_support::print_heading(file, label);
    if (len > 0) print_values(file, label, p, perline, vector_support::row_style::indexed, false);
  }
  void print_labelled(FILE* file, const char* label, int p, int perline) const {
    if (len > 0) print_values(file, label, p, perline, vector_support::row_style::labelled, false);
    else vector_support::print_empty_label(file, label);
  }
  void print_hex(FILE* file, const char* label, int p, int perline) const {
    vector_support::print_rows(file, label, len, perline, vector_support::row_style::labelled, true,
                               [&](int i) { Derived::put_hex(file, buf[i], p); });
  }

  // Default element formats: integers "%*d", reals as number text, pointers "%*p".
  static void put_value(FILE* file, const T& x, int p) {
    if constexpr (std::is_pointer_v<T>) {
      std::fprintf(file, "%*p", p, static_cast<const void*>(x));
    } else if constexpr (std::is_integral_v<T>) {
      std::fprintf(file, "%*d", p, static_cast<int>(x));
    } else if constexpr (std::is_floating_point_v<T>) {
      bstring text;
      text.from_real(static_cast<double>(x), p, false, false);
      std::fputs(text.c_str(), file);
    } else {
      static_assert(std::is_arithmetic_v<T>, "this family must give its own put_value");
    }
  }
  // The element's bit pattern in hexadecimal.
  static void put_hex(FILE* file, const T& x, int p) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8, "this family must give its own put_hex");
    using bits_t = std::conditional_t<sizeof(T) == 1, uint8_t,
                   std::conditional_t<sizeof(T) == 2, uint16_t,
                   std::conditional_t<sizeof(T) <= 4, uint32_t, uint64_t>>>;
    bits_t bits = 0;
    std::memcpy(&bits, &x, sizeof(T));
    std::fprintf(file, "%*llx", p, static_cast<unsigned long long>(bits));
  }

 protected:
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  // Adds (sign 1) or subtracts (sign -1) the bytes of capacity+1 elements.
  static void account(int capacity, int sign) {
    account_bytes(sign * static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(T)));
  }

  // Takes the other header's fields as they are and leaves it empty; this
  // header must hold no storage.
  void take_header(Derived& other) {
    buf = other.buf;
    len = other.len;
    capflag = other.capflag;
    other.buf = nullptr;
    other.len = 0;
    other.capflag = 0;
  }

  void free_storage() {
    int c = capacity();
    T* old = buf;
    buf = nullptr;
    len = 0;
    capflag = 0;
    if (c > 0) {
      delete[] old;
      account(c, -1);
    }
  }

  void print_values(FILE* file, const char* label, int p, int perline, vector_support::row_style style,
                    bool at_least_one) const {
    vector_support::print_rows(file, label, len, perline, style, at_least_one,
                               [&](int i) { Derived::put_value(file, buf[i], p); });
  }

  template <class, class>
  friend class nested_vector;
};
