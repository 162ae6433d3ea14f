// Values of the fit-table operators at the evaluator's point: nodal fits by the
// locator's basis, cell means by the cell, and the scalar results as they stand.
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/tree.h"
#include "engine/fem/element.h"
#include "engine/fem/fitting.h"
#include "engine/fem/locator.h"
#include "engine/record/pderec.h"

void evaluator::validate_fit(tree* t) {
  fitcache& cache = problem->fit_cache;
  const int f = t->ivalue;
  if (f < 1 || f > cache.valid.length()) trap(t, "Invalid FIT Reference.");
  if (cache.valid[f]) return;
  // Computed on the fit evaluator, bound to what this one evaluates.
  evaluator& fit = fitting::fit_evaluator(problem);
  if (&fit == this) trap(t, "Invalid FIT Reference.");
  fit.values = values;
  fit.rates = rates;
  fit.time = time;
  fitting::validate_fit(problem, f, fit);
}

double evaluator::fit_value(tree* t) {
  validate_fit(t);
  fitcache& cache = problem->fit_cache;
  const int f = t->ivalue;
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
    case valop:
      if (t->dvar == 0 && t->dsel1 == 0) return cache.values[f];
      return val_derivatives(t)[1];
    default:
      return cache.values[f];
  }
}

const dvector& evaluator::val_derivatives(tree* t) {
  const fitrec& r = *problem->formulas->fit_table.record(t->ivalue);
  if (t->dvar >= 1 && t->dvar <= r.var_values.length() && r.var_values[t->dvar].length() > 0)
    return r.var_values[t->dvar];
  // Named by the VAL's own point: the current one means nothing to a global equation.
  const dpoint3vector& points = problem->fit_cache.points;
  const dpoint3 at = t->ivalue <= points.length() ? points[t->ivalue] : dpoint3{};
  char* buffer = thread_record()->message;
  std::snprintf(buffer, threadrec::kMessageSize, "VAL undefined at (%g,%g,%g)", at.x, at.y, at.z);
  Thrower::parse_error(r.loc, buffer);
}
