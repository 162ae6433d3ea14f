// The simplifier's driver and the rules of single operators: functions,
// integrals, derivatives, complex values, conditionals and references.
#include "engine/expr/treesimp.h"

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp_support.h"
#include "engine/record/guarded.h"

using namespace simp;

namespace treesimp {

namespace {

// The one-argument functions that fold over a constant argument.
bool foldable_function(int op) {
  // This list decides both which nodes go to function_rule and which funeval accepts, so
  // guarded::unary has to handle each operator named here.
  switch (op) {
    case square:
    case sqrtop:
    case absop:
    case acosop:
    case asinop:
    case atanop:
    case cosop:
    case coshop:
    case erfcop:
    case erfop:
    case expop:
    case log10op:
    case logop:
    case recipop:
    case signop:
    case sinop:
    case sinhop:
    case tanop:
    case tanhop:
    case ustepf:
    case lognot: return true;
    default: return false;
  }
}

tree* rule(modifier& m, tree* n, bool* changed);

// The operator over a constant argument, folded when evaluation would give the same.
tree* fold_function(modifier& m, tree* n, bool* changed) {
  double v;
  // v counts only on success; a failed evaluation leaves the function standing over its constant.
  if (funeval(m, n, value_of(n->child1), v)) return fold(n, v, changed);
  return n;
}

// f(-u) becomes f(u) (even functions) or -f(u) (odd ones).
tree* through_negation(tree* n, bool odd, bool* changed) {
  tree* neg = n->child1;
  // u is pulled up before the negation is freed. In the odd case n then goes under a new negation:
  // sin(-u) becomes -sin(u).
  n->child1 = take(neg, 1);
  trees::free_node(neg);
  *changed = true;
  if (!odd) return n;
  return node1(negateop, n, n);
}

tree* function_rule(modifier& m, tree* n, bool* changed) {
  tree* a = n->child1;
  if (passes::is_constant(a)) return fold_function(m, n, changed);
  switch (n->op) {
    case square:
      if (a->op == negateop) return through_negation(n, false, changed);
      if (a->op == vector) {
        n->set_op(vlength2);
        *changed = true;
        return n;
      }
      if (a->op == sqrtop) {
        *changed = true;
        tree* u = take(a, 1);
        drop(n);
        return u;
      }
      if (a->op == complexval) {
        tree* re = take(a, 1);
        tree* im = take(a, 2);
        trees::free_node(n);
        // (re + i im)^2 has the parts re^2 - im^2 and 2 re im, so 3 + 2i gives 5 + 12i. Each part
        // is used twice, hence the copies.
        a->child1 = node2(subop, node1(square, re, re), node1(square, trees::copy(im), im), a);
        a->child2 = node2(mulop, number(2, a), node2(mulop, trees::copy(re), im, a), a);
        *changed = true;
        return a;
      }
      return n;
    case sqrtop:
      // Rewrites that keep the value; they do not count as a change.
      if (a->op == vlength2) {
        tree* v = take(a, 1);
        drop(n);
        return node1(vlength, v, v);
      }
      if (a->op == square) {
        // The root of u^2 is |u|, not u: for u = -3 it is 3.
        a->set_op(absop);
        trees::free_node(n);
        return a;
      }
      return n;
    case absop:
    case cosop:
    case coshop: return a->op == negateop ? through_negation(n, false, changed) : n;
    case asinop:
    case atanop:
    case erfop:
    case recipop:
    case signop:
    case sinop:
    case sinhop:
    case tanop:
    case tanhop: return a->op == negateop ? through_negation(n, true, changed) : n;
    // Functions that are neither even nor odd, such as acosop and expop, keep the minus in their
    // argument.
    default: return n;
  }
}

tree* two_argument_fold(modifier& m, tree* n, bool* changed) {
  // The derivative form of UPULSE is not the pulse.
  if (n->op == upulsef && n->derivative_word() != 0) return n;
  if (!passes::is_constant(n->child1) || !passes::is_constant(n->child2)) return n;
  double v;
  if (funeval2(m, n, value_of(n->child1), value_of(n->child2), v)) return fold(n, v, changed);
  return n;
}

// Integration is linear, so a minus comes out in front and a zero integrand makes the whole
// integral 0.
tree* integral_rule(tree* n, bool* changed) {
  tree* a = n->child1;
  if (is_zero(a)) return fold(n, 0, changed);
  if (a->op == negateop) return through_negation(n, true, changed);
  return n;
}

// A definition or a function argument inside t: its value class is its definition's,
// unknown until the reference is replaced, so t's own class says nothing yet.
bool holds_reference(const tree* t) {
  if (!t) return false;
  if (t->op == param || t->op == stageparam || t->op == fargop) return true;
  if (t->opclass == leafop) return false;
  for (int i = 1; i <= t->arity && i <= 3; ++i)
    if (holds_reference(passes::child_slot(const_cast<tree*>(t), i))) return true;
  return false;
}

// True for a single derivative along direction k. A second or third selector, or a dvar, rules it
// out, so a repeated derivative of a coordinate does not pass.
bool one_direction(const tree* n, int k) { return n->dsel1 == k && !n->dsel2 && !n->dsel3 && !n->dvar; }

tree* derivative_rule(modifier& m, tree* n, bool* changed) {
  tree* a = n->child1;
  // The coordinate codes run in step with the direction numbers from 1: xcoord gives 1, so its
  // derivative along direction 1 folds to 1 and along direction 2 to 0.
  if (n->op == deriv && a && a->op >= xcoord && a->op <= tcoord)
    return fold(n, one_direction(n, a->op - xcoord + 1) ? 1 : 0, changed);
  if (passes::is_constant(a) || is_op(a, nullvector) || is_op(a, complex0)) return fold(n, 0, changed);
  if (a->op == negateop) return through_negation(n, true, changed);
  if (a->op == complexval) {
    // D(complexval(p, q)) becomes complexval(D p, D q): n moves down over the real part, and a
    // copy of its header goes over the imaginary part.
    tree* im = take(a, 2);
    a->child2 = trees::shallow_copy(n);
    a->child2->child1 = im;
    n->child1 = take(a, 1);
    a->child1 = n;
    *changed = true;
    return a;
  }
  tree* r = n;
  if (passes::is_explicit_vector(a)) {
    // The expansions take n over and may reuse or free it, so from here on only r may be read; n
    // serves below merely as an address to compare with.
    switch (n->op) {
      case deriv: r = treemods::dervec(m, n); break;
      case vdiv: r = treemods::expand_vdiv(m, n); break;
      case grad: r = treemods::expand_grad(m, n); break;
      case vcurl: r = treemods::expand_vcurl(m, n); break;
      default: r = treemods::del2vec(m, n); break;
    }
  } else if (passes::is_explicit_tensor(a)) {
    if (n->op == vdiv) r = treemods::expand_vdiv(m, n);
    else if (n->op == del2) r = treemods::del2vec(m, n);
  } else if (n->op == vcurl && a->valueclass == Scalar && !holds_reference(a)) {
    // A scalar under curl is accepted only in two dimensions, where it becomes vector(0, 0, a).
    // While a still holds a reference its class is not final, and the node waits unchanged.
    if (passes::dimension(m) != 2) Thrower::tree_error(n, "Vector Argument Required");
    n->child1 = new tree(number(0, a), number(0, a), a);
    n->child1->loc = a->loc;
    n->child1->valueclass = Vector;
    *changed = true;
    return n;
  }
  if (r != n) *changed = true;
  return r;
}

// The formulas of cexp2, clog2_rule and csqrt2 hold for real p and q only. Classes are worked out
// anew because rules build nodes during the same pass, and callers leave the node alone on false.
bool scalar_parts(modifier& m, tree* c) {
  treeclas::classify_value(m, c);
  return c->child1->valueclass == Scalar && c->child2->valueclass == Scalar;
}

// exp(p + iq) is exp(p) times (cos q + i sin q): n turns into the complexval and a new product
// carries exp(p). Both cexpf2 and an opened cexpf arrive here, so n may already be a complexval.
tree* cexp2(modifier& m, tree* n, bool* changed) {
  if (!scalar_parts(m, n)) return n;
  tree* p = take(n, 1);
  tree* q = take(n, 2);
  n->set_op(complexval);
  n->child1 = node1(cosop, trees::copy(q), n);
  n->child2 = node1(sinop, q, n);
  *changed = true;
  return node2(mulop, node1(expop, p, n), n, n);
}

// The logarithm of p + iq has the parts log(sqrt(p^2 + q^2)) and atan2(q, p); for 0 + 1i these are
// 0 and pi/2.
tree* clog2_rule(modifier& m, tree* n, bool* changed) {
  if (!scalar_parts(m, n)) return n;
  tree* p = take(n, 1);
  tree* q = take(n, 2);
  tree* modulus = node1(sqrtop, node2(addop, node1(square, trees::copy(p), n), node1(square, trees::copy(q), n), n), n);
  n->set_op(complexval);
  n->child1 = node1(logop, modulus, n);
  n->child2 = node2(atan2op, q, p, n);
  *changed = true;
  return n;
}

// With r = sqrt(p^2 + q^2) the parts are sqrt((r + p) / 2) and sign(q) sqrt((r - p) / 2). For 3 +
// 4i, r is 5 and the root is 2 + 1i.
tree* csqrt2(modifier& m, tree* n, bool* changed) {
  if (!scalar_parts(m, n)) return n;
  tree* p = take(n, 1);
  tree* q = take(n, 2);
  tree* r = node1(sqrtop, node2(addop, node1(square, trees::copy(p), n), node1(square, trees::copy(q), n), n), n);
  tree* re = node1(sqrtop, node2(mulop, node2(addop, trees::copy(r), trees::copy(p), n), number(0.5, n), n), n);
  tree* im = node2(mulop, node1(signop, q, n),
                   node1(sqrtop, node2(mulop, node2(subop, r, p, n), number(0.5, n), n), n), n);
  n->set_op(complexval);
  n->child1 = re;
  n->child2 = im;
  *changed = true;
  return n;
}

// The one-argument form over an explicit complex value goes and the two-argument
// rule applies to the complex value itself.
tree* complex_function(tree* n, bool* changed) {
  tree* a = n->child1;
  // Getting n back means its argument has no explicit parts yet; callers tell the two outcomes
  // apart by the operator of the returned node.
  if (!is_op(a, complexval)) return n;
  n->child1 = nullptr;
  trees::free_node(n);
  *changed = true;
  return a;
}

tree* complex_rule(modifier& m, tree* n, bool* changed) {
  switch (n->op) {
    case complexval: {
      treeclas::classify_value(m, n->child1);
      treeclas::classify_value(m, n->child2);
      // A Complex part breaks the form p + iq. The node is then rewritten as re + i * im, with n
      // itself reused as the constant i, complexval(0, 1), and simplified to multiply it out.
      if (n->child1->valueclass != Complex && n->child2->valueclass != Complex) return n;
      tree* re = take(n, 1);
      tree* im = take(n, 2);
      n->child1 = number(0, n);
      n->child2 = number(1, n);
      tree* sum = node2(addop, re, node2(mulop, n, im, n), n);
      treeclas::classify_value(m, sum);
      *changed = true;
      return simplify(m, sum, changed);
    }
    case realpart:
    case imagpart: {
      tree* a = n->child1;
      if (!is_op(a, complexval) || !scalar_parts(m, a)) return n;
      tree* part = take(a, n->op == realpart ? 1 : 2);
      drop(n);
      return part;
    }
    case cexpf: {
      const int before = n->op;
      tree* a = complex_function(n, changed);
      // The operator is unchanged, so the argument was no explicit complex value and there are no
      // parts to work on.
      if (a->op == before) return a;
      return cexp2(m, a, changed);
    }
    case cexpf2: return cexp2(m, n, changed);
    case conjg: {
      tree* a = n->child1;
      if (!is_op(a, complexval) || !scalar_parts(m, a)) return n;
      a->child2 = negate(a->child2);
      n->child1 = nullptr;
      trees::free_node(n);
      *changed = true;
      return a;
    }
    case clogf: {
      tree* a = complex_function(n, changed);
      return a->op == complexval ? clog2_rule(m, a, changed) : a;
    }
    case clog2: return clog2_rule(m, n, changed);
    case csqrtf: {
      tree* a = complex_function(n, changed);
      return a->op == complexval ? csqrt2(m, a, changed) : a;
    }
    case csqrtf2: return csqrt2(m, n, changed);
    default: return n;
  }
}

tree* length_rule(modifier& m, tree* n, bool* changed) {
  n->child1 = vectorize(m, n->child1);
  tree* a = n->child1;
  if (is_zero(a) || is_op(a, nullvector)) return fold(n, 0, changed);
  if (a->op == negateop) return through_negation(n, false, changed);
  // The modulus of an explicit complex value is the length of its two parts.
  if (!passes::is_explicit_vector(a) && !is_op(a, complexval)) return n;
  tree* sum = nullptr;
  for (int i = 1; i <= a->arity; ++i) {
    tree* c = take(a, i);
    if (!c) continue;
    treeclas::classify_value(m, c);
    if (c->valueclass != Scalar) {
      // The component goes back into its slot so that tree_error receives a whole vector.
      passes::child_slot(a, i) = c;
      Thrower::tree_error(a, "Vector components must be scalar");
    }
    tree* sq = node1(square, c, c);
    sum = sum ? node2(addop, sum, sq, n) : sq;
  }
  // Read before drop frees n. vlength and vlength2 differ only in the final root: for components 3
  // and 4 the sum is 9 + 16, giving 25 for vlength2 and 5 for vlength.
  const bool root = n->op == vlength;
  drop(n);
  *changed = true;
  return root ? node1(sqrtop, sum, sum) : sum;
}

tree* component_rule(tree* n, bool* changed) {
  tree* a = n->child1;
  if (is_zero(a) || is_op(a, nullvector)) return fold(n, 0, changed);
  // A normal or tangential component is linear in the vector, so the minus moves outside.
  if (a->op == negateop) return through_negation(n, true, changed);
  return n;
}

tree* conditional_rule(tree* n, bool* changed) {
  if (n->op == ifthen) {
    // The third child is the condition: zero selects the second child and another constant the
    // first.
    if (is_zero(n->child3)) return keep_child(n, 2, changed);
    if (is_realval(n->child3)) return keep_child(n, 1, changed);
  }
  // This holds for swageif and rampif as well: with equal branches the third child has no effect.
  if (trees::equal(n->child1, n->child2)) return keep_child(n, 1, changed);
  return n;
}

// Applies the rules of n's own operator. simplify_slot must have simplified the children and
// filled the empty slots first. The result replaces n, which may have been freed.
tree* rule(modifier& m, tree* n, bool* changed) {
  if (foldable_function(n->op)) return function_rule(m, n, changed);
  switch (n->op) {
    case realval:
      // Zero has its own code, realzero, which the vector rule tests for, so a realval holding 0.0
      // is folded once more.
      if (n->rvalue == 0.0) return fold(n, 0, changed);
      return n;
    case negateop: return negations(m, n, changed);
    case intpower: return intpowers(m, n, changed);
    case transposop: return t_transpose(m, n, changed);
    case addop: return sums(m, n, changed);
    case subop: return differences(m, n, changed);
    case mulop: return products(m, n, changed);
    case divop: return quotients(m, n, changed);
    case modop:
    case atan2op:
    case minop:
    case maxop:
    case urampf:
    case upulsef: return two_argument_fold(m, n, changed);
    case powerop: return powerfuns(m, n, changed);
    case mulmulop:
      if (n->child1->valueclass == Tensor && n->child2->valueclass == Tensor) {
        n->set_op(vdot);
        *changed = true;
        return v_products(m, n, changed);
      }
      return n;
    case ltnop:
    case leqop:
    case equop:
    case neqop:
    case geqop:
    case gtrop:
    case logor:
    case logand: return relations(m, n, changed);
    case integral:
    case bintegral: return integral_rule(n, changed);
    case deriv:
    case vdiv:
    case grad:
    case vcurl:
    case del2: return derivative_rule(m, n, changed);
    case complexval:
    case realpart:
    case imagpart:
    case cexpf:
    case cexpf2:
    case conjg:
    case clogf:
    case clog2:
    case csqrtf:
    case csqrtf2: return complex_rule(m, n, changed);
    case vector:
    case tensor: {
      bool zeros = true;
      // Each child must be realzero. The resulting nullvector lets the rules above fold to 0
      // without looking at components.
      trees::each_child(n, [&](tree* c) { zeros = zeros && c->op == realzero; });
      if (!zeros) return n;
      trees::free_children(n);
      n->child1 = n->child2 = n->child3 = nullptr;
      n->set_op(nullvector);
      *changed = true;
      return n;
    }
    case vdot:
    case vcross: return v_products(m, n, changed);
    case vlength:
    case vlength2: return length_rule(m, n, changed);
    case vxcomp:
    case vycomp:
    case vzcomp: return v_select(m, n, changed);
    case vncomp:
    case vtcomp: return component_rule(n, changed);
    case txxcomp:
    case txycomp:
    case txzcomp:
    case tyxcomp:
    case tyycomp:
    case tyzcomp:
    case tzxcomp:
    case tzycomp:
    case tzzcomp: return t_select(m, n, changed);
    case ifthen:
    case swageif:
    case rampif: return conditional_rule(n, changed);
    // With a zero third child the sum is 0 whatever the first two children are.
    case sumop: return is_zero(n->child3) ? fold(n, 0, changed) : n;
    case subdef:
    case subref:
      if (passes::is_constant(n->child1)) return fold(n, value_of(n->child1), changed);
      return n;
    default: return n;
  }
}

// Each rule's result goes back to the slot at once, so that the slot never names a
// node a rule has freed. A child comes back simplified as far as it goes, so only a
// change by the node's own rule sends its children through again: going through them
// again for each change below them made a long sum cost the square of its length.
void simplify_slot(modifier& m, tree*& slot, bool* changed) {
  if (!slot) return;
  trees::check_stack_room(slot);
  bool again;
  do {
    bool below = false;
    tree* t = slot;
    for (int i = 1; i <= t->arity && i <= 3; ++i) {
      tree*& child = passes::child_slot(t, i);
      if (!child) {
        // Rules read their children without a null check, so an empty slot becomes 0 first. Empty
        // parts left by segregation and by the vector expansions turn into zeros here.
        child = number(0, t);
        below = true;
      } else {
        simplify_slot(m, child, &below);
      }
    }
    bool by_rule = false;
    slot = rule(m, t, &by_rule);
    if (below || by_rule) *changed = true;
    // A node the rule left as it was, over children that no longer change, would come out the same.
    again = by_rule || (below && slot != t);
  } while (again);
}

}  // namespace

// *changed is set but never cleared, so one flag can gather several calls and the caller has to
// initialise it. t may be freed on the way; only the returned tree may be used afterwards.
tree* simplify(modifier& m, tree* t, bool* changed) {
  simplify_slot(m, t, changed);
  return t;
}

tree* simplify(modifier& m, tree* t) {
  bool changed = false;
  return simplify(m, t, &changed);
}

// For a slot inside a larger tree: the parent's pointer follows each replacement of the node, so
// there is no result to store.
void simplify_in_place(modifier& m, tree*& slot) {
  bool changed = false;
  simplify_slot(m, slot, &changed);
}

bool funeval(modifier&, tree* node, double x, double& value) {
  if (!foldable_function(node->op)) trees::illegal_op(node);
  const guarded::value v = guarded::unary(node->op, node->ivalue, x);
  // The argument is a constant, so acos(2) can never become valid and is raised at once; other
  // failures only make the function return false.
  if (v.f == guarded::acos_range || v.f == guarded::asin_range) guarded::raise(node, v.f, x, 0);
  value = v.v;
  return v.ok();
}

// Accepts just the operators that two_argument_fold handles. value is written even when the
// evaluation failed, so the returned flag has to be checked before value is used.
bool funeval2(modifier&, tree* node, double a, double b, double& value) {
  switch (node->op) {
    case modop:
    case atan2op:
    case minop:
    case maxop:
    case urampf:
    case upulsef: break;
    default: trees::illegal_op(node);
  }
  const guarded::value v = guarded::binary(node->op, a, b);
  value = v.v;
  return v.ok();
}

}  // namespace treesimp
