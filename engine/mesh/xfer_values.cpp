// Interpolation in a TRANSFER record's mesh, under the record's lock, at the point
// where the expression is being evaluated.
#include "engine/mesh/xfer.h"

#include <cstdio>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/mesh/coremesh.h"
#include "engine/record/guarded.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace treeval {

double xfer_value(evaluator& ev, tree* t) {
  TRACE("treeval::eval_xfer");
  pderec* problem = ev.problem;
  const int n = t->ivalue;
  const int j = static_cast<int>(t->child1_word);
  if (!problem || n < 1 || n > problem->transfers.length()) index_error(n, problem ? problem->transfers.length() : 0);
  xfer& r = problem->transfers(n);
  if (j < 1 || j > r.variables()) index_error(j, r.variables());
  if (!r.varnodal[j]) return r.varvalues[j][1];

  MutexLock hold(&r.lock, "treeval::eval_xfer");
  locator& loc = *r.locator;
  element& e = *r.element;
  coremesh& mesh = *r.xmesh;
  if (e.basis != mesh.basis) e.set_basis(mesh.basis);
  loc.set_element(e);
  const dpoint3 p = ev.cur_loc ? ev.cur_loc->point : dpoint3{};
  loc.point = p;
  // The finder answers 0 for a point in no cell: that is the outside case below.
  int found = mesh.NCELLS > 0 ? mesh.find_cell(loc, 0.001) : meshview::kNoCell;
  if (found != 0 && found != meshview::kNoCell) return loc.derivative(t->dsel1, t->dsel2, t->dsel3, r.varvalues[j]);
  if (found == 0) {
    // The user sees the miss; the lookup fails right after, so a stop that the pause
    // left pending would only end this thread's next, unrelated call.
    TBtable* tb = thread_trace();
    const int before = tb ? tb->pending() : 0;
    pdedat::pause_quit(problem, "No FIND_CELL", 0);
    if (tb) tb->set_pending(before);
  }

  FILE* out = thread_out();
  std::fprintf(out, "XFER %d, ITEM %d, basis %d, tag=(%d,%d,%d,%d) AC=(%.12g,%.12g,%.12g,%.12g) GC=(%.12g,%.12g,%.12g)\n",
               n, j, mesh.basis, t->dsel1, t->dsel2, t->dsel3, t->dvar, loc.local.L[0], loc.local.L[1],
               loc.local.L[2], loc.local.L[3], p.x, p.y, p.z);
  char text[200];
  std::snprintf(text, sizeof text, "Evaluation Point (%g, %g, %g)\n is Outside TRANSFER Mesh", p.x, p.y, p.z);
  guarded::tree_fault(t, text);
}

}  // namespace treeval
