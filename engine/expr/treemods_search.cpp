// Searches of the analysis: operators, fits, regional parameters, surface
// fluxes, shared nodes and variable-dependent conditionals.
#include <cstdio>
#include <unordered_set>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/threadrec.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp_support.h"
#include "engine/expr/paramtable.h"

using namespace simp;

namespace treemods {

namespace {

// Parameter numbers start at 1. A missing table or a number outside 1 to used gives nullptr, which
// the searches below treat as an empty tree, so a bad reference ends the walk without an error.
tree* definition(modifier& m, const tree* leaf) {
  if (!m.params || leaf->ivalue < 1 || leaf->ivalue > m.params->used) return nullptr;
  return m.params->compartment_tree(leaf->ivalue, m.compartment);
}

}  // namespace

// Depth-first search that tests a node before opening its definition or children, so the match is
// the outermost one on its path. Asking for param itself therefore returns the reference and does
// not open it. The node is returned in place, not copied by the search.
tree* find_op(modifier& m, tree* t, int op) {
  if (!t) return nullptr;
  if (t->op == op) return t;
  if (t->op == param || t->op == stageparam) return find_op(m, definition(m, t), op);
  if (passes::is_deferred_fit(t->op)) return find_op(m, passes::fit_tree(m, t->ivalue, 0), op);
  for (int i = 1; i <= t->arity && i <= 3; ++i)
    if (tree* r = find_op(m, passes::child_slot(t, i), op)) return r;
  return nullptr;
}

tree* find_opix(modifier& m, tree* t, int op, int ivalue) {
  if (!t) return nullptr;
  if (t->op == op && t->ivalue == ivalue) return t;
  if (t->op == param) {
    if (!m.params || t->ivalue < 1 || t->ivalue > m.params->used) return nullptr;
    // Follows the record's global definition, where find_op asks for that of the current
    // compartment.
    return find_opix(m, m.params->record(t->ivalue)->global, op, ivalue);
  }
  for (int i = 1; i <= t->arity && i <= 3; ++i)
    if (tree* r = find_opix(m, passes::child_slot(t, i), op, ivalue)) return r;
  return nullptr;
}

void find_fits(modifier& m, nvector& list, tree* t) {
  if (!t) return;
  if (passes::is_deferred_fit(t->op) || t->op == valop) {
    // The number goes on the list before its tree is searched, so a fit that leads back to itself
    // stops here, and a fit used twice is listed once.
    if (list.find(static_cast<uint16_t>(t->ivalue))) return;
    list.push(static_cast<uint16_t>(t->ivalue));
    find_fits(m, list, passes::fit_tree(m, t->ivalue, 0));
    return;
  }
  if (t->op == param || t->op == stageparam) {
    find_fits(m, list, definition(m, t));
    return;
  }
  for (int i = 1; i <= t->arity && i <= 3; ++i) find_fits(m, list, passes::child_slot(t, i));
}

bool find_regional_param(modifier& m, const tree* t) {
  if (!t) return false;
  if ((t->op == param || t->op == stageparam) && m.params && t->ivalue >= 1 && t->ivalue <= m.params->used) {
    const paramrec* p = m.params->record(t->ivalue);
    // The record settles the answer for a reference: regional is enough, otherwise the global
    // definition is searched for a regional parameter deeper down.
    return p->regional || find_regional_param(m, p->global);
  }
  for (int i = 1; i <= t->arity && i <= 3; ++i)
    if (find_regional_param(m, passes::child_at(t, i))) return true;
  return false;
}

// The result is a new vector with one slot per dimension; s is only read, since follow_gflux
// copies what it takes. A direction without a flux term keeps an empty slot.
tree* find_gflux(modifier& m, tree* s) {
  tree* v = new tree(vector, 0);
  v->loc = s->loc;
  v->arity = static_cast<uint8_t>(passes::dimension(m));
  follow_gflux(m, v, s, false);
  return v;
}

// negate_term carries the sign down to the bintegral terms. For -(A - B) it is true at the subop,
// so A arrives with true and is negated, while B arrives with false and is copied as it is.
void follow_gflux(modifier& m, tree* v, tree* t, bool negate_term) {
  switch (t->op) {
    case negateop: follow_gflux(m, v, t->child1, !negate_term); return;
    case addop:
      follow_gflux(m, v, t->child1, negate_term);
      follow_gflux(m, v, t->child2, negate_term);
      return;
    case subop:
      follow_gflux(m, v, t->child1, negate_term);
      follow_gflux(m, v, t->child2, !negate_term);
      return;
    case bintegral: {
      const int k = t->dsel1;
      // dsel1 counts from 1 and names the component; a direction beyond the dimension is ignored.
      if (k < 1 || k > v->arity) return;
      tree*& slot = passes::child_slot(v, k);
      trees::destruct(slot);
      tree* c = trees::copy(t->child1);
      slot = negate_term ? negate(c) : c;
      return;
    }
    default: trees::illegal_op(t);
  }
}

namespace {

// Nodes are compared by address, not by content, so two equal but separate copies do not count as
// shared.
void collect(const tree* t, std::unordered_set<const tree*>& nodes) {
  if (!t) return;
  nodes.insert(t);
  for (int i = 1; i <= t->arity && i <= 3; ++i) collect(passes::child_at(t, i), nodes);
}

const tree* first_shared(const tree* t, const std::unordered_set<const tree*>& nodes) {
  if (!t) return nullptr;
  if (nodes.count(t)) return t;
  for (int i = 1; i <= t->arity && i <= 3; ++i)
    if (const tree* s = first_shared(passes::child_at(t, i), nodes)) return s;
  return nullptr;
}

}  // namespace

// Every node of the first tree is looked up once, so deep trees cost their size.
bool crosslinked(modifier&, const tree* t1, const tree* t2) {
  std::unordered_set<const tree*> nodes;
  collect(t1, nodes);
  const tree* shared = first_shared(t2, nodes);
  if (!shared) return false;
  FILE* out = thread_out();
  std::fputs("\n\n=================\n", out);
  std::fprintf(out, "CROSS-LINKED TREES %p : %p\n", static_cast<const void*>(shared), static_cast<const void*>(shared));
  trees::print_tree(shared, out, "T1");
  trees::print_tree(shared, out, "T2");
  return true;
}

int conditional_warning(modifier& m, tree* t, const char* text) {
  tree* found = nullptr;
  tree* c = find_op(m, t, ifthen);
  // The third child of ifthen is its condition; a variable in the two branches alone does not
  // count.
  if (c && find_op(m, c->child3, varble)) found = c;
  if (!found) {
    tree* s = find_op(m, t, ustepf);
    if (s && find_op(m, s->child1, varble)) found = s;
  }
  if (!found) return 0;
  trees::print_tree(found, thread_out(), "CONDITIONAL IN %s");
  Thrower::tree_error(
      t, format_text("A conditional expression appears in %s\nThis can cause instability or slow execution.", text).c_str());
}

}  // namespace treemods
