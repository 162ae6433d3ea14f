// Time-step control: the time error of a step and the proposal for the next, the
// halt test, the distortion of a moving mesh and the node positions it moves to.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/containers/dvector2.h"
#include "baselib/numerics/lpnorm.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/solve/timsolve.h"

namespace {

constexpr const char* kHaltThreshold = "Timestep has fallen below halt threshold!";
constexpr const char* kHaltFactor =
    "Timestep has fallen below halt threshold!\nYou may have a temporal discontinuity in parameters\n(see "
    "Help|TechNotes|Avoid Discontinuities)\nor you may simply need a smaller BY clause\nin the TIME section.";

// Each entry of movers is the number of the variable that moves that coordinate, or not positive
// when the coordinate stays fixed.
bool moving(const pderec* p) {
  for (int c = 1; c <= p->movers.length(); ++c)
    if (p->movers[c] > 0) return true;
  return false;
}

// Signed length, area or volume of the simplex on the points.
double signed_measure(int dim, const dpoint3* x) {
  if (dim == 1) return x[1].x - x[0].x;
  const double ax = x[1].x - x[0].x, ay = x[1].y - x[0].y, az = x[1].z - x[0].z;
  const double bx = x[2].x - x[0].x, by = x[2].y - x[0].y, bz = x[2].z - x[0].z;
  // The factors 1/2 for an area and 1/6 for a volume are left out: callers use only the ratio of
  // two measures or their signs, where a constant factor cancels.
  if (dim == 2) return ax * by - ay * bx;
  const double cx = x[3].x - x[0].x, cy = x[3].y - x[0].y, cz = x[3].z - x[0].z;
  return ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
}

// The distortion of one linear sub-cell from its old and new measures.
double subcell_distortion(int dim, double before, double after) {
  // A sub-cell that had no size before counts as unchanged, which also avoids dividing by zero.
  double ratio = before != 0 ? after / before : 1.0;
  if (dim == 1) return ratio < 0 ? 3.0 : std::fabs(1 - ratio);
  // An inverted sub-cell is given a fixed ratio of 4, since a root of a negative ratio would not
  // serve: the result is 1 in 2D and about 0.59 in 3D. The roots turn area or volume into a change
  // of length, so an area ratio of 1.21 gives 0.1.
  if (ratio < 0) ratio = 4;
  return std::fabs(1 - (dim == 2 ? std::sqrt(ratio) : std::cbrt(ratio)));
}

// The tenth point of a tri9 cell: a quarter of the side nodes less a sixth of the vertices.
dpoint3 tri9_centre(const dpoint3* x) {
  dpoint3 c{0, 0, 0};
  for (int k = 0; k < 9; ++k) {
    // The weights add up to one (3 * -1/6 + 6 * 1/4), so the point shifts with the cell when the
    // whole cell is translated.
    const double w = k < 3 ? -1.0 / 6 : 0.25;
    c.x += w * x[k].x;
    c.y += w * x[k].y;
    c.z += w * x[k].z;
  }
  return c;
}

}  // namespace

