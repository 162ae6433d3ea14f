// The equation groups of one grid: linear correction passes, or damped Newton steps
// with a backtracking line search on half the squared residual.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/fitting.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/loading.h"
#include "engine/fem/operate.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/coupling.h"
#include "engine/solve/measures.h"
#include "engine/solve/steady_display.h"
#include "engine/solve/steady_messages.h"

namespace cgsolve {

namespace {

StatusPlot* conv_plot(pderec* p) { return p->sidepanel ? p->sidepanel->plots[SidePanel::conv_plot] : nullptr; }

void plot_norm(pderec* p, int trace, double norm) {
  if (StatusPlot* s = conv_plot(p)) {
    s->push_xy(trace, s->last_x() + 1, norm);
    s->sync();
  }
}

// A norm that is not finite ends the run as a residual that is not does. The norm alone
// does not tell: it caps an overflowing entry at a finite value.
double checked(pderec* p, double norm) {
  if (!std::isfinite(norm)) Thrower::run_halted(steady::kNotFinite);
  check_residual(p);
  return norm;
}
// The residual is looked at first: an overflowing coefficient leaves it, and the error
// factors the norm solves with, not finite, and that solve would tell a singular matrix.
double checked_norm(pderec* p) {
  check_residual(p);
  return checked(p, measures::res_norm(p, p->res_norms, false));
}

// Monitors at most every interval; the interval grows to ten times a slow display.
void monitors(pderec* p, int interval) {
  const uint32_t start = clock_ms(0);
  display().show_monitors(p, interval);
  p->deadtime_floor = std::max(p->deadtime_floor, 10 * static_cast<int>(clock_ms(start)));
}

// Structure, matrix, preconditioner, source, ranges, operator and residual.
void assemble(pderec* p) {
  loading::map_matrix(p, 1);
  coupling::build_matrix(p, p->solution, p->time, false);
  coupling::build_precon(p, p->system_matrix);
  operate::build_source(p, p->time);
  measures::get_range(p, p->solution);
  operate::operate(p, p->time, 0);
  residual(p);
}

void log_step(pderec* p, int k, double norm) {
  bstring text;
  text.from_double(norm);
  const std::string line = format_text("Newton Step %d Error=%s\n", k, text.c_str());
  pdedat::log_message(p, line.c_str(), "");
  std::fprintf(thread_out(), "NEWTON STEP %d NORM=%g\n", k, norm);
  std::fflush(thread_out());
}

double half_square(const dvector& r) {
  long double s = 0;
  for (int i = 1; i <= r.length(); ++i) s += static_cast<long double>(r[i]) * r[i];
  return static_cast<double>(0.5 * s);
}

}  // namespace

void check_residual(pderec* p) {
  const dvector& r = p->residual;
  for (int i = 1; i <= r.length(); ++i)
    if (!std::isfinite(r[i])) Thrower::run_halted(steady::kNotFinite);
}

double res_test(pderec* p, double lambda, const dvector& u0, double limit, double& c) {
  TRACE("cgsolve::res_test");
  c = 0;
  int counted = 0;
  for (int a = 1; a <= p->eq_vars.length(); ++a) {
    const int v = p->eq_vars[a];
    const lvector& rows = p->rowmap[v];
    dvector& u = p->solution[v];
    const double range = p->variables[v]->scale;
    const double floor = range != 0 ? 0.01 * range : 0.01;
    double sum = 0, s2 = 0;
    int m = 0;
    for (int k = 1; k <= rows.length() && k <= u.length(); ++k) {
      const int i = rows[k];
      if (i <= 0) continue;
      const double d = lambda * p->increment[i] * p->column_scale[i];
      const double q = d / (std::fabs(u[k]) + floor);
      sum += q * q;
      s2 += (std::max(d, 0.0) + u0[i]) * (std::max(d, 0.0) + u0[i]);
      ++m;
    }
    if (m == 0) continue;
    ++counted;
    const double e = limit * std::sqrt(s2 / m) + floor;
    for (int k = 1; k <= rows.length() && k <= u.length(); ++k) {
      const int i = rows[k];
      if (i <= 0) continue;
      const double d = lambda * p->increment[i] * p->column_scale[i];
      const double g = std::fabs(d / e);
      // Large changes are damped smoothly toward e.
      u[k] = u0[i] + d * (g + 1) / (g * g + g + 1);
    }
    c += sum / m;
  }
  if (counted > 0) c /= counted;
  // The operator reads the fits of the equations (integrals of a constraint among them)
  // at the trial, not where they were last computed.
  fit_ops::invalidate_fits(p, 3, 0);
  fit_ops::validate_fits(p, p->phase_lists[pderec::kOwnFits], p->solution, p->time);
  operate::operate(p, p->time, 0);
  residual(p);
  return half_square(p->residual);
}

double update(pderec* p, double& change) {
  TRACE("cgsolve::update");
  const double alpha = p->NRSLOPE, minstep = p->NRMINSTEP;
  const int n = p->residual.length();
  dvector& u0 = *p->vecpool.get_work(n, 0);
  dvector& g = *p->vecpool.get_work(n, 0);
  operate::unmap_variable(p, u0, p->solution);
  const double f0 = half_square(p->residual);
  p->system_matrix.mtv(g, p->residual);
  double slope = 0;
  for (int i = 1; i <= n; ++i) slope -= g[i] * p->increment[i];
  double lambda = 1, prev_lambda = 1, prev_f = 0, c = 0;
  bool first = true, finite_trial = false;
  for (;;) {
    const double f = res_test(p, lambda, u0, 5.0, c);
    finite_trial = std::isfinite(f);
    if (finite_trial && f <= f0 + alpha * lambda * slope) break;
    double t;
    if (!finite_trial) {
      // A trial that is not finite tells nothing of the curve: step well back.
      t = 0.1 * lambda;
    } else {
      if (first || !std::isfinite(prev_f)) {
        t = -0.5 * slope / (f - f0 - slope);
      } else {
        const double rhs1 = f - f0 - lambda * slope;
        const double rhs2 = prev_f - f0 - prev_lambda * slope;
        const double a = (rhs1 / (lambda * lambda) - rhs2 / (prev_lambda * prev_lambda)) / (lambda - prev_lambda);
        const double b =
            (-prev_lambda * rhs1 / (lambda * lambda) + lambda * rhs2 / (prev_lambda * prev_lambda)) / (lambda - prev_lambda);
        if (a == 0) {
          t = -slope / (2 * b);
        } else {
          const double d = b * b - 3 * a * slope;
          t = d >= 0 ? (std::sqrt(d) - b) / (3 * a) : -0.5 * slope / (f - f0 - slope);
        }
      }
      t = std::min(t, 0.5 * lambda);
      if (!std::isfinite(t)) t = 0.1 * lambda;
    }
    t = std::max(t, 0.1 * lambda);
    first = false;
    if (t <= minstep) break;
    pdedat::test_interrupt(p);
    prev_lambda = lambda;
    prev_f = f;
    lambda = t;
  }
  if (!finite_trial) {
    // No usable trial: back to where the step started.
    lambda = 0;
    res_test(p, 0, u0, 5.0, c);
    c = 0;
  } else if (p->CHANGELIM > 0 && p->CHANGELIM < 1000) {
    res_test(p, lambda, u0, p->CHANGELIM, c);
  }
  change += c;
  p->vecpool.put_work(&u0);
  p->vecpool.put_work(&g);
  return lambda;
}

void do_linear(pderec* p, bool first) {
  TRACE("cgsolve::do_linear");
  assemble(p);
  double r = checked_norm(p);
  const double tol = p->OVERSHOOT * p->time_params[3];
  if (first) {
    solve(p, 10 * tol, 0, 4);
    lupdate(p);
    coupling::rescale_matrix(p);
    coupling::build_precon(p, p->system_matrix);
    r = 1;
  } else {
    solve(p, tol, 0, 1);
    r = checked(p, lupdate(p));
  }
  plot_norm(p, 1, r);
  pdedat::test_interrupt(p);
  for (int k = 1; r > tol && k < p->LINUPDATE && p->stoplevel.load() <= 103;) {
    fit_ops::invalidate_fits(p, 3, 0);
    monitors(p, std::max(p->DEADTIME, p->deadtime_floor));
    ++k;
    retitle_conv(p, k);
    pdedat::elapsed_status(p, 0);
    solve(p, std::max(tol * p->DEGRADECG / r, tol), 0, 1);
    r = checked(p, lupdate(p));
    plot_norm(p, 1, r);
    pdedat::test_interrupt(p);
    display().plots_stale(p, false);
  }
}

void retitle_conv(pderec* p, int pass) {
  if (StatusPlot* s = conv_plot(p)) {
    char title[40];
    std::snprintf(title, sizeof title, "log Convergence(%d)", pass);
    s->rename(title);
  }
}

void do_nonlinear(pderec* p) {
  TRACE("cgsolve::do_nonlinear");
  const int maxsteps = p->NEWTON > 0 ? p->NEWTON : 40;
  const double tol = p->OVERSHOOT * p->time_params[3];
  assemble(p);
  check_residual(p);
  solve(p, tol, 0, 1);
  double change = 0;
  double step = update(p, change);
  measures::get_range(p, p->solution);
  double norm = checked_norm(p);
  log_step(p, 1, norm);
  plot_norm(p, 0, norm);
  int k = 1;
  for (;;) {
    monitors(p, std::max(p->DEADTIME, p->deadtime_floor));
    ++k;
    pdedat::elapsed_status(p, 0);
    if (norm > 0) {
      if (step < 1 || std::sqrt(change) > 0.1 || p->REMATRIX) {
        dvector& r = p->residual;
        for (int i = 1; i <= r.length(); ++i)
          if (p->row_scale[i] != 0) r[i] /= p->row_scale[i];
        coupling::build_matrix(p, p->solution, p->time, false);
        coupling::build_precon(p, p->system_matrix);
        for (int i = 1; i <= r.length(); ++i) r[i] *= p->row_scale[i];
        change = 0;
      }
      solve(p, std::max(tol * p->DEGRADECG / norm, tol), 0, 1);
      step = update(p, change);
      measures::get_range(p, p->solution);
      norm = checked_norm(p);
      plot_norm(p, 0, norm);
    }
    pdedat::elapsed_status(p, 0);
    log_step(p, k, norm);
    pdedat::test_interrupt(p);
    display().plots_stale(p, false);
    if (norm <= tol || k >= maxsteps || p->stoplevel.load() > 103) break;
  }
  // The step limit is no solution: the log says so, as it says where the grid or node
  // limit stopped a run, rather than leave the last iterate to pass for one.
  if (norm > tol && p->stoplevel.load() <= 103) {
    bstring error, limit;
    error.from_double(norm);
    limit.from_double(tol);
    const std::string line =
        format_text("NEWTON LIMIT %d: Error=%s is above%s, the solution has not converged\n", k, error.c_str(), limit.c_str());
    pdedat::log_message(p, line.c_str(), "");
    p->unconverged = 1;
  }
}

}  // namespace cgsolve
