// Expansion of grad, div, curl, the Laplacian and vector derivatives into
// component trees, in Cartesian and orthogonal curvilinear geometry.
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/expr/treesimp_support.h"

using namespace simp;

namespace treemods {

namespace {

// A null metric factor stands for 1, so the formulas need no special case for it.
tree* metric_copy(const tree* t) { return t ? trees::copy(t) : number(1, nullptr); }

tree* mul(tree* a, tree* b, const tree* at) { return node2(mulop, a, b, at); }

tree* new_vector(const tree* at) {
  tree* v = new tree(vector, 0);
  if (at) {
    v->loc = at->loc;
    v->rhsclass = at->rhsclass;
    v->timeclass = at->timeclass;
    v->orderclass = at->orderclass;
  }
  v->valueclass = Vector;
  return v;
}

}  // namespace

// Arguments of derivative operators are expanded and simplified before the operator itself, so its
// rule meets a finished scalar, vector or tensor. The returned node may differ from t and has to
// replace it.
tree* expand_vecops(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t || t->opclass == leafop) return t;
  switch (t->opclass) {
    case derivop: {
      t->child1 = treesimp::simplify(m, expand_vecops(m, t->child1));
      switch (t->op) {
        case grad: return expand_grad(m, t);
        case vcurl: {
          if (!is_op(t->child1, vector)) t->child1 = treesimp::vectorize(m, t->child1);
          tree* a = t->child1;
          // In two dimensions a scalar under curl is taken as the third component: curl(a) becomes
          // curl(vector(0, 0, a)).
          if (!is_op(a, vector) && a->valueclass == Scalar && passes::dimension(m) == 2) {
            t->child1 = new tree(number(0, a), number(0, a), a);
            t->child1->loc = a->loc;
            t->child1->valueclass = Vector;
          }
          if (!is_op(t->child1, vector)) Thrower::tree_error(t, "Curl requires vector argument");
          return treesimp::simplify(m, expand_vcurl(m, t));
        }
        case del2: {
          if (is_op(t->child1, vector)) return del2vec(m, t);
          // For other arguments del2(u) is expanded as vdiv(grad(u)), and t itself serves as the
          // grad node.
          t->set_op(grad);
          tree* g = expand_grad(m, t);
          return expand_vdiv(m, node1(vdiv, g, g));
        }
        case vdiv: return expand_vdiv(m, t);
        default: return t;
      }
    }
    case complexop:
      if (t->op == complex0) return t;
      t->child1 = expand_vecops(m, t->child1);
      if (t->arity >= 2) t->child2 = expand_vecops(m, t->child2);
      return t;
    case vectorop:
      if (t->op == nullvector || t->op == unormop) return t;
      for (int i = 1; i <= t->arity && i <= 3; ++i) {
        tree*& c = passes::child_slot(t, i);
        c = expand_vecops(m, c);
      }
      if (t->op == vdot || t->op == vcross) {
        t->child1 = treesimp::vectorize(m, t->child1);
        t->child2 = treesimp::vectorize(m, t->child2);
        bool changed = false;
        return treesimp::v_products(m, t, &changed);
      }
      if (t->op == vlength || t->op == vlength2 || t->op == vncomp || t->op == vtcomp)
        t->child1 = treesimp::vectorize(m, t->child1);
      return t;
    case weirdop:
      switch (t->op) {
        case ifthen:
        case swageif:
        case rampif:
        case sumop:
          for (int i : {3, 1, 2}) passes::child_slot(t, i) = expand_vecops(m, passes::child_slot(t, i));
          return t;
        case pointval:
        case nodexyz:
        case function: return t;
        case evalop: t->child1 = expand_vecops(m, t->child1); return t;
        default: vecops_trap(t);
      }
    case binop:
      t->child1 = expand_vecops(m, t->child1);
      t->child2 = expand_vecops(m, t->child2);
      return t;
    case unop:
    case integrop: t->child1 = expand_vecops(m, t->child1); return t;
    default: vecops_trap(t);
  }
}

