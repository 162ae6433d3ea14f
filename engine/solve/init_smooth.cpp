// The smoothing of initial values by a fit with a smoothing length, and the trial
// vectors that start an eigenvalue run (sine products or random deviates).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "baselib/numerics/ranfgen.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "engine/solve/init.h"
#include "engine/solve/measures.h"
#include "engine/solve/timsolve.h"

namespace init {

void smoothinit(pderec* p, dvector2& solution, double t) {
  TRACE("init::smoothinit");
  compmesh& m = problem_mesh(p);
  operate::tabulate_bcs(p);
  operate::set_bvals(p, solution, t, 0);
  if (p->timedep && p->SMOOTHINIT && p->SMOOTHINIT_value < 0) {
    // A tenth of the square root of the mean cell size times the domain's size. The
    // cell size alone under the root is no length: the smoothing then took a larger
    // share of a smaller domain, and a 1 mm square given in metres lost 96 % of its
    // start; with the domain's size the share is the same in any unit of length.
    double inverse = 0;
    int cells = 0;
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      ++cells;
      for (int k = 1; k <= m.dim; ++k) {
        const double len = m.POS[m.NODIX(c, k)].distance(m.POS[m.NODIX(c, k + 1)]);
        if (len > 0) inverse += 1 / len;
      }
    }
    m.find_bounds();
    const dpoint3 size = m.bounds_max - m.bounds_min;
    const double extent = std::max({size.x, size.y, size.z});
    p->SMOOTHINIT_value = inverse > 0 ? 0.1 * std::sqrt(extent * cells / inverse) : 0;
  }
  tree length(p->SMOOTHINIT_value);
  const int n = measures::nodal_count(p);
  for (int v = 1; v <= n; ++v) {
    const variablerec& var = *p->variables[v];
    if (!var.time_deriv || var.mover) continue;
    tree* own = new tree(varble, static_cast<short>(v));
    treevector trees;
    trees.push(own);
    // A step in the data is the very thing smoothed, and a step at a held boundary
    // refines the first grids there until the free-flux fit has no stable solution:
    // the fit then keeps the held nodes at the values just imposed.
    const lvector none;
    const lvector& held = v <= p->value_nodes.length() ? p->value_nodes[v] : none;
    dvector held_values(held.length(), held.length());
    for (int k = 1; k <= held.length(); ++k) held_values[k] = solution[v][held[k]];
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int k = 1; k <= solution[v].length(); ++k) {
      lo = std::min(lo, solution[v][k]);
      hi = std::max(hi, solution[v][k]);
    }
    fit_ops::smoothed_fit(p, solution[v], fit_ops::fit_evaluator_at(p, timsolve::start_time(p)), &length, trees, held,
                          held_values, lo, hi);
    trees.release(true);
  }
}

void init_eigen(pderec* p) {
  TRACE("init::init_eigen");
  compmesh& m = problem_mesh(p);
  const int s = p->subspace_size > 0 ? p->subspace_size : 1;
  const int n = measures::nodal_count(p);
  // The modes are the subspace's first vectors: a smaller one gave fewer modes than
  // asked for without a word.
  if (p->SUBSPACE > 0 && p->SUBSPACE < p->MODES)
    Thrower::error_at(p->subspace_loc, format_text("SUBSPACE = %d is less than MODES = %d: the subspace holds the "
                                                   "modes (ask a larger SUBSPACE or leave it out)",
                                                   p->SUBSPACE, p->MODES)
                                           .c_str());
  // A subspace of more vectors than the mesh has unknowns has no room for them: refused
  // before the vectors are made (MODES = 100000 on a coarse square made 2.4 GB of them
  // and ran on for hours before the reduced problem could tell).
  const int64_t unknowns = static_cast<int64_t>(n) * m.NODES;
  if (s > unknowns) {
    const long long held = static_cast<long long>(unknowns);
    const std::string text =
        p->SUBSPACE > 0 ? format_text("SUBSPACE = %d is more than the %lld unknowns of the mesh (raise NGRID or "
                                      "ask a smaller SUBSPACE)",
                                      p->SUBSPACE, held)
                        : format_text("MODES = %d needs a subspace of %d vectors, more than the %lld unknowns of "
                                      "the mesh (raise NGRID or ask fewer MODES)",
                                      p->MODES, s, held);
    Thrower::error_at(p->SUBSPACE > 0 ? p->subspace_loc : p->modes_loc, text.c_str());
  }
  evaluator& ev = *p->evals[0];
  ev.locate(*p->elements[0], *p->locators[0], p->mesh);
  p->eigvalues.resize(s);
  p->eigvectors.resize(s);
  m.find_bounds();
  const dpoint3 lo = m.bounds_min, size = m.bounds_max - m.bounds_min;
  const double quarter = 1.5707963267948966;
  tree* estimate = p->formulas ? p->formulas->initial_lambda : nullptr;
  for (int i = 1; i <= s; ++i) {
    p->mode = i;
    p->eigvalues[i] = estimate ? ev.value(estimate) : 1.0;
    dvector2& u = p->eigvectors[i];
    u.resize(n);
    for (int v = 1; v <= n; ++v) {
      u[v].resize(m.NODES);
      for (int k = 1; k <= m.NODES; ++k) {
        if (!p->TRIGINIT) {
          u[v][k] = p->owner ? p->owner->random().next() : 0.5;
          continue;
        }
        const dpoint3& q = m.POS[k];
        double w = std::sin((q.x - lo.x) * i * quarter / size.x);
        if (p->dimension >= 2) w *= std::sin((q.y - lo.y) * i * quarter / size.y);
        if (p->dimension >= 3) w *= std::sin((q.z - lo.z) * i * quarter / size.z);
        u[v][k] = w;
      }
    }
  }
  p->mode = 0;
}

}  // namespace init
