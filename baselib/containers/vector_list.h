// Finding, inserting, removing and ordering: the list vocabulary of the vector families.
#pragma once
#include "baselib/containers/element_ops.h"
#include "baselib/containers/index_heap_sort.h"
#include "baselib/containers/vector_model.h"

template <class Derived, class T>
class vector_list : public vector_model<Derived, T> {
  using model = vector_model<Derived, T>;

 public:
  using model::buf;
  using model::kBase;
  using model::len;
  using model::model;
  using model::push;

  // Index of the first element equal to x, else 0.
  int find(T x) const {
    for (int i = kBase; i < kBase + len; ++i)
      if (buf[i] == x) return i;
    return 0;
  }
  // Index of the first element equal to x or to -x. The negation is taken in the
  // promoted type: it wraps for 32-bit unsigned elements, while a byte or 16-bit
  // unsigned element never equals a negative number.
  int find_abs(T x) const {
    auto y = element_ops::neg(+x);
    for (int i = kBase; i < kBase + len; ++i)
      if (buf[i] == x || buf[i] == y) return i;
    return 0;
  }

  // Zero never enters; an element already present gives its index.
  int push_unique(T x) {
    if (x == T()) return 0;
    int k = find(x);
    return k ? k : push(x);
  }
  // Each non-zero element of other not yet present, in order; other may be this vector.
  void merge_unique(const Derived& other) {
    int n = other.len;
    for (int i = kBase; i < kBase + n; ++i) push_unique(other.buf[i]);
  }
  // The distinct non-zero elements of a that occur in b, in their order in a.
  int intersect(const Derived& a, const Derived& b) {
    len = 0;
    for (int i = kBase; i < kBase + a.len; ++i) {
      T x = a.buf[i];
      if (x != T() && b.find(x) && !find(x)) push(x);
    }
    return len;
  }

  void insert_at(int i, T x) {
    if (i > len) {
      push(x);
      return;
    }
    push(buf[len]);  // grows (or fails) before anything moves
    for (int k = len - 2; k >= i; --k) buf[k + 1] = buf[k];
    buf[i] = x;
  }
  // Into an ascending vector: before the first greater element, nothing when equal.
  void insert_sorted(T x) {
    for (int k = kBase; k < kBase + len; ++k) {
      if (buf[k] == x) return;
      if (element_ops::less(x, buf[k])) {
        insert_at(k, x);
        return;
      }
    }
    push(x);
  }
  void insert_sorted_all(const Derived& other) {
    int n = other.len;
    for (int i = kBase; i < kBase + n; ++i) insert_sorted(other.buf[i]);
  }

  void remove(T x) {
    int k = find(x);
    if (k) remove_at(k);
  }
  void remove_at(int i) {
    if (i < kBase || i >= kBase + len) return;
    for (int k = i; k < kBase + len - 1; ++k) buf[k] = buf[k + 1];
    --len;
  }
  // Overwrites the first element equal to x with the last one.
  void remove_swap(T x) {
    int k = find(x);
    if (!k) return;
    buf[k] = buf[len];
    --len;
  }
  // Drops zero elements keeping the order of the others; returns the count kept.
  int compact() {
    int n = 0;
    for (int i = kBase; i < kBase + len; ++i)
      if (buf[i] != T()) buf[kBase + n++] = buf[i];
    len = n;
    return n;
  }
  // Elements i..len move to the front; any i outside 1..len changes nothing.
  int keep_from(int i) {
    if (i < kBase || i >= kBase + len) return len;
    int n = len - i + 1;
    for (int k = 0; k < n; ++k) buf[kBase + k] = buf[i + k];
    len = n;
    return len;
  }

  // Ascending by exchange.
  void sort() {
    for (int i = kBase; i < kBase + len; ++i)
      for (int j = i + 1; j < kBase + len; ++j)
        if (element_ops::less(buf[j], buf[i])) std::swap(buf[i], buf[j]);
  }

  // perm becomes 1..len ordered so that the elements it indexes ascend (heap sort;
  // this vector is unchanged, equal elements end in no guaranteed order).
  template <class Perm>
  void sort_index(Perm& perm) const {
    index_heap_sort(perm, len, [this](int a, int b) { return element_ops::less(buf[a], buf[b]); });
  }
};
