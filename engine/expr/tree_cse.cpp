// Common subexpressions: repeated subtrees become references, numbered in the problem's table.
#include "baselib/containers/pvector.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/tree_cse_search.h"
#include "engine/expr/tree_utils.h"

namespace trees {

namespace {

void clear_derivatives(tree* t) { t->dsel1 = t->dsel2 = t->dsel3 = t->dvar = 0; }

// One search root's marking; each node is compared with the root's earlier nodes of
// its hash only, not with the whole root.
class marking {
 public:
  marking(tree* root, subtree_hashes& hashes) : hashes_(hashes), search_(root, hashes) {}

  void mark(tree* node) {
    if (!node) return;
    mark_children(node);
    if (node->op == realzero || node->op == realval) return;
    tree* m = search_.earlier_equal(node);
    if (!m || m == node) return;
    hashes_.forget_below(node);
    free_children(node);
    node->set_op(subref);
    node->child1 = m;
    node->child2 = node->child3 = nullptr;
    node->ivalue = 0;
    clear_derivatives(node);
  }

  static void mark_root(tree* root, subtree_hashes& hashes) {
    if (!root) return;
    marking(root, hashes).mark(root);
  }

 private:
  // Alternatives, the arguments of VAL and EVAL and a summand are evaluated on
  // their own, so references never cross into them.
  void mark_children(tree* node) {
    switch (node->op) {
      case ifthen:
      case swageif:
      case rampif:
        mark_root(node->child1, hashes_);
        mark_root(node->child2, hashes_);
        return;
      case valop:
      case evalop:
        mark_root(node->child1, hashes_);
        return;
      case sumop:
        mark_root(node->child3, hashes_);
        return;
      default:
        break;
    }
    each_child(node, [this](tree* c) { mark(c); });
  }

  subtree_hashes& hashes_;
  subtree_search search_;
};

}  // namespace

void cse_mark(tree* root, tree* node) {
  if (!root || !node) return;
  subtree_hashes hashes;
  marking(root, hashes).mark(node);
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
