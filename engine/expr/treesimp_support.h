// Node builders and tests shared by the simplifier's rule files.
#pragma once
#include "engine/expr/pass_support.h"
#include "engine/record/tree.h"

namespace simp {

using passes::is_op;

// New nodes take the position of the node they stand for.
inline tree* node1(int op, tree* a, const tree* at) {
  tree* t = compose(static_cast<treeops>(op), a);
  if (at) t->loc = at->loc;
  return t;
}
inline tree* node2(int op, tree* a, tree* b, const tree* at) {
  tree* t = compose(static_cast<treeops>(op), a, b);
  if (at) t->loc = at->loc;
  return t;
}
inline tree* number(double v, const tree* at) {
  tree* t = compose(v);
  if (v == 0) t->op = realzero;
  if (at) t->loc = at->loc;
  return t;
}
// A negation takes its operand's classes, so that passes over classified trees
// can still read them.
inline tree* negate(tree* a) { return trees::wrap(a, negateop); }
inline bool is_realval(const tree* t) { return t && t->op == realval; }
inline bool is_zero(const tree* t) { return t && t->op == realzero; }
inline double value_of(const tree* t) { return t->op == realzero ? 0.0 : t->rvalue; }

// Detaches and returns child i, leaving its slot empty.
inline tree* take(tree* t, int i) {
  tree*& s = passes::child_slot(t, i);
  tree* c = s;
  s = nullptr;
  return c;
}
// Frees the node with whatever children it still holds.
inline void drop(tree* t) { trees::destruct(t); }
// Makes t the constant in place and reports the change.
inline tree* fold(tree* t, double v, bool* changed) {
  trees::make_real(t, v);
  *changed = true;
  return t;
}
// Replaces n by its child i, freeing the rest.
inline tree* keep_child(tree* n, int i, bool* changed) {
  *changed = true;
  return trees::select_child(n, i);
}

}  // namespace simp
