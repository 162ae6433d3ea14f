// Element-wise arithmetic of the numeric vector families, with ramps and byte swapping.
//
// Every loop is written once over a range first..last; the whole-vector forms
// run it over 1..len. The range forms are protected here and made public by the
// families that offer them (real_vector.h).
#pragma once
#include <algorithm>

#include "baselib/containers/element_ops.h"
#include "baselib/containers/vector_list.h"
#include "baselib/runtime/exception.h"

template <class Derived, class T>
class vector_arith : public vector_list<Derived, T> {
  using list = vector_list<Derived, T>;

 public:
  using list::buf;
  using list::capacity;
  using list::copy;
  using list::kBase;
  using list::len;
  using list::list;
  using list::push;
  using list::resize;

  Derived& negate() { return negate(kBase, len); }
  Derived& abs() { return abs(kBase, len); }
  Derived& add(const Derived& o) { return add(o, kBase, len); }
  Derived& sub(const Derived& o) { return sub(o, kBase, len); }
  Derived& mul(const Derived& o) { return mul(o, kBase, len); }
  Derived& div(const Derived& o) { return div(o, kBase, len); }
  Derived& addw(T w, const Derived& o) { return addw(w, o, kBase, len); }
  Derived& subw(T w, const Derived& o) { return subw(w, o, kBase, len); }
  Derived& addc(T x) { return addc(x, kBase, len); }
  Derived& subc(T x) { return subc(x, kBase, len); }
  Derived& mulc(T x) { return mulc(x, kBase, len); }
  Derived& divc(T x) { return divc(x, kBase, len); }
  Derived& rsubc(T x) {
    return each(kBase, len, [x](T& e, int) { e = element_ops::sub(x, e); });
  }

  // this = a op b element by element, taking the length of a.
  Derived& sum(const Derived& a, const Derived& b) { return size_for(a, b).sum(a, b, kBase, a.len); }
  Derived& diff(const Derived& a, const Derived& b) { return size_for(a, b).diff(a, b, kBase, a.len); }
  Derived& prod(const Derived& a, const Derived& b) { return size_for(a, b).prod(a, b, kBase, a.len); }
  Derived& quot(const Derived& a, const Derived& b) { return size_for(a, b).quot(a, b, kBase, a.len); }

  Derived& abs_of(const Derived& o) {
    if (len != o.len) resize(o.len, -1);
    return abs_range_of(o, kBase, len);
  }
  // Each element of other with its bytes in reverse order (the other byte order).
  Derived& copy_swapped(const Derived& o) {
    if (len != o.len || capacity() < o.capacity()) resize(o.len, o.capacity());
    return copy_swapped(o, kBase, len);
  }

  // An arithmetic sequence from first by step that ends exactly at last.
  int ramp(T first, T step, T last) {
    int n = ramp_count(static_cast<double>(first), static_cast<double>(step), static_cast<double>(last));
    if (len != 0 || capacity() < n) resize(0, n);
    for (int k = 0; k < n - 1; ++k) push(element_ops::add(first, element_ops::mul(static_cast<T>(k), step)));
    return push(last);
  }

 protected:
  Derived& self() { return static_cast<Derived&>(*this); }

  template <class F>
  Derived& each(int first, int last, const F& f) {
    T* b = buf;
    for (int i = first; i <= last; ++i) f(b[i], i);
    return self();
  }

