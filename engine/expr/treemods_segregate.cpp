// Segregation of an equation into variable and source parts, time and steady
// parts, and second-, first- and zero-order parts.
#include "baselib/runtime/thrower.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp_support.h"

using namespace simp;

namespace treemods {

namespace {

// What sum_rule and complex_rule need to know of a two-way split: the node code k that holds the
// parts, the test that puts an unsplit operand into the first part, and the pass that splits an
// operand. Through it the rhs and time passes share both rules.
struct kind {
  int k;
  bool (*test)(const tree*);
  tree* (*segregate)(modifier&, tree*);
};

bool varex(const tree* t) { return t && t->rhsclass == Varex; }
bool timex(const tree* t) { return t && t->timeclass == Timex; }

// Undoes a split that the operator above cannot carry; other trees pass unchanged.
tree* as_sum(tree* t, int k) { return is_op(t, k) ? trees::sum_children(t) : t; }

// L op R with the parts of segregated operands regrouped; see the table of the sum rule.
tree* sum_rule(modifier& m, tree* t, const kind& K) {
  t->child1 = K.segregate(m, t->child1);
  t->child2 = K.segregate(m, t->child2);
  tree* l = t->child1;
  tree* r = t->child2;
  const int op = t->op;
  const bool diff = op == subop;
  const bool kl = is_op(l, K.k), kr = is_op(r, K.k);
  // Both sides are split: K(V1, C1) - K(V2, C2) becomes K(V1 - V2, C1 - C2). The nodes l, r and t
  // are reused under new codes, so none is made or freed.
  if (kl && kr) {
    tree* v1 = take(l, 1);
    tree* c1 = take(l, 2);
    tree* v2 = take(r, 1);
    tree* c2 = take(r, 2);
    l->set_op(static_cast<treeops>(op));
    l->child1 = v1;
    l->child2 = v2;
    r->set_op(static_cast<treeops>(op));
    r->child1 = c1;
    r->child2 = c2;
    t->set_op(static_cast<treeops>(K.k));
    return t;
  }
  // Only the left is split, and t moves into the part that r belongs to: K(V, C) - R becomes K(V -
  // R, C) if R passes the test and K(V, C - R) otherwise.
  if (kl) {
    tree*& slot = K.test(r) ? l->child1 : l->child2;
    t->child1 = slot;
    slot = t;
    return l;
  }
  // Only the right is split, so in a difference the part that L does not join must be negated: L -
  // K(V, C) gives K(L - V, -C) or K(-V, L - C).
  if (kr) {
    tree* v2 = take(r, 1);
    tree* c2 = take(r, 2);
    t->child2 = nullptr;
    if (K.test(l)) {
      t->child1 = l;
      t->child2 = v2;
      r->child1 = t;
      r->child2 = diff ? negate(c2) : c2;
    } else {
      t->child1 = l;
      t->child2 = c2;
      r->child1 = diff ? negate(v2) : v2;
      r->child2 = t;
    }
    return r;
  }
  const bool pl = K.test(l), pr = K.test(r);
  // Both operands fall on the same side, so there is nothing to separate and the sum stays.
  if (pl == pr) return t;
  t->set_op(static_cast<treeops>(K.k));
  if (pl) {
    if (diff) t->child2 = negate(r);
  } else {
    // The first slot must hold the part that passes the test, so the operands trade places: C - V
    // becomes K(-V, C).
    t->child1 = diff ? negate(r) : r;
    t->child2 = l;
  }
  return t;
}

// A complex value whose parts split: K(complexval(T1, T2), complexval(S1, S2)),
// so that a time part of the imaginary operand stays imaginary.
tree* complex_rule(modifier& m, tree* t, const kind& K) {
  t->child1 = K.segregate(m, t->child1);
  t->child2 = K.segregate(m, t->child2);
  // The first index is the part, 0 for what passes the test and 1 for the rest; the second is the
  // operand, real or imaginary.
  tree* parts[2][2] = {};
  bool split = false;
  bool any_time = false, any_rest = false;
  for (int i = 0; i < 2; ++i) {
    tree* x = take(t, i + 1);
    if (is_op(x, K.k)) {
      parts[0][i] = take(x, 1);
      parts[1][i] = take(x, 2);
      drop(x);
      split = true;
    } else if (K.test(x)) {
      parts[0][i] = x;
      any_time = true;
    } else {
      parts[1][i] = x;
      any_rest = true;
    }
  }
  // Both operands lie wholly on the same side, so at most one entry of each column is set and the
  // node is put back as it was.
  if (!split && !(any_time && any_rest)) {
    t->child1 = parts[0][0] ? parts[0][0] : parts[1][0];
    t->child2 = parts[0][1] ? parts[0][1] : parts[1][1];
    return t;
  }
  tree* k = new tree(static_cast<treeops>(K.k), 0);
  k->loc = t->loc;
  // Parts that do not exist stay null: complexval(T, S) gives K(complexval(T, null),
  // complexval(null, S)). The simplifier turns an empty child slot into zero.
  tree* rest = trees::shallow_copy(t);
  t->child1 = parts[0][0];
  t->child2 = parts[0][1];
  rest->child1 = parts[1][0];
  rest->child2 = parts[1][1];
  k->child1 = t;
  k->child2 = rest;
  return k;
}

// -K(V, C) becomes K(-V, -C): the negation moves onto V, a new one goes over C.
tree* negation_rule(tree* t, int k) {
  tree* x = t->child1;
  if (!is_op(x, k)) return t;
  t->child1 = x->child1;
  x->child1 = t;
  x->child2 = x->child2 ? negate(x->child2) : nullptr;
  return x;
}

// A one-operand node over K(A, B) becomes K(op(A), op'(B)), op' a copy of its header.
tree* over_split_operand(tree* t, int k) {
  tree* x = t->child1;
  if (!is_op(x, k)) return t;
  tree* c = take(x, 2);
  t->child1 = take(x, 1);
  x->child1 = t;
  if (c) {
    tree* other = trees::shallow_copy(t);
    other->child1 = c;
    x->child2 = other;
  }
  return x;
}

// Distributes the operand over the parts of the segregation node on one side.
tree* over_parts(tree* t, bool node_left) { return node_left ? trees::distribute_left(t) : trees::distribute_right(t); }

// Declared ahead because pass and kind refer to each other: rhs hands its kind to sum_rule, and
// the kind holds rhs.
const kind& rhs_kind();
const kind& time_kind();

// Returns t, perhaps with changed children, or a kkkrhs node with the variable part first. The
// root can change, so callers must store the result.
tree* rhs(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return t;
  const int K = kkkrhs;
  switch (t->opclass) {
    case unop:
      if (t->op == negateop) {
        t->child1 = rhs(m, t->child1);
        return negation_rule(t, K);
      }
      // A function of a sum is not the sum of the functions, so a split operand goes back to a
      // sum.
      t->child1 = as_sum(t->child1, K);
      return t;
    case binop: {
      if (t->op == addop || t->op == subop) return sum_rule(m, t, rhs_kind());
      if (t->op != mulop && t->op != divop) return t;
      t->child1 = rhs(m, t->child1);
      t->child2 = rhs(m, t->child2);
      tree* l = t->child1;
      tree* r = t->child2;
      // S * K(V, C) becomes K(S * V, S * C) only if S fails varex; otherwise S * C would be
      // variable too and sit in the wrong part.
      if (t->op == mulop && !is_op(l, K) && !varex(l) && is_op(r, K)) return over_parts(t, false);
      if (is_op(l, K)) {
        if (!varex(r) && !is_op(r, K)) return over_parts(t, true);
        t->child1 = trees::sum_children(l);
      }
      t->child2 = as_sum(t->child2, K);
      return t;
    }
    case integrop:
      t->child1 = rhs(m, t->child1);
      // Integration is linear, so K(V, C) below the integral becomes a K over two integrals.
      return over_split_operand(t, K);
    case weirdop:
      if (passes::is_whole_term(t->op)) return t;
      trees::illegal_op(t);
    case leafop:
    case derivop:
    case complexop:
    case vectorop: return t;
    default: trees::illegal_op(t);
  }
}

// Works like rhs, but also splits derivatives, as linear operators, and complexval, part by part.
// An integrop that this pass reaches is illegal.
tree* time(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return t;
  const int K = kkktime;
  switch (t->opclass) {
    case unop:
      if (t->op == negateop) {
        t->child1 = time(m, t->child1);
        return negation_rule(t, K);
      }
      t->child1 = as_sum(t->child1, K);
      return t;
    case binop: {
      if (t->op == addop || t->op == subop) return sum_rule(m, t, time_kind());
      if (t->op != mulop && t->op != divop) {
        t->child1 = as_sum(t->child1, K);
        t->child2 = as_sum(t->child2, K);
        return t;
      }
      t->child1 = time(m, t->child1);
      t->child2 = time(m, t->child2);
      tree* l = t->child1;
      tree* r = t->child2;
      if (t->op == mulop && !is_op(l, K) && !timex(l) && is_op(r, K)) return over_parts(t, false);
      if (is_op(l, K)) {
        // With a time-dependent r, the steady part S of K(T, S) would turn into S * r, which is
        // not steady, so the split is given up and both operands become sums again.
        if (timex(r) || is_op(r, K)) {
          t->child1 = trees::sum_children(l);
          t->child2 = as_sum(r, K);
          return t;
        }
        return over_parts(t, true);
      }
      t->child2 = as_sum(r, K);
      return t;
    }
    case derivop:
      t->child1 = time(m, t->child1);
      return over_split_operand(t, K);
    case complexop:
      if (t->op == complex0) return t;
      if (t->op == complexval) return complex_rule(m, t, time_kind());
      for (int i = 1; i <= t->arity; ++i) passes::child_slot(t, i) = time(m, passes::child_slot(t, i));
      return t;
    case leafop:
    case vectorop: return t;
    case weirdop:
      if (passes::is_whole_term(t->op)) return t;
      trees::illegal_op(t);
    default: trees::illegal_op(t);
  }
}

const kind& rhs_kind() {
  static const kind k{kkkrhs, varex, rhs};
  return k;
}
const kind& time_kind() {
  static const kind k{kkktime, timex, time};
  return k;
}

// Slot 1 takes second and third order, slot 2 first order and slot 3 order zero. orderclass must
// be set beforehand; any other class raises an error.
int order_slot(tree* operand) {
  switch (operand->orderclass) {
    case Order2:
    case Order3: return 1;
    case Order1: return 2;
    case Order0: return 3;
    default: Thrower::tree_error(operand, "Equation analysis failed");
  }
}

// operand_left keeps the written order of the sum: the slot becomes operand + slot when it is true
// and slot + operand when it is false.
void add_into(tree* k, tree* operand, bool operand_left) {
  tree*& slot = passes::child_slot(k, order_slot(operand));
  if (!slot) slot = operand;
  else slot = operand_left ? node2(addop, operand, slot, operand) : node2(addop, slot, operand, operand);
}

tree* order(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return t;
  const int K = kkkord;
  switch (t->opclass) {
    case unop:
      if (t->op == negateop) {
        t->child1 = order(m, t->child1);
        tree* x = t->child1;
        if (!is_op(x, K)) return t;
        t->child1 = nullptr;
        trees::free_node(t);
        for (int i = 1; i <= 3; ++i) {
          tree*& s = passes::child_slot(x, i);
          s = node1(negateop, s, x);
        }
        return x;
      }
      t->child1 = as_sum(t->child1, K);
      return t;
    case binop: {
      if (t->op == addop || t->op == subop) return segregate_order_addop(m, t);
      if (t->op != mulop && t->op != divop) {
        t->child1 = as_sum(t->child1, K);
        return t;
      }
      t->child1 = order(m, t->child1);
      t->child2 = order(m, t->child2);
      tree* l = t->child1;
      tree* r = t->child2;
      if (t->op == mulop) {
        // A factor is distributed only when its own order is zero, because then each part keeps
        // its order; a factor of higher order would raise it.
        if (!is_op(l, K) && l->orderclass == Order0 && is_op(r, K)) return over_parts(t, false);
        if (is_op(l, K)) {
          if (!is_op(r, K) && r->orderclass == Order0) return over_parts(t, true);
          t->child1 = trees::sum_children(l);
        }
        t->child2 = as_sum(t->child2, K);
        return t;
      }
      t->child2 = as_sum(r, K);
      if (is_op(l, K)) return over_parts(t, true);
      return t;
    }
    case weirdop:
      if (passes::is_whole_term(t->op)) return t;
      trees::illegal_op(t);
    case leafop:
    case derivop:
    case complexop:
    case vectorop: return t;
    default: trees::illegal_op(t);
  }
}

}  // namespace

tree* segregate_rhs(modifier& m, tree* t) { return rhs(m, t); }
tree* segregate_rhs_addop(modifier& m, tree* t) { return sum_rule(m, t, rhs_kind()); }
tree* segregate_time(modifier& m, tree* t) { return time(m, t); }
tree* segregate_time_addop(modifier& m, tree* t) {
  return t->op == complexval ? complex_rule(m, t, time_kind()) : sum_rule(m, t, time_kind());
}
tree* segregate_order(modifier& m, tree* t) { return order(m, t); }

tree* segregate_order_addop(modifier& m, tree* t) {
  // L - R is rewritten as L + (-R), so the rest of the rule only places terms and needs no sign
  // handling.
  if (t->op == subop) {
    t->set_op(addop);
    t->child2 = negate(t->child2);
  }
  t->child1 = order(m, t->child1);
  t->child2 = order(m, t->child2);
  const int K = kkkord;
  // A time-dependent operand stops the split; an operand that split already
  // becomes a sum again, so that no part is left inside an unsplit sum.
  if (timex(t->child1) || timex(t->child2)) {
    t->child1 = as_sum(t->child1, K);
    t->child2 = as_sum(t->child2, K);
    // A time-dependent left operand moves to the right, which a sum allows without changing its
    // value.
    if (timex(t->child1)) std::swap(t->child1, t->child2);
    return t;
  }
  tree* l = t->child1;
  tree* r = t->child2;
  if (is_op(l, K) && is_op(r, K)) {
    // l, r and t are reused below, so the zero-order sum is the one new node. A part missing on
    // both sides leaves an addop with empty slots, which the simplifier fills with zeros.
    tree* zero_order = node2(addop, take(l, 3), take(r, 3), t);
    tree* l2 = take(l, 1);
    tree* l1 = take(l, 2);
    tree* r2 = take(r, 1);
    tree* r1 = take(r, 2);
    l->set_op(addop);
    l->child1 = l2;
    l->child2 = r2;
    r->set_op(addop);
    r->child1 = l1;
    r->child2 = r1;
    t->set_op(kkkord);
    t->child3 = zero_order;
    return t;
  }
  if (is_op(l, K)) {
    t->child1 = t->child2 = nullptr;
    trees::free_node(t);
    // r joins the slot of its own order: K(A, B, C) + R with R of Order1 gives K(A, B + R, C).
    add_into(l, r, false);
    return l;
  }
  if (is_op(r, K)) {
    t->child1 = t->child2 = nullptr;
    trees::free_node(t);
    add_into(r, l, true);
    return r;
  }
  const int sl = order_slot(l), sr = order_slot(r);
  // Two terms for the same slot stay a plain sum. An Order2 term plus an Order0 term ends as a
  // split with slot 2 empty.
  if (sl == sr) return t;
  t->child1 = t->child2 = nullptr;
  t->set_op(kkkord);
  passes::child_slot(t, sl) = l;
  passes::child_slot(t, sr) = r;
  return t;
}

}  // namespace treemods