namespace timsolve {

// Compares the solution with the older levels, adds mesh distortion and the size of the
// corrections on the same scale, and turns the largest into a step size. Nothing is accepted or
// retried here; gearstep decides that from the proposal.
double check_dt(pderec* p, int order, double correction) {
  TRACE("timsolve::check_dt");
  FILE* out = thread_out();
  const double terrlim = p->time_params[2];
  lpnorm acc;
  acc.init(1 << p->ENORM);
  p->max_terror = 0;
  p->terr_a = p->terr_b = 0;
  double k0 = 0, k1 = 0, k2 = 0, k3 = 0;
  // The weights are the third divided difference over the four times, multiplied by h * h * (e -
  // b), so they vanish for any solution quadratic in time. For equal steps they are -1/2, 3/2,
  // -3/2 and 1/2. The times must all differ, or a denominator is zero; gearstep asks for order 3
  // only once two steps have been taken.
  if (order > 2) {
    const double b = p->time_levels[1], c = p->time_levels[2], d = p->time_levels[3], e = p->time;
    const double h = e - d;
    k0 = -h * h / ((c - b) * (d - b));
    k1 = h * h * (e - b) / ((c - b) * (d - c) * (e - c));
    k2 = -h * (e - b) / ((d - b) * (d - c));
    k3 = h / (e - c);
  }
  dvector& errors = p->var_work[pderec::kTimeErrorWork];
  errors.resize(p->variables.used);
  errors.fill(0.0);
  double worst_var = 0;
  for (int i = 1; i <= p->variables.used && i <= p->solution.length(); ++i) {
    const variablerec& v = *p->variables[i];
    const double g = v.scale != 0 ? 1 / v.scale : 1.0;
    const bool timed = v.time_deriv || v.mover > 0 || p->CHECK_SS;
    if (!timed && !p->SS_TIMECHECK) continue;
    const dvector& u = p->solution[i];
    const dvector &u1 = p->old_levels[3][i], &u2 = p->old_levels[2][i], &u3 = p->old_levels[1][i];
    acc.clear();
    for (int k = 1; k <= u.length(); ++k) {
      double e;
      // A variable without a time derivative is judged by its change over the step: a scaled
      // change of CHANGELIM counts as an error of exactly terrlim.
      if (!timed) e = (u[k] - u1[k]) * g * terrlim / p->CHANGELIM;
      else if (order > 2) e = (k0 * u3[k] + k1 * u2[k] + k2 * u1[k] + k3 * u[k]) * g * 0.5;
      else e = (u[k] - u1[k]) * g;
      acc.add(e);
      p->terr_mark(e, i, k);
    }
    errors[i] = acc.norm();
    worst_var = std::max(worst_var, errors[i]);
  }
  // A single node's error governs only when it is more than ten times the worst variable's norm.
  double E = std::max(p->max_terror / 10, worst_var);
  if (moving(p)) {
    compmesh& m = problem_mesh(p);
    int worst = 0;
    const double D = mesh_distortion(p, p->tstate.old_positions, m.POS, worst);
    // A distortion equal to SIZECHANGE weighs as much as an error of terrlim. The mesh must
    // already stand at its new positions, with old_positions holding those of the step's start.
    E = std::max(E, D * terrlim / p->SIZECHANGE);
    dpoint3 c{0, 0, 0};
    if (worst > 0) {
      const int n = m.dim + 1;
      for (int k = 1; k <= n; ++k) {
        const dpoint3& x = m.POS[m.NODIX(worst, k)];
        c.x += x.x / n;
        c.y += x.y / n;
        c.z += x.z / n;
      }
    }
    std::fprintf(out, "Volume Change=%g (%g,%g,%g)\n", D, c.x, c.y, c.z);
  }
  errors.print_labelled(out, "RMS Time Errors", 4, 5);
  p->rms_terror = E;
  // A correction of 1 counts as an error at the limit. The 100 that singlestep returns for a
  // failed linear solve makes r at most 0.01, so with TPOWER 2 the proposal is at most a tenth of
  // the step.
  const double F = std::max(E, correction * terrlim);
  double proposal = 1.3 * p->dt;
  if (F > 0) {
    const double r = terrlim / F;
    // With an error a quarter of the limit, r is 4: the step doubles for TPOWER 2, grows about
    // 1.59 times for 3 and 1.41 times otherwise. The 1.3 above applies only when no error was
    // measured.
    proposal = p->dt * (p->TPOWER == 2 ? std::sqrt(r) : p->TPOWER == 3 ? std::cbrt(r) : std::sqrt(std::sqrt(r)));
  }
  if (p->terr_b > 0) {
    compmesh* m = dynamic_cast<compmesh*>(p->mesh);
    const dpoint3 x = m && p->terr_b <= m->NODES ? m->POS[p->terr_b] : dpoint3{0, 0, 0};
    std::fprintf(out, "Max Time Err=%g Var %d at Node %d (%g,%g,%g)\n", p->max_terror, p->terr_a, p->terr_b, x.x,
                 x.y, x.z);
  }
  return proposal;
}

void check_halt(pderec* p) {
  TRACE("timsolve::check_halt");
  // A positive HALT_step replaces the test relative to the initial step. Both startup and gearstep
  // call this before solving an attempt, so retries cannot shrink the step without end.
  if (p->HALT_step > 0) {
    if (p->HALT_step > p->dt) Thrower::run_halted(kHaltThreshold);
    return;
  }
  if (p->dt < p->tstate.halt_factor * p->tstate.dt_initial) Thrower::run_halted(kHaltFactor);
}

}  // namespace timsolve

