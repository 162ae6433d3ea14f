// One attempt at a time step: the equation sets solved by Newton passes on the step
// matrix, the linear solve checked by its true residual, the sizes of the levels, the
// spatial error after a step and the step lines of the problem log.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/containers/dvector2.h"
#include "baselib/numerics/lpnorm.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/fitting.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/loading.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/coupling.h"
#include "engine/solve/measures.h"
#include "engine/solve/time_display.h"
#include "engine/solve/timsolve.h"

namespace {

// Advances the solution by one trial step and reports how large the change was. singlestep takes
// the equation sets in turn: it predicts, applies prescribed values, forms the residual and lets
// tsolve find a correction, which is added to both the solution and its time derivative until the
// passes settle. size_time has to size the levels and work vectors beforehand. The step matrix and
// the weights it was built with stay in tstate between calls. tmeasure and log_step then work from
// the values left in the record.
bool moving(const pderec* p) {
  for (int c = 1; c <= p->movers.length(); ++c)
    if (p->movers[c] > 0) return true;
  return false;
}

// Nodal variables get one value per node, with spare capacity for growth; the others hold a single
// value.
void size_levels(dvector2& u, const pderec* p, int nodes, int capacity) {
  u.resize(p->variables.used);
  for (int v = 1; v <= p->variables.used; ++v) {
    if (operate::nodal_variable(p, v)) u[v].resize(nodes, capacity);
    else u[v].resize(1);
  }
}

// The slot of the record's per-variable work vectors that holds a step's predicted flags.
constexpr int kPredictedWork = 1;

// The set's matrix at the new solution and time, or at the old ones without FORWARD_MATRIX.
void set_matrix(pderec* p) {
  loading::map_matrix(p, 2);
  if (p->FORWARD_MATRIX) coupling::build_matrix(p, p->solution, p->time, false);
  else coupling::build_matrix(p, p->old_levels[3], p->time_levels[3], false);
}

}  // namespace

