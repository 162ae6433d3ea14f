// Kernels of the floating vector families: range forms, worker-pool forms, sums
// accumulated in the family's accumulator type, zaxpy/zaxpby, locate and extremes.
//
// A family names its accumulator (long double for doubles, so that sums keep a
// 64-bit mantissa until they are rounded once) and gets every kernel over it. The pool forms split 1..n over the workers of a
// ServiceThreadVector (job names "<family>::<operation>") and run the plain loop
// when the pool is null or has one worker. Each pool form runs the family's own
// range form on every range, so a family that hides a range form changes its pool
// form too; without a pool it runs the family's own plain form. Partial sums of the workers are added in worker order, so a pooled sum
// depends on the number of workers but never on their timing.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "baselib/containers/vector_arith.h"
#include "baselib/runtime/bthread.h"

// Extremes of a vector: indices of the first minimum and maximum and their values.
template <class T>
struct vector_extremes {
  int32_t min_index = 0;
  int32_t max_index = 0;
  T min = std::numeric_limits<T>::max();
  T max = -std::numeric_limits<T>::max();
};

// One partial sum per worker number 1..count, on the stack for the pools the
// engine makes (at most 24 workers) and on the heap beyond.
class worker_partials {
 public:
  explicit worker_partials(int count) : count_(count) {
    if (count >= static_cast<int>(inline_.size())) heap_.resize(count + 1);
  }
  double& operator[](int worker) { return heap_.empty() ? inline_[worker] : heap_[worker]; }
  int count() const { return count_; }

 private:
  int count_;
  std::array<double, 25> inline_{};
  std::vector<double> heap_;
};

template <class Derived, class T, class Acc>
class real_vector : public vector_arith<Derived, T> {
  using arith = vector_arith<Derived, T>;

 public:
  using arith::arith;
  using arith::buf;
  using arith::capacity;
  using arith::kBase;
  using arith::len;
  using arith::resize;
  // The element-wise operations in their whole, range and (below) pool forms.
  using arith::abs;
  using arith::add;
  using arith::addc;
  using arith::addw;
  using arith::copy;
  using arith::copy_swapped;
  using arith::diff;
  using arith::div;
  using arith::divc;
  using arith::mul;
  using arith::mulc;
  using arith::negate;
  using arith::prod;
  using arith::quot;
  using arith::sub;
  using arith::subc;
  using arith::subw;
  using arith::sum;
  using arith::abs_of;

  Derived& abs_of(const Derived& o, int first, int last) {
    if (len != o.len) resize(o.len, -1);
    return arith::abs_range_of(o, first, last);
  }

  // ---- sums, rounded once from the accumulator ----
  double dot(const Derived& o, int n = 0) const { return dot(o, kBase, n ? n : len); }
  double dot(const Derived& o, int first, int last) const { return double(dot_acc(o, first, last)); }
  double selfdot(int n = 0) const { return self().selfdot(kBase, n ? n : len); }
  double selfdot(int first, int last) const {
    const T* b = buf;
    return double(sum_terms(first, last, [b](int i) { return acc(b[i]) * acc(b[i]); }));
  }
  double total() const {
    acc s = 0;
    for (int i = kBase; i < kBase + len; ++i) s += acc(buf[i]);
    return double(s);
  }
  double mean_abs(int n = 0) const {
    if (n == 0) n = len;
    acc s = 0;
    for (int i = kBase; i < kBase + n; ++i) s += acc(element_ops::abs(buf[i]));
    return double(s / acc(n));
  }
  double mean_square(int n = 0) const { return mean_square(kBase, n ? n : len); }
  double mean_square(int first, int last) const {
    acc s = 0;
    for (int i = first; i <= last; ++i) s += acc(buf[i]) * acc(buf[i]);
    return double(s / acc(last - first + 1));
  }
  // 1: mean absolute value, 2: mean square, 4: mean fourth power; any other
  // type: the largest absolute value. An empty vector gives 0.
  double norm(int16_t type) const {
    if (len <= 0) return 0;
    acc s = 0;
    for (int i = kBase; i < kBase + len; ++i) {
      acc a = acc(element_ops::abs(buf[i]));
      switch (type) {
        case 1: s += a; break;
        case 2: s += a * a; break;
        case 4: s += (a * a) * (a * a); break;
        default: if (a > s) s = a;
      }
    }
    return type == 1 || type == 2 || type == 4 ? double(s / acc(len)) : double(s);
  }