namespace {

// Calls f(cell, old measure, new measure) for every linear sub-cell of every cell in use.
template <class F>
void each_subcell(compmesh& m, const dpoint3vector& before, const dpoint3vector& after, F&& f) {
  const int dim = m.dim;
  const int basis = m.basis;
  // A basis without a sub-cell list is treated as one simplex on the cell's first dim + 1 nodes.
  const int groups = basis >= 1 && basis < kNodalBases ? basisinfo.subcells[basis] : 0;
  const uint8_t* list = basis >= 1 && basis < kNodalBases ? subcell_nodes[basis] : nullptr;
  dpoint3 old_x[21], new_x[21], a[4], b[4];
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    const int n = std::min(m.nodes_per_cell, 20);
    for (int k = 1; k <= n; ++k) {
      const int node = m.NODIX(c, k);
      old_x[k - 1] = before[node];
      new_x[k - 1] = after[node];
    }
    // The tenth point is not a node of the mesh, so it is computed from the nine nodes and stored
    // behind them for the sub-cells to use.
    if (basis == tri9) {
      old_x[9] = tri9_centre(old_x);
      new_x[9] = tri9_centre(new_x);
    }
    const int count = list ? groups : 1;
    for (int s = 0; s < count; ++s) {
      for (int k = 0; k <= dim; ++k) {
        // Entry 0 of the list is skipped and node numbers in it start at 1: in 2D the second
        // sub-cell begins at list[4].
        const int at = list ? list[1 + s * (dim + 1) + k] - 1 : k;
        a[k] = old_x[at];
        b[k] = new_x[at];
      }
      f(c, signed_measure(dim, a), signed_measure(dim, b));
    }
  }
}

}  // namespace

namespace timsolve {

double mesh_distortion(pderec* p, const dpoint3vector& before, const dpoint3vector& after, int& worst) {
  TRACE("timsolve::mesh_distortion");
  compmesh& m = problem_mesh(p);
  const int dim = m.dim;
  double result = 0, cell = 0;
  int current = 0;
  worst = 0;
  // Sub-cells of one cell come one after the other: the cell's distortion is their largest.
  auto close_cell = [&] {
    // The first call finds no cell open and does nothing. On a tie the later cell wins, so even an
    // undistorted mesh yields a cell number; worst stays 0 only when no cell is in use.
    if (current > 0 && cell >= result) {
      result = cell;
      worst = current;
    }
  };
  each_subcell(m, before, after, [&](int c, double was, double now) {
    if (c != current) {
      close_cell();
      current = c;
      cell = 0;
    }
    cell = std::max(cell, subcell_distortion(dim, was, now));
  });
  // No further cell follows to close the last one, so it is closed here.
  close_cell();
  return result;
}

int folded_cell(pderec* p, const dpoint3vector& before, const dpoint3vector& after) {
  TRACE("timsolve::folded_cell");
  int folded = 0;
  each_subcell(problem_mesh(p), before, after, [&](int c, double was, double now) {
    // Only a change of sign matters, so cells numbered with negative measure are not taken for
    // folded: -0.5 to -0.1 passes, 0.5 to -0.1 or to 0 does not. Sub-cells with no size before are
    // ignored.
    if (folded == 0 && was != 0 && (now == 0 || (now > 0) != (was > 0))) folded = c;
  });
  return folded;
}

void move_nodes(pderec* p, dpoint3vector& positions, const dvector2& solution) {
  TRACE("timsolve::move_nodes");
  compmesh& m = problem_mesh(p);
  positions.resize(m.NODES);
  // When the target is the mesh's own position array, coordinates without a mover are already in
  // place; any other target gets them copied from the mesh, so it ends up complete.
  const bool own = &positions == &m.POS;
  for (int c = 1; c <= p->dimension && c <= 3; ++c) {
    const int v = c <= p->movers.length() ? p->movers[c] : 0;
    for (int k = 1; k <= m.NODES; ++k) {
      double* x = c == 1 ? &positions[k].x : c == 2 ? &positions[k].y : &positions[k].z;
      if (v > 0 && v <= solution.length() && k <= solution[v].length()) *x = solution[v][k];
      else if (!own) *x = c == 1 ? m.POS[k].x : c == 2 ? m.POS[k].y : m.POS[k].z;
    }
  }
}

}  // namespace timsolve
