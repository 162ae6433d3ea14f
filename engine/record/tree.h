// The expression node: one fixed-size record per operator application or leaf.
#pragma once
#include <cstdint>

#include "baselib/runtime/textlocator.h"
#include "engine/record/treeops.h"

class bstring;
class tree;

// The fourteen fields in their order. Kept apart from the node's life cycle so
// that a copy can take every field at once.
struct tree_fields {
  int32_t op;
  uint8_t opclass;
  uint8_t arity;
  uint8_t rhsclass;
  uint8_t timeclass;
  uint8_t orderclass;
  uint8_t valueclass;
  int32_t ivalue;
  // The derivative bytes: coordinate selectors 1..4 (X, Y, Z, T) and a variable.
  uint8_t dsel1;
  uint8_t dsel2;
  uint8_t dsel3;
  uint8_t dvar;
  textlocator loc;
  // Borrowed: a name owned by the name table or a problem record.
  bstring* name;
  // Beyond arity the slots are payload, never owned: the double of a realval,
  // the string of a treestring, the target of a subref (child1) or an integer.
  union {
    tree* child1;
    double rvalue;
    bstring* text;
    intptr_t child1_word;
  };
  union {
    tree* child2;
    intptr_t child2_word;
  };
  tree* child3;
};

class tree : public tree_fields {
 public:
  tree();
  tree(treeops op, short value);
  tree(treeops op, short value, bstring& name);
  tree(treeops op, bstring& name);
  tree(treeops op, textlocator& where);
  explicit tree(double value);
  tree(double value, textlocator& where);
  tree(double x, double y, double z);
  // Coordinate leaf of selector 1..4 (X, Y, Z, T), named by a shared name.
  explicit tree(int selector);
  tree(tree* a, tree* b, tree* c);
  // An operator alone would promote to the coordinate constructor.
  explicit tree(treeops) = delete;
  // A node is counted while it exists; its children are freed by trees::destruct.
  ~tree();
  tree(const tree&) = delete;
  tree& operator=(const tree&) = delete;

  // Changes the operator; class and arity follow from the operator's row.
  void set_op(treeops new_op);
  void set_op_value(treeops new_op, int value);
  // Gives a node without position the position of an older registered node;
  // nothing registers nodes, so such a node keeps no position.
  void inherit_location();

  bool has_location() const { return loc.file != nullptr; }
  // The derivative bytes as one word.
  uint32_t derivative_word() const {
    return uint32_t(dsel1) | uint32_t(dsel2) << 8 | uint32_t(dsel3) << 16 | uint32_t(dvar) << 24;
  }
};

tree* compose(double value);
tree* compose(treeops op, tree* a);
tree* compose(treeops op, tree* a, tree* b);

namespace trees {

// Initialises a node for an operator (clamped to lastop) and counts it.
void new_node(tree* t, int op, int value);
// A new node over t; it takes t's class bytes and position when t exists.
tree* wrap(tree* t, treeops op);
tree* wrap_value(tree* t, treeops op, int value);
tree* copy(const tree* t);
// The node's operator, classes, value, derivative bytes and position; no name, no children.
tree* shallow_copy(const tree* t);

void destruct(tree*& t);
// Stops a walk over t with an error at t's place in the script when the thread's
// stack is nearly used up: a user may nest an expression as deep as he likes.
void check_stack_room(const tree* t);
tree* free_node(tree* t);
void uncount_node(tree* t);
void free_children(tree* t);

void make_real(tree* t, double value);
tree* select_child(tree* t, int i);
tree* sum_children(tree* t);
tree* distribute_left(tree* t);
tree* distribute_right(tree* t);

// Calls fn on each child the node owns that is not null, first to last. The walks
// that recurse through it stop where the stack runs out.
template <class Node, class Fn>
void each_child(Node* t, Fn&& fn) {
  check_stack_room(t);
  tree* const children[3] = {t->child1, t->child2, t->child3};
  for (int i = 0; i < t->arity && i < 3; ++i)
    if (children[i]) fn(children[i]);
}

}  // namespace trees