  // ---- scaled sums: formed in the accumulator, rounded once ----
  Derived& zaxpy(T s, const Derived& x, const Derived& y) {
    arith::size_for_scaled(x, y, "zaxpy");
    return zaxpy(s, x, y, kBase, x.len);
  }
  Derived& zaxpy(T s, const Derived& x, const Derived& y, int first, int last) {
    const T *xb = x.buf, *yb = y.buf;
    return arith::each(first, last, [s, xb, yb](T& e, int i) { e = T(acc(s) * acc(xb[i]) + acc(yb[i])); });
  }
  Derived& zaxpby(T s, const Derived& x, T t, const Derived& y) {
    arith::size_for_scaled(x, y, "zaxpby");
    return zaxpby(s, x, t, y, kBase, x.len);
  }
  Derived& zaxpby(T s, const Derived& x, T t, const Derived& y, int first, int last) {
    const T *xb = x.buf, *yb = y.buf;
    return arith::each(first, last,
                       [s, t, xb, yb](T& e, int i) { e = T(acc(s) * acc(xb[i]) + acc(t) * acc(yb[i])); });
  }

  // ---- pool forms ----
  Derived& negate(ServiceThreadVector* p) {
    return pooled(p, len, kernel::negate, [](Derived& d, int f, int l) { d.negate(f, l); });
  }
  Derived& abs(ServiceThreadVector* p) {
    return pooled(p, len, kernel::abs, [](Derived& d, int f, int l) { d.abs(f, l); });
  }
  Derived& add(const Derived& o, ServiceThreadVector* p) {
    return pooled_with(p, o, kernel::add, [&o](Derived& d, int f, int l) { d.add(o, f, l); });
  }
  Derived& sub(const Derived& o, ServiceThreadVector* p) {
    return pooled_with(p, o, kernel::sub, [&o](Derived& d, int f, int l) { d.sub(o, f, l); });
  }
  Derived& mul(const Derived& o, ServiceThreadVector* p) {
    return pooled_with(p, o, kernel::mul, [&o](Derived& d, int f, int l) { d.mul(o, f, l); });
  }
  Derived& div(const Derived& o, ServiceThreadVector* p) {
    return pooled_with(p, o, kernel::div, [&o](Derived& d, int f, int l) { d.div(o, f, l); });
  }
  Derived& addw(T w, const Derived& o, ServiceThreadVector* p) {
    return pooled_with(p, o, kernel::addw, [w, &o](Derived& d, int f, int l) { d.addw(w, o, f, l); });
  }
  Derived& subw(T w, const Derived& o, ServiceThreadVector* p) {
    return pooled_with(p, o, kernel::subw, [w, &o](Derived& d, int f, int l) { d.subw(w, o, f, l); });
  }
  Derived& copy(const Derived& o, ServiceThreadVector* p) {
    if (!is_pooled(p)) return self().copy(o);
    return pooled_with(p, o, kernel::copy, [&o](Derived& d, int f, int l) { d.copy(o, f, l); });
  }
  Derived& addc(T x, ServiceThreadVector* p) {
    return pooled(p, len, kernel::addc, [x](Derived& d, int f, int l) { d.addc(x, f, l); });
  }
  Derived& subc(T x, ServiceThreadVector* p) {
    return pooled(p, len, kernel::subc, [x](Derived& d, int f, int l) { d.subc(x, f, l); });
  }
  Derived& mulc(T x, ServiceThreadVector* p) {
    return pooled(p, len, kernel::mulc, [x](Derived& d, int f, int l) { d.mulc(x, f, l); });
  }
  Derived& divc(T x, ServiceThreadVector* p) {
    return pooled(p, len, kernel::divc, [x](Derived& d, int f, int l) { d.divc(x, f, l); });
  }
  Derived& sum(const Derived& a, const Derived& b, ServiceThreadVector* p) {
    if (!is_pooled(p)) return self().sum(a, b);
    return pooled_with(p, a, kernel::sum, [&a, &b](Derived& d, int f, int l) { d.sum(a, b, f, l); });
  }
  Derived& diff(const Derived& a, const Derived& b, ServiceThreadVector* p) {
    if (!is_pooled(p)) return self().diff(a, b);
    return pooled_with(p, a, kernel::diff, [&a, &b](Derived& d, int f, int l) { d.diff(a, b, f, l); });
  }
  Derived& prod(const Derived& a, const Derived& b, ServiceThreadVector* p) {
    if (!is_pooled(p)) return self().prod(a, b);
    return pooled_with(p, a, kernel::prod, [&a, &b](Derived& d, int f, int l) { d.prod(a, b, f, l); });
  }
  Derived& quot(const Derived& a, const Derived& b, ServiceThreadVector* p) {
    if (!is_pooled(p)) return self().quot(a, b);
    return pooled_with(p, a, kernel::quot, [&a, &b](Derived& d, int f, int l) { d.quot(a, b, f, l); });
  }
  // The caller has sized this vector and both operands to one length.
  Derived& zaxpy(T s, const Derived& x, const Derived& y, ServiceThreadVector* p) {
    if (!is_pooled(p)) return self().zaxpy(s, x, y);
    return pooled(p, len, kernel::zaxpy, [s, &x, &y](Derived& d, int f, int l) { d.zaxpy(s, x, y, f, l); });
  }
  Derived& zaxpby(T s, const Derived& x, T t, const Derived& y, ServiceThreadVector* p) {
    if (!is_pooled(p)) return self().zaxpby(s, x, t, y);
    return pooled(p, len, kernel::zaxpby,
                  [s, t, &x, &y](Derived& d, int f, int l) { d.zaxpby(s, x, t, y, f, l); });
  }
  double dot(const Derived& o, int n, ServiceThreadVector* p) const {
    if (!is_pooled(p)) return self().dot(o, n);
    return pooled_sum(p, n ? n : len, kernel::dot, [&o](const Derived& d, int f, int l) { return d.dot(o, f, l); });
  }
  double selfdot(int n, ServiceThreadVector* p) const {
    if (!is_pooled(p)) return self().selfdot(n);
    return pooled_sum(p, n ? n : len, kernel::selfdot, [](const Derived& d, int f, int l) { return d.selfdot(f, l); });
  }

