// The simplifier's vector algebra: dot and cross products, components, transposes
// and the explicit vector and tensor forms of an expression.
#include <algorithm>

#include "baselib/runtime/thrower.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/expr/treesimp_support.h"

using namespace simp;

namespace treesimp {

namespace {

// Rewrites vector and tensor expressions into explicit lists of components, and works out
// products, component selections and transposes on those lists. One recursive walk, form, goes
// from the operands up, either for tensors alone or for vectors and tensors both, and looks
// through parameters to their definitions. The selection and transpose rules run that walk on
// their operand first, while the product rule takes its operands as they stand. A rewrite frees
// what it replaces, so callers must store the returned pointer.
bool explicit_form(const tree* t, bool tensors_only) {
  return passes::is_explicit_tensor(t) || (!tensors_only && passes::is_explicit_vector(t));
}

// The dot product of copies, expanded into components.
tree* dot(modifier& m, const tree* a, const tree* b, const tree* at) {
  tree* d = node2(vdot, trees::copy(a), trees::copy(b), at);
  return treemods::expand_vecops(m, d);
}

// The caller fills slots 1 to n afterwards. Unlike the shared node builders, this one reads the
// position from at without a test, so at must not be null.
tree* new_vector(int n, const tree* at, int op = vector) {
  tree* v = new tree(static_cast<treeops>(op), 0);
  v->loc = at->loc;
  v->arity = static_cast<uint8_t>(n);
  v->valueclass = op == vector ? Vector : Tensor;
  return v;
}

// The tensor with rows and columns exchanged; the old one is freed.
tree* transposed(tree* t) {
  const int rows = t->arity;
  // The first row sets the column count for the whole tensor, so it must be present. Two rows of
  // three entries become three rows of two.
  const int cols = passes::child_at(t, 1)->arity;
  tree* r = new_vector(cols, t, tensor);
  for (int j = 1; j <= cols; ++j) {
    tree* row = new_vector(rows, t);
    for (int i = 1; i <= rows; ++i) {
      tree* src = passes::child_at(t, i);
      // Entries are moved, not copied, so the final drop frees only the emptied rows. A short or
      // absent row yields zeros.
      tree* e = src && j <= src->arity ? take(src, j) : nullptr;
      passes::child_slot(row, i) = e ? e : number(0, t);
    }
    passes::child_slot(r, j) = row;
  }
  drop(t);
  return r;
}

tree* form(modifier& m, tree* x, bool tensors_only);

tree* parameter_form(modifier& m, tree* x, bool tensors_only) {
  tree* d = m.params ? m.params->compartment_tree(x->ivalue, m.compartment) : nullptr;
  if (!d) return x;
  // The walk runs on a copy because it may rewrite or free its argument, and the table's
  // definition must survive. Only an explicit result replaces the parameter; otherwise the copy is
  // discarded and the parameter stays symbolic.
  tree* f = form(m, trees::copy(d), tensors_only);
  if (explicit_form(f, tensors_only)) {
    drop(x);
    return f;
  }
  drop(f);
  return x;
}

tree* select_component(tree* n, tree* v, int k) {
  tree* c = k <= v->arity ? take(v, k) : nullptr;
  drop(n);
  return c ? c : number(0, v);
}

tree* form(modifier& m, tree* x, bool tensors_only) {
  if (!x) return x;
  if (x->op == param) return parameter_form(m, x, tensors_only);
  switch (x->opclass) {
    case integrop:
    case derivop: return x;
    case complexop:
      if (x->op == complexval || x->op == complex0) return x;
      trees::illegal_op(x);
    case vectorop:
      if (tensors_only) return x;
      // The distance from vxcomp, plus one, is the component number: the operator right after
      // vxcomp picks component 2.
      if (x->op >= vxcomp && x->op <= vzcomp) {
        x->child1 = form(m, x->child1, true);
        if (explicit_form(x->child1, false)) return select_component(x, x->child1, x->op - vxcomp + 1);
        return x;
      }
      // Both operands are made explicit before the simplifier runs, so that it meets component
      // lists rather than parameters that stand for them.
      if (x->op == vdot || x->op == vcross) {
        x->child1 = form(m, x->child1, false);
        x->child2 = form(m, x->child2, false);
        return simplify(m, x);
      }
      return x;
    case weirdop:
      if (x->op == ifthen) {
        for (int i : {3, 1, 2}) passes::child_slot(x, i) = form(m, passes::child_slot(x, i), tensors_only);
      }
      return x;
    case unop: {
      x->child1 = form(m, x->child1, tensors_only);
      tree* a = x->child1;
      // The sign moves into the components: -(u, v) becomes (-u, -v). The list is then unhooked
      // from the negation, because it is the result and must outlive that node.
      if (x->op == negateop && explicit_form(a, tensors_only)) {
        for (int i = 1; i <= a->arity; ++i) {
          tree*& s = passes::child_slot(a, i);
          if (s) s = negate(s);
        }
        x->child1 = nullptr;
        trees::free_node(x);
        return a;
      }
      return x;
    }
    case binop: {
      x->child1 = form(m, x->child1, tensors_only);
      x->child2 = form(m, x->child2, tensors_only);
      tree* a = x->child1;
      tree* b = x->child2;
      if (x->op == addop || x->op == subop) {
        x = simplify(m, x);
      } else if (x->op == mulop && explicit_form(b, tensors_only) &&
                 !(!tensors_only && passes::is_explicit_vector(a))) {
        x = trees::distribute_right(x);
      } else if ((x->op == mulop || x->op == divop) && explicit_form(a, tensors_only)) {
        x = trees::distribute_left(x);
      }
      return tensors_only ? x : simplify(m, x);
    }
    default: return x;
  }
}

tree* product_rule(modifier& m, tree* n, bool* changed) {
  const bool cross = n->op == vcross;
  tree* a = n->child1;
  tree* b = n->child2;
  // This test comes before the explicit forms. A null operand makes a cross product that same null
  // vector, and a dot product the constant 0.
  if (is_op(a, nullvector)) return cross ? keep_child(n, 1, changed) : fold(n, 0, changed);
  if (is_op(b, nullvector)) return cross ? keep_child(n, 2, changed) : fold(n, 0, changed);
  const bool ta = passes::is_explicit_tensor(a), tb = passes::is_explicit_tensor(b);
  const bool va = passes::is_explicit_vector(a), vb = passes::is_explicit_vector(b);
  if (ta && vb) {
    if (cross) Thrower::tree_error(n, "tensor <cross> vector is not implemented.");
    tree* r = new_vector(a->arity, n);
    // Each row is dotted with the vector: ((1, 2), (3, 4)) by (5, 6) works out to (17, 39). The
    // dots use copies, so the operands stay whole until n is dropped.
    for (int i = 1; i <= a->arity; ++i) passes::child_slot(r, i) = dot(m, b, passes::child_at(a, i), n);
    drop(n);
    *changed = true;
    return r;
  }
  if (ta && tb) {
    if (cross) Thrower::tree_error(n, "tensor <cross> tensor is not implemented.");
    // With the right tensor transposed, its columns can be read as rows, and entry (i, j) is a
    // plain dot of two rows. The child is detached first because transposed frees its argument,
    // which n would otherwise still point to.
    n->child2 = transposed(take(n, 2));
    b = n->child2;
    tree* r = new_vector(a->arity, n, tensor);
    for (int i = 1; i <= a->arity; ++i) {
      tree* row = new_vector(b->arity, n);
      for (int j = 1; j <= b->arity; ++j)
        passes::child_slot(row, j) = dot(m, passes::child_at(a, i), passes::child_at(b, j), n);
      passes::child_slot(r, i) = row;
    }
    drop(n);
    *changed = true;
    return r;
  }
  if (va && tb) {
    if (cross) Thrower::tree_error(n, "vector <cross> tensor is not implemented.");
    // The vector meets the columns here: (1, 2) by ((3, 4), (5, 6)) pairs with (3, 5) and (4, 6)
    // and works out to (13, 16).
    n->child2 = transposed(take(n, 2));
    b = n->child2;
    tree* r = new_vector(b->arity, n);
    for (int i = 1; i <= b->arity; ++i) passes::child_slot(r, i) = dot(m, a, passes::child_at(b, i), n);
    drop(n);
    *changed = true;
    return r;
  }
  // A dot product also pairs a one-component vector (a mesh velocity in one dimension).
  auto listed = [](const tree* v) { return is_op(v, vector) && v->arity == 1 && v->child1; };
  // A cross product needs two explicit vectors of equal length, while a dot product accepts
  // unequal lengths. Anything else leaves n and the changed flag untouched.
  if (cross ? !(va && vb) || a->arity != b->arity : !((va || listed(a)) && (vb || listed(b)))) return n;
  auto c = [&](const tree* v, int i) { return trees::copy(passes::child_at(v, i)); };
  auto prod = [&](int i, int j) { return node2(mulop, c(a, i), c(b, j), n); };
  tree* r;
  if (!cross) {
    // The shorter vector's missing components are zeros: a mesh velocity has one
    // component per dimension, an expanded gradient always three.
    const int common = std::min(a->arity, b->arity);
    r = prod(1, 1);
    for (int i = 2; i <= common; ++i) r = node2(addop, prod(i, i), r, n);
  } else if (a->arity == 3) {
    r = new_vector(3, n);
    r->child1 = node2(subop, prod(2, 3), prod(3, 2), n);
    r->child2 = node2(subop, prod(3, 1), prod(1, 3), n);
    r->child3 = node2(subop, prod(1, 2), prod(2, 1), n);
  } else if (a->arity == 2) {
    // In two dimensions the cross product is a scalar, not a vector: (1, 2) by (3, 4) gives 1*4 -
    // 2*3 = -2.
    r = simplify(m, node2(subop, prod(1, 2), prod(2, 1), n));
  } else {
    return n;
  }
  drop(n);
  *changed = true;
  return r;
}

}  // namespace

tree* v_products(modifier& m, tree* n, bool* changed) { return product_rule(m, n, changed); }

tree* v_select(modifier& m, tree* n, bool* changed) {
  tree* v = n->child1;
  if (is_zero(v) || is_op(v, nullvector)) return fold(n, 0, changed);
  // The walk may free the tree it is given, so v is read again from the node afterwards.
  n->child1 = vectorize(m, v);
  v = n->child1;
  if (!explicit_form(v, false)) return n;
  *changed = true;
  return select_component(n, v, n->op - vxcomp + 1);
}

tree* t_select(modifier& m, tree* n, bool* changed) {
  tree* t = n->child1;
  if (is_zero(t) || is_op(t, nullvector)) return fold(n, 0, changed);
  n->child1 = tensorize(m, t);
  t = n->child1;
  if (!passes::is_explicit_tensor(t)) return n;
  // The nine selectors run row by row. Offset 5 gives row 5/3+1 = 2 and column 5%3+1 = 3.
  const int index = n->op - txxcomp;
  const tree* row = passes::child_at(t, index / 3 + 1);
  const tree* e = passes::child_at(row, index % 3 + 1);
  // The entry is copied, and a zero takes its position from n, before the drop frees the node
  // together with the tensor.
  tree* r = e ? trees::copy(e) : number(0, n);
  drop(n);
  *changed = true;
  return r;
}

tree* t_transpose(modifier& m, tree* n, bool* changed) {
  tree* t = n->child1;
  if (is_zero(t) || is_op(t, nullvector)) return fold(n, 0, changed);
  n->child1 = tensorize(m, t);
  if (!passes::is_explicit_tensor(n->child1)) return n;
  // Detaching the tensor first leaves n an empty shell, so dropping n does not free the tensor a
  // second time.
  tree* r = transposed(take(n, 1));
  drop(n);
  *changed = true;
  return r;
}

tree* vectorize(modifier& m, tree* x) { return form(m, x, false); }
tree* tensorize(modifier& m, tree* x) { return form(m, x, true); }

}  // namespace treesimp
