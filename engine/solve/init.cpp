// Initial values: cell-averaged nodal values of the INITIAL VALUES expressions, the
// boundary values imposed, and for time-dependent runs the refinement of the mesh
// until the expressions are represented within XERRLIM.
#include "engine/solve/init.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/record/tree.h"
#include "engine/solve/measures.h"
#include "engine/solve/node_limit.h"
#include "engine/solve/time_display.h"

namespace {

// Turns the initial expressions into starting values: scalars by a single evaluation, nodal
// variables by averaging over the cells around each node, with the boundary values then imposed on
// top. In time-dependent runs with REGRID, a pass also compares the nodal fields with the
// expressions and may refine the mesh, which sends the loop round again within the pass limit. The
// passes share evaluator 0, which is pointed at the solution, rates and time again before each
// use; its quadrature is set only while its rule is empty.
evaluator& first_evaluator(pderec* p, dvector2& solution, double t) {
  evaluator& ev = *p->evals[0];
  if (ev.vol_rule.count == 0 && p->mesh)
    ev.set_quadrature(p->dimension, p->ORDER > 0 ? p->ORDER : basisinfo.order[p->mesh->basis_id()]);
  ev.locate(*p->elements[0], *p->locators[0], p->mesh);
  ev.values = &solution;
  ev.rates = &p->udot;
  ev.time = t;
  return ev;
}

// Null stands for indices out of range as well as for a missing expression, and callers skip the
// variable in that region.
tree* initial_tree(const pderec* p, int v, int region) {
  const treevector2& t = p->formulas->initial_trees;
  if (v < 1 || v > t.length() || region < 1 || region > t[v].length()) return nullptr;
  return t[v][region];
}

// The cell-averaged values of every nodal variable's initial expressions.
void average(pderec* p, dvector2& solution, evaluator& ev, int n, dvector2& sums, lvector2& counts) {
  compmesh& m = problem_mesh(p);
  element& e = *ev.cur_elem;
  locator& loc = *ev.cur_loc;
  for (int v = 1; v <= n; ++v) {
    sums[v].resize(m.NODES);
    sums[v].fill(0.0);
    counts[v].resize(m.NODES);
    for (int k = 1; k <= m.NODES; ++k) counts[v][k] = 0;
  }
  if (p->progress) p->progress->start("Initial Values", m.NCELLS, 0);
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (p->progress) p->progress->increment(1);
    if (!m.cell_in_use(c)) continue;
    m.cell_element(e, c);
    const int r = m.CELLREG[c];
    for (int j = 1; j <= m.nodes_per_cell; ++j) {
      const int node = m.NODIX(c, j);
      loc.set_element(e);
      loc.localize(refcoords[m.basis][j]);
      ev.cur_loc = &loc;
      for (int v = 1; v <= n; ++v) {
        tree* t = initial_tree(p, v, r);
        if (!t) continue;
        // The expression is that of the cell's own region, taken at the node's place in the cell,
        // so a node on a region border blends both sides: two cells giving 4 and one giving 10
        // make 18 / 3 = 6.
        sums[v][node] += ev.value(t);
        ++counts[v][node];
      }
    }
  }
  for (int v = 1; v <= n; ++v) {
    dvector& u = solution[v];
    const int axis = p->variables[v]->mover;
    for (int k = 1; k <= m.NODES; ++k) {
      // A variable with a mover axis takes the node's coordinate on that axis, whatever its
      // expressions summed to.
      if (axis >= 1 && axis <= 3) {
        const dpoint3& q = m.POS[k];
        u[k] = axis == 1 ? q.x : axis == 2 ? q.y : q.z;
      } else {
        // A node that no expression reached has a count of 0; dividing by at least 1 gives it the
        // value 0.
        u[k] = sums[v][k] / std::max<int>(counts[v][k], 1);
      }
    }
  }
}