namespace timsolve {

void size_time(pderec* p) {
  TRACE("timsolve::size_time");
  compmesh& m = problem_mesh(p);
  // Capacity is never below the node count, even when the mesh states a smaller one.
  const int capacity = std::max(m.node_capacity, m.NODES);
  size_levels(p->solution, p, m.NODES, capacity);
  for (dvector2& u : p->old_levels) size_levels(u, p, m.NODES, capacity);
  size_levels(p->udot, p, m.NODES, capacity);
  const int n = p->work_size;
  const int cap = std::max(n, capacity);
  for (dvector* v : {&p->residual, &p->increment, &p->time_operator, &p->operator_vec}) v->resize(n, cap);
  // Created once, so that sizing again after a mesh change keeps the recorded steps.
  if (p->tstate.dt_history.capacity() == 0) p->tstate.dt_history.create(0, 5);
}

// Solves (w0 * time_matrix + c * system_matrix) * increment = residual. On success the increment
// is in the variables' own units; on failure the message is logged, false is returned and the
// increment must not be used.
bool tsolve(pderec* p, double w0, double c, double tolerance, int divisor, bool rebuild) {
  TRACE("timsolve::tsolve");
  sparsecg& s = p->solver;
  s.pool = p->owner ? p->owner->pool() : nullptr;
  if (option_fault_rate != 0) random_fault(option_fault_rate);
  timestate& ts = p->tstate;
  cmatrix& M = ts.step_matrix;
  // The same weights on unchanged Jacobians give the very matrix and preconditioner
  // built last: a linear run's steps of one size build them once.
  if (rebuild && !(ts.step_built && ts.step_w0 == w0 && ts.step_c == c)) {
    // Cleared before the build, so a build left by an exception is not taken for a finished
    // matrix. The test above sees just the two weights, so a change to either source matrix must
    // clear this flag as well.
    ts.step_built = false;
    M.problem = p;
    M.copyw(p->time_matrix, w0, s.pool);
    M.addw(p->system_matrix, c, s.pool);
    coupling::symmetry_check(p, M);
    coupling::build_precon(p, M);
    ts.step_built = true;
    ts.step_w0 = w0;
    ts.step_c = c;
  }
  cgsolve::ready_solver(p, tolerance, 0, divisor);
  bool ok;
  if (p->DIRECT) {
    p->increment.resize(p->residual.length());
    p->bandprecon.solve(p->increment, p->residual);
    ok = true;
    // The direct solve returns no status, so an infinite or NaN entry is what marks it as failed.
    for (int i = 1; i <= p->increment.length(); ++i) ok = ok && std::isfinite(p->increment[i]);
  } else {
    // The second solver runs only if the first one fails.
    ok = cgsolve::checked_solve(p, M, p->increment, p->residual) ||
         cgsolve::nonsymmetric_retry(p, M, p->increment, p->residual);
  }
  if (StatusPlot* plot = p->sidepanel ? p->sidepanel->plots[SidePanel::conv_plot] : nullptr) plot->sync();
  if (!ok) {
    pdedat::log_message(p, "***** Solver Failed to Converge!\n", "");
    return false;
  }
  dvector& x = p->increment;
  // The matrix is column scaled, so the solved unknowns are multiplied back here. Callers must not
  // scale them again.
  for (int i = 1; i <= x.length() && i <= p->column_scale.length(); ++i) x[i] *= p->column_scale[i];
  return true;
}

// Returns the combined increment norm of the variables with a time derivative, summed over sets
// and passes; 0 if there are none, and 100 if a linear solve fails. The solution and udot are
// changed in place, so a caller that repeats the step has to restore them.
double singlestep(pderec* p, int order, double tolerance, bool rematrix, bool predict) {
  TRACE("timsolve::singlestep");
  FILE* out = thread_out();
  const int nv = p->variables.used;
  const double terrlim = p->time_params[2];
  lpnorm acc;
  // The norm's power is two to the ENORM: 1 gives 2, 2 gives 4.
  acc.init(1 << p->ENORM);
  int timed = 0;
  for (int v = 1; v <= nv; ++v) timed += p->variables[v]->time_deriv ? 1 : 0;
  time_weights(p, order);
  // Weight of the new level in the time derivative, valid only after time_weights has run for this
  // time and order.
  const double w0 = p->time_coeffs[3];
  fit_ops::validate_fits(p, p->phase_lists[pderec::kOwnFits], p->solution, p->time);
  if (StatusPlot* plot = p->sidepanel ? p->sidepanel->plots[SidePanel::conv_plot] : nullptr) plot->restart(1, tolerance);
  dvector& norms = p->var_work[0];
  norms.resize(nv);
  norms.fill(0.0);
  // Times of the newest older level and of the one two steps before it.
  const double tn = p->time_levels[3], tn2 = p->time_levels[1];
  const int sets = std::max(p->eq_groups.length(), 1);
  // Which variables this step has predicted (1); a record work vector, so that a warm
  // step allocates nothing.
  dvector& predicted = p->var_work[kPredictedWork];
  predicted.resize(nv);
  predicted.fill(0.0);
  double time_total = 0;
  p->tstate.newton_left = 0;
  for (int s = 1; s <= sets; ++s) {
    const nvector& group = p->eq_groups[s];
    if (p->eq_groups.length() > 0 && group.length() == 0) continue;
    const bool nonlinear = pdedat::check_param_flags(p, group);
    p->nonlinear_group = nonlinear ? 1 : 0;
    p->current_group = sets > 1 ? s : 0;
    if (predict && tn != tn2) {
      // Straight line through the levels at tn2 and tn, carried on to the new time. With tn2 = 0,
      // tn = 2 and time = 3, a is 1.5 and b is 0.5, so old values 2 and 4 predict 5. Equal times
      // are excluded above because they would divide by zero.
      const double a = (p->time - tn2) / (tn - tn2), b = (p->time - tn) / (tn - tn2);
      for (int i = 1; i <= p->eq_vars.length(); ++i) {
        const int v = p->eq_vars[i];
        // A variable met again in a later set keeps what the earlier set computed instead of being
        // extrapolated over it.
        if (predicted[v] != 0 || !p->variables[v]->time_deriv) continue;
        predicted[v] = 1;
        dvector& u = p->solution[v];
        const dvector &u0 = p->old_levels[3][v], &u2 = p->old_levels[1][v];
        for (int k = 1; k <= u.length(); ++k) u[k] = a * u0[k] - b * u2[k];
      }
    }
    // Several sets share one system matrix, so it is built anew for each; a single set may keep
    // the previous one.
    if (rematrix || sets > 1) {
      measures::get_range(p, p->old_levels[3]);
      set_matrix(p);
    }
    operate::build_source(p, p->time);
    operate::set_bvals(p, p->solution, p->time, order);
    // Reads the solution, so it must follow both the prediction and the prescribed values.
    set_udot(p, order);
    const int passes = nonlinear && p->NEWTON > 0 ? p->NEWTON : 1;
    double pass_norm = 0;
    for (int k = 1; k <= passes; ++k) {
      if (moving(p)) {
        // Prescribed values of places, sources and the operator all hold on the nodes
        // where this pass has them, not where the step found them.
        move_nodes(p, problem_mesh(p).POS, p->solution);
        operate::set_bvals(p, p->solution, p->time, order);
        set_udot(p, order);
        // Prescribed values may have altered the node positions in the solution, so the mesh takes
        // them over before the sources are integrated.
        move_nodes(p, problem_mesh(p).POS, p->solution);
        operate::build_source(p, p->time);
      }
      if (p->NRUPFIT) fit_ops::validate_fits(p, p->phase_lists[pderec::kOwnFits], p->solution, p->time);
      // The first pass uses the matrix at hand. Later passes keep it while corrections are small,
      // and rebuild it if the last one exceeded 0.1 or REMATRIX asks for it.
      if (k > 1 && (p->REMATRIX || pass_norm > 0.1)) coupling::build_matrix(p, p->solution, p->time, false);
      if (passes > 1) cgsolve::retitle_conv(p, k);
      operate::operate(p, p->time, 0);
      // Needs the source and the operator just evaluated. Row scaling is on because the step
      // matrix is solved in scaled form.
      tresidual(p, true);
      // An overflowing operator is not mended by a smaller step.
      cgsolve::check_residual(p);
      p->increment.fill(0.0);
      if (!tsolve(p, w0, 1.0, tolerance, 0, true)) return 100;
      double pass_total = 0;
      const dvector& X = p->increment;
      for (int i = 1; i <= p->eq_vars.length(); ++i) {
        const int v = p->eq_vars[i];
        const lvector& rows = p->rowmap[v];
        dvector &u = p->solution[v], &d = p->udot[v];
        // A scale of zero would divide by zero below, so such a variable is measured in absolute
        // terms.
        const double range = p->variables[v]->scale != 0 ? p->variables[v]->scale : 1.0;
        acc.clear();
        for (int n = 1; n <= rows.length() && n <= u.length(); ++n) {
          const int g = rows[n];
          // Nodes without an equation number have no unknown and keep their value.
          if (g <= 0) continue;
          u[n] += X[g];
          // The derivative is linear in the new level with slope w0, so this keeps it in step with
          // u without another set_udot. At first order with a step of 0.5, w0 is 2 and a
          // correction of 0.1 adds 0.2.
          d[n] += w0 * X[g];
          acc.add(X[g] / range);
        }
        norms[v] = acc.norm();
        pass_total += acc.mean();
        if (p->variables[v]->time_deriv) time_total += acc.mean();
      }
      const int count = std::max(p->eq_vars.length(), 1);
      pass_norm = acc.root(pass_total / count);
      std::fprintf(out, "EQSET %d PASS %d DNORM=%g  ", s, k, pass_norm);
      norms.print_labelled(out, "Var NORMS: ", 4, 5);
      // Settled at a hundredth of the time error limit: a limit of 0.001 stops the passes below
      // 0.00001.
      if (0.01 * terrlim > pass_norm) break;
      if (k == passes && passes > 1 && pass_norm > terrlim)
        p->tstate.newton_left = std::max(p->tstate.newton_left, pass_norm);
    }
    if (p->NRUPFIT) fit_ops::invalidate_fits(p, 0, 0);
  }
  p->current_group = 0;
  const double result = timed > 0 ? acc.root(time_total / timed) : 0.0;
  // Leaves before the mesh and the plots are touched, as a change this large is not worth
  // finishing.
  if (result > 100) return result;
  pdedat::elapsed_status(p, 0);
  if (moving(p)) {
    compmesh& m = problem_mesh(p);
    move_nodes(p, m.POS, p->solution);
    // The bounds depend on the final node positions, so they come after the last move.
    m.find_bounds();
  }
  // Every plot geometry is built again at its next plot: windows, paths and cut planes
  // may follow the time, and a moving mesh's nodes have moved.
  tdisplay().plots_stale(p, true);
  return result;
}

void tmeasure(pderec* p) {
  TRACE("timsolve::tmeasure");
  compmesh& m = problem_mesh(p);
  p->rms_error = measures::measure_zgalerkin(p, p->solution, 1.0, false);
  // Without such fits the stored error keeps its earlier value; the same holds for resolve_error
  // below.
  if (p->phase_lists[pderec::kFrontFits].length() > 0) p->front_error = measures::map_fronts(p);
  if (p->phase_lists[pderec::kResolveFits].length() > 0) p->resolve_error = measures::resolve(p, 0.0);
  p->max_error = measures::max_measure(p, m);
  if (StatusPlot* s = p->sidepanel ? p->sidepanel->plots[SidePanel::error_plot] : nullptr) {
    const double x = p->time;
    s->push_xy(0, x, p->max_error);
    s->push_xy(1, x, p->rms_error);
    s->push_xy(2, x, p->max_terror);
    s->push_xy(3, x, p->rms_terror);
    // One curve serves both errors and shows the larger.
    s->push_xy(4, x, std::max(p->front_error, p->resolve_error));
    s->sync();
  }
}

void log_step(pderec* p) {
  TRACE("timsolve::log_step");
  compmesh& m = problem_mesh(p);
  bstring t, dt, rms, most, terr;
  t.from_double(p->time);
  dt.from_double(p->dt);
  rms.from_double(p->rms_error);
  most.from_double(p->max_error);
  terr.from_double(p->rms_terror);
  threadrec* r = thread_record();
  // Whole kilobytes, rounded down; a thread without a record reports 0.
  const long kb = r ? static_cast<long>(r->allocated_bytes / 1024) : 0;
  const std::string line =
      format_text("Step %d Time=%s Dt=%s Nodes=%d Cells=%d RMS ERR=%s MAX ERR=%s TIME ERR=%s MEM=%ld\n", p->cycle,
                  t.c_str(), dt.c_str(), m.NODES, m.NCELLS, rms.c_str(), most.c_str(), terr.c_str(), kb);
  pdedat::log_message(p, line.c_str(), "");
}

// Prints dt as it stands in the record, so the reduced size must be stored before the call.
void log_retry(pderec* p) {
  TRACE("timsolve::log_retry");
  bstring dt;
  dt.from_double(p->dt);
  pdedat::log_message(p, format_text("STEP FAILED. RETRY at Dt=%s\n", dt.c_str()).c_str(), "");
}

}  // namespace timsolve
