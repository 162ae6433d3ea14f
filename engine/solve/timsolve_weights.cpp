// Backward-difference weights, the time derivative they give, the guess of a new
// level from the older ones and the residual of a time step.
#include "baselib/containers/dvector2.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/record/pderec.h"
#include "engine/solve/timsolve.h"

namespace {

// U(n), U(n-1), U(n-2) of a variable: the newest older level is the last of the four.
const dvector& level(const pderec* p, int back, int v) { return p->old_levels[4 - back][v]; }

// t(n), t(n-1), t(n-2) likewise.
double t_back(const pderec* p, int back) { return p->time_levels[4 - back]; }

bool guessed(const pderec* p, int v) { return p->variables[v]->time_deriv || p->CHECK_SS; }

}  // namespace

namespace timsolve {

void time_weights(pderec* p, int order) {
  TRACE("timsolve::time_weights");
  double a = p->time - t_back(p, 1);
  double b = t_back(p, 1) - t_back(p, 2);
  if (b == 0) b = t_back(p, 2) - t_back(p, 3);
  if (a == 0) a = b;
  const double c = t_back(p, 2) - t_back(p, 3);
  const double d = a + b, f = a + b + c;
  double w[4] = {};
  switch (order) {
    case 1:
      w[0] = 1 / a;
      w[1] = -1 / a;
      break;
    case 2:
      w[0] = 1 / a + 1 / d;
      w[1] = -d / (b * a);
      w[2] = a / (b * d);
      break;
    case 3:
      w[0] = 1 / a + 1 / d + 1 / f;
      w[1] = -d * f / (b * (b + c) * a);
      w[2] = f * a / (c * b * d);
      w[3] = -d * a / (c * (b + c) * f);
      break;
    default:
      Thrower::internal_error("Illegal Order in time_weights");
  }
  // The weight of the newest level is the last: it is the expression value of dt's Jacobian.
  for (int k = 0; k < 4; ++k) p->time_coeffs[3 - k] = w[k];
}

void set_udot(pderec* p, int order) {
  TRACE("timsolve::set_udot");
  const double* w = p->time_coeffs;
  const double w0 = w[3], w1 = w[2], w2 = w[1], w3 = w[0];
  for (int v = 1; v <= p->variables.used && v <= p->udot.length(); ++v) {
    dvector& d = p->udot[v];
    const dvector& u = p->solution[v];
    d.resize(u.length());
    if (order <= 0) {
      d.fill(0.0);
      continue;
    }
    const dvector &u1 = level(p, 1, v), &u2 = level(p, 2, v), &u3 = level(p, 3, v);
    for (int k = 1; k <= u.length(); ++k) {
      double x = w0 * u[k] + w1 * u1[k];
      if (order > 1) x += w2 * u2[k];
      if (order > 2) x += w3 * u3[k];
      d[k] = x;
    }
  }
}

void guess_u(pderec* p, dvector2& target, double x, int order) {
  TRACE("timsolve::guess_u");
  const double t0 = t_back(p, 1), t1 = t_back(p, 2), t2 = t_back(p, 3);
  for (int v = 1; v <= p->variables.used && v <= target.length(); ++v) {
    dvector& out = target[v];
    const dvector &u0 = level(p, 1, v), &u1 = level(p, 2, v), &u2 = level(p, 3, v);
    out.resize(u0.length());
    if (!guessed(p, v) || order <= 0) {
      out.copy(u0);
    } else if (p->STAGGER && order > 1) {
      const double a = (x - t2) / (t0 - t2), b = (x - t0) / (t0 - t2);
      for (int k = 1; k <= u0.length(); ++k) out[k] = a * u0[k] - b * u2[k];
    } else if (order == 1) {
      const double a = (x - t1) / (t0 - t1), b = (x - t0) / (t0 - t1);
      for (int k = 1; k <= u0.length(); ++k) out[k] = a * u0[k] - b * u1[k];
    } else {
      // Lagrange through (t2, u2), (t1, u1), (t0, u0).
      const double l0 = (x - t1) * (x - t2) / ((t0 - t1) * (t0 - t2));
      const double l1 = (x - t0) * (x - t2) / ((t1 - t0) * (t1 - t2));
      const double l2 = (x - t0) * (x - t1) / ((t2 - t0) * (t2 - t1));
      for (int k = 1; k <= u0.length(); ++k) out[k] = l0 * u0[k] + l1 * u1[k] + l2 * u2[k];
    }
  }
}

void tresidual(pderec* p, bool scale) {
  TRACE("timsolve::tresidual");
  const dvector &S = p->source, &G = p->operator_vec, &T = p->time_operator;
  dvector& R = p->residual;
  R.resize(S.length());
  // Rows of variables without a time derivative (and constraints) have no time term.
  const bool timed = T.length() >= S.length();
  for (int i = 1; i <= R.length(); ++i) R[i] = S[i] - G[i] - (timed ? T[i] : 0.0);
  if (scale)
    for (int i = 1; i <= R.length(); ++i) R[i] *= p->row_scale[i];
  p->residual_scaled = scale ? 1 : 0;
}

}  // namespace timsolve
