// The simplifier's arithmetic: signs, sums, differences, products, quotients,
// powers and relations.
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/record/guarded.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treesimp.h"
#include "engine/expr/treesimp_support.h"
#include "engine/expr/tree_utils.h"

using namespace simp;

namespace treesimp {

namespace {

// Covers the three forms that products() multiplies component by component when the other factor
// is a constant.
bool is_explicit(const tree* t) { return is_op(t, complexval) || passes::is_explicit_vector(t) || passes::is_explicit_tensor(t); }
bool is_vector_or_tensor(const tree* t) { return passes::is_explicit_vector(t) || passes::is_explicit_tensor(t); }
// A scalar by its class; explicit vector, tensor and complex forms never are.
bool is_scalar(const tree* t) {
  // The class alone does not decide it: a node may be marked Scalar and still have one of the
  // operators listed below, and those are refused. Null gives false.
  if (!t || t->valueclass != Scalar) return false;
  switch (t->op) {
    case vector:
    case tensor:
    case nullvector:
    case complexval:
    case complex0: return false;
    default: return true;
  }
}

// Replaces n by a new node op(a, b) built of n's detached children.
tree* rebuild(tree* n, int op, tree* a, tree* b, bool* changed) {
  // The old child pointers are overwritten, not freed, so a and b must already be detached or be
  // n's own two children in a new order. Anything else still hanging from n would be lost.
  n->child1 = a;
  n->child2 = b;
  n->set_op(static_cast<treeops>(op));
  *changed = true;
  return n;
}

// The product's realval factor (second looked at first), or null.
tree** constant_factor(tree* p, bool second_first) {
  // Returns the address of the slot, so a caller can change the constant in place or compare the
  // slot's node with child1 to learn which side it stands on. Only the two direct children are
  // looked at, not nested products.
  if (!is_op(p, mulop)) return nullptr;
  tree** first = second_first ? &p->child2 : &p->child1;
  tree** second = second_first ? &p->child1 : &p->child2;
  if (is_realval(*first)) return first;
  if (is_realval(*second)) return second;
  return nullptr;
}

// Zero where it stands: a zero, a z derivative in a plane problem (the third component
// of an expanded gradient), or a product or negation of one.
bool zero_component(const modifier& m, const tree* c) {
  // An empty slot counts as zero, in line with componentwise(), which fills such slots with 0.
  if (!c || is_zero(c) || (is_realval(c) && c->rvalue == 0)) return true;
  if (c->op == deriv || c->op == varble || c->op == vardot)
    return passes::dimension(m) == 2 && (c->dsel1 == 3 || c->dsel2 == 3 || c->dsel3 == 3);
  if (c->op == negateop) return zero_component(m, c->child1);
  // One zero factor is enough, so the walk goes down both sides of a product. Sums are not
  // examined: a sum of two zeros gives false here.
  if (c->op == mulop) return zero_component(m, c->child1) || zero_component(m, c->child2);
  return false;
}

// Two explicit vectors of different lengths agree when the longer one's extra
// components are zero: those are dropped. False when they are not.
bool match_lengths(const modifier& m, tree* a, tree* b) {
  // On success both vectors have the shorter length. For (p, q, 0) and (r, s) keep is 2, the third
  // component passes the test and is dropped, and the longer arity becomes 2.
  if (a->arity == b->arity) return true;
  tree* longer = a->arity > b->arity ? a : b;
  const int keep = a->arity < b->arity ? a->arity : b->arity;
  // Every surplus component is tested before the first one is dropped, so a false result leaves
  // both vectors as they were and the caller can still report the error on a whole tree.
  for (int i = keep + 1; i <= longer->arity; ++i)
    if (!zero_component(m, passes::child_at(longer, i))) return false;
  for (int i = longer->arity; i > keep; --i) drop(take(longer, i));
  longer->arity = static_cast<uint8_t>(keep);
  return true;
}

// op over the components of explicit forms of equal size; a takes the result.
tree* componentwise(tree* n, int op, bool* changed) {
  // Both operands are detached first because a outlives n as the result, while n is still needed
  // as the model node for node2 until the loop ends. The loop runs over a's arity only, so callers
  // must have matched the sizes: sums and differences of vectors use match_lengths(), tensors the
  // check in rowwise().
  tree* a = take(n, 1);
  tree* b = take(n, 2);
  for (int i = 1; i <= a->arity; ++i) {
    tree*& slot = passes::child_slot(a, i);
    tree* bi = take(b, i);
    // An empty slot stands for zero. It is filled on either side so that the new node always has
    // two operands, as in 0 - y for a missing left component.
    if (!slot) slot = number(0, a);
    if (!bi) bi = number(0, a);
    slot = node2(op, slot, bi, n);
  }
  drop(b);
  drop(n);
  *changed = true;
  return a;
}

// Negates in place and leaves empty slots empty, since minus zero is still zero. The same root is
// returned and no changed flag is set; that is up to the caller.
tree* negate_components(tree* x) {
  for (int i = 1; i <= x->arity; ++i) {
    tree*& slot = passes::child_slot(x, i);
    if (slot) slot = negate(slot);
  }
  return x;
}

// Sum or difference with an explicit tensor on the left. The right side goes through tensorize()
// first and is stored back into n at once, so n is a whole tree if the size check throws. If the
// right side still is no explicit tensor, n is returned without setting the flag.
tree* rowwise(modifier& m, tree* n, int op, bool* changed) {
  n->child2 = tensorize(m, n->child2);
  tree* a = n->child1;
  tree* b = n->child2;
  if (!passes::is_explicit_tensor(b)) return n;
  if (passes::components(a) != passes::components(b)) Thrower::tree_error(n, "Incompatible tensor dimensions");
  return componentwise(n, op, changed);
}

tree* distribute_left(tree* n, bool* changed) {
  *changed = true;
  return trees::distribute_left(n);
}
tree* distribute_right(tree* n, bool* changed) {
  *changed = true;
  return trees::distribute_right(n);
}

// The step argument is the first stage to try; see the definition below.
tree* products_from(tree* n, int step, bool* changed);

// x op (p/q) with the divisor cancelled against x; mirrored for (p/q) op x.
tree* product_over_quotient(tree* n, bool quotient_right, bool* changed) {
  // x is the plain factor and d the quotient p/q, whichever side each came from. The result has
  // one of three shapes: p alone, d with a lower power in its divisor, or (x*p)/q.
  tree* x = quotient_right ? n->child1 : n->child2;
  tree* d = quotient_right ? n->child2 : n->child1;
  tree* p = d->child1;
  tree* q = d->child2;
  // x * (p/x) gives p. It is detached from d first, so that dropping n frees x, the divisor and
  // the emptied quotient together.
  if (trees::equal(x, q)) {
    tree* kept = take(d, 1);
    drop(n);
    *changed = true;
    return kept;
  }
  // One power is cancelled: x * (p/x^2) becomes p/x, and x * (p/x^5) becomes p/x^4. An exponent
  // that reaches 1 or 0 is left for intpowers() to reduce.
  if ((is_op(q, square) || is_op(q, intpower)) && trees::equal(x, q->child1)) {
    if (q->op == square) {
      d->child2 = take(q, 1);
      drop(q);
    } else {
      q->ivalue -= 1;
    }
    // Here the quotient is the result, so it must leave n before n is dropped. The factor x stays
    // behind and is freed with n.
    if (quotient_right) take(n, 2);
    else take(n, 1);
    drop(n);
    *changed = true;
    return d;
  }
  // x * (p/q) becomes (x*p)/q.
  take(n, 1);
  // Parent and child trade places: n becomes the product in the numerator and d becomes the root.
  // Both of n's slots are emptied first, otherwise n would still point at the node that now owns
  // it. The order of x and p follows the side x stood on.
  take(n, 2);
  d->child1 = quotient_right ? rebuild(n, mulop, x, p, changed) : rebuild(n, mulop, p, x, changed);
  return d;
}

// Rules for a product whose constants and signs products() has already dealt with. step skips
// early stages: up to 8 tries a quotient on the right, up to 9 one on the left, up to 10 negative
// powers, and 11 goes straight to the rest. The order of the later tests matters, as the first
// match wins.
tree* products_from(tree* n, int step, bool* changed) {
  tree* a = n->child1;
  tree* b = n->child2;
  if (step <= 8 && is_op(b, divop)) return product_over_quotient(n, true, changed);
  if (step <= 9 && is_op(a, divop)) return product_over_quotient(n, false, changed);
  if (step <= 10) {
    // A negative power moves into a divisor: x^-2 * b becomes b / x^2. The two children only
    // change places, so rebuild() needs no detaching here.
    if (is_op(a, intpower) && a->ivalue < 0) {
      a->ivalue = -a->ivalue;
      return rebuild(n, divop, b, a, changed);
    }
    if (is_op(b, intpower) && b->ivalue < 0) {
      b->ivalue = -b->ivalue;
      return rebuild(n, divop, a, b, changed);
    }
  }
  if (passes::is_coordinate(a) && passes::is_sum(b)) return distribute_right(n, changed);
  if (passes::is_coordinate(b) && passes::is_sum(a)) return distribute_left(n, changed);
  // Constants move outward to the left: (3*x)*y becomes 3*(x*y). Node a is reused as the inner
  // product and n as the outer one. An enclosing product can then find the constant with
  // constant_factor().
  if (is_op(a, mulop) && (is_realval(a->child1) || is_realval(a->child2))) {
    tree* k = take(a, is_realval(a->child1) ? 1 : 2);
    // take() has just emptied the constant's slot, so the slot still filled is the one with the
    // other factor.
    tree* f = take(a, a->child1 ? 1 : 2);
    a->child1 = f;
    a->child2 = take(n, 2);
    take(n, 1);
    return rebuild(n, mulop, k, a, changed);
  }
  // The mirrored case: y*(3*x) becomes 3*(y*x), with b reused as the inner product.
  if (is_op(b, mulop) && (is_realval(b->child1) || is_realval(b->child2))) {
    const bool k_first = is_realval(b->child1);
    tree* k = take(b, k_first ? 1 : 2);
    tree* f = take(b, k_first ? 2 : 1);
    take(n, 1);
    take(n, 2);
    if (k_first) {
      b->child1 = a;
      b->child2 = f;
    } else {
      b->child1 = f;
      b->child2 = a;
    }
    return rebuild(n, mulop, k, b, changed);
  }
  // Two explicit vectors give their outer product: (p, q)*(r, s) becomes a tensor with the rows
  // (p*r, p*s) and (q*r, q*s). This must come before the distribution rules below, which would
  // otherwise take the pair.
  if (passes::is_explicit_vector(a) && passes::is_explicit_vector(b)) {
    tree* t = new tree(tensor, 0);
    t->loc = n->loc;
    t->valueclass = Tensor;
    // Every component is used once per row or column, so each product gets its own copies. The
    // originals are freed with n afterwards, which also supplies the location until then.
    for (int i = 1; i <= a->arity; ++i) {
      tree* row = new tree(vector, 0);
      row->loc = n->loc;
      row->valueclass = Vector;
      row->arity = b->arity;
      for (int j = 1; j <= b->arity; ++j)
        passes::child_slot(row, j) =
            node2(mulop, trees::copy(passes::child_at(a, i)), trees::copy(passes::child_at(b, j)), n);
      passes::child_slot(t, i) = row;
    }
    t->arity = a->arity;
    drop(n);
    *changed = true;
    return t;
  }
  if (passes::is_explicit_vector(a) || passes::is_explicit_tensor(a)) return distribute_left(n, changed);
  if (is_vector_or_tensor(b)) return distribute_right(n, changed);
  // Equal factors become a square, so x*x is kept as one operand. Explicit vectors and tensors
  // have returned above and never reach this test.
  if (trees::equal(a, b)) {
    drop(take(n, 2));
    n->set_op(square);
    *changed = true;
    return n;
  }
  if (is_op(a, complexval)) {
    if (is_op(b, complexval)) {
      // (p + iq)*(r + is) has the real part p*r - q*s and the imaginary part r*q + p*s. Each of
      // the four parts is needed twice: the imaginary part is built from copies first, then the
      // real part uses up the originals. Node a carries the result, and dropping n frees the
      // emptied b.
      tree* p = take(a, 1);
      tree* q = take(a, 2);
      tree* r = take(b, 1);
      tree* s = take(b, 2);
      a->child2 = node2(addop, node2(mulop, trees::copy(r), trees::copy(q), n),
                        node2(mulop, trees::copy(p), trees::copy(s), n), n);
      a->child1 = node2(subop, node2(mulop, p, r, n), node2(mulop, q, s, n), n);
      take(n, 1);
      drop(n);
      *changed = true;
      return a;
    }
    // A complex value is distributed only over a factor known to be scalar. With any other factor
    // the product stays as it is.
    if (is_scalar(b)) return distribute_left(n, changed);
    return n;
  }
  if (is_op(b, complexval) && is_scalar(a)) return distribute_right(n, changed);
  return n;
}

}  // namespace

// Shared by products() and quotients(), where signs follow the same rule: two minus signs cancel,
// as in (-a)*(-b) to a*b, and a single one moves outside, as in (-a)/b to -(a/b). The returned
// root may therefore be a negation instead of n.
tree* mult_signs(modifier&, tree* n, bool* changed) {
  tree* a = n->child1;
  tree* b = n->child2;
  const bool na = is_op(a, negateop), nb = is_op(b, negateop);
  if (!na && !nb) return n;
  if (na) {
    // The operand is detached before its negation node is released, so only the empty node goes.
    n->child1 = take(a, 1);
    trees::free_node(a);
  }
  if (nb) {
    n->child2 = take(b, 1);
    trees::free_node(b);
  }
  *changed = true;
  return na && nb ? n : node1(negateop, n, n);
}

// Pushes a minus sign into its operand where that costs no extra node. Operands without a rule
// keep the negation. The stack check is there because the product case calls this method again.
tree* negations(modifier& m, tree* n, bool* changed) {
  trees::check_stack_room(n);
  tree* x = n->child1;
  switch (x->op) {
    case realzero: return fold(n, 0, changed);
    case realval: return fold(n, -x->rvalue, changed);
    case negateop: {
      tree* y = take(x, 1);
      drop(n);
      *changed = true;
      return y;
    }
    // -(p - q) becomes q - p by swapping the operands, after which the outer negation can go.
    case subop: {
      std::swap(x->child1, x->child2);
      return keep_child(n, 1, changed);
    }
    case nullvector:
    case complex0: return keep_child(n, 1, changed);
    case complexval:
    case vector:
    case tensor: negate_components(x); return keep_child(n, 1, changed);
    case mulop:
      // The sign goes into a factor that can absorb it, the second one tried first: -(x*(p - q))
      // becomes x*(q - p), and -(x*(-y)) becomes x*y. Only one factor may take it, hence the
      // return inside the loop.
      for (int i : {2, 1}) {
        tree*& f = passes::child_slot(x, i);
        if (is_op(f, subop) || is_op(f, negateop)) {
          f = negations(m, negate(f), changed);
          return keep_child(n, 1, changed);
        }
      }
      return n;
    default: return n;
  }
}

// Handles signs, zeros and constants, then passes the rest to products_from().
tree* products(modifier& m, tree* n, bool* changed) {
  bool signs = false;
  // When a sign was moved the root may no longer be a product, so the method stops here. The flag
  // tells the caller that something changed.
  n = mult_signs(m, n, &signs);
  if (signs) {
    *changed = true;
    return n;
  }
  tree* a = n->child1;
  tree* b = n->child2;
  // A product with one of these operands is left alone. The test stands before the zero rule, so
  // even a zero times such a factor is not folded.
  for (const tree* f : {a, b})
    if (is_op(f, param) || is_op(f, stageparam) || is_op(f, fargop)) return n;
  if (n->rhsclass == Lamdex) {
    // For this class sums are multiplied out before any constant rule is tried.
    if (passes::is_sum(a)) return distribute_left(n, changed);
    if (passes::is_sum(b)) return distribute_right(n, changed);
  }
  if (is_zero(a) || is_zero(b)) return fold(n, 0, changed);
  if (is_op(a, nullvector)) return keep_child(n, 1, changed);
  if (is_op(b, nullvector)) return keep_child(n, 2, changed);
  if (is_realval(a)) {
    const double c = a->rvalue;
    if (is_realval(b)) return fold(n, c * b->rvalue, changed);
    if (c == 1) return keep_child(n, 2, changed);
    if (c == -1) {
      drop(take(n, 1));
      n->child1 = take(n, 2);
      n->set_op(negateop);
      *changed = true;
      return n;
    }
    // The constants merge into the inner product: 2*(x*3) becomes x*6. The inner constant is
    // changed through its slot, then n and the outer constant are discarded.
    if (tree** k = constant_factor(b, true)) {
      (*k)->rvalue *= c;
      return keep_child(n, 2, changed);
    }
    if (is_op(b, mulop)) return products_from(n, 11, changed);
    if (is_explicit(b)) return distribute_right(n, changed);
    return products_from(n, 8, changed);
  }
  if (is_realval(b)) {
    const double c = b->rvalue;
    if (c == 1) return keep_child(n, 1, changed);
    if (c == -1) {
      drop(take(n, 2));
      n->set_op(negateop);
      *changed = true;
      return n;
    }
    if (tree** k = constant_factor(a, true)) {
      (*k)->rvalue *= c;
      return keep_child(n, 1, changed);
    }
    if (is_explicit(a)) return distribute_left(n, changed);
    // The right factor is a constant here and cannot be a quotient, so the first stage is skipped.
    return products_from(n, 9, changed);
  }
  return products_from(n, 8, changed);
}

// Removes one factor equal to target from a nested product and puts its sibling in the place of
// the product that held it. Both operands are checked at each level, but the descent follows
// child1 only: for (x*y)*z and target x the result is y*z. x is a reference to the owning slot, so
// the change is made in the tree itself. False means nothing was altered.
bool left_cancel(tree*& x, const tree* target) {
  if (!is_op(x, mulop)) return false;
  for (int i : {1, 2}) {
    if (trees::equal(passes::child_at(x, i), target)) {
      x = trees::select_child(x, 3 - i);
      return true;
    }
  }
  return left_cancel(x->child1, target);
}

// The same search descending through child2, for products nested to the right such as z*(y*x).
bool right_cancel(tree*& x, const tree* target) {
  if (!is_op(x, mulop)) return false;
  for (int i : {1, 2}) {
    if (trees::equal(passes::child_at(x, i), target)) {
      x = trees::select_child(x, 3 - i);
      return true;
    }
  }
  return right_cancel(x->child2, target);
}

// Divides by moving signs out, making a complex divisor real, and then choosing by the numerator's
// operator. The rules for a general divisor after the switch are reached only by numerators that
// have no case of their own.
tree* quotients(modifier& m, tree* n, bool* changed) {
  bool signs = false;
  n = mult_signs(m, n, &signs);
  if (signs) {
    *changed = true;
    return n;
  }
  tree* a = n->child1;
  tree* b = n->child2;
  // Numerator and denominator are multiplied by the conjugate: a/(r + is) becomes a*(r - is)/(r^2
  // + s^2), so 1/(3 + 4i) gets the denominator 9 + 16 = 25. The norm is made of copies because r
  // and s themselves stay in b, which becomes the conjugate.
  if (is_op(b, complexval)) {
    tree* r = b->child1;
    tree* s = b->child2;
    tree* norm = node2(addop, node1(square, trees::copy(r), n), node1(square, trees::copy(s), n), n);
    b->child2 = negate(s);
    n->child1 = node2(mulop, a, b, n);
    n->child2 = norm;
    *changed = true;
    return n;
  }
  switch (a->op) {
    case realzero: return fold(n, 0, changed);
    case realval: {
      const double c = a->rvalue;
      // A constant over an exact zero is a fault of the script wherever it stands,
      // not a value for the evaluator's guard to stand in for.
      if (is_zero(b) || (is_realval(b) && b->rvalue == 0.0)) Thrower::tree_error(n, "DIVIDE BY ZERO!");
      if (is_realval(b)) {
        const guarded::value v = guarded::divide(c, b->rvalue);
        return v.ok() ? fold(n, v.v, changed) : n;
      }
      // 6/(2*f) becomes 3/f. The factor that is not the constant is taken out before the old
      // product is freed.
      if (tree** k = constant_factor(b, false)) {
        a->rvalue = c / (*k)->rvalue;
        tree* f = take(b, *k == b->child1 ? 2 : 1);
        drop(b);
        n->child2 = f;
        *changed = true;
        return n;
      }
      // Dividing by a quotient with a constant on top: 6/(2/q) becomes 3*q, so the node turns into
      // a product.
      if (is_op(b, divop) && is_realval(b->child1)) {
        a->rvalue = c / b->child1->rvalue;
        n->child2 = take(b, 2);
        drop(b);
        n->set_op(mulop);
        *changed = true;
        return n;
      }
      // With the constant below, 6/(p/2) becomes 12/p and the node stays a division.
      if (is_op(b, divop) && is_realval(b->child2)) {
        a->rvalue = c * b->child2->rvalue;
        n->child2 = take(b, 1);
        drop(b);
        *changed = true;
        return n;
      }
      return n;
    }
    case mulop:
      // A factor equal to the divisor is cancelled inside the numerator, as in (x*y)/y to x. What
      // is left of the product then replaces the quotient.
      if (left_cancel(n->child1, b)) return keep_child(n, 1, changed);
      return n;
    case nullvector:
    case complex0: return keep_child(n, 1, changed);
    case complexval: return is_scalar(b) ? distribute_left(n, changed) : n;
    case vector:
    case tensor: return distribute_left(n, changed);
    default: break;
  }
  if (is_zero(b)) Thrower::tree_error(n, "DIVIDE BY ZERO!");
  if (is_realval(b)) {
    const double d = b->rvalue;
    if (d == 1) return keep_child(n, 1, changed);
    if (d == 0.0) Thrower::tree_error(n, "DIVIDE BY ZERO!");
    // A divisor the evaluator guards against stays a division.
    if (std::fabs(d) <= guarded::kSmallest) return n;
    // Division by a constant becomes multiplication by its reciprocal, x/4 to x*0.25, so that the
    // constant rules of products() can merge it with others. The divisor's node is reused.
    b->rvalue = 1 / d;
    n->set_op(mulop);
    *changed = true;
    return n;
  }
  if (passes::is_coordinate(b) && passes::is_sum(a)) return distribute_left(n, changed);
  // Comparing the operators first avoids a full tree comparison for operands that cannot match.
  if (a->op == b->op && trees::equal(a, b)) return fold(n, 1, changed);
  // Here node identity is tested, not equal structure: the divisor must refer to the very node
  // that is the numerator.
  if (is_op(b, subref) && b->child1 == a) return fold(n, 1, changed);
  return n;
}

// Turns signs into differences, folds constants, drops zeros and then adds complex, vector and
// tensor forms part by part.
tree* sums(modifier& m, tree* n, bool* changed) {
  tree* a = n->child1;
  tree* b = n->child2;
  if (is_op(a, negateop)) {
    // -p + b becomes b - p: b moves to the left before p takes its slot.
    n->child1 = take(n, 2);
    n->child2 = take(a, 1);
    drop(a);
    n->set_op(subop);
    *changed = true;
    return n;
  }
  if (is_op(b, negateop)) {
    n->child2 = take(b, 1);
    drop(b);
    n->set_op(subop);
    *changed = true;
    return n;
  }
  if (is_realval(a) && is_realval(b)) return fold(n, a->rvalue + b->rvalue, changed);
  if (is_zero(a)) return keep_child(n, 2, changed);
  if (is_zero(b)) return keep_child(n, 1, changed);
  if (is_op(a, complexval)) {
    if (is_op(b, complex0)) return keep_child(n, 1, changed);
    if (is_op(b, complexval)) return componentwise(n, addop, changed);
    // A scalar is added to the real part only; the imaginary part is untouched.
    if (is_scalar(b)) {
      a->child1 = node2(addop, a->child1, take(n, 2), n);
      return keep_child(n, 1, changed);
    }
    return n;
  }
  if (is_op(b, complexval)) {
    if (is_scalar(a)) {
      b->child1 = node2(addop, take(n, 1), b->child1, n);
      return keep_child(n, 2, changed);
    }
    return n;
  }
  if (passes::is_explicit_vector(a)) {
    if (passes::is_explicit_vector(b)) {
      if (!match_lengths(m, a, b)) Thrower::tree_error(n, "Incompatible vector dimensions");
      return componentwise(n, addop, changed);
    }
    if (is_op(b, nullvector)) return keep_child(n, 1, changed);
  }
  if (is_op(a, nullvector) && (is_op(b, nullvector) || is_op(b, vector))) return keep_child(n, 2, changed);
  if (passes::is_explicit_tensor(a)) return rowwise(m, n, addop, changed);
  return n;
}

// Mirrors sums(), but operand order matters throughout, and equal operands cancel.
tree* differences(modifier& m, tree* n, bool* changed) {
  tree* a = n->child1;
  tree* b = n->child2;
  if (is_realval(a) && is_realval(b)) return fold(n, a->rvalue - b->rvalue, changed);
  if (is_zero(a)) {
    drop(take(n, 1));
    n->child1 = take(n, 2);
    n->set_op(negateop);
    *changed = true;
    return n;
  }
  if (is_zero(b)) return keep_child(n, 1, changed);
  if (is_op(a, negateop)) {
    if (is_op(b, negateop)) {
      tree* p = take(a, 1);
      tree* q = take(b, 1);
      drop(a);
      drop(b);
      // -p - (-q) becomes q - p, which needs neither negation.
      n->child1 = q;
      n->child2 = p;
      *changed = true;
      return n;
    }
    tree* p = take(a, 1);
    drop(a);
    n->child1 = p;
    n->set_op(addop);
    *changed = true;
    // -p - b becomes -(p + b): n is reused as the sum and wrapped in one negation.
    return node1(negateop, n, n);
  }
  if (is_op(b, negateop)) {
    n->child2 = take(b, 1);
    drop(b);
    n->set_op(addop);
    *changed = true;
    return n;
  }
  if (a->op == b->op) {
    if (a->op == complexval) return componentwise(n, subop, changed);
    // Vectors are handled before the equality test below, so equal vectors keep their vector form,
    // with a difference in each component, and are not folded to a single 0.
    if (passes::is_explicit_vector(a) && passes::is_explicit_vector(b)) {
      // The script's own sum, said at its place as a sum is.
      if (!match_lengths(m, a, b)) Thrower::tree_error(n, "Incompatible vector dimensions");
      return componentwise(n, subop, changed);
    }
    if (trees::equal(a, b)) return fold(n, 0, changed);
  }
  // (p - q) - p becomes 0 - q. The leading zero is left in place for a further call, where the
  // zero rule above makes it -q.
  if (is_op(a, subop) && trees::equal(a->child1, b)) {
    drop(take(a, 1));
    a->child1 = number(0, a);
    return keep_child(n, 1, changed);
  }
  // p - (p - q) becomes q, taken out before everything else is freed with n.
  if (is_op(b, subop) && trees::equal(a, b->child1)) {
    tree* q = take(b, 2);
    drop(n);
    *changed = true;
    return q;
  }
  if (!is_op(b, subref)) {
    if (is_op(a, complexval)) {
      if (is_op(b, complex0)) return keep_child(n, 1, changed);
      if (is_scalar(b)) {
        a->child1 = node2(subop, a->child1, take(n, 2), n);
        return keep_child(n, 1, changed);
      }
      return n;
    }
    if (is_op(b, complexval)) {
      if (is_op(a, complex0) || is_scalar(a)) {
        tree* left = is_op(a, complex0) ? nullptr : take(n, 1);
        // Subtracting r + is from a scalar a gives (a - r) - is, so the imaginary part is negated
        // as well. With a complex zero on the left there is nothing to subtract from, and both
        // parts are simply negated.
        b->child1 = left ? node2(subop, left, b->child1, n) : negate(b->child1);
        b->child2 = negate(b->child2);
        return keep_child(n, 2, changed);
      }
      return n;
    }
    if (passes::is_explicit_vector(a) && is_op(b, nullvector)) return keep_child(n, 1, changed);
    if (is_op(a, nullvector) && passes::is_explicit_vector(b)) {
      negate_components(b);
      return keep_child(n, 2, changed);
    }
    if (passes::is_explicit_tensor(a)) return rowwise(m, n, subop, changed);
    return n;
  }
  // As in quotients(), a reference to the left operand itself is recognised by its pointer.
  if (b->child1 == a) return fold(n, 0, changed);
  return n;
}

tree* intpowers(modifier&, tree* n, bool* changed) {
  tree* u = n->child1;
  // Constants fold with the evaluator's power, so 0^0 gives what evaluation gives.
  if (passes::is_constant(u)) return fold(n, ipow(value_of(u), n->ivalue), changed);
  // u is not a constant from here on, so u^0 becomes 1 whatever u is. Other exponents, negative
  // ones included, stay; products_from() later moves negative powers into a divisor.
  switch (n->ivalue) {
    case 0: return fold(n, 1, changed);
    case 1: return keep_child(n, 1, changed);
    case 2:
      n->set_op_value(square, 0);
      *changed = true;
      return n;
    default: return n;
  }
}

namespace {

tree* power_rule(modifier& m, tree* n, bool* changed) {
  TRACE("treesimp::powerfuns");
  tree* a = n->child1;
  tree* b = n->child2;
  // Two constants fold as evaluation computes them, or not at all.
  if (passes::is_constant(a) && passes::is_constant(b)) {
    const guarded::value v = guarded::power(value_of(a), value_of(b));
    return v.ok() ? fold(n, v.v, changed) : n;
  }
  // The base 1 is itself the result, so it is kept and the exponent dropped.
  if (is_realval(a) && a->rvalue == 1) return keep_child(n, 1, changed);
  if (is_zero(b)) return fold(n, 1, changed);
  // A complex base is rewritten as a^b = exp(b * log a). This comes before the rules for real
  // exponents, so a complex base takes this form even for an exponent of 2. n is reused as the
  // exponential, with its second slot emptied by take().
  if (a->valueclass == Complex) {
    tree* log = node1(clogf, take(n, 1), n);
    log->valueclass = Complex;
    tree* product = node2(mulop, take(n, 2), log, n);
    product->valueclass = Complex;
    n->child1 = product;
    n->set_op(cexpf);
    n->valueclass = Complex;
    *changed = true;
    return n;
  }
  if (is_realval(b)) {
    const double e = b->rvalue;
    if (e == 1) return keep_child(n, 1, changed);
    if (e == 0.5) {
      drop(take(n, 2));
      n->set_op(sqrtop);
      *changed = true;
      return n;
    }
    // A whole exponent below 32768 in size becomes an integer power, and the result goes straight
    // through intpowers(): x^2.0 ends as a square, x^-3.0 as an integer power of -3. An exponent
    // such as 2.5 or 40000 keeps the general form.
    if (std::fabs(e) < 32768 && e == std::trunc(e)) {
      drop(take(n, 2));
      n->set_op_value(intpower, static_cast<int>(e));
      *changed = true;
      return intpowers(m, n, changed);
    }
  }
  return n;
}

}  // namespace

tree* powerfuns(modifier& m, tree* n, bool* changed) {
  // The handler returns no value, so this relies on tree_error() never returning.
  try {
    return power_rule(m, n, changed);
  } catch (rt_exception& e) {
    // Only a script error of the rule itself is renamed; stops, interrupts and
    // internal failures keep their kind.
    if (e.kind != 100) throw;
    Thrower::tree_error(n, "Illegal Power Function");
  }
}

tree* relations(modifier&, tree* n, bool* changed) {
  tree* a = n->child1;
  tree* b = n->child2;
  if (passes::is_constant(a) && passes::is_constant(b))
    return fold(n, guarded::binary(n->op, value_of(a), value_of(b)).v, changed);
  if (is_op(a, negateop) && is_op(b, negateop)) {
    // Removing both signs reverses the order, so the operands change sides and the operator stays:
    // -x < -y becomes y < x.
    n->child1 = take(b, 1);
    n->child2 = take(a, 1);
    drop(a);
    drop(b);
    *changed = true;
    return n;
  }
  // Equal nonzero numbers mark both sides as the same subexpression, so the outcome is known
  // without its value: x < x is 0 and x <= x is 1. A number of 0 is not accepted as a match.
  if ((is_op(a, subdef) || is_op(a, subref)) && is_op(b, subref) && a->ivalue != 0 && a->ivalue == b->ivalue) {
    switch (n->op) {
      case ltnop:
      case neqop:
      case gtrop: return fold(n, 0, changed);
      case leqop:
      case equop:
      case geqop: return fold(n, 1, changed);
      default: return n;  // OR and AND of one subexpression keep their node
    }
  }
  return n;
}

}  // namespace treesimp
