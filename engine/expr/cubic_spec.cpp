// Cubic spline segments: points, derivatives, the nearest-point search with its per-thread
// cache, curvature, ray crossings, and the small root finder behind them.
#include "engine/expr/cubic_spec.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "baselib/numerics/specfun.h"
#include "baselib/runtime/thrower.h"
#include "engine/record/tree.h"

namespace {

// Evaluates cubic segments given by two end points, the second derivatives there and a parameter
// length h, with t running from 0 to h. A golden-section search for the nearest parameter serves
// the distance, projection, normal and radius functions, and spline_nearest keeps its last result
// per thread so that spline_normal can reuse it. Ray crossings and box extremes are reduced to
// polynomials in s = t / h, whose roots the crossing class collects. A segment must pass through
// spline_init first, which derives 1 / h and draws a new serial from this counter.
std::atomic<uint64_t> next_serial{1};

// The last search of this thread: the segment (by address and serial), the
// query and what the search found there.
struct nearest_cache {
  const cubic_spec* spec = nullptr;
  uint64_t serial = 0;
  dpoint query;
  dpoint nearest;
  dpoint tangent;
  double param = 0;
  double signed_distance = 0;

  // The coordinates must match exactly. The serial tells apart segments that occupy the same
  // address in turn; changing a segment's fields without spline_init keeps the serial and would
  // return old results.
  bool holds(const cubic_spec& s, const dpoint& q) const {
    return spec == &s && serial == s.serial && query.x == q.x && query.y == q.y;
  }
};
thread_local nearest_cache cache;

double gap(const cubic_spec& spec, const dpoint& q, double t) { return q.distance(spline_point(spec, t)); }

// Cube root with the sign of x.
double signed_cbrt(double x) {
  double m = std::fabs(x);
  double r = cube_root(m, std::sqrt(m));
  return x < 0 ? -r : r;
}

}  // namespace

void spline_init(cubic_spec& spec, const dpoint& P0, const dpoint& P1, const dpoint& M0, const dpoint& M1,
                 double h) {
  spec.P0 = P0;
  spec.P1 = P1;
  spec.M0 = M0;
  spec.M1 = M1;
  spec.h = h;
  // h must not be zero, as every evaluation multiplies by this inverse.
  spec.hinv = 1 / h;
  // Relaxed order is enough because only the uniqueness of the number matters.
  spec.serial = next_serial.fetch_add(1, std::memory_order_relaxed);
}

// The terms k0 and k1 are zero at both ends, so the curve passes through P0 and P1 whatever the
// second derivatives. With h = 2 and s = 0.5, k0 is (4/6) * 0.5 * (-0.75) = -0.25, so M0.x = 4
// shifts x by -1.
dpoint spline_point(const cubic_spec& spec, double t) {
  double s = t * spec.hinv, A = 1 - s, c = spec.h * spec.h / 6;
  double k0 = c * A * (A * A - 1), k1 = c * s * (s * s - 1);
  return {A * spec.P0.x + s * spec.P1.x + k0 * spec.M0.x + k1 * spec.M1.x,
          A * spec.P0.y + s * spec.P1.y + k0 * spec.M0.y + k1 * spec.M1.y};
}

// This is the derivative by t, not s, hence h / 6 in place of h * h / 6. The k0 term is subtracted
// because A falls as s grows. The result is not scaled to unit length.
dpoint spline_tangent(const cubic_spec& spec, double t) {
  double s = t * spec.hinv, A = 1 - s, c = spec.h / 6;
  double k0 = (3 * A * A - 1) * c, k1 = (3 * s * s - 1) * c;
  return {(spec.P1.x - spec.P0.x) * spec.hinv - k0 * spec.M0.x + k1 * spec.M1.x,
          (spec.P1.y - spec.P0.y) * spec.hinv - k0 * spec.M0.y + k1 * spec.M1.y};
}

dpoint spline_second_derivative(const cubic_spec& spec, double t) {
  double s = t * spec.hinv, A = 1 - s;
  return {A * spec.M0.x + s * spec.M1.x, A * spec.M0.y + s * spec.M1.y};
}

