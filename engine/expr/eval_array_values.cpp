// Array and matrix values: ARRAY and MATRIX expressions evaluated element by element,
// with the matrix product, inverse and solve, on work storage borrowed from the pools.
#include <cmath>

#include "baselib/numerics/dmworkspace.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/eval_arrays.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/paramtable.h"
#include "engine/record/guarded.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace {

// A matrix goes back to its pool as 1 x 1 over the storage it holds, so that the
// next lending (as 1 x 1) and the shapes evaluation then gives it need no allocation.
inline void settle(dvector&) {}
inline void settle(lvector&) {}
inline void settle(dmatrix& m) { evalarrays::fit_matrix(m, 1, 1); }

// A work item borrowed from a pool for one operation and given back on every exit.
template <class Pool, class Item>
class borrowed {
 public:
  borrowed(Pool& pool, Item* item) : pool_(pool), item_(item) {}
  ~borrowed() {
    settle(*item_);
    pool_.put_work(item_);
  }
  // A copy would give the same item back to the pool twice.
  borrowed(const borrowed&) = delete;
  borrowed& operator=(const borrowed&) = delete;
  Item& operator*() const { return *item_; }

 private:
  Pool& pool_;
  Item* item_;
};

// A lent vector must not be empty, or the pool would take it for a free one.
borrowed<dvectorpool, dvector> work_vector(dvectorpool& pool) { return {pool, pool.get_work(1, 0)}; }
borrowed<dmatrixpool, dmatrix> work_matrix(dmatrixpool& pool) { return {pool, pool.get_work(1, 1)}; }

// The offending value is appended to the message in brackets, so a square root of -4 ends in
// "(-4)". It does not return, so callers need no branch after it.
[[noreturn]] void raise_value(tree* at, const char* message, double x) {
  guarded::tree_fault(at, message, format_text("(%g)", x).c_str());
}

// Infinity passes as an integer and NaN does not.
bool is_integer(double x) { return std::nearbyint(x) == x; }

// The definition of an ARRAY or MATRIX parameter that has no element trees.
tree* defining_tree(const paramrec* p) { return p->name && p->name->value ? p->name->value : p->global; }

// Chooses what a zero divisor does in element_binary: zero raises an error at the tree, none lets
// the division give an infinity or NaN.
enum class divisor_test { none, zero };

// The elementwise two-operand rule; false for an operator it does not know.
bool element_binary(int op, double a, double b, double& r, tree* at, divisor_test test) {
  // The operands come by value, so r may refer to the element that supplied a or b. The array and
  // matrix loops rely on this to work in place.
  switch (op) {
    case addop:
      r = a + b;
      return true;
    case subop:
      r = a - b;
      return true;
    case mulop:
      r = a * b;
      return true;
    case divop:
      if (test == divisor_test::zero && b == 0) guarded::tree_fault(at, "Divide by zero");
      r = a / b;
      return true;
    case modop:
      // fmod takes the sign of a, so -7 and 3 give -1. A zero b is not tested here, whatever the
      // divisor test.
      r = std::fmod(a, b);
      return true;
    case powerop:
      // A negative base has a real power only for an integer exponent: -8 to the power 2 is 64,
      // while -8 to the power 0.5 would give NaN.
      if (a < 0 && !is_integer(b)) guarded::tree_fault(at, "Fractional Power of Negative Number");
      r = std::pow(a, b);
      return true;
    case atan2op: {
      const double v = std::atan2(a, b);
      // Brings the angle from the range -pi to pi into one that starts at 0: a = -1, b = 0 gives
      // -pi/2, which becomes 3 pi/2.
      r = v < 0 ? v + guarded::kTwoPi : v;
      return true;
    }
    case minop:
      // If either operand is NaN the comparison is false, so the minimum gives b and the maximum
      // below gives a.
      r = b > a ? a : b;
      return true;
    case maxop:
      r = b > a ? b : a;
      return true;
    case urampf:
      // With a >= 0 and b < 0 the divisor a - b is positive, so no zero test is needed: a = 1 and
      // b = -3 give 1/4.
      r = a < 0 ? 0 : (b < 0 ? a / (a - b) : 1);
      return true;
    case gammai:
      // Written as a negated comparison so that NaN is rejected too. In the next line a negative b
      // is taken as 0.
      if (!(a > 0)) guarded::tree_fault(at, "GAMMA Argument Out of Range");
      r = Gammaq1(a, b > 0 ? b : 0);
      return true;
    default:
      return false;
  }
}