  // ---- tables and extremes ----
  // Interval k of an ascending table with this[k] <= x < this[k+1]; 1 below the
  // table, len-1 above it. A hint inside the table is tried first and updated.
  int locate(double x, int* hint = nullptr) const {
    int n = len;
    if (!hint) return bisect(x, 0, 0);
    int h = *hint;
    int k;
    if (h <= 0 || h >= n) k = bisect(x, 0, 0);  // a stale hint beyond the table is no hint
    else if (buf[h] > x) k = bisect(x, 1, h);
    else if (x > buf[h + 1]) k = bisect(x, h, 0);
    else k = h;
    *hint = k;
    return k;
  }

  // Extremes over 1..length of v; keep continues from the record.
  static void min_max_index(vector_extremes<T>& record, const Derived& v, bool keep) {
    if (!keep) record = vector_extremes<T>();
    for (int i = kBase; i < kBase + v.len; ++i) {
      if (v.buf[i] < record.min) {
        record.min = v.buf[i];
        record.min_index = i;
      }
      if (v.buf[i] > record.max) {
        record.max = v.buf[i];
        record.max_index = i;
      }
    }
  }

 protected:
  using acc = Acc;

  enum class kernel {
    negate, abs, add, sub, mul, div, addw, subw, addc, subc, mulc, divc, copy,
    sum, diff, prod, quot, dot, selfdot, zaxpy, zaxpby, count
  };

