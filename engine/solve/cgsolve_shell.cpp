// The grids of a steady-state stage: groups solved, the error measured and logged,
// the monitors shown, and the mesh refined while the error is above the limit.
#include <algorithm>
#include <cmath>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"
#include "engine/expr/fitting.h"
#include "engine/fem/operate.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/control.h"
#include "engine/solve/measures.h"
#include "engine/solve/steady_display.h"
#include "engine/solve/node_limit.h"
#include "engine/solve/steady_messages.h"

namespace {
steady_display silent;
steady_display* installed = &silent;
}  // namespace

steady_display& display() { return *installed; }

bool display_installed() { return installed != &silent; }

steady_display* set_display(steady_display* d) {
  steady_display* old = installed;
  installed = d ? d : &silent;
  return old;
}

namespace cgsolve {

namespace {

void push(pderec* p, int plot, int trace, double x, double y) {
  StatusPlot* s = p->sidepanel ? p->sidepanel->plots[plot] : nullptr;
  if (!s) return;
  s->push_xy(trace, x, y);
  s->sync();
}

// The convergence plot starts afresh for each solve: two traces down to the Newton target.
void restart_conv(pderec* p) {
  if (StatusPlot* s = p->sidepanel ? p->sidepanel->plots[SidePanel::conv_plot] : nullptr)
    s->restart(2, p->time_params[1] * p->OVERSHOOT);
}

// Solves one group by its kind.
void solve_group(pderec* p, const nvector& group, bool first) {
  restart_conv(p);
  p->nonlinear_group = pdedat::check_param_flags(p, group) ? 1 : 0;
  if (p->nonlinear_group) do_nonlinear(p);
  else do_linear(p, first);
}

}  // namespace

void log_linstep(pderec* p) {
  TRACE("cgsolve::log_linstep");
  compmesh& m = problem_mesh(p);
  bstring rms, most;
  rms.from_double(p->rms_error);
  most.from_double(p->max_error);
  threadrec* r = thread_record();
  const long kb = r ? static_cast<long>(r->allocated_bytes / 1024) : 0;
  const std::string line = format_text("GRID %d Nodes=%d Cells=%d RMS ERR=%s MAX ERR=%s MEM=%ld\n", p->grid, m.NODES,
                                       m.NCELLS, rms.c_str(), most.c_str(), kb);
  pdedat::log_message(p, line.c_str(), "");
}

int split_check(pderec* p) {
  TRACE("cgsolve::split_check");
  compmesh& m = problem_mesh(p);
  if (p->MERGERR < 0) p->MERGERR = 0.01;
  const double xerrlim = p->time_params[3];
  const int count = comprefine::count_splits(m, xerrlim, 0);
  if (count <= 0) return count;
  if (p->grid >= p->gridlimit_run) {
    // A silent run takes the default, Yes, as it does for every question (NODELIMIT still
    // bounds it); only a batch run stops here.
    if (!p->batch) {
      bstring most;
      most.from_double(p->max_error);
      const std::string q = format_text(
          "Regrid Limit (%d) has been reached.\n %d Cells exceed ERRLIM control\nMaximum cell error is %s\nDo you "
          "want to continue gridding?\n\n(This regrid limit can be redefined.\nSee GRIDLIMIT in the Help Index.)",
          p->gridlimit_run, count, most.c_str());
      if (frontend().questionmsg(product_name.c_str(), q.c_str(), true)) p->gridlimit_run += p->GRIDLIMIT;
    }
    if (p->grid >= p->gridlimit_run) {
      pdedat::log_message(p, "GRID LIMIT\n", "");
      return count;
    }
  }
  const int live = comprefine::nodes_in_use(m);
  // The grid stands as the last one: more nodes than the limit would end the run out of memory.
  const int limit = node_limit::room(p, live);
  if (limit == 0) return 0;
  int cells = 0;
  for (int c = 1; c <= m.NCELLS; ++c) cells += m.cell_in_use(c) ? 1 : 0;
  const double split = count < cells / 20 ? xerrlim * p->OVERSPLIT : xerrlim;
  const int result = comprefine::refine(m, split, xerrlim * p->MERGERR, limit, p->MERGE != 0);
  if (result > 0) {
    display().redo_status(p);
    fit_ops::invalidate_fits(p, 1, 0);
    display().plots_stale(p, true);
    pdedat::ss_status(p);
  }
  return result;
}

int ss_shell(pderec* p) {
  TRACE("cgsolve::ss_shell");
  compmesh& m = problem_mesh(p);
  if (p->time_params[1] < 0 && p->evals[0]) p->evals[0]->eval_time_params();
  p->current_group = 0;
  p->grid = 0;
  p->run_start_ms = clock_ms(0);
  p->deadtime_floor = std::max(p->deadtime_floor, p->DEADTIME);
  p->gridlimit_run = p->GRIDLIMIT;
  p->front_error = p->resolve_error = 0;
  const double errlim = p->time_params[1];
  restart_conv(p);
  // The mesh builders count their own steps on the node plot; against the grids it starts over.
  if (StatusPlot* s = p->sidepanel ? p->sidepanel->plots[SidePanel::nodes_plot] : nullptr) s->clear();
  if (StatusPlot* s = p->sidepanel ? p->sidepanel->plots[SidePanel::error_plot] : nullptr) {
    const bool third = p->phase_lists[pderec::kFrontFits].length() > 0 || p->phase_lists[pderec::kResolveFits].length() > 0;
    s->restart(third ? 3 : 2, errlim * p->OVERSHOOT, errlim);
  }
  // Fits computed before the driver (by the analysis or the initial values) were not
  // computed on this solution.
  fit_ops::invalidate_fits(p, 3, 0);
  bool first = true;
  for (;;) {
    ++p->grid;
    pdedat::ss_status(p);
    push(p, SidePanel::nodes_plot, 0, p->grid, m.NODES);
    push(p, SidePanel::nodes_plot, 1, p->grid, m.NCELLS);
    fit_ops::validate_fits(p, p->phase_lists[pderec::kOwnFits], p->solution, p->time);
    // A regrid's nodes on sides with prescribed values hold what the old cells
    // interpolate there, and the value rows keep what the solution holds: the tables
    // of this grid must list them before the values are put in.
    if (!first) operate::tabulate_bcs(p);
    operate::set_bvals(p, p->solution, p->time, 0);
    measures::reset_factors(p);
    // Only the last grid's iteration leaves the stage's solution.
    p->unconverged = 0;
    const int groups = p->eq_groups.length();
    if (groups > 1) p->current_group = 1;
    for (int j = 1; j <= groups; ++j) {
      if (p->eq_groups[j].length() == 0) continue;
      if (groups > 1) p->current_group = j;
      solve_group(p, p->eq_groups[j], first);
    }
    p->current_group = 0;
    // Integrals and other fits of the equations still hold the values of the last trial.
    fit_ops::invalidate_fits(p, 3, 0);
    {
      // Always shown; a slow display widens the interval of the displays within a solve.
      const uint32_t shown = clock_ms(0);
      display().show_monitors(p, 0);
      p->deadtime_floor = std::max(p->deadtime_floor, 10 * static_cast<int>(clock_ms(shown)));
    }
    p->rms_error = measures::measure_ss(p, p->solution, 1.0, false);
    if (p->phase_lists[pderec::kFrontFits].length() > 0) p->front_error = measures::map_fronts(p);
    if (p->phase_lists[pderec::kResolveFits].length() > 0) p->resolve_error = measures::resolve(p, 0.0);
    p->max_error = measures::max_measure(p, m);
    // An error that is not finite says the solution is not: no grid can mend that.
    if (!std::isfinite(p->rms_error) || !std::isfinite(p->max_error)) Thrower::run_halted(steady::kNotFinite);
    pdedat::ss_status(p);
    log_linstep(p);
    // One step past the plot's start point, or past the last grid's errors.
    if (StatusPlot* s = p->sidepanel ? p->sidepanel->plots[SidePanel::error_plot] : nullptr) {
      const double x = s->last_x() + 1;
      push(p, SidePanel::error_plot, 0, x, p->max_error);
      push(p, SidePanel::error_plot, 1, x, p->rms_error);
      push(p, SidePanel::error_plot, 2, x, std::max(p->front_error, p->resolve_error));
    }
    if (p->nodal_error_used) {
      p->cell_errors.copy(m.MEASURE);
      display().show_error_plots(p);
    }
    int split = 0;
    const double worst = std::max({p->rms_error, p->front_error, p->resolve_error});
    if (p->REGRID && p->stoplevel.load() <= 102 && (worst > errlim || p->max_error > 10 * errlim))
      split = split_check(p);
    pdedat::test_interrupt(p);
    if (!(split > 0 && p->grid < p->gridlimit_run && p->stoplevel.load() <= 102)) break;
    first = false;
  }
  pdedat::ss_status(p);
  if (p->final_group.length() > 0) {
    restart_conv(p);
    p->current_group = -1;
    solve_group(p, p->final_group, false);
    p->current_group = 0;
    pdedat::ss_status(p);
  }
  return control::state_final_plots;
}

}  // namespace cgsolve