// The elementwise one-operand rule; false for an operator it does not know.
bool element_unary(int op, int ivalue, double x, double& r, tree* at) {
  // The cases that can fail raise their own error and do not come back. The others break out of
  // the switch to the shared evaluation below, and an unknown operator returns false so that the
  // caller can name the kind of operand in its message.
  switch (op) {
    case sqrtop:
      if (x < 0) raise_value(at, "Square Root of Negative Number ", x);
      break;
    case expop:
      if (x > guarded::kMaxExponent) {
        guarded::tree_fault(at, "Argument of EXP is too large ", format_text("(%g)", x).c_str(),
                            "\nMaximum allowed is 690");
      }
      break;
    case logop:
      if (x < 0) raise_value(at, "Log of Negative Number ", x);
      break;
    case log10op:
      if (x < 0) raise_value(at, "Log10 of Negative Number ", x);
      break;
    case recipop:
      if (x == 0) guarded::tree_fault(at, "Reciprocal of Zero");
      break;
    case gammaop:
      if (!(x > 0)) guarded::tree_fault(at, "GAMMA Argument Out of Range");
      break;
    case eifun:
    case expint:
      if (!(x > 0)) guarded::tree_fault(at, "EXPINT Argument Out of Range");
      break;
    case negateop:
    case intpower:
    case square:
    case absop:
    case acosop:
    case asinop:
    case atanop:
    case besjop:
    case besyop:
    case besiop:
    case beskop:
    case cosop:
    case coshop:
    case sinop:
    case sinhop:
    case tanop:
    case tanhop:
    case erfcop:
    case erfop:
    case signop:
    case ustepf:
      break;
    default:
      return false;
  }
  // Past the checks above the scalar functions give the element's value.
  const guarded::value v = guarded::unary(op, ivalue, x);
  // The acos and asin arguments were not tested above: guarded::unary reports them through the
  // flag, and the error is raised here, where the tree is known.
  if (v.f == guarded::acos_range || v.f == guarded::asin_range) guarded::raise(at, v.f, x, 0);
  r = v.v;
  return true;
}

// The operators two matrices combine with element by element.
bool matrix_pair_op(int op) {
  // Leaves out the ramp and the incomplete gamma function, which element_binary does know: they
  // work on arrays but are refused for matrices.
  switch (op) {
    case addop:
    case subop:
    case mulop:
    case divop:
    case modop:
    case powerop:
    case atan2op:
    case minop:
    case maxop:
      return true;
    default:
      return false;
  }
}

template <class Fn>
void each_element(dvector& v, Fn&& fn) {
  for (int i = 1; i <= v.length(); ++i) fn(v[i]);
}
template <class Fn>
void each_element(dmatrix& m, Fn&& fn) {
  // The count is formed in 64 bits so that rows times columns cannot overflow an int. The values
  // are visited as one run, without regard to rows.
  const int64_t n = static_cast<int64_t>(m.rows) * m.cols;
  for (int64_t k = 0; k < n; ++k) fn(m.data[k]);
}

}  // namespace

// ---- arrays ----

int evaluator::eval_array(dvector& out, tree* t) {
  // A null tree returns 0 and leaves out untouched, so a caller must not read out as a result in
  // that case.
  if (!t) return 0;
  if (t->valueclass == Scalar) {
    evalarrays::set_scalar(out, eval(t));
    return Scalar;
  }
  if (t->valueclass != Array) illegal_op(t);
  switch (t->opclass) {
    case leafop: {
      if (t->op != arrayref || !params || t->ivalue < 1 || t->ivalue > params->used) illegal_op(t);
      const paramrec* p = params->record(t->ivalue);
      const int n = p->elements.length();
      // Without element trees the parameter is defined as a whole by one tree, which may itself be
      // a scalar; the class returned is then that of the definition.
      if (n == 0) return eval_array(out, defining_tree(p));
      if (out.length() != n) out.resize(n);
      for (int i = 1; i <= n; ++i) out[i] = eval(p->elements[i]);
      return Array;
    }
    case unop:
      return array_unary(out, t);
    case binop:
      return array_binary(out, t);
    case weirdop:
      if (t->op != ifthen) illegal_op(t);
      // Records the path taken, one bit for each IF with the latest lowest: 0 for the first branch
      // and 1 for the second. Only the chosen branch is evaluated, so an error in the other one is
      // not raised.
      branch_bits <<= 1;
      if (eval(t->child3) != 0) return eval_array(out, t->child1);
      branch_bits |= 1;
      return eval_array(out, t->child2);
    default:
      illegal_op(t);
  }
}

// Works in place on the operand's values. The class passes through, so a scalar operand gives one
// value and returns Scalar.
int evaluator::array_unary(dvector& out, tree* t) {
  const int c = eval_array(out, t->child1);
  each_element(out, [&](double& x) {
    if (!element_unary(t->op, t->ivalue, x, x, t)) guarded::tree_fault(t, "Illegal ARRAY Operator");
  });
  return c;
}