  Derived& negate(int first, int last) {
    return each(first, last, [](T& e, int) { e = element_ops::neg(e); });
  }
  Derived& abs(int first, int last) {
    return each(first, last, [](T& e, int) { e = element_ops::abs(e); });
  }
  Derived& add(const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [ob](T& e, int i) { e = element_ops::add(e, ob[i]); });
  }
  Derived& sub(const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [ob](T& e, int i) { e = element_ops::sub(e, ob[i]); });
  }
  Derived& mul(const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [ob](T& e, int i) { e = element_ops::mul(e, ob[i]); });
  }
  Derived& div(const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [ob](T& e, int i) { e = element_ops::div(e, ob[i]); });
  }
  Derived& addw(T w, const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [w, ob](T& e, int i) { e = element_ops::add(e, element_ops::mul(w, ob[i])); });
  }
  Derived& subw(T w, const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [w, ob](T& e, int i) { e = element_ops::sub(e, element_ops::mul(w, ob[i])); });
  }
  Derived& addc(T x, int first, int last) {
    return each(first, last, [x](T& e, int) { e = element_ops::add(e, x); });
  }
  Derived& subc(T x, int first, int last) {
    return each(first, last, [x](T& e, int) { e = element_ops::sub(e, x); });
  }
  Derived& mulc(T x, int first, int last) {
    return each(first, last, [x](T& e, int) { e = element_ops::mul(e, x); });
  }
  Derived& divc(T x, int first, int last) {
    return each(first, last, [x](T& e, int) { e = element_ops::div(e, x); });
  }
  Derived& copy(const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [ob](T& e, int i) { e = ob[i]; });
  }
  Derived& sum(const Derived& a, const Derived& b, int first, int last) {
    const T *ab = a.buf, *bb = b.buf;
    return each(first, last, [ab, bb](T& e, int i) { e = element_ops::add(ab[i], bb[i]); });
  }
  Derived& diff(const Derived& a, const Derived& b, int first, int last) {
    const T *ab = a.buf, *bb = b.buf;
    return each(first, last, [ab, bb](T& e, int i) { e = element_ops::sub(ab[i], bb[i]); });
  }
  Derived& prod(const Derived& a, const Derived& b, int first, int last) {
    const T *ab = a.buf, *bb = b.buf;
    return each(first, last, [ab, bb](T& e, int i) { e = element_ops::mul(ab[i], bb[i]); });
  }
  Derived& quot(const Derived& a, const Derived& b, int first, int last) {
    const T *ab = a.buf, *bb = b.buf;
    return each(first, last, [ab, bb](T& e, int i) { e = element_ops::div(ab[i], bb[i]); });
  }
  Derived& abs_range_of(const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [ob](T& e, int i) { e = element_ops::abs(ob[i]); });
  }
  Derived& copy_swapped(const Derived& o, int first, int last) {
    const T* ob = o.buf;
    return each(first, last, [ob](T& e, int i) { e = element_ops::byte_swapped(ob[i]); });
  }

  // Sizing of sum..quot: grows to the length of a (with the smaller operand
  // capacity) when this storage is short, then takes the length of a. The
  // operands may be of other families (mixed products).
  template <class A, class B>
  Derived& size_for(const A& a, const B& b) {
    int small = std::min(a.capacity(), b.capacity());
    if (capacity() < b.len && (len != a.len || capacity() < small)) resize(a.len, small);
    if (capacity() < a.len) resize(a.len, -1);  // operands of unequal length must not overrun
    len = a.len;
    return self();
  }

  // Sizing of zaxpy and zaxpby (operation op): x and y must have one length,
  // else the length error labelled "<family>::<op>"; this takes the length of x
  // with at least the smaller operand capacity.
  void size_for_scaled(const Derived& x, const Derived& y, const char* op) {
    if (x.len != y.len) length_error(x.len, y.len, format_text("%s::%s", Derived::kName, op).c_str());
    int small = std::min(x.capacity(), y.capacity());
    if (len != x.len || capacity() < small) resize(x.len, small);
  }

  // Count of a ramp: (last - first) / step + 1.99999 truncated; at most one
  // element (last alone) when that is below 2.
  static int ramp_count(double first, double step, double last) {
    double c = (last - first) / step + 1.99999;
    if (!(c < vector_support::kMaxCapacity + 1.0)) vector_support::capacity_error(Derived::kName, c);
    return c < 1 ? 0 : static_cast<int>(c);
  }
};
