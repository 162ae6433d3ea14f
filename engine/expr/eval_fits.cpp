// Values of the fit-table operators at the evaluator's point: nodal fits by the
// locator's basis, cell means by the cell, and the scalar results as they stand.
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fit_services.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

void evaluator::invalid_fit(tree* t) {
  if (t->op == valop) trap(t, "Invalid GLOBAL Reference.");
  char* buffer = thread_record()->message;
  std::snprintf(buffer, threadrec::kMessageSize, "Invalid FIT Reference(%d).", t->ivalue);
  trap(t, buffer);
}

void evaluator::validate_fit(tree* t) {
  fitcache& cache = problem->fit_cache;
  const int f = t->ivalue;
  if (f < 1 || f > cache.valid.length()) invalid_fit(t);
  if (cache.valid[f]) return;
  // Computed on the fit evaluator, bound to what this one evaluates.
  const fit_services& fits = installed_fits();
  evaluator& fit = fits.fit_evaluator(problem);
  if (&fit == this) invalid_fit(t);
  fit.values = values;
  fit.rates = rates;
  fit.time = time;
  fits.validate_fit(problem, f, fit);
}

double evaluator::fit_value(tree* t) {
  fitcache& cache = problem->fit_cache;
  const int f = t->ivalue;
  if ((t->op == minspot || t->op == maxspot) && (f < 1 || f > cache.valid.length()))
    // The domain's first joint stands for an extreme whose record is not built yet.
    return installed_fits().first_joint(problem, t->dsel1);
  validate_fit(t);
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
    case minspot:
    case maxspot:
      // The place of a global extreme, or the time of a time extreme.
      switch (t->dsel1) {
        case 1:
          return cache.points[f].x;
        case 2:
          return cache.points[f].y;
        case 3:
          return cache.points[f].z;
        case 4:
          return cache.extra[f];
        default:
          Thrower::internal_error("Illegal");
      }
    default:
      return cache.values[f];
  }
}

double evaluator::boundary_position(tree* t) {
  fitting& table = problem->formulas->fit_table;
  if (t->ivalue < 1 || t->ivalue > table.used) invalid_fit(t);
  tree* given = fitting::find_fit_tree(table, t->ivalue, compartment(), 0);
  dpoint3 at;
  if (given && given->op == pointval) {
    eval_point(at, given, 3);
  } else {
    if (!cur_loc) trap(t, kNoLocation);
    at = cur_loc->point;
  }
  return installed_fits().boundary_position(*table.record(t->ivalue), at);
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
