// The one model of the nested vector families (X2, X3, X4): a 1-based vector whose
// elements are vectors of the next lower level.
//
// Making a nested family: NESTED_VECTOR_FAMILY(dvector2, dvector); declares the
// class dvector2 over dvector with its texts ("dvector2", "dvector2::Create",
// "dvector2::Release"); NESTED_FAMILY_ON does the same on a layer derived from
// nested_vector. A family with members of its own derives from
// nested_vector<X2, Inner> itself and gives the same three texts.
//
// The inner type may be a plain family (vector_model.h), a pair list
// (pair_list.h) or another nested family. The operations that the inner type
// lacks are absent here too: zaxpy only over inner types with zaxpy, pool forms
// only directly over plain families that have them, no element-wise operations
// over pair lists. Growing moves inner headers and never copies inner values.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "baselib/containers/vector_model.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/exception.h"

namespace nested_detail {

struct no_element {};
template <class I>
struct element_of {
  using type = no_element;
};
template <class I>
  requires requires { typename I::value_type; }
struct element_of<I> {
  using type = typename I::value_type;
};

// Plain families with worker-pool forms.
template <class I>
concept pool_kernels = I::kKind == container_kind::plain && requires(I& a, const I& b, ServiceThreadVector* p) {
  a.add(b, p);
  a.copy(b, p);
};
template <class I>
concept scaled_sums = requires(I& a, const I& b, typename element_of<I>::type s) { a.zaxpy(s, b, b); };

}  // namespace nested_detail

template <class Derived, class Inner>
class nested_vector {
 public:
  using inner_type = Inner;
  using value_type = typename nested_detail::element_of<Inner>::type;
  static constexpr container_kind kKind = container_kind::nested;
  static constexpr int kBase = 1;
  static constexpr bool kPlainInner = Inner::kKind == container_kind::plain;
  static constexpr bool kPairInner = Inner::kKind == container_kind::pair_list;

  // Header: inner vectors items[1..len] of an array of cap+1 (element 0 unused).
  int32_t len = 0;
  int32_t cap = 0;
  Inner* items = nullptr;

  nested_vector() { Create(0, 0); }
  nested_vector(int n, int c) { Create(n, c); }
  // Frees every inner vector and the array; views among them are left alone.
  ~nested_vector() { free_items(); }
  nested_vector(const nested_vector&) = delete;
  nested_vector& operator=(const nested_vector&) = delete;

  int capacity() const { return cap; }
  int length() const { return len; }
  Inner& operator[](int i) { return items[i]; }
  const Inner& operator[](int i) const { return items[i]; }

  // An array of max(n, c)+1 empty inner vectors; applied to empty headers.
  void Create(int n, int c) {
    TRACE(Derived::kCreateTrace);
    int k = vector_support::checked_capacity(Derived::kName, std::max<int64_t>(n, c));
    // The header takes the array only once it is made: an allocation that fails
    // leaves an empty vector, which releases and destroys safely.
    len = 0;
    cap = 0;
    items = nullptr;
    if (k <= 0) {
      len = n;
      return;
    }
    items = new Inner[k + 1];
    cap = k;
    len = n;
    account(k, 1);
  }

  // Frees every inner vector (in ascending order first when all is set, else in
  // descending order) and the array. An inner view raises its family's
  // release error part-way, before the array goes.
  void Release(bool all) {
    TRACE(Derived::kReleaseTrace);
    if (cap > 0) {
      if (all)
        for (int i = kBase; i <= cap; ++i) release_inner(items[i]);
      for (int i = cap; i >= 0; --i) release_inner(items[i]);
      free_items();
    }
    len = 0;
    cap = 0;
    items = nullptr;
  }

  // Sets the length, growing the array to max(n, c) when needed; inner vectors
  // keep their storage (their headers move into the new array).
  int resize(int n, int c = -1) {
    int64_t want = std::max<int64_t>(n, c);
    if (cap == 0) {
      Create(n, static_cast<int>(std::min<int64_t>(want, INT32_MAX)));
      return len;
    }
    if (want > cap) {
      int k = vector_support::checked_capacity(Derived::kName, want);
      Inner* grown = new Inner[k + 1];
      account(k, 1);
      for (int i = 0; i <= cap; ++i) grown[i].take_header(items[i]);
      free_items();
      items = grown;
      cap = k;
    }
    len = n;
    return len;
  }

