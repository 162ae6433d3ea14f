// Basis-array evaluation: Jacobian trees as arrays over the trial functions, and the
// test and trial basis vectors.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "baselib/numerics/numconst.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/eval_arrays.h"
#include "engine/expr/formulas.h"
#include "engine/expr/evaluator.h"
#include "engine/record/guarded.h"
#include "engine/record/tree.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/tree_utils.h"
#include "engine/expr/element.h"
#include "engine/expr/fitting.h"
#include "engine/expr/locator.h"
#include "engine/record/pderec.h"

using evalarrays::set_scalar;
using evalarrays::set_zeros;

namespace {

// Evaluates trees to arrays with one entry for each basis function of a cell. eval_basis_array
// walks the tree and hands operators to helpers that call it again for their operands, while the
// leaves read the current locator, which computes its values and gradients on demand. An array of
// length one is a constant, and most operators stretch it to the length of the other operand.
// Temporaries come from a stack of scratch vectors: a method notes the stack length, takes what it
// needs and restores the length when done. Test function arrays and boundary terms have their own
// tree walks, basis_vector_value and surface_basis_array.
int64_t truncated(double x) {
  if (!(x == x)) return 0;
  return static_cast<int64_t>(std::clamp(std::trunc(x), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// a op b for the four arithmetic operators and the blends; false for any other operator.
bool arithmetic(int op) { return op == addop || op == subop || op == mulop || op == divop || op == swageif || op == rampif; }

}  // namespace

// Lends the next vector of the scratch stack, still holding what its last user left. The caller
// must note the stack length beforehand and restore it afterwards. The slots hold pointers, so a
// lent reference stays good when a nested call makes the stack grow, and the vectors are kept for
// later use.
dvector& evaluator::take_vector() {
  int n = scratch_vecs.length() + 1;
  if (n > scratch_vecs.capacity()) scratch_vecs.grow(n);
  scratch_vecs.len = n;
  if (!scratch_vecs[n]) scratch_vecs[n] = new dvector();
  return *scratch_vecs[n];
}

// The matrix counterpart of take_vector, with its own stack. The shape and values are left over
// from the last use, so the caller must set both.
dmatrix& evaluator::take_matrix() {
  int n = scratch_mxs.length() + 1;
  if (n > scratch_mxs.capacity()) scratch_mxs.grow(n);
  scratch_mxs.len = n;
  if (!scratch_mxs[n]) scratch_mxs[n] = new dmatrix();
  return *scratch_mxs[n];
}

// Prints the tree and both arrays to the thread's output before trapping, because the error
// message itself carries no lengths.
void evaluator::vector_mismatch(tree* t, const dvector& v1, const dvector& v2) {
  FILE* out = thread_out();
  std::fprintf(out, "VECTOR MISMATCH LEFT=%d, RIGHT=%d\n", v1.length(), v2.length());
  trees::print_tree(t, out, "SIZE MISMATCH");
  v1.print(out, "V1", 10, 10);
  v2.print(out, "V2", 10, 10);
  trap(t, "Vector Size Mismatch.");
}

void evaluator::vector_mismatch_test(tree* t, const dvector& v1, int test) {
  FILE* out = thread_out();
  std::fprintf(out, "VECTOR MISMATCH LEFT=%d, TEST=%d\n", v1.length(), test);
  trees::print_tree(t, out, "SIZE MISMATCH");
  v1.print(out, "V1", 10, 10);
  trap(t, "Vector Size Mismatch.");
}

// The error is placed at node, the tree that eval_basis_array is working on, since the divide
// helper has no tree of its own.
void evaluator::basis_divide_error(double y, double x) {
  std::fprintf(thread_out(), "DIVIDE %g / %g : %g\n", std::fabs(y), std::fabs(x), numconst::tiny);
  guarded::tree_fault(node, "DIVIDE BY ZERO");
}

void evaluator::eval_basis_array(dvector& out, tree* t) {
  // Starting from a single zero means that a null tree, or a leaf that adds nothing, needs no
  // further work.
  set_scalar(out, 0);
  if (!t) return;
  tree* saved = node;
  // node names the tree for error messages while it is evaluated. It is put back at the end, so
  // code in this function must not return early past this point.
  node = t;
  ++depth;
  switch (t->opclass) {
    case leafop:
      if (t->op == febasis) {
        // val_apart separates the parts of a Jacobian. At 0 or below the trial functions count;
        // above 0 they are left as zero, and only the VAL term with that number contributes, as
        // val_basis_array tests.
        if (val_apart <= 0) basis_values(out, t);
      } else if (t->op == valop)
        val_basis_array(out, t);
      else
        set_scalar(out, eval_leaf(t));
      break;
    case unop:
      eval_basis_array(out, t->child1);
      // A constant can go through any unary operator, with an empty array read as 0. A longer
      // array accepts only negation and passive, which keep the result linear in the trial
      // functions.
      if (out.length() < 2) {
        set_scalar(out, eval_unary(t, out.length() == 1 ? out[1] : 0));
      } else if (t->op == negateop) {
        for (int i = 1; i <= out.length(); ++i) out[i] = -out[i];
      } else if (t->op != passive) {
        Thrower::internal_error("Illegal Unary Operator in Basis Array");
      }
      break;
    case binop:
      basis_binary(out, t->op, t, 0);
      break;
    case integrop:
      basis_integral_op(out, t);
      break;
    case vectorop:
      basis_vector_op(out, t);
      break;
    case weirdop:
      switch (t->op) {
        case ifthen:
          // Appends one bit for this IF, 0 for child1 and 1 for child2, as the array and matrix
          // evaluation does.
          branch_bits <<= 1;
          if (eval(t->child3) == 0) {
            branch_bits |= 1;
            eval_basis_array(out, t->child2);
          } else {
            eval_basis_array(out, t->child1);
          }
          break;
        case swageif:
        case rampif: {
          double s = eval(t->child3);
          // At -0.5 and below the blend weights would be 1 and 0 or beyond, so child1 alone is
          // evaluated, and likewise child2 from 0.5 up. Only between the limits are both needed.
          if (s <= -0.5)
            eval_basis_array(out, t->child1);
          else if (s >= 0.5)
            eval_basis_array(out, t->child2);
          else
            basis_binary(out, t->op, t, s);
          break;
        }
        case sumop: {
          // The bounds are cut toward zero and held to the int range, with NaN read as 0: 1.9 and
          // 3.2 run from 1 to 3.
          int64_t a = truncated(eval(t->child1)), b = truncated(eval(t->child2));
          int n = t->ivalue;
          // The slot for the running index must exist before the body is evaluated. Capacity goes
          // up to a multiple of 8, so n = 9 reserves 16.
          if (sum_values.length() < n) sum_values.resize(n, std::max((n + 7) / 8 * 8, sum_values.capacity()));
          // An empty range leaves the single zero set at the start.
          if (b < a) break;
          int mark = scratch_vecs.length();
          dvector& term = take_vector();
          // The 64-bit counter can step past the largest int bound, so the loop ends there too.
          for (int64_t i = a; i <= b; ++i) {
            sum_values[n] = static_cast<double>(i);
            // The first term goes straight into out and sets its length; the later ones are
            // evaluated in the scratch vector and added.
            if (i == a) {
              eval_basis_array(out, t->child3);
              continue;
            }
            eval_basis_array(term, t->child3);
            if (term.length() == 1 && out.length() != 1) {
              for (int k = 1; k <= out.length(); ++k) out[k] += term[1];
            } else if (out.length() == 1 && term.length() != 1) {
              // The constant is saved before the resize and then added to each entry: a sum of [2]
              // and a term [1, 3] becomes [3, 5].
              double y = out[1];
              out.resize(term.length());
              for (int k = 1; k <= out.length(); ++k) out[k] = y + term[k];
            } else {
              if (out.length() != term.length()) vector_mismatch(t, out, term);
              for (int k = 1; k <= out.length(); ++k) out[k] += term[k];
            }
          }
          scratch_vecs.len = mark;
          break;
        }
        case evalop:
          set_scalar(out, treeval::evalat(*this, t));
          break;
        case subdef: {
          int n = t->ivalue;
          eval_basis_array(out, t->child1);
          if (cse_arrays.length() < n) cse_arrays.resize(n, std::max((n + 7) / 8 * 8, cse_arrays.capacity()));
          if (out.length() == 1) {
            if (cse_values.length() < n) cse_values.resize(n, std::max((n + 15) / 16 * 16, cse_values.capacity()));
            cse_values[n] = out[1];
            // An empty array slot marks the result as a constant. Without this a later subref
            // would find an array left from an earlier evaluation and use it in place of the value
            // just stored.
            cse_arrays[n].resize(0);
          } else {
            cse_arrays[n].copy(out);
          }
          break;
        }
        case subref: {
          int n = t->ivalue;
          // The subdef with the same number must have been evaluated before. A filled array slot
          // wins; otherwise the constant is read.
          if (n >= 1 && n <= cse_arrays.length() && cse_arrays[n].length() > 0) {
            out.copy(cse_arrays[n]);
          } else {
            if (n < 1 || n > cse_values.length()) index_error(n, cse_values.length(), "evaluator::eval_basis_array");
            set_scalar(out, cse_values[n]);
          }
          break;
        }
        default:
          illegal_op(t);
      }
      break;
    default:
      illegal_op(t);
  }
  node = saved;
  --depth;
}

// Evaluates child1 into out and child2 into a scratch vector, then combines them, stretching a
// constant operand. s matters only for the blends: s = 0.25 weighs child1 by 0.25 and child2 by
// 0.75.
void evaluator::basis_binary(dvector& out, int op, tree* t, double s) {
  eval_basis_array(out, t->child1);
  int mark = scratch_vecs.length();
  dvector& B = take_vector();
  eval_basis_array(B, t->child2);
  double c = 0.5 - s, c2 = 0.5 + s;
  dvector& A = out;
  auto divide = [this](double y, double x) {
    // A zero numerator gives 0 whatever the divisor, even 0 / 0, so that empty Jacobian entries do
    // not raise an error. Otherwise the divisor is judged relative to the numerator, not against a
    // fixed limit.
    if (y == 0) return 0.0;
    if (std::fabs(x) < std::fabs(y) * numconst::tiny) basis_divide_error(y, x);
    return y / x;
  };
  if (A.length() == 1 && B.length() == 1) {
    double y = A[1], x = B[1], v;
    switch (op) {
      case divop:
        v = divide(y, x);
        break;
      case swageif:
      case rampif:
        v = c * y + c2 * x;
        break;
      case upulsef: {
        // Only the plain pulse reaches a basis array.
        double d = 0.01 * (y - x);
        // The pulse is 1 where y is clearly above zero and x clearly below, with edges smoothed
        // over a width d on each side. For y = 3 and x = -1, d is 0.04 and the value 1; for y = 3
        // and x = 1, x exceeds d = 0.02 and the value is 0.
        v = (y < -d || x > d) ? 0 : y < d ? erfc_half(-4 * y / d) : x > -d ? erfc_half(4 * x / d) : 1;
        break;
      }
      case addop:
      case subop:
      case mulop:
      case modop:
      case powerop:
      case atan2op:
      case minop:
      case maxop:
      case urampf:
      case ltnop:
      case leqop:
      case equop:
      case neqop:
      case geqop:
      case gtrop:
      case logor:
      case logand:
        v = eval_binary(t, y, x);
        break;
      default:
        illegal_op(t);
    }
    A[1] = v;
  } else if (!arithmetic(op)) {
    illegal_op(t);
  } else if (A.length() == 1 && B.length() > 1) {
    // The constant must be read before A is resized, because A holds it.
    double y = A[1];
    int n = B.length();
    A.resize(n);
    for (int i = 1; i <= n; ++i) {
      double b = B[i];
      A[i] = op == addop ? y + b : op == subop ? y - b : op == mulop ? y * b : op == divop ? divide(y, b) : c2 * b + c * y;
    }
  } else if (B.length() == 1) {
    double x = B[1];
    for (int i = 1; i <= A.length(); ++i) {
      double a = A[i];
      A[i] = op == addop ? a + x : op == subop ? a - x : op == mulop ? a * x : op == divop ? divide(a, x) : c * a + c2 * x;
    }
  } else {
    if (A.length() != B.length()) {
      // Two filled arrays of different length are an error, while an empty one counts as zeros of
      // the other's length.
      if (A.length() > 0 && B.length() > 0) vector_mismatch(t, A, B);
      if (A.length() == 0)
        set_zeros(A, B.length());
      else
        set_zeros(B, A.length());
    }
    for (int i = 1; i <= A.length(); ++i) {
      double a = A[i], b = B[i];
      A[i] = op == addop ? a + b : op == subop ? a - b : op == mulop ? a * b : op == divop ? divide(a, b) : c * a + c2 * b;
    }
  }
  scratch_vecs.len = mark;
}

void evaluator::basis_integral_op(dvector& out, tree* t) {
  if (t->op == bintegral) {
    basis_boundary_integral(out, t);
    return;
  }
  // The result has one entry for each node even where the integral does not apply, so callers get
  // a full array of zeros in that case.
  int n = cur_elem->nodes;
  set_zeros(out, n);
  if (t->op != integral) illegal_op(t);
  int c = compartment();
  if (!integ_ctx || !integ_ctx->test(c)) return;
  // The loop moves the evaluator to each volume point in turn, since leaves read cur_loc and
  // ipoint. Both are restored afterwards because the enclosing expression goes on at its own
  // point.
  locator* here = cur_loc;
  uint8_t at = ipoint;
  int mark = scratch_vecs.length();
  dvector& a = take_vector();
  for (int k = 1; k <= nvol; ++k) {
    cur_loc = &vol_locs[k];
    ipoint = static_cast<uint8_t>(k);
    double w = cur_loc->weight;
    eval_basis_array(a, t->child1);
    // An integrand that is constant over the functions comes back with length one and is added to
    // all n entries.
    evalarrays::add_weighted(out, n, w, a);
  }
  scratch_vecs.len = mark;
  cur_loc = here;
  ipoint = at;
}

// Makes sure the current point has a normal, computing it on first need. A point where none can be
// formed traps at the given tree, so callers may read cur_loc->normal afterwards.
void evaluator::point_normal(tree* at) {
  if (!cur_loc->normal_valid && !cur_loc->face_normal()) trap(at, kNormalOffBoundary);
}

void evaluator::basis_vector_op(dvector& out, tree* t) {
  switch (space_dimension()) {
    case 1:
      basis_vector_op_1d(out, t);
      break;
    case 2:
      basis_vector_op_2d(out, t);
      break;
    case 3:
      basis_vector_op_3d(out, t);
      break;
    default:
      Thrower::internal_error("Illegal");
  }
}

namespace {

tree* component_of(tree* v, int k) { return k == 1 ? v->child1 : k == 2 ? v->child2 : v->child3; }

}  // namespace

void evaluator::basis_vector_op_2d(dvector& out, tree* t) {
  int op = t->op;
  tree* u = t->child1;
  if (op == vdot) {
    dpoint3 a, b;
    eval_vector(a, t->child1);
    eval_vector(b, t->child2);
    // A dot product is evaluated from plain vector values, so it gives one constant and not an
    // array over the functions.
    set_scalar(out, a.x * b.x + a.y * b.y);
    return;
  }
  if (op == vxcomp || op == vycomp) {
    int k = op == vxcomp ? 1 : 2;
    // A vector written out by components can give an array for the one asked for, and a component
    // beyond its arity is null and so zero. Any other vector yields a single value.
    if (u && u->op == vector)
      eval_basis_array(out, k <= u->arity ? component_of(u, k) : nullptr);
    else
      set_scalar(out, component_value(u, k));
    return;
  }
  if (op != vlength && op != vlength2 && op != vncomp && op != vtcomp) illegal_op(t);
  if (!u || u->op != vector) trap(t, kVectorRequired);
  int mark = scratch_vecs.length();
  dvector& X = out;
  dvector& Y = take_vector();
  eval_basis_array(X, u->child1);
  eval_basis_array(Y, u->arity >= 2 ? u->child2 : nullptr);
  if (X.length() != Y.length()) {
    if (X.length() > 1 && Y.length() > 1) vector_mismatch(t, X, Y);
    // A constant component is repeated to the other's length: X = [2] beside three Y values
    // becomes [2, 2, 2].
    if (X.length() == 1) {
      double x = X[1];
      X.resize(Y.length());
      X.fill(x);
    } else {
      double y = Y.length() == 1 ? Y[1] : 0;
      Y.resize(X.length());
      Y.fill(y);
    }
  }
  dpoint3 n;
  if (op == vncomp || op == vtcomp) {
    point_normal(t);
    n = cur_loc->normal;
  }
  for (int i = 1; i <= X.length(); ++i) {
    double x = X[i], y = Y[i];
    // The tangential part is taken along the normal turned a quarter counterclockwise, so it is
    // signed: n = (1, 0) and w = (0, 1) give 1. x and y were copied first, since X[i] is
    // overwritten.
    X[i] = op == vlength ? std::sqrt(x * x + y * y) : op == vlength2 ? x * x + y * y
                                                    : op == vncomp  ? n.x * x + n.y * y
                                                                    : n.x * y - n.y * x;
  }
  scratch_vecs.len = mark;
}

void evaluator::basis_vector_op_3d(dvector& out, tree* t) {
  int op = t->op;
  tree* u = t->child1;
  // This test and the component number below rely on the order of the operator codes: the vector
  // operators lie between vdot and vtcomp, and the x, y and z components follow one another.
  if (op < vdot || op > vtcomp || op == vcross) illegal_op(t);
  if (op == vdot) {
    dpoint3 a, b;
    eval_vector(a, t->child1);
    eval_vector(b, t->child2);
    set_scalar(out, dot(a, b));
    return;
  }
  if (op == vxcomp || op == vycomp || op == vzcomp) {
    int k = op - vxcomp + 1;
    if (u && u->op == vector)
      eval_basis_array(out, k <= u->arity ? component_of(u, k) : nullptr);
    else
      set_scalar(out, component_value(u, k));
    return;
  }
  if (!u || u->op != vector) trees::illegal_op(u ? u : t);
  int mark = scratch_vecs.length();
  // out serves as the x array, so the result is formed in place, and only y and z need scratch
  // vectors.
  dvector* parts[3] = {&out, &take_vector(), &take_vector()};
  int longest = 1;
  for (int k = 0; k < 3; ++k) {
    eval_basis_array(*parts[k], k < u->arity ? component_of(u, k + 1) : nullptr);
    longest = std::max(longest, parts[k]->length());
  }
  for (dvector* p : parts) {
    if (p->length() == longest) continue;
    // Only a constant can be stretched to the longest component; any other shorter length is an
    // error.
    if (p->length() != 1) vector_mismatch_test(t, *p, longest);
    double x = (*p)[1];
    p->resize(longest);
    p->fill(x);
  }
  dpoint3 n;
  if (op == vncomp || op == vtcomp) {
    point_normal(t);
    n = cur_loc->normal;
  }
  dvector &X = *parts[0], &Y = *parts[1], &Z = *parts[2];
  for (int i = 1; i <= longest; ++i) {
    dpoint3 w{X[i], Y[i], Z[i]};
    if (op == vlength)
      X[i] = std::sqrt(dot(w, w));
    else if (op == vlength2)
      X[i] = dot(w, w);
    else if (op == vncomp)
      X[i] = dot(n, w);
    else {
      // Removing the normal part leaves the tangential vector, whose length is the result: w = (3,
      // 4, 5) with n = (0, 0, 1) leaves (3, 4, 0) and gives 5. It has no sign, unlike the 2D
      // value.
      dpoint3 r = w - dot(n, w) * n;
      X[i] = std::sqrt(dot(r, r));
    }
  }
  scratch_vecs.len = mark;
}

void evaluator::basis_vector_op_1d(dvector& out, tree* t) {
  // In one dimension a vector may be written with or without the vector operator, so both forms
  // are reduced to the single component.
  auto first = [](tree* v) { return v && v->op == vector ? v->child1 : v; };
  switch (t->op) {
    case vdot: {
      int mark = scratch_vecs.length();
      dvector& B = take_vector();
      eval_basis_array(out, first(t->child1));
      eval_basis_array(B, first(t->child2));
      // No stretching here: a constant with a longer array counts as a mismatch.
      if (out.length() != B.length()) vector_mismatch(t, out, B);
      for (int i = 1; i <= out.length(); ++i) out[i] *= B[i];
      scratch_vecs.len = mark;
      break;
    }
    case vlength:
    case vxcomp:
    case vncomp:
      eval_basis_array(out, first(t->child1));
      break;
    case vlength2:
      eval_basis_array(out, first(t->child1));
      for (int i = 1; i <= out.length(); ++i) out[i] *= out[i];
      break;
    default:
      illegal_op(t);
  }
}

void evaluator::val_basis_array(dvector& out, tree* t) {
  // Without a derivative selector the fitted value itself is wanted, which is one constant for all
  // functions.
  if (t->dvar == 0 && t->dsel1 == 0) {
    set_scalar(out, fit_value(t));
    return;
  }
  // Returning here leaves the single zero the caller put in out. A negative val_apart drops the
  // derivative terms altogether; a positive one keeps only those of that VAL.
  if (val_apart < 0 || (val_apart > 0 && t->ivalue != val_apart)) return;
  // The derivatives are those of the basis in the cell that holds the point: the
  // other cells add nothing, unless they are asked for apart.
  validate_fit(t);
  const fitrec& r = *problem->formulas->fit_table.record(t->ivalue);
  if (val_apart == 0 && (r.val_cell == 0 || !cur_elem || cur_elem->cell != r.val_cell)) return;
  out.copy(val_derivatives(t));
}

void evaluator::basis_values(dvector& out, tree* t) {
  // Across a jump interface the trial functions are those of the partner point.
  locator* far = far_trial ? partner() : nullptr;
  if (far_trial && !far) trap(t, "Can't find JUMP Neighbor\nDid you mean to use a CONTACT boundary?");
  locator& loc = far ? *far : *cur_loc;
  // The locator computes its values once for a point and then marks them valid, so repeated leaves
  // at the same point cost only a copy.
  if (!loc.values_valid) loc.eval_basis();
  if (t->dsel1 == 0) {
    // Without a selector the values are copied; with two, a second derivative; with the first
    // alone, the x, y or z derivative for 1, 2 or 3.
    out.copy(loc.values);
  } else if (t->dsel2 != 0) {
    loc.derivative_kernel(out, t->dsel1, t->dsel2);
  } else if (t->dsel1 <= 3) {
    if (!loc.kernels_valid) loc.eval_gradients();
    out.copy(t->dsel1 == 1 ? loc.kx : t->dsel1 == 2 ? loc.ky : loc.kz);
  }
}

void evaluator::basis_vector(dvector& out, int d, bool second) { out.copy(test_functions(d, second)); }

// Returns a reference into the current locator, so it is good only until that locator moves to
// another point or is evaluated again. basis_vector copies it for callers that change the values.
const dvector& evaluator::test_functions(int d, bool second) {
  locator& loc = *cur_loc;
  if (!loc.values_valid) loc.eval_basis();
  // When the number of test functions differs from the cell's nodes the alternative basis is used.
  // Upwinding changes only the values of the cell's own basis, never the derivatives returned
  // here.
  bool own = nbasis == cur_elem->nodes;
  if (d == 0) return !own ? loc.altvalues : upwinded ? loc.values2 : loc.values;
  if (second) Thrower::internal_error("HIGH-ORDER BASIS");
  if (d < 1 || d > 3) Thrower::internal_error("Illegal Coord");
  if (own) {
    if (!loc.kernels_valid) loc.eval_gradients();
    return d == 1 ? loc.kx : d == 2 ? loc.ky : loc.kz;
  }
  return d == 1 ? loc.altkx : d == 2 ? loc.altky : loc.altkz;
}

// Turns a residual tree into an array over the test functions. Each integral node supplies a
// scalar integrand times the function its selectors name, and the sums above it combine these
// arrays: an integrand of 3 with functions [0.2, 0.8] gives [0.6, 2.4].
void evaluator::basis_vector_value(dvector& out, tree* t) {
  set_scalar(out, 0);
  if (!t) return;
  switch (t->op) {
    case realzero:
      break;
    case realval:
      out[1] = t->rvalue;
      break;
    case negateop:
      basis_vector_value(out, t->child1);
      for (int i = 1; i <= out.length(); ++i) out[i] = -out[i];
      break;
    case passive:
      basis_vector_value(out, t->child1);
      break;
    case square:
      basis_vector_value(out, t->child1);
      for (int i = 1; i <= out.length(); ++i) out[i] *= out[i];
      break;
    case addop:
    case subop: {
      double sign = t->op == addop ? 1 : -1;
      int mark = scratch_vecs.length();
      dvector& B = take_vector();
      basis_vector_value(out, t->child1);
      basis_vector_value(B, t->child2);
      if (out.length() == 1 && B.length() != 1) {
        // Saved first, because the resize below acts on the vector that holds it.
        double y = out[1];
        out.resize(B.length());
        for (int i = 1; i <= B.length(); ++i) out[i] = y + sign * B[i];
      } else if (B.length() == 1) {
        for (int i = 1; i <= out.length(); ++i) out[i] += sign * B[1];
      } else {
        if (out.length() != B.length()) {
          if (out.length() > 0 && B.length() > 0) vector_mismatch(t, out, B);
          if (out.length() == 0) set_zeros(out, B.length());
        }
        for (int i = 1; i <= B.length(); ++i) out[i] += sign * B[i];
      }
      scratch_vecs.len = mark;
      break;
    }
    case integral: {
      // The integrand is evaluated before out is filled with the test functions, then scales them
      // in place.
      double v = eval(t->child1);
      basis_vector(out, t->dsel1, t->dsel2 != 0);
      for (int i = 1; i <= out.length(); ++i) out[i] *= v;
      break;
    }
    default:
      illegal_op(t);
  }
}

// Collects the boundary terms of a tree as an array over the trial functions. Volume integrals
// give zero here, so a tree that mixes both kinds can be passed whole. root points at the subtree
// in hand during the walk and is restored at the end.
void evaluator::surface_basis_array(dvector& out, tree* t) {
  set_scalar(out, 0);
  if (!t) return;
  tree* outer = root;
  root = t;
  switch (t->op) {
    case realzero:
    case integral:
      break;
    case realval:
      out[1] = t->rvalue;
      break;
    case negateop:
      surface_basis_array(out, t->child1);
      for (int i = 1; i <= out.length(); ++i) out[i] = -out[i];
      break;
    case passive:
      surface_basis_array(out, t->child1);
      break;
    case addop:
    case subop: {
      double sign = t->op == addop ? 1 : -1;
      int mark = scratch_vecs.length();
      dvector& B = take_vector();
      surface_basis_array(out, t->child1);
      surface_basis_array(B, t->child2);
      if (out.length() == 1 && B.length() != 1) {
        double y = out[1];
        out.resize(B.length());
        for (int i = 1; i <= B.length(); ++i) out[i] = y + sign * B[i];
      } else if (B.length() == 1) {
        for (int i = 1; i <= out.length(); ++i) out[i] += sign * B[1];
      } else {
        if (out.length() != B.length()) vector_mismatch(t, out, B);
        for (int i = 1; i <= out.length(); ++i) out[i] += sign * B[i];
      }
      scratch_vecs.len = mark;
      break;
    }
    case bintegral: {
      eval_basis_array(out, t->child1);
      // The weight is one number for the point and the selected direction, so it scales the whole
      // array after the integrand is known.
      double w = face_weight(*cur_loc, t->dsel1);
      for (int i = 1; i <= out.length(); ++i) out[i] *= w;
      break;
    }
    default:
      illegal_op(t);
  }
  root = outer;
}

// Rows follow b and columns follow a: a = [1, 2] and b = [3, 4, 5] give a 3 x 2 matrix whose first
// row is 3, 6. Earlier values of m are overwritten.
void evaluator::outer_product(dmatrix& m, const dvector& a, const dvector& b) {
  int rows = b.length(), cols = a.length();
  evalarrays::fit_matrix(m, rows, cols);
  for (int i = 1; i <= rows; ++i) {
    double* r = m.row(i);
    for (int j = 1; j <= cols; ++j) r[j - 1] = a[j] * b[i];
  }
}

// Adds x times the outer product to m in the same layout, so m must already hold the sum so far.
// Its shape is changed only when it does not match.
void evaluator::outer_product_add(dmatrix& m, const dvector& a, const dvector& b, double x) {
  int rows = b.length(), cols = a.length();
  if (m.rows != rows || m.cols != cols) m.Resize(rows, cols, 0);
  for (int i = 1; i <= rows; ++i) {
    double* r = m.row(i);
    for (int j = 1; j <= cols; ++j) r[j - 1] += x * a[j] * b[i];
  }
}
