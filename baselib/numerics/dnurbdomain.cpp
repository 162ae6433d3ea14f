// Spline domains: sizing, knot building, end knots, reciprocal differences and span look-up.
#include "baselib/numerics/dnurbdomain.h"

#include <atomic>

#include "baselib/numerics/dnurbeval.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

void size_knot_vector(dKnotVector& v, int length, int base) {
  v.base = static_cast<uint8_t>(base);
  if (v.len != length) v.resize(length, -1);
}

double reciprocal(double difference) { return difference > 0 ? 1 / difference : 0; }

}  // namespace

void dNurbDomain::resize(int n, int p) {
  TRACE("dnurbcurve::resize");
  // The basis routines exist for degrees 1 to 3, and a domain needs one span.
  if (p < 1 || p > 3) raise_uncle(format_text("Spline degree %d not supported", p).c_str());
  if (n <= p) raise_uncle(format_text("Too few spline control points (%d) for degree %d", n, p).c_str());
  degree = static_cast<uint8_t>(p);
  ncoef = n;
  nspan = n - p;
  hint = 0;
  int length = n + p + 1;
  size_knot_vector(knots, length, p);
  size_knot_vector(recip1, length, p);
  if (p >= 2) size_knot_vector(recip2, length, p);
  if (p == 3) size_knot_vector(recip3, length, p);
}

// Every difference whose two knots exist is filled (the end-knot pieces of a
// single basis function read them too); a difference that is not positive gives 0.
void dNurbDomain::coefficients() {
  TRACE("dnurbcurve::coefficients");
  int p = degree, n = ncoef;
  for (int i = 1 - p; i <= n; ++i) recip1.at(i) = reciprocal(t(i + 1) - t(i));
  if (p >= 2)
    for (int i = 2 - p; i <= n; ++i) recip2.at(i) = reciprocal(t(i + 1) - t(i - 1));
  if (p == 3)
    for (int i = 2 - p; i <= n - 1; ++i) recip3.at(i) = reciprocal(t(i + 2) - t(i - 1));
}

void dNurbDomain::end_knots(uint8_t periodic) {
  TRACE("dnurbcurve::end_knots");
  wrap = periodic;
  int s = nspan;
  for (int i = 1; i <= degree; ++i) {
    if (periodic) {
      knots.at(1 - i) = t(2 - i) - (t(s - i + 2) - t(s - i + 1));
      knots.at(s + 1 + i) = t(s + i) + (t(i + 1) - t(i));
    } else {
      knots.at(1 - i) = t(1);
      knots.at(s + 1 + i) = t(s + 1);
    }
  }
}

namespace {

// The build forms: size, domain knots from knot(i), end knots, reciprocals.
template <class Knot>
void build(dNurbDomain& d, int n, int p, uint8_t periodic, const Knot& knot) {
  TRACE("dnurbcurve::build_param");
  d.resize(n, p);
  for (int i = 1; i <= n - p + 1; ++i) d.knots.at(i) = knot(i);
  d.end_knots(periodic);
  d.coefficients();
}

template <class Points>
void build_chord(dNurbDomain& d, const Points& P, int p, uint8_t periodic) {
  dvector s;
  nurb_eval::chord_lengths(s, P);
  build(d, P.len, p, periodic, [&s](int i) { return s[i]; });
}

}  // namespace

void dNurbDomain::build_param(int n, int p, uint8_t periodic) {
  build(*this, n, p, periodic, [](int i) { return double(i); });
}

void dNurbDomain::build_param(int n, int p, double h, uint8_t periodic) {
  build(*this, n, p, periodic, [h](int i) { return (i - 1) * h; });
}

void dNurbDomain::build_param(const dvector& v, int p, uint8_t periodic) {
  build(*this, v.len, p, periodic, [&v](int i) { return v[i]; });
}

void dNurbDomain::build_param(const dpointvector& P, int p, uint8_t periodic) { build_chord(*this, P, p, periodic); }

void dNurbDomain::build_param(const dpoint3vector& P, int p, uint8_t periodic) { build_chord(*this, P, p, periodic); }

void dNurbDomain::build_fit_param(const dvector& s, int p, uint8_t periodic) {
  TRACE("dnurbcurve::build_fit_param");
  int m = s.len;
  resize(m + p - 1, p);
  for (int i = 1; i <= m; ++i) knots.at(i) = s[i];
  end_knots(periodic);
  coefficients();
}

// The span i with t[i] <= x < t[i+1], held to 1..nspan: outside the domain the
// end pieces continue. x on a knot always takes the span to its right, whatever
// interval the remembered hint held, so results at knots never depend on an
// earlier look-up (also one on another thread).
int dNurbDomain::lookup(double x) {
  TRACE("dnurbcurve::lookup");
  std::atomic_ref<int32_t> shared(hint);
  int h = shared.load(std::memory_order_relaxed);
  int a = knots.locate(x, &h);
  int last = knots.len;
  while (a + 1 < last && x >= knots[a + 1]) ++a;
  shared.store(a, std::memory_order_relaxed);
  int span = a - degree;
  return span < 1 ? 1 : span > nspan ? nspan : span;
}

dnurbworkspace* get_nurb_workspace(threadrec* record) {
  if (!record->nurbs_work) record->nurbs_work = new dnurbworkspace;
  return record->nurbs_work;
}

void release_nurb_workspace() {
  threadrec* r = thread_record();
  delete r->nurbs_work;
  r->nurbs_work = nullptr;
}

namespace {
// Frees this thread's work area when a thread made by the runtime ends.
[[maybe_unused]] const bool release_nurb_workspace_hooked = (add_thread_exit_hook(release_nurb_workspace), true);
}  // namespace
