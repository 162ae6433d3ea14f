// The time loop: the start-up's three self-checking steps, one step with its retries,
// and the cycles from the start to the end time with landing, halting, plot events
// and refinement between steps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/loading.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"
#include "engine/mesh/xfer.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/runpage.h"
#include "engine/solve/control.h"
#include "engine/solve/measures.h"
#include "engine/solve/node_limit.h"
#include "engine/solve/time_display.h"
#include "engine/solve/timsolve.h"
#include "engine/solve/timsolve_rules.h"

namespace {

constexpr const char* kRetry = "STEP FAILED. RETRY";
constexpr const char* kHaltOnCondition = "Halt on User Condition";
constexpr const char* kFoldedMesh = "Moving mesh folded:\na cell turned inside out near (%g,%g,%g).\nUse a smaller time step.";
constexpr const char* kLargeStepError = "Step error is very large.\nContinuing may produce\nInaccurate results.";

bool moving(const pderec* p) {
  for (int c = 1; c <= p->movers.length(); ++c)
    if (p->movers[c] > 0) return true;
  return false;
}

bool stopped(const pderec* p) { return p->stoplevel.load() > 102; }

// Ends the run when the step turned a cell inside out, naming the cell's centre.
void halt_if_folded(pderec* p, const dpoint3vector& before) {
  compmesh& m = problem_mesh(p);
  const int c = timsolve::folded_cell(p, before, m.POS);
  if (c <= 0) return;
  dpoint3 centre{0, 0, 0};
  const int n = m.nodes_per_cell;
  for (int k = 1; k <= n; ++k) centre = centre + m.POS[m.NODIX(c, k)];
  centre = centre / static_cast<double>(n);
  Thrower::run_halted(format_text(kFoldedMesh, centre.x, centre.y, centre.z).c_str());
}

StatusPlot* status_plot(pderec* p, int which) { return p->sidepanel ? p->sidepanel->plots[which] : nullptr; }

// The status panel tells of a step being retried until the step is taken: one line,
// appended at the first retry and cleared with the lines after it.
int report_retry(pderec* p, int line) {
  if (!p->sidepanel || line > 0) return line;
  return p->sidepanel->report(0, kRetry, "");
}
void clear_retry(pderec* p, int line) {
  if (p->sidepanel && line > 0) p->sidepanel->clear_from(line);
}

void push(pderec* p, int which, int trace, double x, double y) {
  if (StatusPlot* s = status_plot(p, which)) {
    s->push_xy(trace, x, y);
    s->sync();
  }
}

// Every nodal vector of each level a copy of the source's.
void copy_levels(dvector2& to, const dvector2& from) {
  for (int v = 1; v <= to.length() && v <= from.length(); ++v) to[v].copy(from[v]);
}

// Exchanges the storage of two vectors: the mesh's list of nodal vectors keeps
// pointing at the same vector objects.
void swap_storage(dvector& a, dvector& b) {
  std::swap(a.buf, b.buf);
  std::swap(a.len, b.len);
  std::swap(a.capflag, b.capflag);
}

// U(n-3) <- U(n-2) <- U(n-1) <- U(n) <- U(n+1), the old U(n-3) becoming U(n+1) = U(n).
void rotate_levels(pderec* p) {
  for (int v = 1; v <= p->solution.length(); ++v) {
    swap_storage(p->old_levels[0][v], p->old_levels[1][v]);
    swap_storage(p->old_levels[1][v], p->old_levels[2][v]);
    swap_storage(p->old_levels[2][v], p->old_levels[3][v]);
    swap_storage(p->old_levels[3][v], p->solution[v]);
    p->solution[v].copy(p->old_levels[3][v]);
  }
  double* t = p->time_levels;
  t[0] = t[1];
  t[1] = t[2];
  t[2] = t[3];
  t[3] = p->time;
}

// The error, convergence and time-step plots start over once the limits are known: the
// error plot with its four errors (five with FRONT or RESOLVE items) and ERRLIM as target.
void restart_status_plots(pderec* p) {
  const double errlim = p->time_params[1] > 0 ? p->time_params[1] : measures::xerrlim(p);
  const double low = errlim * p->OVERSHOOT;
  if (StatusPlot* t = status_plot(p, SidePanel::error_plot)) {
    const bool fifth = p->phase_lists[pderec::kFrontFits].length() > 0 || p->phase_lists[pderec::kResolveFits].length() > 0;
    t->restart(fifth ? 5 : 4, low, errlim);
  }
  if (StatusPlot* t = status_plot(p, SidePanel::conv_plot)) t->restart(2, low);
  if (StatusPlot* t = status_plot(p, SidePanel::timestep_plot)) t->restart(1);
  // The mesh builders count their own steps on the node plot; against time it starts over.
  if (StatusPlot* t = status_plot(p, SidePanel::nodes_plot)) t->clear();
}

void eval_limits(pderec* p) {
  if (p->evals[0]) p->evals[0]->eval_time_params();
}

// A node a regrid put on a side with a prescribed value took, like any new node, the
// value the old cells interpolate there, which is not the prescribed one. The next step
// would then jump to the prescribed value: a change no step size makes small, so the
// step would be retried ever smaller and the jump's steep rate seen as error everywhere.
// Each level therefore holds the prescribed values of its own time (the newest last, so
// the evaluator is left on the solution at its time).
void prescribe_levels(pderec* p) {
  for (int k = 1; k <= 3; ++k) operate::set_bvals(p, p->old_levels[k], p->time_levels[k], 0);
  operate::set_bvals(p, p->solution, p->time, 0);
}

// The mesh changed cells: the system's structure, the levels' sizes, fits and plots follow.
void after_regrid(pderec* p) {
  tdisplay().redo_status(p);
  pdedat::tr_status(p);
  loading::map_matrix(p, 2);
  timsolve::size_time(p);
  prescribe_levels(p);
  fit_ops::invalidate_fits(p, 0, 0);
  tdisplay().plots_stale(p, true);
  measures::reset_factors(p);
}

bool regrid(pderec* p, bool merge) {
  compmesh& m = problem_mesh(p);
  const double T = p->time_params[3];
  const double M = T * p->MERGERR;
  comprefine::refine_counts counts;
  // At the limit (0) the mesh may still merge cells back, never split them. The limit
  // reads the system's memory files, so it is asked only when some cell may split:
  // between most steps of a time run none does.
  const int limit = comprefine::may_split(m, T) ? node_limit::room(p, comprefine::nodes_in_use(m))
                                                : std::numeric_limits<int>::max();
  if (comprefine::refine(m, T, M, limit, merge, &counts) <= 0) return false;
  // The log tells how the mesh followed the solution: cells split where the error grew,
  // cells merged back where it fell.
  pdedat::log_message(p, format_text("Refine: %d cells split, %d cells merged\n", counts.splits, counts.merges).c_str(), "");
  after_regrid(p);
  return true;
}

// The HALT condition at the newest time: nonzero ends the run. Asked before the levels
// rotate, so that the plots it forces find u#1 one step back, as at any plot time.
bool halted_by_condition(pderec* p) {
  if (!p->halt_condition) return false;
  const double t = p->time;
  fit_ops::validate_fits(p, p->phase_lists[pderec::kHaltFits], p->solution, t);
  evaluator& ev = *p->evals[0];
  ev.values = &p->solution;
  ev.rates = &p->udot;
  ev.time = t;
  compmesh& m = problem_mesh(p);
  if (m.NCELLS >= 1) cellpass::place_at_node(p, ev, *p->elements[0], *p->locators[0], m.NODIX(1, 1), 1);
  return ev.value(p->halt_condition) != 0;
}

// A step taken with its Newton passes run out and its correction above TERRLIM leaves
// the run unconverged; the log says so at the first such step.
void note_newton_limit(pderec* p) {
  timestate& s = p->tstate;
  if (!(s.newton_left > 0)) return;
  p->unconverged = 1;
  if (s.newton_said) return;
  s.newton_said = true;
  bstring error, limit;
  error.from_double(s.newton_left);
  limit.from_double(p->time_params[2]);
  pdedat::log_message(p,
                      format_text("NEWTON LIMIT %d: the step to Time=%g was taken with Error=%s above%s, the "
                                  "solution has not converged\n",
                                  p->NEWTON, p->time, error.c_str(), limit.c_str())
                          .c_str(),
                      "");
}

// The startup's measure of the time error: the big step against the two small ones.
double startup_error(pderec* p, const dvector2& big) {
  double total = 0, worst = 0;
  int count = 0;
  for (int v = 1; v <= p->variables.used; ++v) {
    if (!p->variables[v]->time_deriv) continue;
    const dvector &a = big[v], &b = p->solution[v];
    const double range = p->variables[v]->scale != 0 ? p->variables[v]->scale : 1.0;
    double sum = 0;
    for (int k = 1; k <= a.length() && k <= b.length(); ++k) {
      const double e = (a[k] - b[k]) / range;
      sum += e * e;
      worst = std::max(worst, e * e);
    }
    total += a.length() > 0 ? sum / a.length() : 0;
    ++count;
  }
  p->max_terror = worst;
  return count > 0 ? std::sqrt(total / count) : 0.0;
}

}  // namespace