// A non-vector argument gives a vector whose component k is the derivative along k, divided by h_k
// in curvilinear geometry. A vector argument gives a tensor whose row k comes from the derivative
// of the whole vector along k. The node g is reused in both cases.
tree* expand_grad(modifier& m, tree* g) {
  if (!is_op(g, grad)) Thrower::error("ILLEGAL EXPAND_GRAD");
  if (passes::dimension(m) == 0) Thrower::internal_error("NULL DIMENSION");
  tree* x = g->child1;
  if (!is_op(x, vector)) {
    tree* v = new_vector(g);
    v->valueclass = g->valueclass;
    // g becomes the derivative along direction 1 and keeps x; the other two directions get copies,
    // since each derivative must own its operand.
    g->set_op(deriv);
    g->dsel1 = 1;
    g->dsel2 = g->dsel3 = g->dvar = 0;
    v->child1 = g;
    v->child2 = passes::deriv_of(trees::copy(x), 2, g);
    v->child3 = passes::deriv_of(trees::copy(x), 3, g);
    if (!passes::cartesian(m))
      for (int k = 1; k <= 3; ++k) {
        tree*& c = passes::child_slot(v, k);
        c = node2(divop, c, metric_copy(passes::metric_h(m, k)), g);
      }
    return treesimp::simplify(m, v);
  }
  g->child1 = nullptr;
  tree* rows[3];
  for (int k = 1; k <= 3; ++k) {
    // The last row uses x itself, which g gave up above; the first two need copies because dervec
    // takes its argument apart.
    tree* xk = k < 3 ? trees::copy(x) : x;
    tree* r = dervec(m, passes::deriv_of(xk, k, g));
    if (r->op == vector)
      for (int i = 1; i <= r->arity; ++i) {
        tree*& c = passes::child_slot(r, i);
        if (c) c = node2(divop, c, metric_copy(passes::metric_h(m, k)), g);
      }
    rows[k - 1] = treesimp::simplify(m, r);
  }
  g->set_op(tensor);
  g->valueclass = Tensor;
  g->child1 = rows[0];
  g->child2 = rows[1];
  g->child3 = rows[2];
  return g;
}

// In curvilinear geometry the result is (D1(m1 a) + D2(m2 b) + D3(m3 c)) / J, in Cartesian the
// plain sum of derivatives. A vector argument must have arity 3; a tensor is handled row by row.
tree* expand_vdiv(modifier& m, tree* d) {
  tree* x = d->child1;
  if (!is_op(x, vector) && !is_op(x, tensor)) {
    d->child1 = treesimp::vectorize(m, x);
    x = d->child1;
    if (!is_op(x, vector) && !is_op(x, tensor)) Thrower::tree_error(x, "Divergence requires a Vector argument");
  }
  if (x->op == tensor) {
    tree* sum = nullptr;
    tree* parts[3] = {};
    for (int k = 1; k <= 3; ++k) {
      tree* row = take(x, k);
      if (!row) row = new_vector(d);
      // The metric factor belongs inside the derivative, so it multiplies the row before
      // dervec_shell differentiates the product along k.
      tree* c = treesimp::vectorize(m, mul(metric_copy(passes::metric_m(m, k)), row, d));
      parts[k - 1] = dervec_shell(m, c, k);
    }
    sum = node2(addop, parts[0], node2(addop, parts[1], parts[2], d), d);
    drop(take(d, 1));
    d->set_op(divop);
    d->child1 = sum;
    d->child2 = metric_copy(passes::metric_J(m));
    return treesimp::simplify(m, d);
  }
  if (x->arity != 3) Thrower::tree_error(d, "deficient vector dimension");
  tree* a = take(x, 1);
  tree* b = take(x, 2);
  tree* c = take(x, 3);
  // Empty components become zeros here because a, b and c go straight into products and
  // derivatives.
  if (!a) a = number(0, x);
  if (!b) b = number(0, x);
  if (!c) c = number(0, x);
  tree* result;
  if (passes::cartesian(m)) {
    // The vector node itself becomes deriv_1(a).
    x->set_op(deriv);
    x->dsel1 = 1;
    x->dsel2 = x->dsel3 = x->dvar = 0;
    x->child1 = a;
    d->child1 = nullptr;
    d->set_op(addop);
    d->child1 = x;
    d->child2 = node2(addop, passes::deriv_of(b, 2, d), passes::deriv_of(c, 3, d), d);
    result = d;
  } else {
    drop(take(d, 1));
    tree* s = node2(addop, passes::deriv_of(mul(metric_copy(passes::metric_m(m, 1)), a, d), 1, d),
                    node2(addop, passes::deriv_of(mul(metric_copy(passes::metric_m(m, 2)), b, d), 2, d),
                          passes::deriv_of(mul(metric_copy(passes::metric_m(m, 3)), c, d), 3, d), d),
                    d);
    d->set_op(divop);
    d->child1 = s;
    d->child2 = metric_copy(passes::metric_J(m));
    result = d;
  }
  return treesimp::simplify(m, result);
}

