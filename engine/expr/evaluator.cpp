// Evaluator record: construction, binding, positioning, quadrature rules, the
// time-control parameters, parameter values and the traps every entry shares.
#include "engine/expr/evaluator.h"

#include <cstdio>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/element.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/expr/tree_print.h"
#include "engine/record/guarded.h"
#include "engine/record/idrec.h"
#include "engine/record/meshview.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

// Point counts by space dimension (rows 1..3) and basis order (columns 1..3).
constexpr int kSurfaceCounts[4][4] = {{0, 0, 0, 0}, {0, 2, 3, 5}, {0, 3, 3, 5}, {0, 4, 7, 7}};
// Indexed as [dimension][order]; row and column 0 only pad the table, so that both can be used as
// they stand.
constexpr int kVolumeCounts[4][4] = {{0, 0, 0, 0}, {0, 5, 5, 5}, {0, 4, 7, 13}, {0, 5, 15, 15}};
constexpr int kStackStep = 50;

}  // namespace

evaluator::evaluator() = default;

evaluator::~evaluator() {
  scratch_mxs.release(true);
  scratch_vecs.release(true);
  cse_arrays.Release(true);
  arg_frames.Release(true);
}

// A null problem unbinds: formulas, params, values and rates become null and the time 0. The
// parameter functions dereference params and problem, so they need a bind to a problem that has
// formulas. The home element and locator are kept from before.
void evaluator::bind(pderec* p) {
  TRACE("evaluator::bind");
  depth = 0;
  branch_bits = 0;
  status = 0;
  problem = p;
  formulas = p ? p->formulas : nullptr;
  params = formulas ? &formulas->param_table : nullptr;
  call_ids.resize(0);
  arg_frames.resize(0);
  to_home();
  nbasis = nvol = ipoint = nsurf = upwinded = 0;
  values = p ? &p->solution : nullptr;
  rates = p ? &p->udot : nullptr;
  time = p ? p->time : 0;
  // Only an empty stack is grown, so binding again keeps the room that earlier evaluations gained.
  if (scratch_vecs.capacity() == 0) scratch_vecs.grow(kStackStep);
  if (scratch_mxs.capacity() == 0) scratch_mxs.grow(kStackStep);
  integ_ctx = nullptr;
  node = nullptr;
  root = nullptr;
}

// A dimension or order outside 1..3 counts as 0 and releases both rules, so points of an earlier
// setting can't linger.
void evaluator::set_quadrature(int d, int order) {
  TRACE("evaluator::set_quadrature");
  int dim = d >= 1 && d <= 3 ? d : 0;
  int p = order >= 1 && order <= 3 ? order : 0;
  // Order 0 leaves empty rules, which the integration entries refuse.
  if (dim == 0 || p == 0) {
    vol_rule.release();
    surf_rule.release();
    return;
  }
  vol_rule.init(dim, kVolumeCounts[dim][p]);
  // Faces have one dimension less than the cell: dimension 3 with order 2 gives a 15-point volume
  // rule and a 7-point rule of dimension 2.
  surf_rule.init(dim - 1, kSurfaceCounts[dim][p]);
}

// Moves only the current place; to_home still returns to the home one. With null there is no
// current element, and compartment and space_dimension give 0.
void evaluator::set_locator(locator* loc) {
  cur_loc = loc;
  cur_elem = loc ? loc->elem : nullptr;
}

void evaluator::set_home(element* e, locator* loc) {
  home_elem = e;
  home_loc = loc;
  to_home();
}

void evaluator::to_home() {
  cur_loc = home_loc;
  cur_elem = home_elem;
}

// Keeps pointers to both arguments, so they must outlive their use as the current place. Without a
// mesh no basis is set here.
void evaluator::locate(element& e, locator& loc, meshview* mesh) {
  loc.set_element(e);
  cur_loc = &loc;
  cur_elem = &e;
  if (mesh) e.set_basis(mesh->basis_id());
}

tree* evaluator::param_tree(int i) {
  const paramrec* rec = params->record(i);
  // The stages of a staged parameter are read from consecutive records, starting at i: at stage 3,
  // index 10 becomes 12. Stages 0 and 1 both use i itself.
  if (rec->name && rec->name->kind == StagedParameter && problem->stage >= 1) i += problem->stage - 1;
  return params->compartment_tree(i, 0);
}

double evaluator::param_value(int i) {
  if (i < 1) return 0;
  return eval(param_tree(i));
}

double evaluator::error_limit(int i, const char* name, bool zero_defaults) {
  tree* t = param_tree(i);
  const double v = eval(t);
  // A limit below what double precision can measure would refine without end; a
  // limit of XERRLIM or TERRLIM that is not positive stands for ERRLIM.
  const bool defaults = zero_defaults && v <= 0;
  // Written as a negated comparison so that a NaN is refused too. With zero_defaults a value of 0
  // passes and is returned unchanged, for the caller to replace, while 1e-13 is still an error.
  if (!defaults && !(v >= kLeastErrorLimit))
    Thrower::tree_error(t, format_text("%s value out of range (%g): it must be at least %g", name, v,
                                       kLeastErrorLimit).c_str());
  return v;
}

// ERRLIM must come first, since the other two fall back on t[1]; without a definition it takes
// t[0] itself. The slots cross: e[1] (XERRLIM) fills t[3] and e[2] (TERRLIM) fills t[2]. With
// ERRLIM 1e-3 and XERRLIM 0, t[3] ends as 1e-3.
void evaluator::eval_time_params() {
  TRACE("evaluator::eval_time_params");
  const int32_t* e = problem->time_exprs;
  double* t = problem->time_params;
  t[1] = e[0] > 0 ? error_limit(e[0], "ERRLIM", false) : t[0];
  t[3] = e[1] > 0 ? error_limit(e[1], "XERRLIM", true) : t[1];
  if (!(t[3] > 0)) t[3] = t[1];
  t[2] = e[2] > 0 ? error_limit(e[2], "TERRLIM", true) : t[1];
  if (!(t[2] > 0)) t[2] = t[1];
}

// Shows the whole expression under evaluation when root is set, and the failing node only
// otherwise. Control must not come back from tree_fault, as callers rely on trap not returning.
void evaluator::trap(tree* at, const char* message) {
  // The message may sit in the thread's message buffer, which the listing reuses.
  std::string text = message ? message : "";
  FILE* out = thread_out();
  std::fprintf(out, "TREETRAP ROOT=%p T=%p\n", static_cast<void*>(root), static_cast<void*>(at));
  if (TBtable* tb = thread_trace()) tb->print_traceback(out);
  tree* shown = root ? root : at;
  trees::print_tree(shown, out, text.c_str());
  guarded::tree_fault(shown, text.c_str());
}

// Without a node the operator named is lastop. The text is cut to the size of the thread's buffer,
// and trap copies it before printing.
void evaluator::illegal_op(tree* at) {
  char* buffer = thread_record()->message;
  std::snprintf(buffer, threadrec::kMessageSize, "Expression Evaluator has encountered\nan ILLEGAL OPERATOR (%s)",
                treeops_display_name(at ? at->op : lastop));
  trap(at, buffer);
}

int evaluator::compartment() const { return cur_elem ? cur_elem->region : 0; }

int evaluator::space_dimension() const { return cur_elem ? cur_elem->dim : 0; }

// A current element alone is not enough: its cell number 0 means that it stands for no cell.
bool evaluator::has_cell() const { return cur_elem && cur_elem->cell != 0; }
