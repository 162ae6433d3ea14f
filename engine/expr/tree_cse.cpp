// Common subexpressions: repeated subtrees become references, numbered in the problem's table.
#include "baselib/containers/pvector.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/tree_utils.h"

namespace trees {

namespace {

// Alternatives, the arguments of VAL and EVAL and a summand are evaluated on
// their own, so references never cross into them.
void mark_children(tree* root, tree* node) {
  switch (node->op) {
    case ifthen:
    case swageif:
    case rampif:
      cse_mark(node->child1, node->child1);
      cse_mark(node->child2, node->child2);
      return;
    case valop:
    case evalop:
      cse_mark(node->child1, node->child1);
      return;
    case sumop:
      cse_mark(node->child3, node->child3);
      return;
    default:
      break;
  }
  each_child(node, [root](tree* c) { cse_mark(root, c); });
}

void clear_derivatives(tree* t) { t->dsel1 = t->dsel2 = t->dsel3 = t->dvar = 0; }

}  // namespace

void cse_mark(tree* root, tree* node) {
  if (!root || !node) return;
  mark_children(root, node);
  if (node->op == realzero || node->op == realval) return;
  tree* m = find_subtree(root, node);
  if (!m || m == node) return;
  free_children(node);
  node->set_op(subref);
  node->child1 = m;
  node->child2 = node->child3 = nullptr;
  node->ivalue = 0;
  clear_derivatives(node);
}

void cse_number(tree* t, pvector& table) {
  trees::check_stack_room(t);
  if (!t) return;
  each_child(t, [&table](tree* c) { cse_number(c, table); });
  if (t->op != subref) return;
  tree* target = t->child1;
  if (!target) Thrower::internal_error("INVALID SUBREF");
  int before = table.length();
  int k = table.find_or_add(target);
  t->ivalue = k;
  if (k != before + 1) return;
  // The definition keeps the target's address, so every reference to it stays valid;
  // a copy of the node takes over its fields and children.
  tree* body = new tree(static_cast<treeops>(target->op), target->loc);
  static_cast<tree_fields&>(*body) = *target;
  target->set_op(subdef);
  target->child1 = body;
  target->child2 = target->child3 = nullptr;
  target->ivalue = k;
  clear_derivatives(target);
}

}  // namespace trees