// The child must be an explicit vector, and its component count decides the result: one gives 0,
// two give the scalar D1(h2 b) - D2(h1 a), scaled by h3 / J when curvilinear, and three give a
// vector. c is reused or freed, so callers may keep only the result.
tree* expand_vcurl(modifier& m, tree* c) {
  tree* v = c->child1;
  v->dsel1 = v->dsel2 = v->dsel3 = v->dvar = 0;
  const int n = passes::components(v);
  const bool cart = passes::cartesian(m);
  auto h = [&](int k) { return metric_copy(passes::metric_h(m, k)); };
  // h_k x in curvilinear geometry, x alone in Cartesian.
  auto scaled = [&](int k, tree* x) { return cart ? x : mul(h(k), x, c); };
  auto sub = [&](tree* a, tree* b) { return node2(subop, a, b, c); };
  if (n == 1) {
    trees::make_real(c, 0);
    return treesimp::simplify(m, c);
  }
  if (n == 2) {
    tree* a = take(v, 1);
    tree* b = take(v, 2);
    tree* r = sub(passes::deriv_of(scaled(2, b), 1, c), passes::deriv_of(scaled(1, a), 2, c));
    if (!cart) r = node2(divop, mul(h(3), r, c), metric_copy(passes::metric_J(m)), c);
    drop(c);
    return treesimp::simplify(m, r);
  }
  if (n != 3) Thrower::internal_error("BAD METRIC");
  tree* a = take(v, 1);
  tree* b = take(v, 2);
  tree* z = take(v, 3);
  // a, b and z each occur in two of the three components. The first use takes the original and the
  // second a copy, so no node ends up under two parents.
  tree* e1 = sub(passes::deriv_of(scaled(3, z), 2, c), passes::deriv_of(scaled(2, b), 3, c));
  tree* e2 = sub(passes::deriv_of(scaled(1, a), 3, c), passes::deriv_of(scaled(3, trees::copy(z)), 1, c));
  tree* e3 = sub(passes::deriv_of(scaled(2, trees::copy(b)), 1, c), passes::deriv_of(scaled(1, trees::copy(a)), 2, c));
  if (!cart) {
    e1 = mul(h(1), e1, c);
    e2 = mul(h(2), e2, c);
    e3 = mul(h(3), e3, c);
  }
  v->child1 = e1;
  v->child2 = e2;
  v->child3 = e3;
  v->arity = 3;
  // v has to leave c first, so that c can become the division by J or be dropped without taking v
  // along.
  c->child1 = nullptr;
  tree* r = v;
  if (!cart) {
    c->set_op(divop);
    c->child1 = v;
    c->child2 = metric_copy(passes::metric_J(m));
    r = c;
  } else {
    drop(c);
  }
  return treesimp::simplify(m, r);
}

