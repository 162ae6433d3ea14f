// Values of the fit-table operators at the evaluator's point: nodal fits by the
// locator's basis, cell means by the cell, and the scalar results as they stand.
#include "baselib/runtime/thrower.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/tree.h"
#include "engine/fem/element.h"
#include "engine/fem/fitting.h"
#include "engine/fem/locator.h"
#include "engine/record/pderec.h"

double evaluator::fit_value(tree* t) {
  fitcache& cache = problem->fit_cache;
  const int f = t->ivalue;
  if (f < 1 || f > cache.valid.length()) trap(t, "Invalid FIT Reference.");
  if (!cache.valid[f]) {
    // Computed on the fit evaluator, bound to what this one evaluates.
    evaluator& fit = fitting::fit_evaluator(problem);
    if (&fit == this) trap(t, "Invalid FIT Reference.");
    fit.values = values;
    fit.rates = rates;
    fit.time = time;
    fitting::validate_fit(problem, f, fit);
  }
  switch (t->op) {
    case fitfun:
    case SAVE:
    case jelem: {
      const dvector& u = cache.nodal[f];
      if (!cur_loc || u.length() == 0) trap(t, kNoLocation);
      return cur_loc->derivative(t->dsel1, t->dsel2, t->dsel3, u);
    }
    case LUMP: {
      const dvector& u = cache.nodal[f];
      const int cell = cur_elem ? cur_elem->cell : 0;
      return cell >= 1 && cell <= u.length() ? u[cell] : 0;
    }
    default:
      return cache.values[f];
  }
}
