// Galerkin forms: derivatives pulled outward, terms sent to the body or, by
// integration by parts, to the directional fluxes, and the directional sums.
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp_support.h"

using namespace simp;

namespace treemods {

namespace {

// Splits an equation into a body part and directional fluxes. The tree is first rearranged so that
// each term shows its derivative at the top, then the terms are classified by order and handed out
// with their signs. Terms of low order go to the body, the others through integration by parts,
// which may feed both sides. The term trees are consumed on the way, while body and flux collect
// the sums in their child slots. The order classes must be fresh whenever terms are compared or
// distributed.
bool same_directions(const tree* a, const tree* b) {
  return a->dsel1 == b->dsel1 && a->dsel2 == b->dsel2 && a->dsel3 == b->dsel3;
}

// A missing operand counts as NoORDERclass, so the comparisons need no null test of their own.
int order_of(const tree* t) { return t ? int(t->orderclass) : int(NoORDERclass); }

tree* pull_children(modifier& m, tree* t) {
  t->child1 = pullup(m, t->child1);
  t->child2 = pullup(m, t->child2);
  return t;
}

// Moves the factor of the highest order to the top of a product, where by_parts looks for a
// derivative. Sums are multiplied out first, and each rearranged tree goes through pullup again
// until no rule applies.
tree* pull_product(modifier& m, tree* t) {
  const bool product = t->op == mulop;
  tree* l = t->child1;
  tree* r = t->child2;
  if (product && passes::is_sum(r)) return pullup(m, trees::distribute_right(t));
  // A quotient is split only over its numerator: (a + b) / c becomes a/c + b/c, while a / (b + c)
  // has no such form.
  if (passes::is_sum(l)) return pullup(m, trees::distribute_left(t));
  if (is_op(l, mulop)) {
    // The comparisons below read the stored classes of the operands, which earlier rotations may
    // have left out of date.
    treeclas::classify_order(m, t);
    tree* f = l->child1;
    tree* g = l->child2;
    if (order_of(r) >= order_of(l)) return pull_children(m, t);
    if (order_of(g) < order_of(f)) {
      // (f g) op r becomes f (g op r).
      l->child1 = g;
      l->child2 = r;
      l->set_op(static_cast<treeops>(t->op));
      t->set_op(mulop);
      t->child1 = f;
      t->child2 = l;
      return pullup(m, t);
    }
    if (order_of(f) < order_of(g)) {
      // (f g) op r becomes (f op r) g.
      l->child2 = r;
      l->set_op(static_cast<treeops>(t->op));
      t->set_op(mulop);
      t->child2 = g;
      return pullup(m, t);
    }
    return pull_children(m, t);
  }
  if (product && (is_op(r, mulop) || is_op(r, divop))) {
    treeclas::classify_order(m, t);
    tree* f = r->child1;
    tree* g = r->child2;
    if (order_of(l) >= order_of(r)) return pull_children(m, t);
    if (order_of(g) < order_of(f)) {
      // l (f op' g) becomes f (l op' g).
      r->child1 = l;
      t->child1 = f;
      return pullup(m, t);
    }
    // When the right side is a quotient f / g, g cannot be lifted out as a factor, so this
    // exchange is limited to products.
    if (order_of(f) < order_of(g) && r->op == mulop) {
      // l (f g) becomes g (f l).
      r->child2 = l;
      t->child1 = g;
      return pullup(m, t);
    }
    return pull_children(m, t);
  }
  return pull_children(m, t);
}

// Hands each term of a signed sum to fn with its sign; the sum and negation
// nodes between them are freed.
template <class Fn>
void each_signed_term(tree* t, bool negate_term, Fn&& fn) {
  if (!t) return;
  switch (t->op) {
    case negateop: {
      // The child is detached before its parent is freed, so it survives. For a - (b - c), fn
      // receives a plain, b negated and c plain.
      tree* x = take(t, 1);
      trees::free_node(t);
      each_signed_term(x, !negate_term, fn);
      return;
    }
    case addop:
    case subop: {
      tree* a = take(t, 1);
      tree* b = take(t, 2);
      // Read before free_node, since t is gone by the time the second operand needs its sign.
      const bool diff = t->op == subop;
      trees::free_node(t);
      each_signed_term(a, negate_term, fn);
      each_signed_term(b, diff ? !negate_term : negate_term, fn);
      return;
    }
    default: fn(t, negate_term);
  }
}

void add_to(tree*& slot, tree* t, int sign_op) {
  // The first term has nothing to be subtracted from, so a negative one is negated itself; later
  // terms extend the sum to the left.
  if (!slot) slot = sign_op == subop ? negate(t) : t;
  else slot = node2(sign_op, slot, t, t);
}

}  // namespace

tree* pullup(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return t;
  switch (t->opclass) {
    case leafop:
      // Peels off the first direction of a variable: with directions 1 and 2 it becomes a
      // derivative in direction 1 over the variable with direction 2 only.
      if ((t->op == varble || t->op == eigvec) && t->dsel1) {
        tree* d = trees::wrap(t, deriv);
        d->dsel1 = t->dsel1;
        t->dsel1 = t->dsel2;
        t->dsel2 = 0;
        return d;
      }
      return t;
    case unop: {
      t->child1 = pullup(m, t->child1);
      tree* x = t->child1;
      // Exchanges the two nodes, so that minus the derivative of u becomes the derivative of -u
      // and the derivative stays outermost.
      if (t->op == negateop && x && x->opclass == derivop) {
        t->child1 = x->child1;
        x->child1 = t;
        return x;
      }
      return t;
    }
    case derivop:
      // Splits off only the last direction as an inner derivative. Directions 1 and 2 become
      // direction 1 over direction 2, so by_parts can send the inner derivative to flux 1.
      if (t->op == deriv && (t->dsel3 || t->dsel2)) {
        uint8_t& s = t->dsel3 ? t->dsel3 : t->dsel2;
        t->child1 = passes::deriv_of(t->child1, s, t);
        // A derivative has its operand's classes; later passes compare the split's orders.
        t->child1->rhsclass = t->rhsclass;
        t->child1->timeclass = t->timeclass;
        // s refers to the selector inside t, so it may be cleared only after deriv_of has read it.
        s = 0;
      }
      return t;
    case binop:
      if (t->op == addop || t->op == subop) {
        pull_children(m, t);
        tree* a = t->child1;
        tree* b = t->child2;
        if (is_op(a, deriv) && is_op(b, deriv) && same_directions(a, b)) {
          // Two derivatives of equal direction and order merge: da + db becomes d(a + b). Node a
          // is reused as the outer derivative and b is freed once its operand has been taken.
          if (treeclas::classify_order(m, a) == treeclas::classify_order(m, b)) {
            t->child1 = take(a, 1);
            t->child2 = take(b, 1);
            trees::free_node(b);
            a->child1 = t;
            return a;
          }
        }
        return t;
      }
      if (t->op == mulop || t->op == divop) return pull_product(m, t);
      return t;
    case vectorop:
      if (t->op == vector)
        for (int i = 1; i <= t->arity && i <= 3; ++i) passes::child_slot(t, i) = pullup(m, passes::child_slot(t, i));
      return t;
    case weirdop:
      switch (t->op) {
        case ifthen:
        case swageif:
        case rampif:
        case sumop:
          for (int i : {3, 1, 2}) passes::child_slot(t, i) = pullup(m, passes::child_slot(t, i));
          return t;
        case evalop: return t;
        default: trees::illegal_op(t);
      }
    case integrop:
    case complexop: return t;
    default: trees::illegal_op(t);
  }
}

void galerkinize(modifier& m, tree* p, tree* body, tree* flux, bool firstparts) {
  p = pullup(m, p);
  // galerkint decides by the order class of each term, so classification has to follow the
  // rearrangement by pullup.
  treeclas::classify_order(m, p);
  galerkint(m, p, body, flux, false, firstparts);
}

void galerkint(modifier& m, tree* t, tree* body, tree* flux, bool negate_term, bool firstparts) {
  each_signed_term(t, negate_term, [&](tree* term, bool negated) {
    // First order terms stay in the body unless firstparts asks for them to be integrated as well.
    if (term->orderclass == Order0 || (term->orderclass == Order1 && !firstparts))
      add_to(body->child1, term, negated ? subop : addop);
    else
      by_parts(m, term, body, flux, negated);
  });
}

// Applies the product rule: c dF equals d(c F) - F dc. The part under the derivative goes to the
// flux slot k with the sign of the term, and the remainder goes to the body with the opposite sign
// s2.
void by_parts(modifier& m, tree* t, tree* body, tree* flux, bool negate_term) {
  const int s = negate_term ? subop : addop;
  const int s2 = negate_term ? addop : subop;
  if (is_op(t, deriv)) {
    const int k = t->dsel1;
    add_to_tbody(m, flux, take(t, 1), s, k);
    trees::free_node(t);
    return;
  }
  // The code below expects the derivative in child1, so a product with an Order0 coefficient in
  // front is turned round; the order of factors does not change its value.
  if (t->op == mulop && is_op(t->child2, deriv) && !is_op(t->child1, deriv) && order_of(t->child1) == Order0)
    std::swap(t->child1, t->child2);
  if ((t->op == mulop || t->op == divop) && is_op(t->child1, deriv) && order_of(t->child2) == Order0) {
    tree* d = t->child1;
    const int k = d->dsel1;
    t->child1 = take(d, 1);
    trees::free_node(d);
    // Copied now because add_to_tbody takes t over, while the body still needs the same two
    // factors.
    tree* product = trees::copy(t);
    if (t->op == divop) {
      product->set_op(mulop);
      // For dF / c the remainder is -F d(1/c), so the quotient is rewritten as a product with the
      // reciprocal before child2 is differentiated.
      product->child2 = node1(recipop, product->child2, product->child2);
    }
    add_to_tbody(m, flux, t, s, k);
    add_to_tgal(m, body, product, s2, k);
    return;
  }
  // No derivative stands where it could be integrated, so the whole term stays in the body.
  add_to(body->child1, t, s);
}

void add_to_tbody(modifier&, tree* flux, tree* t, int sign_op, int k) {
  // flux has slots only for directions 1 to 3. This method owns t, so it must free a tree that
  // finds no slot.
  if (k < 1 || k > 3) {
    trees::destruct(t);
    return;
  }
  add_to(passes::child_slot(flux, k), t, sign_op);
}

void add_to_tgal(modifier&, tree* body, tree* product, int sign_op, int k) {
  // Only child2 is differentiated, so the caller must have placed the coefficient there and the
  // former derivative operand in child1.
  product->child2 = passes::deriv_of(product->child2, k, product);
  add_to(body->child1, product, sign_op);
}

// Sorts whole terms by the direction of their derivative. Unlike by_parts it leaves the derivative
// inside the term and sends nothing to a body.
void segregate_coord(modifier&, tree* t, tree* flux, int v, bool negate_term) {
  each_signed_term(t, negate_term, [&](tree* term, bool negated) {
    const tree* factor = is_op(term, deriv) ? term : trees::find_deriv_factor(term, v);
    const int k = factor ? factor->dsel1 : 0;
    if (k < 1 || k > 3) {
      trees::destruct(term);
      return;
    }
    add_to(passes::child_slot(flux, k), term, negated ? subop : addop);
  });
}

tree* combine_xyz(modifier& m, const tree* p, const tree* q, int op) {
  tree* result = nullptr;
  for (int k = 1; k <= passes::dimension(m) && k <= 3; ++k) {
    // p and q stay with the caller, hence the copies. In two dimensions the result is op(p1 + q1)
    // in direction 1 plus op(p2 + q2) in direction 2; with dimension 0 it is null.
    tree* sum = node2(addop, trees::copy(passes::child_at(p, k)), trees::copy(passes::child_at(q, k)), p);
    tree* o = node1(op, sum, p);
    o->dsel1 = static_cast<uint8_t>(k);
    result = result ? node2(addop, result, o, p) : o;
  }
  return result;
}

}  // namespace treemods
