// Variable ranges, the largest cell error and the small shared facts of the error
// measures: the spatial limit, the error basis and the count of nodal variables.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/solve/measures.h"

namespace measures {

// The first positive one of entries 3 and 1 is taken; entry 0 is the last resort and is returned
// without a test.
double xerrlim(const pderec* p) {
  const double* t = p->time_params;
  if (t[3] > 0) return t[3];
  if (t[1] > 0) return t[1];
  return t[0];
}

int error_basis(const pderec* p) {
  // Without a mesh the order is taken as 1. In one dimension the order makes no difference to the
  // choice.
  const int order = p->mesh ? basisinfo.order[p->mesh->basis_id()] : 1;
  switch (p->dimension) {
    case 1:
      return linerr2;
    case 2:
      return order <= 1 ? trierr3 : trierr;
    default:
      return order <= 1 ? teterr4 : teterr;
  }
}

int nodal_count(const pderec* p) {
  // The count stops at the first variable of another kind, so the nodal ones must lead the table:
  // kinds 0, 0, 1, 0 give 2.
  int n = 0;
  while (n < p->variables.used && p->variables[n + 1]->kind == 0) ++n;
  return n;
}

// The scale set here is the divisor that makes errors relative in measure_zgalerkin, which calls
// this first.
void get_range(pderec* p, const dvector2& solution) {
  TRACE("measures::get_range");
  const double limit = xerrlim(p);
  const int n = nodal_count(p);
  for (int i = 1; i <= p->variables.used; ++i) {
    variablerec& v = *p->variables[i];
    const dvector* u = i <= solution.length() ? &solution[i] : nullptr;
    double mean = 0, low = 0, high = 0;
    if (i <= n) {
      const int len = u ? u->length() : 0;
      if (len > 0) {
        // Starting from the first value rather than from 0 keeps the range of a field of 100 to
        // 101 at 1.
        low = high = (*u)[1];
        for (int k = 1; k <= len; ++k) {
          const double x = (*u)[k];
          mean += std::fabs(x);
          low = std::min(low, x);
          high = std::max(high, x);
        }
        mean /= len;
      }
    } else {
      const double x = u && u->length() >= 1 ? (*u)[1] : 0;
      mean = std::fabs(x);
      high = v.threshold > 0 ? v.threshold : mean;
    }
    // A constant field of 5 without a threshold has no spread and gets 0.1 x 5 = 0.5. A field of
    // zeros has no size to go by either: a time-dependent variable is then refused, another one
    // ends with 1.
    double range = std::max(v.threshold, high - low);
    if (range == 0) {
      if (mean > 0) range = 0.1 * mean;
      else if (v.time_deriv)
        Thrower::parse_error(v.loc,
                             "Variable has unknown range\nProvide a Threshold clause ()\nto quantify error estimates.");
    }
    // A small spread on a large mean is raised to the error limit's share of the mean: mean 1000,
    // spread 0.1 and limit 0.002 give 2.
    range = std::max(range, limit * mean);
    if (range == 0) range = 1.0;
    v.mean = mean;
    v.range_low = low;
    v.range_high = high;
    v.scale = range;
  }
}

double max_measure(pderec*, compmesh& m) {
  TRACE("measures::max_measure");
  // An empty mesh gives 0. A NaN fails the comparison and is passed over, so this result does not
  // reveal one.
  double top = 0;
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c) && m.MEASURE[c] > top) top = m.MEASURE[c];
  return top;
}

void fit_error(pderec*) { TRACE("measures::fit_error"); }

}  // namespace measures