// The left operand is evaluated into out and the right one into borrowed storage, so that
// evaluating the right operand cannot overwrite the left. Faults of shape or operator are mostly
// reported at the right operand.
int evaluator::array_binary(dvector& out, tree* t) {
  tree* L = t->child1;
  tree* R = t->child2;
  const int lc = L ? int(L->valueclass) : int(BADVALUE);
  const int rc = R ? int(R->valueclass) : int(BADVALUE);
  auto apply = [&](double& a, double b) {
    if (!element_binary(t->op, a, b, a, R, divisor_test::zero)) guarded::tree_fault(R, "Illegal ARRAY Operator");
  };
  if (lc == Array) {
    eval_array(out, L);
    if (rc == Matrix) {
      // An array over a matrix is a linear solve: out enters as the right-hand side and leaves as
      // the solution. The matrix must therefore be square, with one row for each array element.
      if (t->op != divdivop) guarded::tree_fault(R, "Illegal ARRAY Operator");
      borrowed W = work_matrix(mx_pool);
      eval_matrix(*W, R);
      if ((*W).rows != (*W).cols) guarded::tree_fault(R, "Matrix must be square");
      if ((*W).rows != out.length()) guarded::tree_fault(R, "Array Length Mismatch");
      borrowed pivots{ivec_pool, ivec_pool.get_work(1, 0)};
      (*W).solve(out, out, *pivots);
    } else if (rc == Array) {
      borrowed b = work_vector(vec_pool);
      eval_array(*b, R);
      if ((*b).length() != out.length()) guarded::tree_fault(R, "Array Length Mismatch");
      for (int i = 1; i <= out.length(); ++i) apply(out[i], (*b)[i]);
    } else if (rc == Scalar) {
      // The scalar is evaluated once, before the loop, not once for each element.
      const double b = eval(R);
      each_element(out, [&](double& a) { apply(a, b); });
    }
    return lc;
  }
  if (lc == Matrix) {
    if (rc != Array) guarded::tree_fault(t, "unimplemented");
    if (t->op != mulmulop) guarded::tree_fault(R, "Illegal ARRAY Operator");
    borrowed M = work_matrix(mx_pool);
    borrowed x = work_vector(vec_pool);
    eval_matrix(*M, L);
    eval_array(*x, R);
    // A 2 x 3 matrix needs 3 values and gives 2. The operand has its own vector because out
    // receives the product.
    if ((*M).cols != (*x).length()) guarded::tree_fault(R, "Array Length Mismatch");
    (*M).mv(out, *x);
    return lc;
  }
  // With no array on the right there is nothing left to combine here, and out is not touched.
  if (rc != Array) return BADVALUE;
  if (lc == Scalar) {
    const double a = eval(L);
    eval_array(out, R);
    each_element(out, [&](double& b) {
      // The scalar stays the first operand, which matters for subtraction and division: 10 divided
      // by [2, 5] gives [5, 2]. Element b is both read and replaced.
      if (!element_binary(t->op, a, b, b, R, divisor_test::zero)) guarded::tree_fault(R, "Illegal ARRAY Operator");
    });
    return lc;
  }
  eval_array(out, R);
  return lc;
}

// ---- matrices ----

int evaluator::eval_matrix(dmatrix& out, tree* t) {
  // Follows eval_array case by case: a null tree leaves out alone, and a scalar becomes a 1 x 1
  // matrix.
  if (!t) return 0;
  if (t->valueclass == Scalar) {
    evalarrays::fit_matrix(out, 1, 1);
    out(1, 1) = eval(t);
    return Scalar;
  }
  if (t->valueclass != Matrix) illegal_op(t);
  switch (t->opclass) {
    case leafop: {
      if (t->op != matrixref || !params || t->ivalue < 1 || t->ivalue > params->used) illegal_op(t);
      const paramrec* p = params->record(t->ivalue);
      const int rows = p->rows.length();
      if (rows == 0) return eval_matrix(out, defining_tree(p));
      // The first row fixes the number of columns. A shorter row is filled up with zeros, so rows
      // of 3 and 1 trees give a second row x, 0, 0.
      const int cols = p->rows[1].length();
      evalarrays::fit_matrix(out, rows, cols);
      for (int i = 1; i <= rows; ++i) {
        const treevector& r = p->rows[i];
        for (int j = 1; j <= cols; ++j) out(i, j) = j <= r.length() ? eval(r[j]) : 0;
      }
      return Matrix;
    }
    case unop:
      return matrix_unary(out, t);
    case binop:
      return matrix_binary(out, t);
    case weirdop:
      if (t->op != ifthen) illegal_op(t);
      branch_bits <<= 1;
      if (eval(t->child3) != 0) return eval_matrix(out, t->child1);
      branch_bits |= 1;
      return eval_matrix(out, t->child2);
    default:
      illegal_op(t);
  }
}