namespace timsolve {

void startup(pderec* p) {
  TRACE("timsolve::startup");
  FILE* out = thread_out();
  timestate& s = p->tstate;
  compmesh& m = problem_mesh(p);
  const double terrlim = p->time_params[2];
  const double tol = terrlim * p->OVERSHOOT;
  double K = p->dt;
  s.phase = 1;
  p->cycle = 1;
  dvector2& big = p->old_levels[0];
  for (int k = 1; k <= 3; ++k) copy_levels(p->old_levels[k], p->solution);
  if (moving(p)) move_nodes(p, s.old_positions, p->old_levels[3]);
  p->time_levels[2] = p->time_levels[3];
  const uint8_t rematrix = p->REMATRIX;
  const int newton = p->NEWTON;
  measures::reset_factors(p);
  if (StatusPlot* t = status_plot(p, SidePanel::timestep_plot)) t->clear();
  if (StatusPlot* t = status_plot(p, SidePanel::error_plot)) t->clear();
  const double t0 = p->time_levels[2];
  int retry_line = 0;
  for (int attempt = 0;; ++attempt) {
    p->time_levels[3] = t0;
    p->time = t0 + K;
    p->dt = K;
    // A retry starts nearer t0: the failed attempt's points would have the traces run
    // back to the left from where it ended, so the plots show the attempt now made.
    if (attempt > 0) {
      if (StatusPlot* t = status_plot(p, SidePanel::timestep_plot)) t->clear();
      if (StatusPlot* t = status_plot(p, SidePanel::error_plot)) t->clear();
    }
    push(p, SidePanel::timestep_plot, 0, p->time, K);
    if (attempt > 0) {
      retry_line = report_retry(p, retry_line);
      std::fprintf(out, "%s\n", kRetry);
      log_retry(p);
      ++s.retries;
      copy_levels(p->solution, p->old_levels[2]);
      copy_levels(p->old_levels[3], p->old_levels[2]);
      if (moving(p)) move_nodes(p, m.POS, p->old_levels[2]);
    }
    check_halt(p);
    // One step of 2K.
    p->dt = 2 * K;
    p->time = t0 + 2 * K;
    pdedat::tr_status(p);
    singlestep(p, 1, tol, true, false);
    if (stopped(p)) return;
    if (moving(p)) move_nodes(p, m.POS, p->old_levels[3]);
    copy_levels(big, p->solution);
    // Two steps of K from the mean of the start and the big step's end.
    p->time = t0 + K;
    p->dt = K;
    for (int v = 1; v <= p->solution.length(); ++v) {
      dvector &u = p->solution[v], &d = p->udot[v];
      const dvector &u0 = p->old_levels[3][v], &u2 = big[v];
      for (int k = 1; k <= u.length(); ++k) u[k] = 0.5 * (u0[k] + u2[k]);
      d.fill(0.0);
    }
    singlestep(p, 1, tol, false, false);
    if (stopped(p)) return;
    copy_levels(p->old_levels[3], p->solution);
    p->time_levels[3] = p->time;
    p->time += K;
    copy_levels(p->solution, big);
    singlestep(p, 1, tol, p->nonlinear_group != 0, true);
    if (p->BUSYMON) showplots(p, p->time, K, 2, true);
    if (stopped(p)) return;
    double V = startup_error(p, big);
    if (moving(p)) {
      int worst = 0;
      V = std::max(V, 4 * mesh_distortion(p, s.old_positions, m.POS, worst) * terrlim / p->SIZECHANGE);
    }
    p->rms_terror = V;
    if (V > 0 && K * std::sqrt(terrlim / V) < K / 2) {
      const double proposal = K * std::sqrt(terrlim / V);
      K = proposal < K / 10 ? K / 10 : K / 2;
      pdedat::tr_status(p);
      push(p, SidePanel::error_plot, 2, p->time, p->max_terror);
      push(p, SidePanel::error_plot, 3, p->time, V);
      continue;
    }
    break;
  }
  note_newton_limit(p);
  clear_retry(p, retry_line);
  tmeasure(p);
  s.phase = 2;
  s.step_count = 2;
  p->cycle = 2;
  fit_ops::time_integrals(p, p->time_integrals, t0, p->time, p->solution);
  pdedat::tr_status(p);
  log_step(p);
  fit_ops::invalidate_fits(p, 0, 0);
  if (moving(p)) move_nodes(p, m.POS, p->solution);
  tdisplay().history_point(p, p->time);
  showplots(p, p->time, K, 2, false);
  if (p->REGRID && p->stoplevel.load() <= 102) {
    const bool merge = p->MERGE != 0;
    // DEBUG(GRID) is the grid's own debug switch; DEBUG(MESH) asked for this listing too.
    const int grid_debug = program_switches.GRID[0] != 0 || p->DEBUG_MESH != 0;
    if (regrid(p, merge) && (p->PRINT_GRID || grid_debug)) {
      std::fprintf(out, "PRGRID=%d DBGRID=%d\n", p->PRINT_GRID, grid_debug);
      m.print(out, "REFINED", 0);
      p->solution.print(out, "REGRID UVAR", 4, 5);
    }
  }
  push(p, SidePanel::nodes_plot, 0, p->time, m.NODES);
  push(p, SidePanel::nodes_plot, 1, p->time, m.NCELLS);
  p->REMATRIX = rematrix;
  p->NEWTON = newton;
}

double gearstep(pderec* p, double dt, bool rematrix) {
  TRACE("timsolve::gearstep");
  FILE* out = thread_out();
  timestate& s = p->tstate;
  const double given = dt;
  const double tn = p->time_levels[3];
  const double terrlim = p->time_params[2];
  double result = dt;
  int retry_line = 0;
  for (int attempt = 0;; ++attempt) {
    p->dt = dt;
    // A step that lands ends on the time it lands on, not on a rounding of it.
    p->time = attempt == 0 && s.land_at > tn ? s.land_at : tn + dt;
    if (attempt > 0) {
      retry_line = report_retry(p, retry_line);
      std::fprintf(out, "Step Failed - Retry at DT=%g\n", dt);
      log_retry(p);
      ++s.retries;
      if (moving(p)) move_nodes(p, problem_mesh(p).POS, p->old_levels[3]);
    }
    pdedat::elapsed_status(p, 0);
    pdedat::tr_status(p);
    check_halt(p);
    if (p->FORWARD_SEQUENCE) guess_u(p, p->solution, p->time, std::min(p->TORDER, s.step_count));
    const int q = std::min(p->TORDER, s.step_count + 1);
    const double h = singlestep(p, q, terrlim * p->OVERSHOOT, rematrix, !p->FORWARD_SEQUENCE);
    if (stopped(p)) return given;
    if (p->FIXDT) {
      check_dt(p, std::min(s.step_count + 1, 3), h);
      // A fixed step cannot be retried smaller: a mesh turned inside out ends the run.
      if (moving(p)) halt_if_folded(p, s.old_positions);
      // FIXDT is the user's own step: the warning is shown, and an unanswered run goes on with it.
      if (h > 1) pdedat::pause_quit(p, kLargeStepError, 1);
      result = dt;
      break;
    }
    const int low = std::min(s.step_count, q);
    const int order = p->OPTION == 3 ? low : p->OPTION == 4 ? low + 1 : std::min(s.step_count + 1, 3);
    const double P = check_dt(p, order, h);
    dvector& history = s.dt_history;
    if (history.length() >= 5) {
      for (int k = 1; k < history.length(); ++k) history[k] = history[k + 1];
      history.resize(history.length() - 1);
    }
    history.push(P);
    if (const double retry = retry_step(dt, P); retry > 0) {
      dt = retry;
      continue;
    }
    result = accepted_step(dt, P, attempt == 0, p->LIMIT_step);
    break;
  }
  note_newton_limit(p);
  clear_retry(p, retry_line);
  ++s.step_count;
  return result;
}

double start_time(const pderec* p) {
  // A restart from a dump read with its time goes on from that time, not from the
  // start of the TIME section again.
  const xfer* restart = p->mesh_xfer;
  return restart && restart->timegiven ? restart->time : p->STARTTIME;
}

int evolve(pderec* p) {
  TRACE("timsolve::evolve");
  FILE* out = thread_out();
  timestate& s = p->tstate;
  compmesh& m = problem_mesh(p);
  p->timedep = 1;
  p->cycle = 0;
  p->progress_dots = 1;
  p->current_group = 0;
  s.step_count = s.phase = s.retries = 0;
  s.step_built = false;
  s.newton_left = 0;
  s.newton_said = false;
  p->unconverged = 0;
  if (p->ITERATE == 0) p->ITERATE = 500;
  double dt = p->DELTAT > 0 ? p->DELTAT : p->BY_step;
  for (int i = 1; i <= p->transfers.used; ++i)
    if (p->transfers(i).deltat > 0) dt = p->transfers(i).deltat;
  if (!(dt > 0)) dt = (p->ENDTIME - p->STARTTIME) * 1e-4;
  if (!(dt > 0)) dt = 1e-4;
  const double t0 = start_time(p);
  // A dump taken at or past the end of the TIME range leaves no step to take: stepping
  // on from it went past the end, drew no plot of the range and called the run done.
  const xfer* restart = p->mesh_xfer;
  if (restart && restart->timegiven && !(t0 < p->ENDTIME))
    Thrower::parse_error(restart->stmtpos,
                         format_text("Restart TIME %g out of range: the dump's time must be a finite time before the "
                                     "end TIME %g",
                                     t0, p->ENDTIME)
                             .c_str());
  p->dt = s.dt_next = s.dt_initial = dt;
  s.dt_previous = 0;
  for (double& t : p->time_levels) t = t0;
  p->time = t0;
  size_time(p);
  for (dvector2& u : p->old_levels) copy_levels(u, p->solution);
  for (int v = 1; v <= p->udot.length(); ++v) p->udot[v].fill(0.0);
  const auto in_time_order = [](dvector& times) {
    if (times.length() > 1) std::sort(times.buf + 1, times.buf + 1 + times.length());
  };
  dvector& critical = p->critical_times;
  in_time_order(critical);
  warn_late_times(p);
  // A selector's times stand in the order the script lists them, but its cursor passes
  // over them in time order: a time listed after a later one was passed over unplotted.
  for (int i = 1; i <= p->timerecs.length(); ++i) in_time_order(p->timerecs[i].times);
  s.cursors.resize(0);
  s.next_cycles.resize(0);
  s.dt_history.resize(0);
  fit_ops::time_integrals(p, p->time_integrals, t0, t0, p->solution);
  tdisplay().history_point(p, t0);
  showplots(p, t0, dt, 0, false);
  eval_limits(p);
  restart_status_plots(p);
  if (p->FIXDT) {
    next_plot_time(p, t0);
  } else {
    const double P = next_plot_time(p, t0);
    if (P > t0) p->dt = std::min(p->dt, (P - t0) / 2);
    startup(p);
    if (!stopped(p)) frontend().progress_dot(p->cycle);
  }
  s.dt_next = p->dt;
  bool rematrix = true;
  while (p->stoplevel.load() < 103) {
    ++p->cycle;
    eval_limits(p);
    pdedat::tr_status(p);
    if (halted_by_condition(p)) {
      forceplots(p);
      pdedat::log_message(p, kHaltOnCondition, "\n");
      if (!p->batch && !option_silent) frontend().infomsg("Halt", kHaltOnCondition);
      return control::state_final_plots;
    }
    rotate_levels(p);
    if (moving(p)) move_nodes(p, s.old_positions, p->old_levels[3]);
    s.dt_previous = p->dt;
    const double tn = p->time_levels[3];
    dt = s.dt_next;
    s.land_at = 0;
    const double P = next_plot_time(p, tn);
    if (lands(dt, P - tn)) {
      dt = P - tn;
      s.land_at = P;
    }
    int dropped = 0;
    while (dropped < critical.length() && critical[dropped + 1] <= tn) ++dropped;
    if (dropped < critical.length() && critical[dropped + 1] - tn < 1.25 * dt) {
      s.land_at = critical[dropped + 1];
      dt = s.land_at - tn;
      ++dropped;
    }
    const bool landing = s.land_at > 0;
    if (dropped > 0) {
      for (int k = 1; k + dropped <= critical.length(); ++k) critical[k] = critical[k + dropped];
      critical.resize(critical.length() - dropped);
    }
    p->time = tn + dt;
    p->dt = dt;
    std::fprintf(out, "\nCYCLE %d TIME (%g,%g), DT=%g, %d NODES, %d CELLS\n", p->cycle, tn, p->time, dt, m.NODES,
                 m.NCELLS);
    pdedat::elapsed_status(p, 0);
    const double N = gearstep(p, dt, rematrix);
    s.land_at = 0;
    if (stopped(p)) break;
    if (!p->FIXDT) s.dt_next = next_step(s.dt_next, N, dt, landing, p->TGROWTH);
    push(p, SidePanel::timestep_plot, 0, p->time, p->dt);
    fit_ops::time_integrals(p, p->time_integrals, tn, p->time, p->solution);
    tmeasure(p);
    push(p, SidePanel::nodes_plot, 0, p->time, m.NODES);
    push(p, SidePanel::nodes_plot, 1, p->time, m.NCELLS);
    pdedat::tr_status(p);
    log_step(p);
    fit_ops::invalidate_fits(p, 0, 0);
    if (p->nodal_error_used) {
      p->cell_errors.copy(m.MEASURE);
      tdisplay().show_error_plots(p);
    }
    if (p->plot_lists[pderec::kHistoryItems].length() > 0) tdisplay().history_point(p, p->time);
    showplots(p, p->time, s.dt_next, p->cycle, false);
    frontend().progress_dot(p->cycle);
    rematrix = p->nonlinear_group != 0;
    bool refined = false;
    if (p->REGRID && p->stoplevel.load() <= 102) {
      const double T = p->time_params[3];
      refined = comprefine::count_splits(m, T, T * p->MERGERR) > 0 && regrid(p, p->MERGE && !landing);
      if (refined) rematrix = true;
    }
    // The nodes moved: the mesh display follows them, as a regrid's redraw does.
    if (!refined && moving(p)) tdisplay().redo_status(p);
    if (p->time + 1e-4 * p->dt > p->ENDTIME) break;
  }
  p->dt = s.dt_next;
  pdedat::tr_status(p);
  return p->stoplevel.load() == 0 ? control::state_final_plots : control::state_time_stop;
}

}  // namespace timsolve
