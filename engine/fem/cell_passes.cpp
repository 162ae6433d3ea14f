// The workers' engine records, progress masks, point values of integrands and the
// script-located report of an evaluation that failed inside a cell pass.
#include "engine/fem/cell_passes.h"

#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/expr/mrvntls.h"
#include "engine/expr/tree_print.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/tree.h"

namespace cellpass {

// Binds each worker thread to its own engine record, reads integrands as values and derivatives at
// a mesh node, and stores the first failure of a pass for a later report. A caller binds the
// engine, places the evaluator with place_at_node, pairs it through place_across when the far side
// of an interface matters, and then asks for values. The evaluator keeps pointers to the element
// and locators it is given, so they must outlive its use.
mrvnTLS& bound_engine(pderec* p) {
  mrvnTLS& engine = *mrvnTLS::of_thread();
  engine.bind(p);
  const compmesh& m = problem_mesh(p);
  const int order = basisinfo.order[m.basis];
  for (int k = 0; k < mrvnTLS::kContexts; ++k) {
    engine.evaluators[k].set_quadrature(m.dim, order);
    if (engine.elements[k].basis != m.basis) engine.elements[k].set_basis(m.basis);
  }
  return engine;
}

int progress_mask(int cells) {
  // The floor of 33 gives a logarithm of about 5.04, clear of rounding down past 5, so small
  // meshes get mask 31. With 100000 cells x is 100, k is 6 and the mask is 63.
  const double x = std::fmax(33.0, cells * 0.001);
  const int k = static_cast<int>(std::floor(std::log(x) / std::log(2.0)));
  return (1 << k) - 1;
}

namespace {

// Only sums, differences, signs and passive wrappers are opened, all of them linear, so the same
// walk serves values and derivatives. Any other operator goes to the leaf whole, and a null tree
// counts as 0.
template <class Leaf>
double walk(tree* t, Leaf&& leaf) {
  if (!t) return 0;
  switch (t->op) {
    case realzero:
      return 0;
    case addop:
      return walk(t->child1, leaf) + walk(t->child2, leaf);
    case subop:
      return walk(t->child1, leaf) - walk(t->child2, leaf);
    case negateop:
      return -walk(t->child1, leaf);
    case passive:
      return walk(t->child1, leaf);
    case integral:
      // A test-function derivative has no value at a point.
      return t->dsel1 == 0 ? leaf(t->child1) : 0;
    case bintegral:
      return leaf(t->child1);
    default:
      return leaf(t);
  }
}

}  // namespace

double point_value(evaluator& ev, tree* t) {
  return walk(t, [&](tree* x) { return ev.value(x); });
}

double point_derivative(evaluator& ev, tree* t, int k, dvector& a) {
  return walk(t, [&](tree* x) {
    ev.eval_basis_array(a, x);
    // A single entry holds for every k; otherwise a position outside the array contributes 0.
    if (a.length() == 1) return a[1];
    return k >= 1 && k <= a.length() ? a[k] : 0.0;
  });
}

double across_derivative(evaluator& ev, tree* t, int k, dvector& a) {
  // The terms a JUMP marks, read with the trial functions across: their derivative by
  // the values there is minus theirs by the values here.
  struct restore {
    // The destructor resets both switches even when an evaluation throws, so later reads see the
    // near side again.
    evaluator& ev;
    ~restore() {
      ev.far_trial = 0;
      ev.jump_delta = 1;
    }
  } near{ev};
  ev.far_trial = 1;
  const double with = point_derivative(ev, t, k, a);
  ev.jump_delta = 0;
  return point_derivative(ev, t, k, a) - with;
}

int own_cell(pderec* p, int node, int v) {
  const compmesh& m = problem_mesh(p);
  const lvector& cells = m.NODECELLS[node];
  int best = 0;
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    if (!m.cell_in_use(c) || m.CELLREG[c] <= 0 || !operate::defined(p, v, m.CELLREG[c])) continue;
    // On equal region numbers the cell listed first wins, because the comparison is strict.
    if (best == 0 || m.CELLREG[c] > m.CELLREG[best]) best = c;
  }
  return best;
}

int place_at_node(pderec* p, evaluator& ev, element& e, locator& loc, int node, int cell) {
  compmesh& m = problem_mesh(p);
  if (e.basis != m.basis) e.set_basis(m.basis);
  loc.set_element(e);
  cell = m.locate_node(loc, node, cell);
  ev.cur_elem = &e;
  ev.cur_loc = &loc;
  // This clears any pairing left from an earlier node, so place_across must be called after this
  // and not before.
  ev.pair_point(nullptr);
  return cell;
}

int place_across(pderec* p, evaluator& ev, element& e2, locator& far, int node) {
  compmesh& m = problem_mesh(p);
  // A doubled interface node's twin sits where it does; a periodic image does not.
  const int twin = node <= m.IMAGE.length() ? m.IMAGE[node] : 0;
  if (twin <= 0 || twin == node) return 0;
  const dpoint3& at = m.POS[node];
  // Squared distances are compared, so the tolerance is about 1e-9 in length: for a node at (3, 4,
  // 0) it is the root of 26e-18, near 5.1e-9.
  if (at.distance2(m.POS[twin]) > 1e-18 * (1 + at.magnitude2())) return 0;
  if (e2.basis != m.basis) e2.set_basis(m.basis);
  far.set_element(e2);
  const int cell = m.locate_node(far, twin, 0);
  if (cell > 0) ev.pair_point(&far);
  return cell;
}

void record_failure(pderec* p, evaluator& ev, tree* current, const char* title) {
  tree* failed = ev.node ? ev.node : current;
  {
    // The lock makes the test and the store one step, so only one worker goes on to print, and it
    // prints without holding the lock. If there is no tree to store, a later failure can still
    // claim the place.
    MutexLock hold(&p->operate_lock, "record_failure");
    if (p->error_tree) return;
    p->error_tree = failed;
    p->error_context = current;
  }
  FILE* out = thread_out();
  if (failed) trees::print_tree(failed, out, title);
  if (current) trees::print_tree(current, out, "IN CONTEXT");
  std::fflush(out);
}

bool is_request(const rt_exception& e) { return pdedat::is_request(e); }

void rethrow(pderec* p, const rt_exception& e) { pdedat::raise_pass_failure(p, e); }

}  // namespace cellpass