int evaluator::matrix_unary(dmatrix& out, tree* t) {
  eval_matrix(out, t->child1);
  if (t->op == transposop) {
    // The transpose needs a second matrix, since writing into out directly would overwrite values
    // still to be read.
    borrowed T = work_matrix(mx_pool);
    evalarrays::fit_matrix(*T, out.cols, out.rows);
    for (int i = 1; i <= out.rows; ++i)
      for (int j = 1; j <= out.cols; ++j) (*T)(j, i) = out(i, j);
    // The shape is changed before the copy, so that out's storage, which already held as many
    // values, can be used again.
    evalarrays::fit_matrix(out, (*T).rows, (*T).cols);
    out.copy(*T);
    return Matrix;
  }
  if (t->op == invertop) {
    // The inversion reads the matrix as square; any other shape has no inverse.
    if (out.rows != out.cols) guarded::tree_fault(t, "Matrix must be square");
    if (!out.invert(*dmworkspace_get())) guarded::tree_fault(t, "Matrix inverse failed.");
    return Matrix;
  }
  each_element(out, [&](double& x) {
    if (!element_unary(t->op, t->ivalue, x, x, t)) guarded::tree_fault(t, "Illegal MATRIX Operator");
  });
  return Matrix;
}

// As in array_binary, the left matrix is evaluated into out and the right one into borrowed
// storage. The operator then decides the shape rule: a product needs matching inner sizes, a
// division equal row counts, and the elementwise operators equal shapes.
int evaluator::matrix_binary(dmatrix& out, tree* t) {
  tree* L = t->child1;
  tree* R = t->child2;
  const int lc = L ? int(L->valueclass) : int(BADVALUE);
  const int rc = R ? int(R->valueclass) : int(BADVALUE);
  if (lc == Matrix) {
    eval_matrix(out, L);
    if (rc == Matrix) {
      borrowed W = work_matrix(mx_pool);
      eval_matrix(*W, R);
      if (t->op == mulmulop) {
        if (out.cols != (*W).rows) guarded::tree_fault(R, "Matrix Dimension Mismatch");
        // The product is built in a third matrix because both factors are still read while it is
        // written. A 2 x 3 by 3 x 4 product changes out to 2 x 4.
        borrowed P = work_matrix(mx_pool);
        evalarrays::fit_matrix(*P, out.rows, (*W).cols);
        (*P).matmul(out, *W);
        evalarrays::fit_matrix(out, (*P).rows, (*P).cols);
        out.copy(*P);
        return lc;
      }
      if (t->op == divdivop) {
        // W^-1 L: the divisor must be square and as large as L has rows.
        if ((*W).rows != (*W).cols || (*W).rows != out.rows) guarded::tree_fault(R, "Matrix Dimension Mismatch");
        if (!(*W).invert(*dmworkspace_get())) guarded::tree_fault(t, "Matrix inverse failed");
        borrowed P = work_matrix(mx_pool);
        // P has the shape of out, since the divisor has as many rows as out, so the copy below
        // needs no new shape.
        evalarrays::fit_matrix(*P, (*W).rows, out.cols);
        (*P).matmul(*W, out);
        out.copy(*P);
        return lc;
      }
      if (out.rows != (*W).rows || out.cols != (*W).cols) guarded::tree_fault(R, "Matrix Dimension Mismatch");
      if (!matrix_pair_op(t->op)) guarded::tree_fault(R, "Illegal MATRIX Operator");
      // Element by element without a zero test: a zero divisor gives the IEEE result.
      for (int i = 1; i <= out.rows; ++i)
        for (int j = 1; j <= out.cols; ++j)
          element_binary(t->op, out(i, j), (*W)(i, j), out(i, j), R, divisor_test::none);
      return lc;
    }
    if (rc == Scalar) {
      const double s = eval(R);
      if (!matrix_pair_op(t->op) || t->op == atan2op) guarded::tree_fault(R, "Illegal MATRIX Operator");
      // Here a zero divisor raises an error, unlike the division of two matrices element by
      // element.
      each_element(out, [&](double& a) { element_binary(t->op, a, s, a, R, divisor_test::zero); });
    }
    return lc;
  }
  if (lc == Scalar && rc == Matrix) {
    const double s = eval(L);
    eval_matrix(out, R);
    // With the scalar on the left only the four arithmetic operators are taken. A zero element
    // under division gives the IEEE result instead of an error.
    if (t->op != addop && t->op != subop && t->op != mulop && t->op != divop)
      guarded::tree_fault(R, "Illegal MATRIX Operator");
    each_element(out, [&](double& m) { element_binary(t->op, s, m, m, R, divisor_test::none); });
    return lc;
  }
  if (lc == Array) guarded::tree_fault(L, "What?");
  return 0;
}
