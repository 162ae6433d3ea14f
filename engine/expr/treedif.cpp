// The differentiation driver: leaves, operators by class, TABLE values, VAL and
// the expansion of the script's derivative operators.
#include "engine/expr/treedif.h"

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif_support.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/record/table.h"

using namespace simp;

namespace treedif {

// Builds derivatives by rewriting expression trees. d dispatches on the operator class to a
// handler that consumes the node, often reusing it inside the result, and differ adds
// simplification on top. An operand needed both as it is and differentiated is copied first, since
// each tree has one owner. Leaves become numbers, basis functions or the same leaf with the
// direction recorded by mark_derivative. differ_tree uses the same machinery to replace the
// derivative operators inside a whole tree, and TABLE values go through the chain rule in
// differ_table and differ_arg.
[[noreturn]] void cannot(tree* t) { Thrower::tree_error(t, "Can't Differentiate This Function"); }

// Turns the node itself into the number 0, so a caller can return it in place of the original
// expression.
tree* zero(tree* t) {
  trees::make_real(t, 0);
  return t;
}

namespace {

// Differentiates under the integral sign: the leaf refers to its integrand by ivalue, and a copy
// of that tree is differentiated and wrapped in a new integral node. Without scalar equations, an
// applicable fit or a stored tree the derivative is 0.
bool scalar_equations_integral(modifier& m, tree* t, int direction, tree*& result) {
  if (!passes::scalar_equations(m) || !passes::fit_applies(m, t->ivalue)) {
    result = zero(t);
    return true;
  }
  tree* f = passes::fit_tree(m, t->ivalue, 0);
  if (!f) {
    result = zero(t);
    return true;
  }
  // The new node takes its location and ivalue from t, so it must be complete before t is dropped.
  tree* w = node1(t->op == volint ? integral : bintegral, d(m, trees::copy(f), direction), t);
  w->ivalue = t->ivalue;
  drop(t);
  result = w;
  return true;
}

// A leaf whose derivative cannot be a tree: the variable's own, or the basis in a Jacobian.
tree* variable_leaf(modifier& m, tree* t, int direction) {
  const int j = t->ivalue;
  if (direction >= 0) {
    // A scalar variable has no spatial variation, so its coordinate derivatives vanish and its
    // time derivative alone is recorded.
    if (passes::scalar_variable(m, j) && direction != 4) return zero(t);
    mark_derivative(t, direction);
    return t;
  }
  // For direction -2, variable 3 gives 0, while variable 2 gives 1 if it is scalar and a basis
  // function otherwise.
  if (j != -direction) return zero(t);
  if (passes::scalar_variable(m, j)) {
    trees::make_real(t, 1);
    return t;
  }
  // The operator is saved because the next statement overwrites it, and vardot and jump still need
  // their extra factor afterwards.
  const int op = t->op;
  t->set_op_value(febasis, passes::basis_kind(m));
  if (op == vardot) return node2(mulop, t, new tree(dotwate, 0), t);
  if (op == jump) return node2(mulop, t, new tree(jump1, static_cast<short>(j)), t);
  return t;
}

// By a variable, the leaf stays a VAL and has the variable recorded in it, while the derivative of
// its argument is built separately and stored under the value's index and j.
tree* val_leaf(modifier& m, tree* t, int direction) {
  if (direction > 0)
    Thrower::tree_error(t, "VAL cannot be differentiated.\nUse EVAL or embed the derivative in the VAL argument.");
  const int j = -direction;
  if (tree* f = passes::fit_tree(m, t->ivalue, 0)) {
    // The fit tree stays with its holder, so a copy is differentiated; it is RHS-classified before
    // it is stored.
    tree* derivative = differ(m, trees::copy(f), direction);
    treeclas::classify_rhs(m, derivative);
    passes::store_val_derivative(m, t->ivalue, j, derivative);
  }
  mark_derivative(t, direction);
  return t;
}

tree* leaf(modifier& m, tree* t, int direction) {
  switch (t->op) {
    case undef:
    case realzero:
    case realval:
    case arrayref:
    case matrixref:
    case stageval:
    case voljac:
    case lambda:
    case treestring:
    case globalmin:
    case globalmax:
    case minspot:
    case maxspot:
    case jelem:
    case sumvar:
    case cellsize:
    case unormx:
    case unormy:
    case unormz: return zero(t);
    case xcoord:
    case ycoord:
    case zcoord:
    case tcoord:
      // Relies on the four coordinate operators being numbered in a row: for ycoord the expression
      // gives 2, so direction 2 yields 1 and the others yield 0. A negative direction matches none
      // of them.
      trees::make_real(t, direction == t->op - xcoord + 1 ? 1 : 0);
      return t;
    case varble:
    case vardot:
    case jump:
    case eigvec: return variable_leaf(m, t, direction);
    case febasis:
      if (direction <= 0) Thrower::internal_error("BASIS.U");
      mark_derivative(t, direction);
      return t;
    case param:
    // Parameter leaves are refused, so they must have been replaced before a tree reaches d.
    case stageparam: trees::illegal_op(t);
    case tableval: return differ_table(m, t, direction);
    case xferval:
      // Transferred values are differentiated by coordinates alone; time and variables give 0. The
      // group below differs in that it also records time.
      if (direction < 0 || direction == 4) return zero(t);
      mark_derivative(t, direction);
      return t;
    case fitfun:
    case SAVE:
    case LUMP:
      if (direction < 0) return zero(t);
      mark_derivative(t, direction);
      return t;
    case volint:
    case surfint:
    case bdryint: {
      tree* r;
      scalar_equations_integral(m, t, direction, r);
      return r;
    }
    case timeint: {
      // The time derivative of a time integral is its integrand. It is copied because the stored
      // tree remains in use.
      tree* f = direction == 4 ? passes::fit_tree(m, t->ivalue, 0) : nullptr;
      if (!f) return zero(t);
      drop(t);
      return trees::copy(f);
    }
    case valop: return val_leaf(m, t, direction);
    default: cannot(t);
  }
}

tree* unary(modifier& m, tree* t, int direction) {
  tree* u = t->child1;
  switch (t->op) {
    case negateop:
    case lognot:
      t->child1 = d(m, u, direction);
      return t;
    case passive:
      // Towards variables the argument counts as a constant, so it adds nothing to a Jacobian, yet
      // coordinate and time derivatives pass through.
      if (direction <= 0) return zero(t);
      t->child1 = d(m, u, direction);
      return t;
    case intpower: return differ_intpower(m, t, direction);
    case sqrtop: return differ_sqrt(m, t, direction);
    case asinop: return differ_asin(m, t, direction);
    // The derivative of the arc cosine is that of the arc sine with the sign reversed; erfc
    // relates to erf in the same way below.
    case acosop: return node1(negateop, differ_asin(m, t, direction), t);
    case besjop:
    case besyop:
    case besiop:
    case beskop: return differ_bes(m, t, direction);
    case erfop: return differ_erf(m, t, direction);
    case erfcop: return node1(negateop, differ_erf(m, t, direction), t);
    case logop: return differ_ln(m, t, direction);
    // The factor is 1/ln 10, which turns the natural logarithm's derivative into that of the base
    // 10 logarithm.
    case log10op: return node2(mulop, number(0.43429448190325176, t), differ_ln(m, t, direction), t);
    case tanop: return differ_tan(m, t, direction, cosop);
    case tanhop: return differ_tan(m, t, direction, coshop);
    case fuzzop: return differ_fuzz(m, t, direction);
    case square: {
      // 2 (u du): the node itself becomes the inner product.
      tree* du = d(m, trees::copy(u), direction);
      // The node still holds u as its first operand, so with du added it is u du; for u = 3x the
      // result is 2 (3x * 3) = 18x.
      t->set_op(mulop);
      t->child2 = du;
      return node2(mulop, number(2, t), t, t);
    }
    case absop: return derivative_times(m, t, signop, direction);
    case atanop: {
      tree* du = d(m, trees::copy(u), direction);
      // The node becomes u squared and serves as a term of the denominator, giving du / (1 + u^2).
      t->set_op(square);
      return node2(divop, du, node2(addop, number(1, t), t, t), t);
    }
    case cosop: {
      tree* du = d(m, trees::copy(u), direction);
      t->set_op(sinop);
      return node2(mulop, node1(negateop, t, t), du, t);
    }
    case coshop: return derivative_times(m, t, sinhop, direction);
    case expop: return derivative_times(m, t, expop, direction);
    case recipop: {
      tree* du = d(m, trees::copy(u), direction);
      t->set_op(square);
      return node1(negateop, node2(divop, du, t, t), t);
    }
    case sinop: return derivative_times(m, t, cosop, direction);
    case sinhop: return derivative_times(m, t, coshop, direction);
    case signop:
    case ustepf:
    case arrayix:
    case bxposop:
    case byposop:
    // These are treated as piecewise constant, so a jump adds nothing to the derivative.
    case bzposop: return zero(t);
    case gammaop:
    case eifun:
    case expint:
      // Needs the argument's RHS class to be set already: a constant argument gives 0, and
      // anything else is refused.
      if (u && u->rhsclass == Constex) return zero(t);
      cannot(t);
    default: cannot(t);
  }
}

tree* binary(modifier& m, tree* t, int direction) {
  tree* a = t->child1;
  tree* b = t->child2;
  switch (t->op) {
    case addop:
    case subop:
      t->child1 = d(m, a, direction);
      t->child2 = d(m, b, direction);
      return t;
    case mulop: {
      tree* da = d(m, trees::copy(a), direction);
      tree* db = d(m, trees::copy(b), direction);
      // The node turns into a * db and the original b moves to da * b, so no operand ends up with
      // two owners.
      t->child2 = db;
      tree* right = node2(mulop, da, b, t);
      return node2(addop, t, right, t);
    }
    case divop: {
      tree* da = d(m, trees::copy(a), direction);
      tree* db = d(m, trees::copy(b), direction);
      tree* first = node2(divop, da, trees::copy(b), t);
      // The node becomes a / b^2 and is then multiplied by db. For x / y by y this gives 0 / y - 1
      // * (x / y^2).
      t->child2 = node1(square, b, t);
      return node2(subop, first, node2(mulop, db, t, t), t);
    }
    case modop: {
      // The result is the slope of the first operand; the second is released with the node and its
      // derivative is not formed.
      tree* da = d(m, take(t, 1), direction);
      drop(t);
      return da;
    }
    case powerop: return differ_power(m, t, direction);
    case atan2op: {
      tree* da = d(m, trees::copy(a), direction);
      tree* db = d(m, trees::copy(b), direction);
      tree* num = node2(subop, node2(mulop, da, trees::copy(b), t), node2(mulop, trees::copy(a), db, t), t);
      tree* den = node2(addop, node1(square, a, t), node1(square, b, t), t);
      // a and b now belong to the denominator, so they must be detached or drop would release them
      // with the node.
      t->child1 = t->child2 = nullptr;
      drop(t);
      return node2(divop, num, den, num);
    }
    case minop:
    case maxop: {
      tree* da = d(m, trees::copy(a), direction);
      tree* db = d(m, trees::copy(b), direction);
      // The node becomes the condition that picks the branch. On a tie the strict comparison is
      // false and db is used: min(x, 3) at x = 3 has slope 0.
      t->set_op(t->op == minop ? ltnop : gtrop);
      tree* r = new tree(ifthen, 0);
      r->loc = t->loc;
      r->child1 = da;
      r->child2 = db;
      r->child3 = t;
      return r;
    }
    case urampf: {
      // Inside the ramp the value is a / (a - b).
      tree* inner = d(m, node2(divop, trees::copy(a), node2(subop, trees::copy(a), trees::copy(b), t), t), direction);
      tree* rising = new tree(ifthen, 0);
      rising->loc = t->loc;
      rising->child1 = inner;
      rising->child2 = number(0, t);
      rising->child3 = node2(ltnop, take(t, 2), number(0, t), t);
      tree* r = new tree(ifthen, 0);
      r->loc = t->loc;
      r->child1 = number(0, t);
      r->child2 = rising;
      // The slope is non-zero just for a >= 0 and b < 0. With a = x and b = x - 2 it is 1/2 at x =
      // 1, and 0 at x = 3 because b is then 1. The operands move into the conditions, so drop
      // releases an empty shell.
      r->child3 = node2(ltnop, take(t, 1), number(0, t), t);
      drop(t);
      return r;
    }
    case upulsef: {
      tree* da = d(m, trees::copy(a), direction);
      tree* db = d(m, trees::copy(b), direction);
      if (is_zero(da) && is_zero(db)) {
        drop(da);
        drop(db);
        return zero(t);
      }
      // The evaluator reads the derivatives of both edges from the third child.
      tree* edges = trees::shallow_copy(t);
      edges->set_op(pointval);
      edges->child1 = da;
      edges->child2 = db;
      mark_derivative(t, direction);
      // The arity must grow with the new child, because tree walks such as differ_tree stop at it.
      t->arity = 3;
      t->child3 = edges;
      return t;
    }
    default: cannot(t);
  }
}

tree* vectorial(modifier& m, tree* t, int direction) {
  switch (t->op) {
    case nullvector: return t;
    case unormop:
      // The unit normal is treated as constant in every direction, so its derivative is the zero
      // vector.
      t->set_op(nullvector);
      return t;
    case vector:
      if (direction > 0) return treemods::dervec_shell(m, t, direction);
      for (int i = 1; i <= t->arity; ++i) {
        // Directions by a variable work component by component, and empty slots stay empty.
        tree*& c = passes::child_slot(t, i);
        if (c) c = d(m, c, direction);
      }
      return t;
    case vdot:
    case vcross: {
      // Product rule on two whole copies, which keeps the operands on their own sides: a x db + da
      // x b. A cross product changes sign if they are swapped.
      tree* other = trees::copy(t);
      t->child2 = d(m, t->child2, direction);
      other->child1 = d(m, other->child1, direction);
      return node2(addop, t, other, t);
    }
    case vlength:
    case vlength2: return differ_vlength(m, t, direction);
    case vxcomp:
    case vycomp:
    case vzcomp:
    case vncomp:
    case vtcomp:
      t->child1 = d(m, t->child1, direction);
      return t;
    default: cannot(t);
  }
}

tree* complexvalued(modifier& m, tree* t, int direction) {
  switch (t->op) {
    case complex0: return t;
    case complexval:
      t->child1 = d(m, t->child1, direction);
      t->child2 = d(m, t->child2, direction);
      return t;
    case realpart:
    case imagpart:
    case conjg:
      t->child1 = d(m, t->child1, direction);
      return t;
    case cexpf: {
      tree* a = t->child1;
      if (!is_op(a, complexval)) cannot(t);
      // The real and imaginary parts move up to become the two operands of cexpf2, and the emptied
      // complex node is released.
      t->child1 = take(a, 1);
      t->child2 = take(a, 2);
      drop(a);
      t->set_op(cexpf2);
      return differ_cexp(m, t, direction);
    }
    case cexpf2: return differ_cexp(m, t, direction);
    case cargf: {
      tree* a = t->child1;
      if (!is_op(a, complexval)) cannot(t);
      t->child1 = nullptr;
      drop(t);
      // The argument of p + iq is atan2(q, p), hence the swap before the complex node is turned
      // into atan2op. It was detached from t above so that it survives the drop.
      std::swap(a->child1, a->child2);
      a->set_op(atan2op);
      return d(m, a, direction);
    }
    case cabsf:
      t->set_op(vlength);
      return differ_vlength(m, t, direction);
    case cabs2: {
      // |p + iq| is the length of the explicit complex value (p, q).
      tree* c = node2(complexval, take(t, 1), take(t, 2), t);
      t->set_op(vlength);
      t->child1 = c;
      return differ_vlength(m, t, direction);
    }
    case csqrtf: {
      if (!is_op(t->child1, complexval)) cannot(t);
      bool changed = false;
      // The simplifier has to rewrite the root into an explicit real and imaginary pair, which is
      // then differentiated part by part. If it leaves any other form, the tree is refused.
      tree* s = treesimp::simplify(m, t, &changed);
      if (!changed || !is_op(s, complexval)) cannot(s);
      s->child1 = d(m, s->child1, direction);
      s->child2 = d(m, s->child2, direction);
      return s;
    }
    default: cannot(t);
  }
}

tree* weird(modifier& m, tree* t, int direction) {
  switch (t->op) {
    case ifthen:
      // The branches are differentiated and the condition is left as it is, so a jump at the
      // switching point adds nothing.
      t->child1 = d(m, t->child1, direction);
      t->child2 = d(m, t->child2, direction);
      return t;
    case swageif:
    case rampif: return differ_switch(m, t, direction);
    case pointval:
    case nodexyz: return zero(t);
    case sumop:
      // The summand is the third child; the other children are left alone.
      t->child3 = d(m, t->child3, direction);
      return t;
    case evalop:
      if (direction <= 0) return zero(t);
      t->child1 = d(m, t->child1, direction);
      return t;
    case kkkxyz:
      for (int i = 1; i <= t->arity; ++i) {
        tree*& c = passes::child_slot(t, i);
        if (c) c = d(m, c, direction);
      }
      return t;
    default: cannot(t);
  }
}

// The argument of a derivative operator differentiated by its recorded directions.
tree* expand_operator(modifier& m, tree* t) {
  // The argument is detached first so that dropping the operator does not release it. With dsel1 =
  // 1 and dsel2 = 2 it is differentiated by direction 2, then by 1, then by the variable if dvar
  // is set.
  tree* a = take(t, 1);
  for (int s : {t->dsel3, t->dsel2, t->dsel1})
    if (s) a = differ(m, a, s);
  if (t->dvar) a = differ(m, a, -t->dvar);
  drop(t);
  return a;
}

}  // namespace

// Chain rule for functions whose derivative is another single operator of the same argument: the
// node changes its operator to op and is multiplied by du. For sin(2x) with cosop this gives
// cos(2x) * 2, before simplification.
tree* derivative_times(modifier& m, tree* t, int op, int direction) {
  tree* du = d(m, trees::copy(t->child1), direction);
  t->set_op(static_cast<treeops>(op));
  return node2(mulop, t, du, t);
}

// The result is left unsimplified, and an empty tree stays empty. Callers must store the returned
// pointer, since t may have been replaced or released.
tree* d(modifier& m, tree* t, int direction) {
  trees::check_stack_room(t);
  if (!t) return nullptr;
  switch (t->opclass) {
    case leafop: return leaf(m, t, direction);
    case unop: return unary(m, t, direction);
    case binop: return binary(m, t, direction);
    case integrop:
      t->child1 = d(m, t->child1, direction);
      return t;
    case derivop:
      if (t->op != deriv) cannot(t);
      // A nested derivative operator is expanded first and its result differentiated again; other
      // derivative operators are refused.
      return d(m, expand_operator(m, t), direction);
    case complexop: return complexvalued(m, t, direction);
    case vectorop: return vectorial(m, t, direction);
    case weirdop: return weird(m, t, direction);
    default: cannot(t);
  }
}

tree* differ(modifier& m, tree* t, int direction) {
  TRACE("treedif::differ");
  return treesimp::simplify(m, d(m, t, direction));
}

// Records a derivative that stays symbolic. Up to three positive directions fill dsel1 to dsel3 in
// order, so marking 1 and then 4 leaves 1 and 4 in the first two. There is room for one variable,
// stored as a positive number that must fit in eight bits.
void mark_derivative(tree* node, int direction) {
  if (direction > 0) {
    for (uint8_t* s : {&node->dsel1, &node->dsel2, &node->dsel3}) {
      if (*s == 0) {
        *s = static_cast<uint8_t>(direction);
        return;
      }
    }
    Thrower::internal_error("TOO MANY DERIVATIVES");
  }
  if (node->dvar) Thrower::internal_error("TOO MANY DERIVATIVES");
  node->dvar = static_cast<uint8_t>(-direction);
}

tree* differ_tree(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return nullptr;
  // An operator on a function-argument leaf stays in place, because leaf has no rule for fargop
  // and would raise an error.
  if (t->op == deriv && !is_op(t->child1, fargop)) t = expand_operator(m, t);
  for (int i = 1; i <= t->arity && i <= 3; ++i) {
    tree*& c = passes::child_slot(t, i);
    if (c) c = differ_tree(m, c);
  }
  return t;
}

// Chain rule over the table's arguments: each term is the table differentiated by argument k,
// times the derivative of that argument. Here dsel1 and dsel2 hold argument numbers, not
// coordinates, and a third derivative counts as 0.
tree* differ_table(modifier& m, tree* node, int direction) {
  if (node->dsel2) return zero(node);
  const table* tab = passes::table_record(m, node->ivalue);
  if (!tab || tab->codes[0] == 0) return node;
  // The first code is known to be non-zero, so at least one term is added and the sum cannot be
  // null at the end.
  tree* sum = nullptr;
  for (int k = 1; k <= 3; ++k) {
    const int code = tab->codes[k - 1];
    if (code == 0) continue;
    tree* c = trees::copy(node);
    // A leaf already differentiated by argument 1 gets k = 2 in dsel2, which makes it the mixed
    // second derivative.
    if (c->dsel1) c->dsel2 = static_cast<uint8_t>(k);
    else c->dsel1 = static_cast<uint8_t>(k);
    tree* term = node2(mulop, c, differ_arg(m, static_cast<uint16_t>(code), direction, node->loc), node);
    sum = sum ? node2(addop, sum, term, node) : term;
  }
  drop(node);
  return sum;
}

// Codes above 100 name a parameter, so 105 is parameter 5, whose definition for the current
// compartment is copied, expanded and differentiated. One without a definition gives 0.
tree* differ_arg(modifier& m, uint16_t code, int direction, const textlocator& where) {
  auto at = [&](tree* t) {
    t->loc = where;
    return t;
  };
  if (code > 100) {
    tree* def = m.params ? m.params->compartment_tree(code - 100, m.compartment) : nullptr;
    if (!def) return at(number(0, nullptr));
    tree* t = treemods::copy_params(m, trees::copy(def));
    t = treesimp::simplify(m, differ(m, t, direction));
    return treesimp::simplify(m, differ_tree(m, t));
  }
  if (direction > 0) return at(number(direction == code ? 1 : 0, nullptr));
  const int j = -direction;
  // Variable j has code 4 + j: code 6 matches direction -2 and gives 1 for a scalar variable, a
  // basis function otherwise.
  if (code != 4 + j) return at(number(0, nullptr));
  if (passes::scalar_variable(m, j)) return at(number(1, nullptr));
  return at(new tree(febasis, static_cast<short>(passes::basis_kind(m))));
}

tree* gradient3(modifier& m, const tree* f) {
  tree* v = new tree(vector, 0);
  v->loc = f->loc;
  const bool vec = f->op == vector && f->arity >= 2;
  for (int k = 1; k <= 3; ++k) {
    // For a vector the third slot is the second component by direction 2; for a scalar, slot k is
    // simply direction k.
    const tree* src = vec ? (k == 1 || k == 2 ? f->child1 : f->child2) : f;
    const int dir = vec ? (k == 1 ? 1 : 2) : k;
    passes::child_slot(v, k) = treesimp::simplify(m, differ(m, trees::copy(src), dir));
  }
  // The vector node is new and has no classes yet, so both are set before it is returned.
  treeclas::classify_rhs(m, v);
  treeclas::classify_value(m, v);
  return v;
}

// Adds the first component's derivative by direction 1 to the second's by direction 2. The
// components are copied, so n is left intact.
tree* div2v(modifier& m, const tree* n) {
  tree* s = node2(addop, differ(m, trees::copy(n->child1), 1), differ(m, trees::copy(n->child2), 2), n);
  return treesimp::simplify(m, s);
}

}  // namespace treedif
