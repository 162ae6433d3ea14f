// Values at single points: the point entries of plots, exports and the domain and
// mesh builders, point expressions, and EVAL at another point of the mesh.
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/expr/mrvntls.h"
#include "engine/expr/paramtable.h"
#include "engine/record/guarded.h"
#include "engine/record/meshview.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

constexpr double kEvalTolerance = 0.0001;

// The point goes on the current locator, the rest of its place left as the caller set
// it; an evaluator with none current takes its own.
void set_point(evaluator& ev, const dpoint3& p, int compartment) {
  if (!ev.cur_loc || !ev.cur_elem) ev.to_home();
  if (!ev.cur_loc || !ev.cur_elem) Thrower::internal_error("POINT EVALUATION WITHOUT A LOCATOR");
  ev.cur_loc->point = p;
  ev.cur_elem->region = compartment;
}

}  // namespace

double evaluator::value(tree* t) {
  root = t;
  double v = eval(t);
  root = nullptr;
  return v;
}

double evaluator::value_at2(tree* t, const dpoint& p) {
  set_point(*this, dpoint3{p.x, p.y, 0}, 0);
  return value(t);
}

double evaluator::value_at3(tree* t, const dpoint3& p) {
  set_point(*this, p, 0);
  return value(t);
}

double evaluator::value_at_node(tree* t, const dpoint3& p, int c) {
  set_point(*this, p, c);
  return value(t);
}

int evaluator::vector_value(dpoint3& v, tree* t) {
  root = t;
  int c = eval_vector(v, t);
  root = nullptr;
  return c;
}

int evaluator::vector_value_at(dpoint3& v, tree* t, const dpoint3& p) {
  set_point(*this, p, 0);
  return vector_value(v, t);
}

int evaluator::eval_array_at(dvector& out, tree* t, const dpoint3& p) {
  set_point(*this, p, 0);
  return eval_array(out, t);
}

int evaluator::eval_matrix_at(dmatrix& out, tree* t, const dpoint3& p) {
  set_point(*this, p, 0);
  return eval_matrix(out, t);
}

void evaluator::eval_point(dpoint3& p, tree* t, int n) {
  // A named point: where its node is when it is tied to one (a joint of a moving
  // mesh carries it along), else where its definition says.
  if (t && t->op == param && params && t->ivalue >= 1 && t->ivalue <= params->used) {
    meshview* mesh = problem ? problem->mesh : nullptr;
    if (mesh && mesh->named_point(t->ivalue, p)) return;
    tree* definition = params->compartment_tree(t->ivalue, 0);
    if (definition && definition->op == pointval) return eval_point(p, definition, n);
  }
  if (!t || t->op != pointval) guarded::tree_fault(t, "Coordinate Point Expected");
  double x = eval(t->child1);
  double y = n >= 2 ? eval(t->child2) : 0;
  double z = n >= 3 ? eval(t->child3) : 0;
  p = dpoint3{x, y, z};
}

namespace treeval {

namespace {

// Places the fourth locator at p in the mesh cell that holds it, with the cell's compartment.
bool place(meshview* mesh, element& e, locator& loc, const dpoint3& p) {
  loc.point = p;
  if (!mesh || mesh->cell_count() == 0) return true;
  int found = mesh->find_cell(loc, kEvalTolerance);
  if (found == 0 || found == meshview::kNoCell) return false;
  e.region = mesh->cell_compartment(std::abs(found));
  return true;
}

}  // namespace

double evalat(evaluator& ev, tree* t) {
  TRACE("treeval::evalat");
  mrvnTLS& engine = *mrvnTLS::of_thread();
  element& e4 = engine.elements[3];
  locator& l4 = engine.locators[3];
  evaluator& ev4 = engine.evaluators[3];
  meshview* mesh = ev.problem ? ev.problem->mesh : nullptr;
  // An EVAL inside another one runs on the same fourth context: the outer point is
  // kept and the context put back there once the inner value is known.
  bool nested = &ev == &ev4;
  dpoint3 outer = l4.point;
  int outer_region = e4.region;
  // The point expression sees the caller's point, so it is evaluated before the move.
  dpoint3 p;
  ev.eval_point(p, t->child2, 3);
  if (mesh) {
    e4.set_basis(mesh->basis_id());
    ev4.locate(e4, l4, mesh);
  }
  if (!place(mesh, e4, l4, p))
    guarded::tree_fault(t, format_text("EVAL Point (%g, %g, %g)\nlies in no cell of the mesh", p.x, p.y, p.z).c_str());
  ev4.cur_elem = &e4;
  ev4.cur_loc = &l4;
  ev4.time = ev.time;
  double v = ev4.eval(t->child1);
  if (nested) {
    if (mesh) ev4.locate(e4, l4, mesh);
    place(mesh, e4, l4, outer);
    e4.region = outer_region;
  }
  return v;
}

}  // namespace treeval