  // n inner vectors of m elements (or m inner vectors at the deeper levels).
  void resize_all(int n, int m) {
    resize(n, -1);
    for (int i = kBase; i < kBase + len; ++i)
      if (!kPlainInner || items[i].len != m) items[i].resize(m, -1);
  }

  Derived& copy(const Derived& other) {
    if (&other == &self()) return self();
    if (cap < other.len) resize(other.len, other.cap);
    for (int i = kBase; i < kBase + other.len; ++i) items[i].copy(other.items[i]);
    len = other.len;
    return self();
  }

  Derived& copy_each(const Derived& other, ServiceThreadVector* pool)
    requires nested_detail::pool_kernels<Inner>
  {
    for (int i = kBase; i < kBase + len; ++i) items[i].copy(other.items[i], pool);
    return self();
  }

  // Same shape as other with fresh zero values; applied to an empty header.
  void create_like(const Derived& other) {
    Create(other.len, other.cap);
    for (int i = kBase; i <= cap; ++i) {
      if constexpr (Inner::kKind == container_kind::nested) items[i].create_like(other.items[i]);
      else items[i].create(other.items[i].len, other.items[i].capacity());
    }
  }

  Derived& fill(value_type x)
    requires(!kPairInner)
  {
    for (int i = kBase; i < kBase + len; ++i) items[i].fill(x);
    return self();
  }
  // Every allocated inner vector (one level down) gets length 0; storage stays.
  void clear()
    requires(!kPairInner)
  {
    for (int i = kBase; i <= cap; ++i) items[i].len = 0;
  }

  // "%s(%d)" with the label and length, then each inner vector under "%s[%d]"
  // (pair lists print no count line).
  void print(FILE* file, const char* label, int p, int perline) const {
    if constexpr (!kPairInner) std::fprintf(file, "%s(%d)\n", label, len);
    each_label(label, [&](const Inner& v, const char* l) { v.print(file, l, p, perline); });
  }
  void print_labelled(FILE* file, const char* label, int p, int perline) const
    requires(!kPairInner)
  {
    std::fprintf(file, "%s(%d)\n", label, len);
    each_label(label, [&](const Inner& v, const char* l) { v.print_labelled(file, l, p, perline); });
  }
  void print_hex(FILE* file, const char* label, int p, int perline) const
    requires(!kPairInner)
  {
    std::fprintf(file, "%s(%d)\n", label, len);
    each_label(label, [&](const Inner& v, const char* l) { v.print_hex(file, l, p, perline); });
  }

  // ---- element-wise, one inner call per inner vector ----
  Derived& negate() requires(!kPairInner) { return each([](Inner& v, int) { v.negate(); }); }
  Derived& add(const Derived& o) requires(!kPairInner) { return each([&](Inner& v, int i) { v.add(o.items[i]); }); }
  Derived& sub(const Derived& o) requires(!kPairInner) { return each([&](Inner& v, int i) { v.sub(o.items[i]); }); }
  Derived& mul(const Derived& o) requires(!kPairInner) { return each([&](Inner& v, int i) { v.mul(o.items[i]); }); }
  Derived& div(const Derived& o) requires(!kPairInner) { return each([&](Inner& v, int i) { v.div(o.items[i]); }); }
  Derived& addc(value_type x) requires(!kPairInner) { return each([x](Inner& v, int) { v.addc(x); }); }
  Derived& subc(value_type x) requires(!kPairInner) { return each([x](Inner& v, int) { v.subc(x); }); }
  Derived& mulc(value_type x) requires(!kPairInner) { return each([x](Inner& v, int) { v.mulc(x); }); }
  Derived& divc(value_type x) requires(!kPairInner) { return each([x](Inner& v, int) { v.divc(x); }); }

  Derived& sum(const Derived& a, const Derived& b) requires(!kPairInner) {
    return size_for(a, b).each([&](Inner& v, int i) { v.sum(a.items[i], b.items[i]); });
  }
  Derived& diff(const Derived& a, const Derived& b) requires(!kPairInner) {
    return size_for(a, b).each([&](Inner& v, int i) { v.diff(a.items[i], b.items[i]); });
  }
  Derived& prod(const Derived& a, const Derived& b) requires(!kPairInner) {
    return size_for(a, b).each([&](Inner& v, int i) { v.prod(a.items[i], b.items[i]); });
  }
  Derived& quot(const Derived& a, const Derived& b) requires(!kPairInner) {
    return size_for(a, b).each([&](Inner& v, int i) { v.quot(a.items[i], b.items[i]); });
  }

