// Moving a point onto a surface F = 0: a bracket along the gradient, then bisection; or
// secant steps along a given direction.
#include "engine/domain/surface_push.h"

#include <cmath>

#include "baselib/numerics/ranfgen.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"

namespace {

// Jitters tried before a point whose gradient stays uncomputable is given up; by then
// the jitter radius is a tenth of the length scale.
constexpr int kMaxJitters = 100;
constexpr int kBracketTries = 26;
constexpr int kBisections = 40;

bool gradient_at(evaluator& ev, tree* G, const dpoint3& at, dpoint3& g) {
  ev.status = 0;
  ev.vector_value_at(g, G, at);
  return ev.status == 0 && std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z);
}

double value_at(evaluator& ev, tree* F, const dpoint3& at) {
  ev.status = 0;
  return ev.value_at3(F, at);
}

}  // namespace

void push_to_surface(dpoint3& p, tree* F, tree* G, double L, evaluator& ev) {
  TRACE("push_to_surface");
  const dpoint3 p0 = p;
  const double a = 0.001 * L;
  double b = a;
  dpoint3 g;
  int jitters = 0;
  while (!gradient_at(ev, G, p, g)) {
    if (++jitters > kMaxJitters) {
      p = p0;
      return;
    }
    const double u1 = ranf(), u2 = ranf(), u3 = ranf();
    p = p0 + b * dpoint3{u3, u2, u1};
    b += a;
  }
  dpoint3 n = g;
  n.normalize();
  const double d = value_at(ev, F, p0);
  if (d == 0) return;

  // The bracket steps to either side of p0 in turn, each twice as far as the last,
  // until F changes sign.
  const double want = d > 0 ? -1 : 1;
  dpoint3 last = p0;
  for (int k = 1; k <= kBracketTries; ++k) {
    p = p0 + b * n;
    const double e = value_at(ev, F, p);
    if (e == 0) return;
    last = p;
    b = -2 * b;
    if (e * want > 0) break;
  }
  dpoint3 plus = d > 0 ? p0 : last;
  dpoint3 minus = d > 0 ? last : p0;

  const double close = 1e-7 * L;
  for (int k = 1; k <= kBisections; ++k) {
    p = 0.5 * (plus + minus);
    const double e = value_at(ev, F, p);
    if (e == 0) return;
    if (e < 0) minus = p;
    if (e > 0) plus = p;
    if (distance(plus, minus) <= close) break;
  }
}

void push_along_normal(dpoint3& p, tree* F, tree* G, const dpoint3& v, double L, evaluator& ev) {
  TRACE("push_along_normal");
  const dpoint3 p0 = p;
  dpoint3 g0;
  const double g = gradient_at(ev, G, p0, g0) && g0.magnitude() > 0 ? g0.magnitude() : 1;
  const double f0 = value_at(ev, F, p0);
  if (ev.status != 0 || !std::isfinite(f0)) return;
  double c = -0.999999999 * f0 / g;
  dpoint3 q = p0;
  for (int k = 1; k <= 50; ++k) {
    q = p0 + c * v;
    const double f = value_at(ev, F, q);
    if (ev.status != 0 || !std::isfinite(f)) break;
    if (f0 - f != 0) {
      double r = f0 / (f0 - f);
      r = r <= 0.4 ? 0.4 : r > 1.5 ? 1.5 : r;
      c *= r;
    }
    if (std::fabs(f) <= 1e-8 * L) break;
  }
  p = q;
}
