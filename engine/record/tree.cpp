// Making, copying, rewriting and freeing expression nodes, with their accounting.
#include "engine/record/tree.h"

#include <cstdio>
#include <vector>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/stack_room.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"

namespace {

// Coordinate leaves borrow these; they live as long as the program.
bstring* coordinate_name(int selector) {
  // Selectors 1 to 4 map to elements 0 to 3; the caller checks the range. Leaves of one coordinate
  // share one string, so changing it through a leaf would rename them all.
  static bstring names[4] = {"X", "Y", "Z", "T"};
  return &names[selector - 1];
}

[[noreturn]] void invalid_address(const tree* t) {
  Thrower::internal_error(format_text("Invalid Tree Address %p", static_cast<const void*>(t)).c_str());
}

bool legal_op(int op) { return op >= 0 && op < lastop; }

void copy_classes(tree* to, const tree* from) {
  to->rhsclass = from->rhsclass;
  to->timeclass = from->timeclass;
  to->orderclass = from->orderclass;
  to->valueclass = from->valueclass;
}

}  // namespace

tree::tree() { trees::new_node(this, undef, 0); }

tree::tree(treeops o, short value) { trees::new_node(this, o, value); }

tree::tree(treeops o, short value, bstring& n) {
  trees::new_node(this, o, value);
  name = &n;
}

tree::tree(treeops o, bstring& n) {
  trees::new_node(this, o, 0);
  name = &n;
}

tree::tree(treeops o, textlocator& where) {
  loc = where;
  trees::new_node(this, o, 0);
}

// The number must be stored after new_node, which nulls child1, the same storage. Zero also stays
// a realval here; make_real is what picks realzero.
tree::tree(double value) {
  trees::new_node(this, realval, 0);
  rvalue = value;
}

tree::tree(double value, textlocator& where) {
  loc = where;
  trees::new_node(this, realval, 0);
  rvalue = value;
}

tree::tree(double x, double y, double z) {
  trees::new_node(this, vector, 0);
  child1 = new tree(x);
  child2 = new tree(y);
  child3 = new tree(z);
}

tree::tree(int selector) {
  if (selector < 1 || selector > 4) Thrower::internal_error("Illegal Coord");
  // Relies on the four coordinate operators being consecutive: selector 3 gives 3 + 3 - 1 = 5,
  // zcoord.
  trees::new_node(this, static_cast<treeops>(xcoord + selector - 1), 0);
  name = coordinate_name(selector);
}

tree::tree(tree* a, tree* b, tree* c) {
  trees::new_node(this, vector, 0);
  child1 = a;
  child2 = b;
  child3 = c;
}

tree::~tree() { trees::uncount_node(this); }

// Leaves the child slots and ivalue as they are. Children beyond the new arity are no longer
// reached by destruct, so a caller that lowers the arity must move or free them first.
void tree::set_op(treeops new_op) {
  const treeop_row& row = treeop_row_of(new_op);
  op = legal_op(new_op) ? new_op : lastop;
  opclass = row.opclass;
  arity = row.arity;
}

void tree::set_op_value(treeops new_op, int value) {
  set_op(new_op);
  ivalue = value;
}

void tree::inherit_location() {}

tree* compose(double value) { return new tree(value); }

tree* compose(treeops o, tree* a) {
  tree* t = new tree(o, 0);
  t->child1 = a;
  return t;
}

tree* compose(treeops o, tree* a, tree* b) {
  tree* t = new tree(o, 0);
  t->child1 = a;
  t->child2 = b;
  return t;
}

