// The model of the pair lists (ldvector, llvector): two parallel 1-based arrays
// with their own header {len, cap, first array, second array} and no reference flag.
//
// A family derives as  class llvector : public pair_list<llvector, int32_t, int32_t>,
// declares its two array pointers right after the base (so that the header
// reads len, cap, array, array), returns them from array_a() and array_b(), and
// gives kName, kCreateTrace, kResizeTrace, kReleaseTrace, put_entry (one entry
// of its printout) and check_slot0 (called by release; raises when slot 0 of
// either array was written, after clearing it so that it is reported once).
// Its destructor calls destroy().
//
// A list may also run on storage lent by an owner that keeps many lists in one
// block (a sparse matrix packing its rows): slot 0 of the first array then holds
// kLent. Such a list frees and counts nothing; growing beyond its capacity moves
// it to storage of its own, and releasing it only forgets the storage.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "baselib/containers/vector_model.h"

template <class Derived, class A, class B>
class pair_list {
 public:
  static constexpr container_kind kKind = container_kind::pair_list;
  static constexpr int kGrowMin = 8;
  static constexpr int kGrowRatio = 4;
  static constexpr int kBase = 1;

  int32_t len = 0;
  int32_t cap = 0;

  pair_list() = default;
  pair_list(const pair_list&) = delete;
  pair_list& operator=(const pair_list&) = delete;

  static constexpr A kLent = std::numeric_limits<A>::min();

  int capacity() const { return cap; }
  int length() const { return len; }

  bool lent() const { return cap > 0 && a() && a()[0] == kLent; }
  // Runs the list on n entries at as[1..n], bs[1..n] of an owner's block; the
  // list must hold no storage of its own (released or never given any).
  void lend(A* as, B* bs, int n) {
    as[0] = kLent;
    bs[0] = B();
    a() = as;
    b() = bs;
    len = cap = n;
  }

  void create(int n, int c) {
    TRACE(Derived::kCreateTrace);
    int k = vector_support::checked_capacity(Derived::kName, std::max<int64_t>(n, c));
    // The header takes both arrays only once both are made: an allocation that
    // fails leaves an empty list, safe to release, and loses nothing made.
    len = 0;
    cap = 0;
    a() = nullptr;
    b() = nullptr;
    if (k <= 0) {
      len = n;
      return;
    }
    std::unique_ptr<A[]> na(new A[k + 1]());
    B* nb = new B[k + 1]();
    a() = na.release();
    b() = nb;
    cap = k;
    len = n;
    account(k, 1);
  }

  int resize(int n, int c = -1) {
    TRACE(Derived::kResizeTrace);
    int64_t want = std::max<int64_t>(n, c);
    if (cap == 0) {
      create(n, static_cast<int>(std::min<int64_t>(want, INT32_MAX)));
      return len;
    }
    if (want > cap) {
      int k = vector_support::checked_capacity(Derived::kName, want);
      std::unique_ptr<A[]> grown_a(new A[k + 1]());
      B* nb = new B[k + 1]();
      A* na = grown_a.release();
      // A lent list's mark stays behind: slot 0 of its own arrays is zero.
      int from = lent() ? kBase : 0;
      std::copy(a() + from, a() + cap + 1, na + from);
      std::copy(b() + from, b() + cap + 1, nb + from);
      if (from == 0) {
        delete[] a();
        delete[] b();
        account(cap, -1);
      }
      account(k, 1);
      a() = na;
      b() = nb;
      cap = k;
    }
    len = n;
    return len;
  }

  void release() {
    TRACE(Derived::kReleaseTrace);
    if (cap > 0 && a() && b() && !lent()) self().check_slot0();
    free_arrays();
  }

  Derived& copy(const Derived& other) {
    if (&other == &self()) return self();
    if (cap < other.len) resize(other.len, other.cap);
    std::copy(other.a() + kBase, other.a() + kBase + other.len, a() + kBase);
    std::copy(other.b() + kBase, other.b() + kBase + other.len, b() + kBase);
    len = other.len;
    return self();
  }

  int push(A x, B y) {
    int n = len + 1;
    if (n > cap)
      resize(n, vector_support::grown_capacity(Derived::kName, cap, n, kGrowRatio, kGrowMin));
    else
      len = n;
    a()[n] = x;
    b()[n] = y;
    return n;
  }

  void insert_at(int i, A x, B y) {
    if (i > len) {
      push(x, y);
      return;
    }
    push(a()[len], b()[len]);
    for (int k = len - 2; k >= i; --k) set(k + 1, a()[k], b()[k]);
    set(i, x, y);
  }

  void remove_at(int i) {
    if (i < kBase || i >= kBase + len) return;
    for (int k = i; k < kBase + len - 1; ++k) set(k, a()[k + 1], b()[k + 1]);
    --len;
  }

  // Ascending by first member, by exchange.
  void sort() { sort_by(a()); }

  // "\n        %s\n", then rows "%5u | " of entries, at least one row.
  void print(FILE* file, const char* label, int p, int perline) const {
    vector_support::print_heading(file, label);
    vector_support::print_rows(file, label, len, perline, vector_support::row_style::indexed, true,
                               [&](int i) { self().put_entry(file, i, p); });
  }

 protected:
  // Release on destruction: a corrupt slot 0 is reported by the failing
  // release, and the storage is freed all the same.
  void destroy() noexcept {
    try {
      release();
    } catch (const rt_exception&) {
      free_arrays();
    }
  }

  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }
  A*& a() { return self().array_a(); }
  B*& b() { return self().array_b(); }
  A* a() const { return const_cast<Derived&>(self()).array_a(); }
  B* b() const { return const_cast<Derived&>(self()).array_b(); }

  void set(int i, A x, B y) {
    a()[i] = x;
    b()[i] = y;
  }

  static void account(int capacity, int sign) {
    account_bytes(sign * static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(A) + sizeof(B)));
  }

  void free_arrays() {
    int c = lent() ? 0 : cap;
    A* oa = a();
    B* ob = b();
    len = 0;
    cap = 0;
    a() = nullptr;
    b() = nullptr;
    if (c > 0) {
      delete[] oa;
      delete[] ob;
      account(c, -1);
    }
  }

  // Exchange sort on one member; equal members are never exchanged with each other.
  template <class M>
  void sort_by(M* member) {
    for (int i = kBase; i < kBase + len; ++i)
      for (int j = i + 1; j < kBase + len; ++j)
        if (member[j] < member[i]) {
          std::swap(a()[i], a()[j]);
          std::swap(b()[i], b()[j]);
        }
  }

  // Takes the other header's fields and leaves it empty; this one holds nothing.
  void take_header(Derived& other) {
    len = other.len;
    cap = other.cap;
    a() = other.a();
    b() = other.b();
    other.len = 0;
    other.cap = 0;
    other.a() = nullptr;
    other.b() = nullptr;
  }

  template <class, class>
  friend class nested_vector;
};
