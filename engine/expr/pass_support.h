// Small shared tests and walks of the tree passes.
#pragma once
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/tree.h"

namespace passes {

inline bool is_constant(const tree* t) { return t && (t->op == realzero || t->op == realval); }
inline bool is_op(const tree* t, int op) { return t && t->op == op; }
inline bool is_coordinate(const tree* t) { return t && (t->op == xcoord || t->op == ycoord || t->op == zcoord); }
inline bool is_sum(const tree* t) { return t && (t->op == addop || t->op == subop); }
// Leaves whose value a fit record of the problem holds (FIT, SAVE, integrals, extremes).
inline bool is_deferred_fit(int op) {
  switch (op) {
    case fitfun:
    case SAVE:
    case LUMP:
    case globalmin:
    case globalmax:
    case timemin:
    case timemax:
    case volint:
    case surfint:
    case bdryint:
    case timeint:
    case minspot:
    case maxspot:
    case jelem: return true;
    default: return false;
  }
}

// The weird operators that segregation leaves whole.
inline bool is_whole_term(int op) {
  switch (op) {
    case ifthen:
    case swageif:
    case rampif:
    case pointval:
    case nodexyz:
    case sumop:
    case evalop: return true;
    default: return false;
  }
}

// A new derivative node of one direction over x, at the position of `at`.
inline tree* deriv_of(tree* x, int k, const tree* at) {
  tree* d = compose(deriv, x);
  if (at) d->loc = at->loc;
  d->dsel1 = static_cast<uint8_t>(k);
  return d;
}

// A vector whose x and y components are zero stands for its z component in 2-D (the
// curl of a plane vector).
inline bool is_z_only(const tree* t, int dimension) {
  if (dimension != 2 || !t || t->op != vector || t->arity < 3 || !t->child3) return false;
  auto zero = [](const tree* c) { return !c || c->op == realzero; };
  return zero(t->child1) && zero(t->child2);
}

// A vector node with two or three components; a tensor whose rows are such vectors.
inline bool is_explicit_vector(const tree* t) { return t && t->op == vector && t->arity >= 2; }
inline bool is_explicit_tensor(const tree* t) {
  if (!t || t->op != tensor || t->arity < 2) return false;
  for (const tree* r : {t->child1, t->child2, t->child3 && t->arity >= 3 ? t->child3 : nullptr})
    if (r && !is_explicit_vector(r)) return false;
  return t->child1 && t->child2;
}

// Child i (1..3) within the node's arity, or null.
inline tree* child_at(const tree* t, int i) {
  if (!t || i < 1 || i > t->arity) return nullptr;
  return i == 1 ? t->child1 : (i == 2 ? t->child2 : t->child3);
}
inline tree*& child_slot(tree* t, int i) { return i == 1 ? t->child1 : (i == 2 ? t->child2 : t->child3); }

// The number of components present (1..3) of a vector or tensor node.
inline int components(const tree* t) {
  int n = 0;
  trees::each_child(t, [&](tree*) { ++n; });
  return n;
}

// The actual arguments of a function call: the first child of each node of the
// argument chain under the call.
template <class Fn>
void each_argument(tree* call, Fn&& fn) {
  for (tree* a = call->child1; a && a->op == argchain; a = a->child2) fn(a->child1);
}

// Shows the message when the calling thread works on another thread's trace stack.
inline void check_own_trace(const char* message) {
  TBtable* tb = thread_trace();
  if (tb && tb->slot() != current_thread_slot()) frontend().infomsg(nullptr, message);
}

}  // namespace passes