  // "<family>::<operation>": the pool job names.
  static const char* job_name(kernel k) {
    static const char* const ops[] = {"negate", "abs", "add", "sub", "mul", "div", "addw",
                                      "subw", "addc", "subc", "mulc", "divc", "copy", "sum",
                                      "diff", "prod", "quot", "dot", "selfdot", "zaxpy", "zaxpby"};
    static const std::array<std::string, size_t(kernel::count)> names = [] {
      std::array<std::string, size_t(kernel::count)> a;
      for (size_t i = 0; i < a.size(); ++i) a[i] = std::string(Derived::kName) + "::" + ops[i];
      return a;
    }();
    return names[size_t(k)].c_str();
  }

  const Derived& self() const { return static_cast<const Derived&>(*this); }
  Derived& self() { return static_cast<Derived&>(*this); }

  static bool is_pooled(ServiceThreadVector* p) { return p && p->count() > 1; }

  acc dot_acc(const Derived& o, int first, int last) const {
    const T *b = buf, *ob = o.buf;
    return sum_terms(first, last, [b, ob](int i) { return acc(b[i]) * acc(ob[i]); });
  }

  // Sum of term(i) over first..last in four interleaved accumulators (the
  // extended additions are long, independent chains keep them in flight),
  // combined in a fixed order: the result never depends on anything but the range.
  template <class Term>
  static acc sum_terms(int first, int last, const Term& term) {
    acc s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = first;
    for (; i + 3 <= last; i += 4) {
      s0 += term(i);
      s1 += term(i + 1);
      s2 += term(i + 2);
      s3 += term(i + 3);
    }
    for (; i <= last; ++i) s0 += term(i);
    return (s0 + s1) + (s2 + s3);
  }

  // Runs body(this, first, last) over 1..n, shared with the pool's workers when it
  // has more than one and the pass is long enough to pay (see share), else in one
  // piece on the calling thread.
  template <class Body>
  Derived& pooled(ServiceThreadVector* p, int n, kernel k, const Body& body) {
    Derived& d = self();
    if (!is_pooled(p)) body(d, kBase, n);
    else p->share(n, n, job_name(k), [&d, &body](int f, int l, int) { body(d, f, l); });
    return d;
  }
  // As pooled, over the operand's length: this vector takes it first when pooled.
  template <class Body>
  Derived& pooled_with(ServiceThreadVector* p, const Derived& o, kernel k, const Body& body) {
    if (is_pooled(p) && len != o.len) resize(o.len, -1);
    return pooled(p, len, k, body);
  }
  // Per-worker partial sums, rounded to double, added in worker order.
  template <class Part>
  double pooled_sum(ServiceThreadVector* p, int n, kernel k, const Part& part) const {
    worker_partials parts(p->count());
    const Derived& d = self();
    p->for_ranges(n, job_name(k), [&](int f, int l, int w) { parts[w] = part(d, f, l); });
    acc s = parts[1];
    for (int w = 2; w <= parts.count(); ++w) s += acc(parts[w]);
    return double(s);
  }

  // The bisection of locate between knots lo and hi (0: the first and last).
  int bisect(double x, int lo, int hi) const {
    int n = len;
    if (lo == 0) lo = 1;
    if (hi == 0) hi = n;
    if (buf[lo] >= x) return std::max(1, lo - 1);
    if (x >= buf[hi]) return std::min(hi, n - 1);
    while (hi - lo > 1) {
      int mid = (lo + hi) / 2;
      if (x >= buf[mid]) lo = mid;
      else hi = mid;
    }
    return lo;
  }
};