double spline_parameter(const cubic_spec& spec, const dpoint& q) {
  // Golden-section search: the bracket [lo, hi] always holds both probes at
  // the golden points, so it shrinks by 0.618 a step down to the tolerance.
  constexpr double g = 0.61803, k = 0.38197;
  // The search relies on the distance having a single dip over the segment; with several dips it
  // may settle in a local one.
  double lo = 0, hi = spec.h;
  double flo = gap(spec, q, lo), fhi = gap(spec, q, hi);
  double ta = g * lo + k * hi;
  double fa = gap(spec, q, ta);
  double tb = g * hi + k * lo;
  double fb = gap(spec, q, tb);
  while (std::fabs(tb - ta) > 1e-5 * spec.h) {
    // The minimum lies beyond ta, so the old tb becomes the new ta and only one new distance is
    // computed. For h = 1 the probes 0.382 and 0.618 become 0.618 and 0.764.
    if (fa > fb) {
      lo = ta;
      flo = fa;
      ta = tb;
      fa = fb;
      tb = g * hi + k * lo;
      fb = gap(spec, q, tb);
    } else {
      hi = tb;
      fhi = fb;
      tb = ta;
      fb = fa;
      ta = g * lo + k * hi;
      fa = gap(spec, q, ta);
    }
  }
  // The probes stay inside the bracket and never reach its ends, so the ends are compared too; a
  // query nearest to an end point then gets exactly 0 or h.
  if (fa > flo) {
    ta = lo;
    fa = flo;
  }
  if (fb > fhi) {
    tb = hi;
    fb = fhi;
  }
  double t = fb < fa ? tb : ta;
  return t < 0 ? 0 : (t > spec.h ? spec.h : t);
}

double spline_distance(const cubic_spec& spec, const dpoint& q, dpoint& out) {
  out = spline_point(spec, spline_parameter(spec, q));
  return q.distance(out);
}

void spline_push(const cubic_spec& spec, dpoint& p) { p = spline_point(spec, spline_parameter(spec, p)); }

double spline_nearest(const cubic_spec& spec, const dpoint& q) {
  if (cache.holds(spec, q)) return cache.signed_distance;
  double t = spline_parameter(spec, q);
  dpoint n = spline_point(spec, t);
  dpoint d = n - q;
  dpoint tangent = spline_tangent(spec, t);
  double dist = d.magnitude();
  // The sign tells the side: positive to the left of the direction of travel, negative to the
  // right. With tangent (1, 0) and q one unit above the curve, d is (0, -1) and the expression is
  // 1, so the distance stays positive.
  if (tangent.y * d.x - tangent.x * d.y < 0) dist = -dist;
  cache = nearest_cache{&spec, spec.serial, q, n, tangent, t, dist};
  return dist;
}

dpoint3 spline_normal(const cubic_spec& spec, const dpoint& q) {
  // A miss runs the full search, which leaves the tangent for this query in the cache.
  if (!cache.holds(spec, q)) spline_nearest(spec, q);
  // The tangent is turned to the right, towards the side of negative distance, and keeps its
  // length.
  return {cache.tangent.y, -cache.tangent.x, 0};
}

double spline_radius(const cubic_spec& spec, const dpoint& q) {
  double m = spline_second_derivative(spec, spline_parameter(spec, q)).magnitude();
  // A straight segment has a zero second derivative and gets the large radius 1e37 instead of a
  // division by zero.
  return m > 1e-37 ? 1 / m : 1e37;
}

int spline_crossings(const cubic_spec& spec, const dpoint& q) {
  double c = spec.h * spec.h / 6;
  // Coefficients of y(s) - q.y as a cubic in s, obtained by expanding the formula of spline_point.
  double a = c * (spec.M1.y - spec.M0.y);
  double b = 3 * c * spec.M0.y;
  double c1 = (spec.P1.y - spec.P0.y) - (2 * spec.M0.y + spec.M1.y) * c;
  double d = spec.P0.y - q.y;
  crossing roots(0, -1e-6);
  roots.cubic_roots(a, b, c1, d);
  int count = 0;
  for (int i = 1; i <= roots.length(); ++i) {
    double s = roots[i];
    // Only crossings at smaller x count, so the ray runs from q in the negative x direction; the
    // segment ends themselves are excluded.
    if (s > 0 && s < 1 && spline_point(spec, s * spec.h).x < q.x) ++count;
  }
  return count;
}