namespace trees {

void new_node(tree* t, int o, int value) {
  TRACE("trees::new_node");
  if (!legal_op(o)) o = lastop;
  const treeop_row& row = treeop_table[o];
  t->op = o;
  t->opclass = row.opclass;
  t->arity = row.arity;
  t->ivalue = static_cast<int16_t>(value);
  t->rhsclass = t->timeclass = t->orderclass = t->valueclass = 0;
  t->dsel1 = t->dsel2 = t->dsel3 = t->dvar = 0;
  t->name = nullptr;
  t->child1 = t->child2 = t->child3 = nullptr;
  account_bytes(static_cast<int64_t>(sizeof(tree)));
}

tree* wrap(tree* t, treeops o) {
  tree* w = new tree(o, 0);
  w->child1 = t;
  if (t) {
    copy_classes(w, t);
    w->loc = t->loc;
  }
  return w;
}

tree* wrap_value(tree* t, treeops o, int value) {
  tree* w = wrap(t, o);
  // Set after the node is made, since new_node would narrow it to 16 bits: 70000 would become
  // 4464.
  w->ivalue = value;
  return w;
}

tree* copy(const tree* t) {
  trees::check_stack_room(t);
  if (!t) return nullptr;
  tree* c = new tree(static_cast<treeops>(t->op), 0);
  // For a moment the copy shares the original's children; the loop then replaces the owned ones.
  // Slots beyond arity keep their payload, so a realval keeps its double and a subref its original
  // target.
  static_cast<tree_fields&>(*c) = *t;
  tree** slots[3] = {&c->child1, &c->child2, &c->child3};
  for (int i = 0; i < c->arity && i < 3; ++i)
    if (*slots[i]) *slots[i] = copy(*slots[i]);
  return c;
}

// The child slots stay null, and with them the number of a realval, which lives in child1's
// storage. Class and arity come from t, not from the operator's row.
tree* shallow_copy(const tree* t) {
  tree* c = new tree(static_cast<treeops>(t->op), 0);
  c->opclass = t->opclass;
  c->arity = t->arity;
  copy_classes(c, t);
  c->ivalue = t->ivalue;
  c->dsel1 = t->dsel1;
  c->dsel2 = t->dsel2;
  c->dsel3 = t->dsel3;
  c->dvar = t->dvar;
  c->loc = t->loc;
  return c;
}

namespace {

// A node that no constructor made: it and what hangs below it are left alone.
bool freeable(const tree* t) {
  if (legal_op(t->op)) return true;
  std::printf("DESTRUCT TREE %p ILLEGAL OP=%d\n", static_cast<const void*>(t), t->op);
  std::fputs(thread_traceback(), stdout);
  return false;
}

}  // namespace

void destruct(tree*& t) {
  if (!t) return;
  if (!freeable(t)) return;
  // Freed from a list, not by recursion: a tree as deep as a script can nest it would
  // run off the stack, and a destruction cannot stop with an error. The list keeps its
  // room between trees; a node's destructor frees no children, so nothing re-enters.
  thread_local std::vector<tree*> pending;
  const size_t base = pending.size();
  pending.push_back(t);
  while (pending.size() > base) {
    tree* n = pending.back();
    pending.pop_back();
    // Read by arity, and before n is deleted, so that payload is not followed as a pointer. A node
    // must hang under one parent only, or it would be deleted twice.
    tree* children[3] = {n->arity >= 1 ? n->child1 : nullptr, n->arity >= 2 ? n->child2 : nullptr,
                         n->arity >= 3 ? n->child3 : nullptr};
    for (tree* c : children)
      if (c && freeable(c)) pending.push_back(c);
    delete n;
  }
  t = nullptr;
}

void check_stack_room(const tree* t) {
  if (!stack_room::low()) return;
  // Not a tree error: that prints the tree, as deep as the walk that ran out.
  static const char* const kTooDeep = "Expression nested too deeply";
  // t may be null here: copy calls this before its own null test.
  if (t && t->has_location()) Thrower::parse_error(t->loc, kTooDeep);
  Thrower::error(kTooDeep);
}

tree* free_node(tree* t) {
  if (t) {
    t->arity = 0;
    delete t;
  }
  return nullptr;
}

void uncount_node(tree*) { account_bytes(-static_cast<int64_t>(sizeof(tree))); }

void free_children(tree* t) {
  if (t->arity >= 1) destruct(t->child1);
  if (t->arity >= 2) destruct(t->child2);
  if (t->arity >= 3) destruct(t->child3);
}

void make_real(tree* t, double value) {
  if (!t) invalid_address(t);
  // Must run while arity still tells which children are owned. The node is rewritten in place, so
  // its parent's pointer stays valid.
  free_children(t);
  t->arity = 0;
  t->opclass = leafop;
  t->dsel1 = t->dsel2 = t->dsel3 = t->dvar = 0;
  t->op = value == 0 ? realzero : realval;
  t->child2 = t->child3 = nullptr;
  t->rvalue = value;
}

tree* select_child(tree* t, int i) {
  if (!t) invalid_address(t);
  if (i < 1 || i > t->arity) Thrower::tree_error(t, "Illegal Leaf Selector");
  tree** slots[3] = {&t->child1, &t->child2, &t->child3};
  // The chosen child leaves its slot before the rest is freed. With i = 2 on an ifthen, children 1
  // and 3 and the node itself go and child 2 is returned, so t must not be used afterwards.
  tree* kept = *slots[i - 1];
  *slots[i - 1] = nullptr;
  free_children(t);
  free_node(t);
  return kept;
}

tree* sum_children(tree* t) {
  if (t->arity >= 3 && t->child3) {
    // (a, b, c) becomes (a + b) + c: t turns into the inner sum and the wrapper is the new root.
    // The third child is detached first, because addop has arity 2 and would no longer own it.
    tree* third = t->child3;
    t->child3 = nullptr;
    t->set_op(addop);
    tree* root = wrap(t, addop);
    root->child2 = third;
    return root;
  }
  if (t->arity >= 3) destruct(t->child3);
  t->child3 = nullptr;
  t->set_op(addop);
  return t;
}

namespace {

// op(component, r): the operator node itself takes the first component, new
// nodes of its operator the others, each with its own copy of r.
tree* distribute(tree* t, bool vector_left) {
  if (!t) invalid_address(t);
  tree*& vslot = vector_left ? t->child1 : t->child2;
  tree* v = vslot;
  if (!v) invalid_address(v);
  tree* other = vector_left ? t->child2 : t->child1;
  tree** comps[3] = {&v->child1, &v->child2, &v->child3};
  // t gives up v and takes v's first component; v then takes t in that place, so t ends up below
  // its former child. The caller must put the returned v where it held t.
  vslot = *comps[0];
  *comps[0] = t;
  for (int k = 1; k < v->arity && k < 3; ++k) {
    tree* c = *comps[k];
    if (!c) continue;
    tree* n = wrap(c, static_cast<treeops>(t->op));
    if (vector_left) {
      n->child2 = copy(other);
    } else {
      // wrap put c in child1; on this side it moves to child2 and the copy of the other operand
      // goes first, which keeps the operand order for operators such as subop.
      n->child1 = copy(other);
      n->child2 = c;
    }
    *comps[k] = n;
  }
  return v;
}

}  // namespace

tree* distribute_left(tree* t) { return distribute(t, true); }
tree* distribute_right(tree* t) { return distribute(t, false); }

}  // namespace trees
