// Structural equality of expression trees and the search for an earlier equal subtree.
#include "baselib/runtime/bstring.h"
#include "engine/expr/tree_utils.h"

namespace trees {

namespace {

// Decides whether two expression trees have the same structure, and finds the first node equal to
// a given one in a walk that tests children before their parent. equal compares operators and
// derivative selectors, then passes the pair to a helper for its operator class, and the helpers
// recurse through equal. A reference equals the very node it points to, so trees already partly
// marked still compare. The hashes of subtree_hashes rest on the same choices: nodes that become
// equal here must also hash alike there, or marking misses them.
bool same_children(const tree* a, const tree* b) {
  const tree* ca[3] = {a->child1, a->child2, a->child3};
  const tree* cb[3] = {b->child1, b->child2, b->child3};
  for (int i = 0; i < a->arity && i < 3; ++i)
    if (!equal(ca[i], cb[i])) return false;
  return true;
}

// Testing the operator of a is enough, since equal has already found both operators the same. For
// a commutative operator, a pair with operands (x, 2) matches one with (2, x).
bool crosswise(const tree* a, const tree* b) {
  return treeop_row_of(a->op).commutative && equal(a->child1, b->child2) && equal(a->child2, b->child1);
}

bool equal_leaf(const tree* a, const tree* b) {
  switch (a->op) {
    // These leaves carry nothing more to compare once the operator and derivative selectors agree.
    case undef: case realzero: case xcoord: case ycoord: case zcoord: case tcoord:
    case stageval: case voljac: case lambda: case mode: case dotwate: case cellsize:
      return true;
    case realval:
      return a->rvalue == b->rvalue;
    case treestring:
      // Also covers two null texts; a null against a text is unequal.
      if (a->text == b->text) return true;
      return a->text && b->text && a->text->compare(*b->text) == 0;
    case varble: case vardot: case xferval:
      return a->ivalue == b->ivalue && a->child1_word == b->child1_word;
    case jump: case arrayref: case matrixref: case eigvec: case param: case stageparam: case febasis:
    case tableval: case fitfun: case SAVE: case LUMP: case valop: case error:
    case fargop: case globalmin: case globalmax: case timemin: case timemax: case areaint: case volint:
    case surfint: case bdryint: case timeint: case deltat: case sumvar: case minspot: case maxspot:
      // The derivative bytes were compared for every node already.
      return a->ivalue == b->ivalue;
    default:
      // A leaf operator not listed above equals nothing, so it is never merged.
      return false;
  }
}

bool equal_unary(const tree* a, const tree* b) {
  switch (a->op) {
    case randomf:
      // Two random nodes never match, even with equal arguments, so marking cannot make them share
      // one value.
      return false;
    case intpower: case besjop: case besyop: case besiop: case beskop: case arrayix:
    case bxposop: case byposop: case bzposop:
      if (a->ivalue != b->ivalue) return false;
      break;
    default:
      break;
  }
  return same_children(a, b);
}

// The argument chains of two calls, pairwise as far as both go.
bool same_arguments(const tree* a, const tree* b) {
  // A chain ends at a null link or at a realzero node.
  auto more = [](const tree* c) { return c && c->op != realzero; };
  for (; more(a) && more(b); a = a->child2, b = b->child2)
    if (!equal(a->child1, b->child1)) return false;
  return true;
}

bool equal_weird(const tree* a, const tree* b) {
  switch (a->op) {
    case ifthen: case swageif: case rampif: case pointvec: case pointval: case sumop:
      return equal(a->child3, b->child3) && equal(a->child1, b->child1) && equal(a->child2, b->child2);
    case nodexyz:
      return equal(a->child1, b->child1) && a->child2_word == b->child2_word;
    case function:
      return a->ivalue == b->ivalue && a->arity == b->arity && same_arguments(a->child1, b->child1);
    case evalop:
      return equal(a->child1, b->child1) && equal(a->child2, b->child2);
    case subref:
      // References are compared by the address of their target, not by its structure.
      return a->child1 == b->child1;
    default:
      return false;
  }
}

}  // namespace

bool searched_inside(const tree* r) {
  if (r->arity == 0) return false;
  // Only the children are skipped; the node itself can still be found. Marking gives the arguments
  // of valop and evalop a search of their own.
  if (r->op == valop || r->op == evalop || r->op == integral || r->op == bintegral) return false;
  return r->valueclass != Array && r->valueclass != Matrix && r->valueclass != Tensor;
}

bool equal(const tree* a, const tree* b) {
  trees::check_stack_room(a);
  // Two nulls are unequal too, so a missing child within the arity makes its parents differ.
  if (!a || !b) return false;
  if (a->op != b->op) {
    // Only the target itself matches; another node of the same structure does not.
    if (a->op == subref) return a->child1 == b;
    if (b->op == subref) return b->child1 == a;
    return false;
  }
  // Keeps apart the same variable with different derivative selectors.
  if (a->derivative_word() != b->derivative_word()) return false;
  switch (a->opclass) {
    case leafop:
      return equal_leaf(a, b);
    case unop:
      return equal_unary(a, b);
    case binop:
      if (a->op == matrixix) return a->ivalue == b->ivalue && same_children(a, b);
      return (equal(a->child1, b->child1) && equal(a->child2, b->child2)) || crosswise(a, b);
    case integrop:
      return a->ivalue == b->ivalue && same_children(a, b);
    case derivop:
      return same_children(a, b);
    case complexop:
    case vectorop:
      if (a->op == complex0 || a->op == nullvector || a->op == unormop) return true;
      if (a->arity != b->arity) return false;
      return same_children(a, b) || crosswise(a, b);
    case weirdop:
      return equal_weird(a, b);
    default:
      return false;
  }
}

tree* find_subtree(tree* r, tree* n) {
  trees::check_stack_room(r);
  // Reaching n ends the search, so getting n back means that no earlier node equals it; marking
  // then leaves it alone.
  if (r == n) return n;
  if (!r) return nullptr;
  if (searched_inside(r)) {
    if (r->op == ifthen || r->op == swageif || r->op == rampif) {
      // A branch is searched only from within itself.
      if (tree* m = find_subtree(r->child3, n)) return m;
    } else {
      tree* children[3] = {r->child1, r->child2, r->child3};
      for (int i = 0; i < r->arity && i < 3; ++i)
        if (tree* m = find_subtree(children[i], n)) return m;
    }
  }
  // In (a+b)*(a+b), a search for the second sum tests a, b and then the first sum, which it
  // returns.
  return equal(r, n) ? r : nullptr;
}

}  // namespace trees
