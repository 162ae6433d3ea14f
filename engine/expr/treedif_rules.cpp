// Differentiation rules of powers, roots, logarithms, inverse and special
// functions, vector lengths and the smooth switches.
#include <cmath>

#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treedif_support.h"
#include "engine/expr/treesimp.h"

using namespace simp;

namespace treedif {

// Holds the chain-rule cases that need more than a change of operator. The functions take over the
// node they receive, differentiate its arguments through d and normally build the old node into
// the result, which is not simplified here. An argument still needed in its original form is
// copied before d consumes it. Some rules depend on classes or explicit components, so powers need
// an RHS-classified exponent and lengths need a vector whose components can be reached.
tree* differ_intpower(modifier& m, tree* n, int direction) {
  const int p = n->ivalue;
  if (p == 0) return zero(n);
  tree* u = take(n, 1);
  if (p == 1) {
    drop(n);
    return d(m, u, direction);
  }
  tree* factor;
  if (p == 2) {
    factor = trees::copy(u);
    drop(n);
  } else {
    n->child1 = trees::copy(u);
    // The factor is u^(p-1): a square for p = 3, and for p = 4 a third power, giving 4 (u^3 du).
    if (p == 3) n->set_op_value(square, 0);
    else n->ivalue = p - 1;
    factor = n;
  }
  tree* du = d(m, u, direction);
  return node2(mulop, number(p, factor), node2(mulop, factor, du, factor), factor);
}

tree* differ_power(modifier& m, tree* n, int direction) {
  tree* a = n->child1;
  tree* b = n->child2;
  tree* da = d(m, trees::copy(a), direction);
  tree* q = node2(divop, node2(mulop, da, trees::copy(b), n), trees::copy(a), n);
  // The ln(a) db term is added just where the exponent can vary in this direction, so its RHS
  // class must be set. For x^3 by x the result is x^3 * (1 * 3 / x).
  const bool with_log = (direction > 0 && b->rhsclass != Constex) || (direction < 0 && b->rhsclass == Varex);
  if (with_log) {
    tree* db = d(m, trees::copy(b), direction);
    q = node2(addop, q, node2(mulop, node1(logop, trees::copy(a), n), db, n), n);
  }
  return node2(mulop, n, q, n);
}

tree* differ_sqrt(modifier& m, tree* n, int direction) {
  tree* du = d(m, trees::copy(n->child1), direction);
  // The root itself is reused as the denominator, giving 0.5 (du / sqrt(u)).
  return node2(mulop, number(0.5, n), node2(divop, du, n, n), n);
}

tree* differ_ln(modifier& m, tree* n, int direction) { return derivative_times(m, n, recipop, direction); }

tree* differ_asin(modifier& m, tree* n, int direction) {
  tree* du = d(m, trees::copy(n->child1), direction);
  n->set_op(square);
  return node2(divop, du, node1(sqrtop, node2(subop, number(1, n), n, n), n), n);
}

tree* differ_tan(modifier& m, tree* n, int direction, int denominator_op) {
  tree* du = d(m, trees::copy(n->child1), direction);
  n->set_op(static_cast<treeops>(denominator_op));
  return node2(divop, du, node1(square, n, n), n);
}

tree* differ_erf(modifier& m, tree* n, int direction) {
  tree* u = n->child1;
  tree* du = d(m, trees::copy(u), direction);
  n->set_op(expop);
  // The factor below is 2 / sqrt(pi), so the result is du * 2 / sqrt(pi) * exp(-u^2).
  n->child1 = node1(negateop, node1(square, u, n), n);
  return node2(mulop, du, node2(mulop, number(1.1283791670955126, n), n, n), n);
}

tree* differ_bes(modifier& m, tree* n, int direction) {
  tree* u = n->child1;
  tree* du = d(m, trees::copy(u), direction);
  tree* next = trees::copy(n);
  next->ivalue = static_cast<int16_t>(n->ivalue + 1);
  tree* first = node2(mulop, node2(divop, number(n->ivalue, n), trees::copy(u), n), n, n);
  // Uses f_n' = (n/u) f_n - f_(n+1), with a plus sign for besiop. At order 0 the first term
  // vanishes, leaving -J1 for J0.
  return node2(mulop, du, node2(n->op == besiop ? addop : subop, first, next, n), n);
}

tree* differ_cexp(modifier& m, tree* n, int direction) {
  tree* dp = d(m, trees::copy(n->child1), direction);
  tree* dq = d(m, trees::copy(n->child2), direction);
  return node2(mulop, n, node2(complexval, dp, dq, n), n);
}

tree* differ_vlength(modifier& m, tree* n, int direction) {
  n->child1 = treesimp::vectorize(m, n->child1);
  tree* v = n->child1;
  if (!passes::is_explicit_vector(v) && !is_op(v, complexval)) cannot(n);
  // The length must be copied while the vector is whole, because the loop takes its components
  // out. The squared form has no denominator and needs no copy.
  tree* length = n->op == vlength ? trees::copy(n) : nullptr;
  tree* sum = nullptr;
  for (int i = 1; i <= v->arity && i <= 3; ++i) {
    tree* c = take(v, i);
    if (!c) continue;
    tree* term = node2(mulop, c, d(m, trees::copy(c), direction), c);
    sum = sum ? node2(addop, sum, term, n) : term;
  }
  const bool squared = n->op == vlength2;
  drop(n);
  if (!sum) sum = number(0, length);
  if (squared) return node2(mulop, sum, number(2, sum), sum);
  // For the length of (x, y) by x this is (x * 1 + y * 0) / length.
  return node2(divop, sum, length, sum);
}

tree* differ_switch(modifier& m, tree* n, int direction) {
  tree* a = n->child1;
  tree* b = n->child2;
  tree* w = n->child3;
  // Copies of a and b are taken here because the next two statements hand the originals to d.
  tree* jump_term = node2(mulop, node2(subop, trees::copy(b), trees::copy(a), n), d(m, trees::copy(w), direction), n);
  n->child1 = d(m, a, direction);
  n->child2 = d(m, b, direction);
  return node2(addop, n, jump_term, n);
}

tree* differ_fuzz(modifier& m, tree* n, int direction) {
  tree* u = n->child1;
  const int kind = n->ivalue;
  if (kind != 0 && kind != 1) return zero(n);
  tree* du = d(m, trees::copy(u), direction);
  tree* slope = du;
  if (kind == 1)
    slope = node2(divop, du, node2(addop, number(1, n), node1(square, node2(mulop, number(3.00864232, n), trees::copy(u), n), n), n), n);
  n->child1 = nullptr;
  // The slope holds strictly inside the limit: for kind 0, u = 0.5 already gives 0. The original u
  // moves into this condition.
  tree* cond = node2(ltnop, node1(absop, u, n), number(kind == 0 ? 0.5 : 5.0, n), n);
  n->set_op(ifthen);
  // ivalue held the kind of switch, which has no place in the conditional the node has become.
  n->ivalue = 0;
  n->child1 = slope;
  n->child2 = number(0, n);
  n->child3 = cond;
  return n;
}

}  // namespace treedif