  // Each plain inner zaxpy checks its own operand lengths.
  Derived& zaxpy(value_type s, const Derived& x, const Derived& y)
    requires nested_detail::scaled_sums<Inner>
  {
    resize(x.len, std::min(x.cap, y.cap));
    return each([&](Inner& v, int i) { v.zaxpy(s, x.items[i], y.items[i]); });
  }

  // ---- pool forms: every inner loop is split over the workers in turn ----
  Derived& negate(ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> { return each([p](Inner& v, int) { v.negate(p); }); }
  Derived& add(const Derived& o, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return each([&](Inner& v, int i) { v.add(o.items[i], p); });
  }
  Derived& sub(const Derived& o, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return each([&](Inner& v, int i) { v.sub(o.items[i], p); });
  }
  Derived& mul(const Derived& o, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return each([&](Inner& v, int i) { v.mul(o.items[i], p); });
  }
  Derived& div(const Derived& o, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return each([&](Inner& v, int i) { v.div(o.items[i], p); });
  }
  Derived& addc(value_type x, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return each([x, p](Inner& v, int) { v.addc(x, p); });
  }
  Derived& subc(value_type x, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return each([x, p](Inner& v, int) { v.subc(x, p); });
  }
  Derived& mulc(value_type x, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return each([x, p](Inner& v, int) { v.mulc(x, p); });
  }
  Derived& divc(value_type x, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return each([x, p](Inner& v, int) { v.divc(x, p); });
  }
  Derived& sum(const Derived& a, const Derived& b, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return size_for(a, b).each([&](Inner& v, int i) { v.sum(a.items[i], b.items[i], p); });
  }
  Derived& diff(const Derived& a, const Derived& b, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return size_for(a, b).each([&](Inner& v, int i) { v.diff(a.items[i], b.items[i], p); });
  }
  Derived& prod(const Derived& a, const Derived& b, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return size_for(a, b).each([&](Inner& v, int i) { v.prod(a.items[i], b.items[i], p); });
  }
  Derived& quot(const Derived& a, const Derived& b, ServiceThreadVector* p) requires nested_detail::pool_kernels<Inner> {
    return size_for(a, b).each([&](Inner& v, int i) { v.quot(a.items[i], b.items[i], p); });
  }

 protected:
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  static void account(int capacity, int sign) {
    account_bytes(sign * static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(Inner)));
  }

  static void release_inner(Inner& v) {
    if (v.capacity() <= 0) return;
    if constexpr (Inner::kKind == container_kind::nested) v.Release(true);
    else v.release();
  }

  // Deletes the array (each inner vector's destructor frees what it owns).
  void free_items() {
    if (cap <= 0) return;
    int c = cap;
    Inner* old = items;
    items = nullptr;
    cap = 0;
    delete[] old;
    account(c, -1);
  }

  // Takes the other header's fields and leaves it empty; this one holds nothing.
  void take_header(Derived& other) {
    len = other.len;
    cap = other.cap;
    items = other.items;
    other.len = 0;
    other.cap = 0;
    other.items = nullptr;
  }

  template <class F>
  Derived& each(const F& f) {
    for (int i = kBase; i < kBase + len; ++i) f(items[i], i);
    return self();
  }
  template <class F>
  void each_label(const char* label, const F& f) const {
    for (int i = kBase; i < kBase + len; ++i) f(items[i], format_text("%s[%d]", label, i).c_str());
  }

  // sum..quot: grows when short of b, then takes the length of a.
  Derived& size_for(const Derived& a, const Derived& b) {
    if (cap < b.len) resize(a.len, std::min(a.cap, b.cap));
    if (cap < a.len) resize(a.len, -1);  // operands of unequal length must not overrun
    len = a.len;
    return self();
  }

  template <class, class>
  friend class nested_vector;
};

// Declares the nested family NAME over INNER on the nested layer LAYER
// (nested_vector or a layer derived from it), named after itself.
#define NESTED_FAMILY_ON(LAYER, NAME, INNER)                        \
  class NAME : public LAYER<NAME, INNER> {                          \
   public:                                                          \
    static constexpr const char* kName = #NAME;                     \
    static constexpr const char* kCreateTrace = #NAME "::Create";   \
    static constexpr const char* kReleaseTrace = #NAME "::Release"; \
    using LAYER::LAYER;                                             \
  }

#define NESTED_VECTOR_FAMILY(NAME, INNER) NESTED_FAMILY_ON(nested_vector, NAME, INNER)