tree* del2vec(modifier& m, tree* l) {
  // In curvilinear geometry the base vectors can change from place to place, so the Laplacian
  // cannot go component by component and is formed as vdiv(grad(v)).
  if (!passes::cartesian(m)) {
    l->set_op(grad);
    return expand_vecops(m, node1(vdiv, l, l));
  }
  tree* v = take(l, 1);
  for (int i = 1; i <= v->arity && i <= 3; ++i) {
    tree*& comp = passes::child_slot(v, i);
    if (!comp) continue;
    // The first component takes l itself and the others a copy of its header, so each has its own
    // operator node.
    tree* over = i == 1 ? l : trees::shallow_copy(l);
    over->child1 = comp;
    comp = over;
  }
  // With an empty first component l was never placed in v and must be dropped here.
  if (!v->child1) drop(l);
  return v;
}

// Moves a derivative inside its vector: D(vector(a, b, c)) becomes vector(D a, D b, D c), with
// extra terms where the base vectors change along the direction. An argument that vectorize cannot
// make explicit comes back under the same deriv node.
tree* dervec(modifier& m, tree* d) {
  if (!is_op(d, deriv)) Thrower::error("ILLEGAL DERVEC");
  tree* v = d->child1;
  if (is_op(v, nullvector)) {
    d->child1 = nullptr;
    drop(d);
    return v;
  }
  if (!is_op(v, vector)) v = d->child1 = treesimp::vectorize(m, v);
  if (!is_op(v, vector)) return d;
  d->child1 = nullptr;
  const int k = d->dsel1;
  const int n = v->arity;
  tree* comp[3] = {take(v, 1), n >= 2 ? take(v, 2) : nullptr, n >= 3 ? take(v, 3) : nullptr};
  tree* originals[3] = {};
  const bool moving_base = !passes::cartesian(m) && k >= 1 && k <= 3 && passes::metric_F(m, k);
  for (int i = 0; i < 3; ++i)
    if (moving_base) originals[i] = comp[i] ? trees::copy(comp[i]) : number(0, d);
  v->child1 = d;
  d->child1 = comp[0];
  for (int i = 1; i < 3; ++i) {
    if (!comp[i]) continue;
    tree* over = trees::shallow_copy(d);
    over->child1 = comp[i];
    passes::child_slot(v, i + 1) = over;
  }
  tree* r = v;
  if (!passes::cartesian(m)) {
    // A shorter vector is widened to three slots; the simplifier fills the new ones with zeros.
    v->arity = 3;
    if (moving_base) {
      tree* terms[3];
      // Each term is an original component times E for that component and direction. For k = 2 the
      // extra sum is a E(1, 2) + b E(2, 2) + c E(3, 2).
      for (int i = 0; i < 3; ++i) terms[i] = mul(originals[i], trees::copy(passes::metric_E(m, i + 1, k)), d);
      r = node2(addop, v, node2(addop, terms[0], node2(addop, terms[1], terms[2], d), d), d);
    }
  }
  return treesimp::simplify(m, r);
}

// Builds the deriv node that dervec demands around t, passing on t's classes, and gives t away to
// it.
tree* dervec_shell(modifier& m, tree* t, int k) {
  tree* d = new tree(deriv, 0);
  d->loc = t->loc;
  d->rhsclass = t->rhsclass;
  d->timeclass = t->timeclass;
  d->orderclass = t->orderclass;
  d->valueclass = t->valueclass;
  d->dsel1 = static_cast<uint8_t>(k);
  d->child1 = t;
  return dervec(m, d);
}

// The walk stops at the first vector on each path. Its components only have to be of class Scalar,
// so value classes must be set before the call.
void check_vectors(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return;
  if (t->op == vector) {
    trees::each_child(t, [&](tree* c) {
      if (c->valueclass != Scalar) Thrower::tree_error(t, "a vector must have scalar components");
    });
    return;
  }
  trees::each_child(t, [&](tree* c) { check_vectors(m, c); });
}

}  // namespace treemods