void spline_extend_box(const cubic_spec& spec, dbox3& box) {
  // Each coordinate is a cubic in s = t / h; its extremes inside the segment are
  // where the derivative 3 a s^2 + 2 b s + c1 vanishes.
  const double c = spec.h * spec.h / 6;
  for (int axis = 0; axis < 2; ++axis) {
    const double p0 = axis == 0 ? spec.P0.x : spec.P0.y, p1 = axis == 0 ? spec.P1.x : spec.P1.y;
    const double m0 = axis == 0 ? spec.M0.x : spec.M0.y, m1 = axis == 0 ? spec.M1.x : spec.M1.y;
    // Zero margins keep only roots strictly between 0 and 1. The end points are not added here, so
    // the box must already contain them.
    crossing roots(0, 0);
    roots.quadratic_roots(3 * c * (m1 - m0), 6 * c * m0, (p1 - p0) - (2 * m0 + m1) * c);
    for (int i = 1; i <= roots.length(); ++i) {
      const dpoint q = spline_point(spec, roots[i] * spec.h);
      const double v = axis == 0 ? q.x : q.y;
      double& lo = axis == 0 ? box.xmin : box.ymin;
      double& hi = axis == 0 ? box.xmax : box.ymax;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
}

// Only the address is stored, so the segment must stay in place for as long as the node is used.
void set_spline_node(tree* t, const cubic_spec* spec) { t->child1_word = reinterpret_cast<intptr_t>(spec); }

const cubic_spec& spline_node(const tree* t) {
  const auto* spec = reinterpret_cast<const cubic_spec*>(t->child1_word);
  if (!spec) Thrower::internal_error("Spline Node Without Segment");
  return *spec;
}

void crossing::keep(double r) {
  // Written as a negated test so that a NaN root is dropped as well.
  if (!(-lo < r && r < 1 + hi)) return;
  if (count == kCapacity) Thrower::internal_error("Too Many Roots");
  roots[count++] = r;
}

void crossing::linear_roots(double a1, double a0) {
  // A constant has no roots to report, even when it is zero everywhere.
  if (a1 != 0) keep(-a0 / a1);
}

void crossing::quadratic_roots(double a, double b, double c) {
  // A leading coefficient over a million times smaller than b is ignored: with a = 1e-7 and b = 1
  // the second root lies near -1e7, and the full formula would lose digits by cancellation.
  if (a == 0 || std::fabs(b) * 1e-6 > std::fabs(a)) {
    linear_roots(b, c);
    return;
  }
  double D = b * b - 4 * a * c;
  if (D < 0) return;
  double sq = std::sqrt(D);
  keep((-b - sq) / (2 * a));
  keep((sq - b) / (2 * a));
}

void crossing::cubic_roots(double a, double b, double c, double d) {
  if (a == 0 || std::fabs(b) * 1e-6 > std::fabs(a) || std::fabs(a) < std::fabs(c) * 1e-6) {
    quadratic_roots(b, c, d);
    return;
  }
  // Substituting s = x - f removes the square term and leaves x^3 + 3 Q x - 2 R = 0, so every root
  // below has f subtracted again.
  double f = b / (3 * a);
  double R = ((b / a) * (c / a) - 3 * d / a) / 6 - f * f * f;
  double Q = c / (3 * a) - f * f;
  double D = R * R + Q * Q * Q;
  if (D > 0) {
    double sq = std::sqrt(D);
    // A positive D means one real root, the sum of two real cube roots.
    keep(signed_cbrt(R + sq) + signed_cbrt(R - sq) - f);
  } else if (D == 0) {
    // Here two roots coincide, and the double one is kept once. For s^3 - 3 s + 2, u is -1, giving
    // -2 and the double root 1.
    double u = signed_cbrt(R);
    keep(2 * u - f);
    keep(-u - f);
  } else {
    constexpr double kSqrt3 = 1.7320508075688772;
    // Three real roots come from one angle, which avoids complex cube roots. For s^3 - s, R is 0
    // and th is a right angle, giving 1, -1 and 0.
    double th = std::acos(R / std::sqrt(std::fabs(Q * Q * Q)));
    double w = std::sqrt(std::fabs(Q));
    double c3 = std::cos(th / 3), s3 = std::sin(th / 3);
    keep(2 * w * c3 - f);
    keep(-w * c3 - f - kSqrt3 * w * s3);
    keep(-w * c3 - f + kSqrt3 * w * s3);
  }
}
