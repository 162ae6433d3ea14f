// VALUE classification: scalar, vector, complex, array, matrix or tensor.
#include <cstdio>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/pass_support.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treeclas_calls.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/tree_utils.h"
#include "engine/expr/paramtable.h"

namespace {

// Works out a value class bottom-up: value_of dispatches on the operator class, the handlers
// classify operands through value_of again, and the answer is normally stored in the node before
// it goes back to the parent. Sums, products and quotients look their result up in the three
// tables, while other operators carry their rules in code. A combination without a rule ends in an
// error raised on the node concerned. Parameter leaves read the class already stored in their
// definition, so definitions must be classified before the trees that use them.
constexpr uint8_t S = Scalar, V = Vector, C = Complex, A = Array, M = Matrix, T = Tensor, x = BADVALUE + 1;

// Rows: left operand; columns: right operand; x marks an undefined pair.
constexpr uint8_t kAddTable[8][8] = {
    {S, V, C, A, M, x, x, S}, {V, V, x, x, x, x, x, S}, {C, x, C, x, x, x, x, S}, {A, x, x, A, x, x, x, S},
    {M, x, x, x, M, x, x, S}, {x, x, x, x, T, T, x, S}, {x, x, x, x, x, x, x, S}, {S, S, S, S, S, S, S, S}};
// Operand order matters: matrix times array gives an array, while array times matrix is an
// undefined pair. Array times array stays an array here; mulmulop is the operator that gives a
// scalar for it.
constexpr uint8_t kMulTable[8][8] = {
    {S, V, C, A, M, T, x, S}, {V, T, x, x, x, x, x, S}, {C, x, C, x, M, T, x, S}, {A, x, x, A, x, x, x, S},
    {M, x, x, A, M, x, x, S}, {T, x, T, x, x, x, x, S}, {x, x, x, x, x, x, x, S}, {S, S, S, S, S, S, S, S}};
constexpr uint8_t kDivTable[8][8] = {
    {S, x, C, A, M, x, x, S}, {V, x, V, x, V, x, x, S}, {C, x, C, x, x, x, x, S}, {A, x, A, x, A, x, x, S},
    {M, x, x, x, M, x, x, S}, {T, x, x, x, x, x, x, S}, {x, x, x, x, x, x, x, S}, {S, S, S, S, S, S, S, S}};

// The result is used as a row or column number of the 8 by 8 tables, so anything outside 0 to
// BADVALUE, such as a negative class, is folded onto BADVALUE.
int clip(int c) { return c < 0 || c > BADVALUE ? BADVALUE : c; }

// The tree is printed before the throw, because control does not come back. The pair is either two
// operands or, for conditionals, the classes of the two branches.
[[noreturn]] void undefined_pair(tree* t, int l, int r) {
  trees::print_tree(t, thread_out(), "CLASSIFY VALUE REJECTS TREE");
  std::string text = format_text("The %s Operation is undefined for the pair (%s,%s)\n", treeops_display_name(t->op),
                                 valueclass_name(l), valueclass_name(r));
  Thrower::tree_error(t, text.c_str());
}

[[noreturn]] void not_scalar(tree* t) {
  trees::print_tree(t, thread_out(), "RESULT IS NOT SCALAR");
  Thrower::tree_error(t, "RESULT IS NOT SCALAR");
}

bool is_zero_leaf(const tree* t) { return t && t->op == realzero; }

int value_of(modifier& m, tree* t);

int binop_value(modifier& m, tree* t) {
  const int l = value_of(m, t->child1);
  const int r = value_of(m, t->child2);
  switch (t->op) {
    case addop:
    case subop:
    case mulop:
    case divop: {
      const auto& table = t->op == mulop ? kMulTable : (t->op == divop ? kDivTable : kAddTable);
      const int c = table[clip(l)][clip(r)];
      // x is one above BADVALUE, so it cannot collide with a real class and marks the pair as
      // undefined.
      if (c == x) undefined_pair(t, l, r);
      return c;
    }
    case powerop:
      if (l == Scalar && r == Scalar) return Scalar;
      if (l == Complex) return Complex;
      // For other bases, such as a vector, the class already in the node is kept, so it must have
      // been set beforehand.
      return t->valueclass;
    case mulmulop:
      if (l == Scalar && r == Scalar) Thrower::tree_error(t, "Version 6 allows only ^ as the exponentiation operator.");
      if (l == Matrix && r == Matrix) return Matrix;
      if (l == Matrix && r == Array) return Array;
      if (l == Array && r == Array) return Scalar;
      if (l == Tensor && r == Tensor) return Tensor;
      undefined_pair(t, l, r);
    case divdivop:
      if (l == Array && r == Matrix) return Array;
      if (l == Matrix && r == Matrix) return Matrix;
      undefined_pair(t, l, r);
    case muladdop: trees::illegal_op(t);
    default:
      if (l != Scalar || r != Scalar) not_scalar(t);
      return Scalar;
  }
}

int derivop_value(modifier& m, tree* t) {
  const int c = value_of(m, t->child1);
  switch (t->op) {
    // A gradient raises the rank by one: scalar to vector, vector to tensor. Other classes pass
    // through unchanged.
    case grad: return c == Scalar ? Vector : (c == Vector ? Tensor : c);
    case vcurl: return Vector;
    case vdiv:
      // In one dimension a divergence is a scalar whatever the argument's class; otherwise it
      // lowers the rank by one.
      if (c == Vector || passes::dimension(m) == 1) return Scalar;
      return c == Tensor ? Vector : c;
    default: return c;
  }
}

int complexop_value(modifier& m, tree* t) {
  auto need = [&](bool ok) {
    if (!ok) trees::illegal_op(t);
  };
  switch (t->op) {
    case complex0: return Complex;
    case complexval: {
      const int a = value_of(m, t->child1), b = value_of(m, t->child2);
      need((a == Scalar || a == Vector) && (b == Scalar || b == Vector));
      return Complex;
    }
    case cexpf2:
    case clog2:
    case csqrtf2:
    case cargf2:
    case cabs2: {
      const int a = value_of(m, t->child1), b = value_of(m, t->child2);
      need(a == Scalar && b == Scalar);
      return t->op == cargf2 || t->op == cabs2 ? Scalar : Complex;
    }
    case cexpf:
    case conjg:
    case clogf:
    case csqrtf: need(value_of(m, t->child1) == Complex); return Complex;
    default: need(value_of(m, t->child1) == Complex); return Scalar;  // realpart, imagpart, cargf, cabsf
  }
}

int vectorop_value(modifier& m, tree* t) {
  switch (t->op) {
    case nullvector:
    case unormop: return Vector;
    case vector:
      trees::each_child(t, [&](tree* c) { value_of(m, c); });
      return Vector;
    case tensor:
      trees::each_child(t, [&](tree* c) { value_of(m, c); });
      return Tensor;
    case vdot: {
      const int a = value_of(m, t->child1), b = value_of(m, t->child2);
      // A literal zero classifies as Scalar and would fail the pair rules below, so it is accepted
      // first and the left operand alone decides the result.
      if (is_zero_leaf(t->child2)) return a == Tensor ? Vector : Scalar;
      if (a == Vector && b == Vector) return Scalar;
      if (a == Vector && b == Tensor) return Vector;
      if (a == Tensor && b == Tensor) return Tensor;
      if (a == Tensor && b == Vector) return Vector;
      trees::illegal_op(t);
    }
    case vcross: {
      const int a = value_of(m, t->child1), b = value_of(m, t->child2);
      const bool ok = (a == Vector || is_zero_leaf(t->child1)) && (b == Vector || is_zero_leaf(t->child2));
      if (!ok) trees::illegal_op(t);
      // Below three dimensions the cross product has a single component, hence Scalar.
      return passes::dimension(m) > 2 ? Vector : Scalar;
    }
    default:
      // The children cannot change the result, but they are still visited so that their own
      // classes are stored.
      trees::each_child(t, [&](tree* c) { value_of(m, c); });
      return Scalar;
  }
}

int weirdop_value(modifier& m, tree* t) {
  switch (t->op) {
    case ifthen:
    case swageif:
    case rampif: {
      if (value_of(m, t->child3) != Scalar) not_scalar(t);
      const int a = value_of(m, t->child1), b = value_of(m, t->child2);
      // Both branches must have the same class, because the node has one class whichever branch is
      // taken.
      if (a != b) undefined_pair(t, a, b);
      return a;
    }
    case pointval:
    case nodexyz: return Scalar;
    // value_of passes itself on, so the arguments and then the function body are classified by the
    // same rules.
    case function: return treeclas::classify_call(m, t, value_of);
    case sumop:
      if (value_of(m, t->child3) != Scalar) not_scalar(t);
      return Scalar;
    case evalop:
      if (value_of(m, t->child1) != Scalar) not_scalar(t);
      return Scalar;
    case cubicf: return Scalar;
    case cubicg: return Vector;
    default: trees::illegal_op(t);
  }
}

int leaf_value(modifier& m, tree* t) {
  switch (t->op) {
    case varrayref:
    case arrayref: return Array;
    case matrixref: return Matrix;
    case param:
    case stageparam: {
      const tree* d = treeclas::definition_of(m, t);
      // Reads the stored class without descending into the definition; a parameter with no
      // definition counts as Scalar.
      return d ? int(d->valueclass) : int(Scalar);
    }
    case fargop: return treeclas::argument_class(m, t);
    default: return Scalar;
  }
}

int value_of(modifier& m, tree* t) {
  trees::check_stack_room(t);
  if (!t) return BADVALUE;
  int c;
  switch (t->opclass) {
    case leafop: c = leaf_value(m, t); break;
    case unop: {
      const int a = value_of(m, t->child1);
      // The square of a vector is its product with itself, hence Scalar; a squared matrix keeps
      // its class.
      c = (t->op == arrayix || (t->op == square && a == Vector)) ? Scalar : a;
      break;
    }
    case binop: c = binop_value(m, t); break;
    // The integrand is classified for its own sake; the integral returns its existing class and
    // skips the store below.
    case integrop: value_of(m, t->child1); return t->valueclass;
    case derivop: c = derivop_value(m, t); break;
    case complexop: c = complexop_value(m, t); break;
    case vectorop: c = vectorop_value(m, t); break;
    case weirdop: c = weirdop_value(m, t); break;
    default: trees::illegal_op(t);
  }
  t->valueclass = static_cast<uint8_t>(c);
  return c;
}

}  // namespace

namespace treeclas {

// The trace entry and its check sit here and not in value_of, so they run once per call and not at
// each node.
int classify_value(modifier& m, tree* t) {
  TRACE("treeclas::classify_value");
  passes::check_own_trace("TBTable error in classify_value!");
  return value_of(m, t);
}

}  // namespace treeclas
