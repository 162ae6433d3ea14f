// The eigenvalue solver's grid loop: per grid the matrix, the subspace iteration to
// the change limit, the error of every mode, and refinement as in steady runs.
#include <algorithm>
#include <cmath>
#include <string>

#include "baselib/containers/dvector2.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/fitting.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/loading.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/control.h"
#include "engine/solve/coupling.h"
#include "engine/solve/eigensol.h"
#include "engine/solve/measures.h"
#include "engine/solve/steady_display.h"

namespace eigensol {

namespace {

StatusPlot* status_plot(pderec* p, int which) { return p->sidepanel ? p->sidepanel->plots[which] : nullptr; }

void push(pderec* p, int which, int trace, double x, double y) {
  if (StatusPlot* s = status_plot(p, which)) {
    s->push_xy(trace, x, y);
    s->sync();
  }
}

// The eigenvalue monitors, at most once a display interval unless BUSYMON; a slow
// display widens the interval to ten times its cost.
struct monitor_clock {
  uint32_t last = clock_ms(0);
  int interval = 0;

  void show(pderec* p, bool force) {
    if (!force && !p->BUSYMON && static_cast<int>(clock_ms(last)) <= interval) return;
    const uint32_t start = clock_ms(0);
    display().show_eig_monitors(p);
    interval = std::max(interval, 10 * static_cast<int>(clock_ms(start)));
    last = clock_ms(0);
  }
};

// The error of every mode with its eigenvalue; the global error is the root-mean of
// the modes' errors.
void measure_modes(pderec* p, compmesh& m) {
  const int modes = std::min(p->MODES, p->eigvectors.length());
  double err = 0;
  for (int i = 1; i <= modes; ++i) {
    p->mode = i;
    fit_ops::invalidate_fits(p, 3, 0);
    err = measures::measure_ss(p, p->eigvectors[i], p->eigvalues[i], i > 1);
  }
  const double root = std::sqrt(static_cast<double>(std::max(modes, 1)));
  p->rms_error = err / root;
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c)) m.MEASURE[c] /= root;
  p->max_error = measures::max_measure(p, m);
  if (p->phase_lists[pderec::kResolveFits].length() > 0) p->resolve_error = measures::resolve(p, 0.0);
}

}  // namespace

int do_eigen(pderec* p) {
  TRACE("eigensol::do_eigen");
  compmesh& m = problem_mesh(p);
  const int s = p->eigvectors.length();
  const int modes = std::min(p->MODES, s);
  dmatrix K, M, Q;
  dvector lambda(s, s);
  const double tol = 0.1 * measures::xerrlim(p);
  monitor_clock clock;
  clock.interval = std::max(p->DEADTIME, p->deadtime_floor);
  p->grid = 0;
  p->gridlimit_run = p->GRIDLIMIT;
  p->resolve_error = 0;
  // The pencil couples every equation: one system of all the variables.
  nvector all;
  for (int g = 1; g <= p->eq_groups.length(); ++g)
    for (int k = 1; k <= p->eq_groups[g].length(); ++k) all.push(p->eq_groups[g][k]);
  pdedat::check_param_flags(p, all);
  // Convergence and error start over with two traces each, down to the Newton target,
  // the error plot with the error limit as its target line.
  const double errlim = p->time_params[1] > 0 ? p->time_params[1] : measures::xerrlim(p);
  if (StatusPlot* sp = status_plot(p, SidePanel::conv_plot)) sp->restart(2, errlim * p->OVERSHOOT);
  if (StatusPlot* sp = status_plot(p, SidePanel::error_plot)) sp->restart(2, errlim * p->OVERSHOOT, errlim);
  for (int k : {SidePanel::nodes_plot, SidePanel::timestep_plot})
    if (StatusPlot* sp = status_plot(p, k)) sp->clear();
  for (;;) {
    ++p->grid;
    pdedat::eig_status(p);
    push(p, SidePanel::nodes_plot, 0, p->grid, m.NODES);
    push(p, SidePanel::nodes_plot, 1, p->grid, m.NCELLS);
    if (StatusPlot* sp = status_plot(p, SidePanel::conv_plot)) {
      sp->clear();
      sp->rename("log Convergence");
    }
    loading::map_matrix(p, 3);
    p->mode = 0;
    coupling::build_matrix(p, p->solution, p->time, false);
    coupling::build_precon(p, p->system_matrix);
    if (p->grid == 1) refuse_inhomogeneous(p);

    // Only the last grid's passes leave the stage's eigenvalues.
    p->unconverged = 0;
    for (int pass = 1;; ++pass) {
      pdedat::eig_status(p);
      if (pass > 1) cgsolve::retitle_conv(p, pass);
      e_solve(p);
      subspace(p, K, M);
      reduced_eigen(lambda, Q, K, M, s, p->EISPACK != 0, modes, p->modes_loc);
      eig_expand(p, Q);
      const double err = change_error(p->eigvalues, lambda, modes);
      // The change goes on after the pass's solver steps, on the trace of its own; the log
      // axis takes the logarithm.
      if (StatusPlot* sp = status_plot(p, SidePanel::conv_plot)) push(p, SidePanel::conv_plot, 1, sp->last_x() + 1, err);
      pdedat::elapsed_status(p, 0);
      pdedat::log_message(p, format_text(" Pass %d Lambda Err=%g\n", pass, err).c_str(), "");
      for (int i = 1; i <= s; ++i) p->eigvalues[i] = lambda[i];
      clock.show(p, false);
      if (!(err >= tol) || p->stoplevel.load() >= 104) break;
      if (pass > kPassLimit) {
        // The pass limit is no answer: said as the Newton limit of a steady run is.
        pdedat::log_message(
            p, format_text("PASS LIMIT %d: Lambda Err=%g is above %g, the eigenvalues have not converged\n", pass, err, tol).c_str(),
            "");
        p->unconverged = 1;
        break;
      }
    }

    clock.show(p, true);
    measure_modes(p, m);
    pdedat::eig_status(p);
    cgsolve::log_linstep(p);
    // The largest cell error and the global error, one step on.
    if (StatusPlot* sp = status_plot(p, SidePanel::error_plot)) {
      const double x = sp->last_x() + 1;
      sp->push_xy(0, x, p->max_error);
      sp->push_xy(1, x, p->rms_error);
      sp->sync();
    }
    if (!p->REGRID || p->stoplevel.load() > 102) break;
    if (cgsolve::split_check(p) <= 0) break;
    if (p->grid >= p->gridlimit_run || p->stoplevel.load() >= 103) break;
  }
  pdedat::eig_status(p);
  p->mode = 0;
  return control::state_final_plots;
}

}  // namespace eigensol