// How well the nodal fields hold the initial expressions: MEASURE per cell and the
// refinement that follows; the count of cells changed, 0 for none.
int resolve_initial(pderec* p, evaluator& ev, int n, int entry_nodes) {
  compmesh& m = problem_mesh(p);
  const int limit = node_limit::of(p, comprefine::nodes_in_use(m)).nodes;
  // Besides the node limit, growth is held to ten times the nodes at entry: a mesh that came in
  // with 500 is not refined further from 5000 on.
  if (m.NODES >= limit || m.NODES >= 10 * entry_nodes || p->stoplevel.load() != 0) return 0;
  element& e = *ev.cur_elem;
  dvector O2(n, n), D2(n, n), cell_err;
  O2.fill(0.0);
  D2.fill(0.0);
  dvector2 errors;
  errors.resize(n);
  for (int v = 1; v <= n; ++v) {
    errors[v].resize(m.NCELLS);
    errors[v].fill(0.0);
  }
  tree field(varble, 0);
  tree square(mulop, 0);
  if (p->progress) p->progress->start("Resolve Initial Values", m.NCELLS, 0);
  int live = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (c % 100 == 0) pdedat::test_interrupt(p);
    if (!m.cell_in_use(c)) continue;
    ++live;
    m.cell_element(e, c);
    ev.volume_points(e, e.basis);
    const int r = m.CELLREG[c];
    for (int v = 1; v <= n; ++v) {
      if (p->variables[v]->mover) continue;
      tree* t = initial_tree(p, v, r);
      if (!t) continue;
      square.child1 = square.child2 = t;
      const double O = ev.volume_integral(&square);
      field.ivalue = static_cast<short>(v);
      square.child1 = square.child2 = &field;
      const double P = ev.volume_integral(&square);
      // Both are integrals of a square over the cell, one of the expression and one of the nodal
      // field, so the error is signed: 4 against 3 gives 1, adding 16 to O2 and 1 to D2.
      errors[v][c] = O - P;
      O2[v] += O * O;
      D2[v] += (O - P) * (O - P);
    }
  }
  // The square only borrowed its operands, which belong to the formulas or to this stack frame, so
  // they are detached before it goes out of scope.
  square.child1 = square.child2 = nullptr;
  double total = 0;
  for (int v = 1; v <= n; ++v) {
    if (p->variables[v]->mover) continue;
    // Where the expression is zero but the field is not, D2 exceeds O2; taking the larger holds
    // each variable's share of the total to at most 1.
    O2[v] = std::max(O2[v], D2[v]);
    if (O2[v] > 0) total += D2[v] / O2[v];
    // From here O2 is the root mean square per live cell, the yardstick for the cell errors below:
    // an error of 1 against 2 counts as 0.5.
    O2[v] = live > 0 ? std::sqrt(O2[v] / live) : 0;
  }
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    double s = 0;
    for (int v = 1; v <= n; ++v)
      if (O2[v] > 0) s += (errors[v][c] / O2[v]) * (errors[v][c] / O2[v]);
    m.MEASURE[c] = std::sqrt(s);
  }
  const double xerrlim = measures::xerrlim(p);
  if (std::sqrt(total / n) <= xerrlim) return 0;
  const int changed = comprefine::refine(m, xerrlim, xerrlim, limit, false);
  if (changed > 0) {
    pdedat::ss_status(p);
    // The status display shows the mesh the values now stand on.
    tdisplay().redo_status(p);
    // Fits made on the old mesh no longer match its cells, so the next validation has to rebuild
    // them.
    fit_ops::invalidate_fits(p, 1, 0);
  }
  return changed;
}

}  // namespace

namespace init {

// A later stage keeps the solution it was handed unless STAGEGRID or REINITIALIZE is set, but the
// evaluator is bound to that solution and time even then.
void initial_val(pderec* p, double t) {
  TRACE("init::initial_val");
  first_evaluator(p, p->solution, t);
  if (p->stage > 1 && !p->STAGEGRID && !p->REINITIALIZE) return;
  p->time = t;
  if (p->eigen) init_eigen(p);
  else init_ss(p, p->solution, t);
}

void init_ss(pderec* p, dvector2& solution, double t) {
  TRACE("init::init_ss");
  compmesh& m = problem_mesh(p);
  const int n = measures::nodal_count(p);
  const int all = p->variables.used;
  evaluator& ev = first_evaluator(p, solution, t);
  solution.resize(all);
  for (int v = 1; v <= n; ++v) solution[v].resize(m.NODES);
  // Scalars hold one value each and are set before the passes, so nodal expressions can read them;
  // one without an expression starts at 0.
  for (int v = n + 1; v <= all; ++v) {
    solution[v].resize(1);
    tree* t0 = v <= p->formulas->initial_values.length() ? p->formulas->initial_values[v] : nullptr;
    solution[v][1] = t0 ? ev.value(t0) : 0;
  }
  const int entry_nodes = m.NODES;
  dvector2 sums;
  lvector2 counts;
  sums.resize(n);
  counts.resize(n);
  for (int pass = 1;; ++pass) {
    // The order matters: the initial expressions may use these fits, the boundary fits see the
    // averaged solution, and set_bvals comes last so that averaging cannot overwrite the boundary
    // values.
    fit_ops::validate_fits(p, p->phase_lists[pderec::kInitFits], solution, t);
    for (int v = 1; v <= n; ++v) solution[v].resize(m.NODES);
    first_evaluator(p, solution, t);
    average(p, solution, ev, n, sums, counts);
    operate::tabulate_bcs(p);
    fit_ops::validate_fits(p, p->phase_lists[pderec::kBcFits], solution, t);
    operate::set_bvals(p, solution, t, 0);
    int changed = 0;
    // Steady runs leave changed at 0 and so make exactly one pass.
    if (p->timedep && p->REGRID && pass <= p->INITGRIDLIMIT && n > 0) {
      first_evaluator(p, solution, t);
      changed = resolve_initial(p, ev, n, entry_nodes);
    }
    pdedat::test_interrupt(p);
    if (changed <= 0 || pass >= p->INITGRIDLIMIT || p->stoplevel.load() >= 103) break;
  }
  if (p->timedep && p->SMOOTHINIT) smoothinit(p, solution, t);
}

}  // namespace init
