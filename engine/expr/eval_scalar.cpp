// Scalar evaluation: dispatch by operator class, leaves, one- and two-operand rules
// with their guards, conditionals and the branch history, user-function calls,
// sums, common subexpressions and TABLE values.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "baselib/numerics/dlintab.h"
#include "baselib/numerics/dnurbcurve.h"
#include "baselib/numerics/dnurbsurf.h"
#include "baselib/numerics/numconst.h"
#include "baselib/numerics/ranfgen.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/cubic_spec.h"
#include "engine/expr/element.h"
#include "engine/expr/eval_xfer.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/pass_support.h"
#include "engine/record/guarded.h"
#include "engine/record/meshview.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

constexpr int kMaxCalls = 10;
constexpr double kSqrtPiInverse2 = 1.1283791670955126;  // 2 / sqrt(pi)

// Truncation toward zero, clamped to the int range (a huge bound cannot overflow).
int64_t truncated(double x) {
  // NaN is the one value that differs from itself. It must leave here, since clamp would pass it
  // through and converting it to an integer is undefined.
  if (!(x == x)) return 0;
  double t = std::trunc(x);
  // Examples: -2.7 gives -2, and 3e9 gives 2147483647. The result is 64 bits wide so that a loop
  // running up to INT_MAX can still step past it and stop.
  return static_cast<int64_t>(std::clamp(t, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Grows a store to length n with its capacity a multiple of the step.
void grow_store(dvector& v, int n, int step) {
  // The store is left alone when it is long enough, so values held under higher numbers survive.
  if (v.length() >= n) return;
  // Rounds n up to whole steps: n = 17 with step 16 gives (17 + 15) / 16 * 16 = 32. A larger
  // existing capacity is kept.
  int cap = (n + step - 1) / step * step;
  v.resize(n, std::max(cap, v.capacity()));
}

}  // namespace

// Recursive entry point for a tree with a scalar result. A null tree counts as 0, so callers may
// pass an absent child. One- and two-operand nodes get their operands evaluated here before their
// rule runs; the other groups receive the node itself and evaluate their own children, which lets
// a conditional leave a branch untouched.
double evaluator::eval(tree* t) {
  if (!t) return 0;
  ++depth;
  // node names the tree being evaluated, for helpers that have no better one to report. It is put
  // back before returning, so the parent is current again once its child is done.
  tree* saved = node;
  node = t;
  if (t->valueclass != Scalar) {
    if (space_dimension() == 2 && t->arity == 3)
      t = t->child3;  // the z component of a plane vector
    else
      trap(t, kScalarRequired);
  }
  double v;
  switch (t->opclass) {
    case leafop:
      v = eval_leaf(t);
      break;
    case unop:
      v = eval_unary(t, eval(t->child1));
      break;
    case binop: {
      // Separate statements fix the order as left, then right; C++ leaves the order of function
      // arguments open, and the branch history depends on it. Both sides are evaluated even for
      // logand and logor, so neither shields its right operand.
      double l = eval(t->child1);
      double r = eval(t->child2);
      v = eval_binary(t, l, r);
      break;
    }
    case integrop:
      if (t->op != integral && t->op != bintegral) illegal_op(t);
      // With a derivative selector set the result is 0, and the child is not evaluated at all.
      v = t->dsel1 == 0 ? eval(t->child1) : 0;
      break;
    case complexop:
      v = eval_complex_real(t);
      break;
    case vectorop:
      v = vector_scalar(t);
      break;
    case weirdop:
      v = eval_weird(t);
      break;
    default:
      // Relied on not to return, since v has no value on this path.
      illegal_op(t);
  }
  --depth;
  node = saved;
  return v;
}

// Reads a variable from the vectors given, or from a stored earlier level when history is
// positive. A global variable is answered from its single entry; any other is interpolated by the
// current locator with the node's derivative selectors.
double evaluator::field_value(tree* t, const dvector2* vectors, int history) {
  int v = t->ivalue;
  const variablevector& vars = problem->variables;
  bool global = v >= 1 && v <= vars.used && vars[v]->kind != 0;
  const dvector2* source = vectors;
  if (history > 0) {
    // History 1 maps to old_levels[3] and history 4 to old_levels[0]; anything deeper reads as 0.
    if (history > 4) return 0;
    source = &problem->old_levels[4 - history];
  }
  // The null test comes first because the vector set may be absent. Variable numbers start at 1.
  if (!source || v < 1 || v > source->length()) index_error(v, source ? source->length() : 0, "evaluator::eval_leaf");
  const dvector& u = (*source)[v];
  // This must precede the compartment and locator work below: eval_leaf lets a global variable
  // through without a current cell.
  if (global) return u.length() >= 1 ? u[1] : 0;
  int c = compartment();
  const bvector2& flags = problem->var_flags;
  // A zero flag makes the variable read 0 in this compartment, but just for points that are on
  // neither a side nor a node. On a side or node the value is still interpolated.
  if (c >= 1 && v <= flags.length() && c <= flags[v].length() && flags[v][c] == 0 && cur_loc->side == 0 &&
      cur_loc->node == 0)
    return 0;
  return cur_loc->derivative(t->dsel1, t->dsel2, t->dsel3, u);
}

// Near value minus far value of one variable, with the same derivative selectors on both sides.
// Both reads use the same vector u, so the difference comes from the two locators alone: near 5
// and far 3 give 2.
double evaluator::jump_value(tree* t) {
  const int v = t->ivalue;
  if (!values || v < 1 || v > values->length()) index_error(v, values ? values->length() : 0, "evaluator::eval_leaf");
  const dvector& u = (*values)[v];
  const double near = cur_loc->derivative(t->dsel1, t->dsel2, t->dsel3, u);
  locator* far = partner();
  // A face point's partner lies on the face across; a node's is the node across.
  if (!far || (far->side == 0 && far->node == 0)) {
    // The details are printed before the fault is raised, because far may be null and must not
    // reach the subtraction below.
    FILE* out = thread_out();
    std::fputs("Missing Neighbor Pointer In JUMPVAR.\n", out);
    std::fprintf(out, "JUMPVAR(%d,%d) NEARSIDE U=%g  LOC %p NABORLOCP %p", cur_elem ? cur_elem->cell : 0,
                 cur_loc->side, near, static_cast<const void*>(cur_loc), static_cast<const void*>(far));
    if (far) std::fprintf(out, " naborloc.on_side=%d", far->side);
    std::fputc('\n', out);
    guarded::tree_fault(t, "Can't find JUMP Neighbor\nDid you mean to use a CONTACT boundary?");
  }
  return near - far->derivative(t->dsel1, t->dsel2, t->dsel3, u);
}

namespace {

// Leaves that read the current cell; every other leaf has its value without one.
bool reads_cell(int op) {
  // The guard in eval_leaf relies on this list. A new leaf that touches cur_elem or interpolates
  // through the locator belongs here, or its case would run without a cell.
  switch (op) {
    case varble:
    case vardot:
    case jump:
    case eigvec:
    case febasis:
    case fitfun:
    case SAVE:
    case LUMP:
    case jelem:
    case cellsize:
    case error:
    case unormx:
    case unormy:
    case unormz:
      return true;
    default:
      return false;
  }
}

}  // namespace

double evaluator::eval_leaf(tree* t) {
  if (reads_cell(t->op) && !has_cell()) {
    // A global variable has its one value anywhere.
    const bool field = t->op == varble || t->op == vardot;
    const variablevector* vars = field ? &problem->variables : nullptr;
    // The order of these tests matters: vars is null unless the leaf is a field, and the number is
    // checked against the list before it is used as an index.
    if (!field || t->ivalue < 1 || t->ivalue > vars->used || (*vars)[t->ivalue]->kind == 0) trap(t, kNoLocation);
  }
  // Depends on the order of the operator codes: a leaf handled below must not be numbered above
  // timerrop, or it is rejected here.
  if (t->op > timerrop) illegal_op(t);
  switch (t->op) {
    case realzero:
      return 0;
    case realval:
      return t->rvalue;
    case xcoord:
      return cur_loc->point.x;
    case ycoord:
      return cur_loc->point.y;
    case zcoord:
      return cur_loc->point.z;
    case tcoord:
      return time;
    case varble:
      // For this leaf child1_word holds the history depth as a number, not a child tree.
      return field_value(t, values, static_cast<int>(t->child1_word));
    case vardot:
      // History 0 keeps field_value on the rates passed in, never on the stored levels.
      return field_value(t, rates, 0);
    case jump:
      return jump_value(t);
    case jump1:
      return jump_delta;
    case eigvec: {
      int m = problem->mode;
      // Mode 0 means none is selected. It has to stop here because the eigenvector list is indexed
      // from 1.
      if (m == 0)
        guarded::tree_fault(
            t, "the Evaluator has referenced an Eigenfunction\nbut no mode number has been specified.");
      dvector3& eig = problem->eigvectors;
      // m is tested before eig[m] is touched, and the error arguments repeat that test for the
      // same reason.
      if (m > eig.length() || t->ivalue < 1 || t->ivalue > eig[m].length())
        index_error(t->ivalue, m > eig.length() ? 0 : eig[m].length(), "evaluator::eval_leaf");
      return cur_loc->derivative(t->dsel1, t->dsel2, t->dsel3, eig[m][t->ivalue]);
    }
    case param:
      // A parameter has no stored value here: the tree for the current compartment is evaluated
      // anew at each reference.
      return eval(params->compartment_tree(t->ivalue, compartment()));
    case stageparam: {
      // Staged values occupy consecutive parameter numbers. With ivalue 12, stage 3 reads
      // parameter 14, stage 1 reads 12, and a stage below 1 also reads 12.
      int i = problem->stage >= 1 ? t->ivalue + problem->stage - 1 : t->ivalue;
      return eval(params->compartment_tree(i, compartment()));
    }
    case stageval:
      return problem->stage;
    case fargop:
      return function_argument(t);
    case voljac:
      return cur_loc->measure;
    case lambda: {
      int m = problem->mode;
      return m >= 1 && m <= problem->eigvalues.length() ? problem->eigvalues[m] : 0;
    }
    case mode:
      return problem->mode;
    case febasis:
      return febasis_norm(t);
    case treestring:
      Thrower::internal_error("TREESTRING?");
    case tableval:
      return table_value(t);
    case xferval:
      return treeval::eval_xfer(*this, t);
    case deltat: {
      // Selector 0 is the current step; 1 to 3 are differences of neighbouring levels, from index
      // 3 downward. Levels 0, 0.1, 0.3, 0.6 give 0.3, 0.2 and 0.1.
      const double* l = problem->time_levels;
      switch (t->ivalue) {
        case 0:
          return problem->dt;
        case 1:
          return l[3] - l[2];
        case 2:
          return l[2] - l[1];
        case 3:
          return l[1] - l[0];
        default:
          return 0;
      }
    }
    case dotwate:
      return problem->time_coeffs[3];
    case sumvar:
      // sum_over grows this store and writes the running index into it, so a number beyond its
      // length has had no sum evaluated for it.
      if (t->ivalue < 1 || t->ivalue > sum_values.length()) {
        // The text is built in the thread's record rather than in a local array, so it outlives
        // this frame when the trap leaves it.
        char* buffer = thread_record()->message;
        std::snprintf(buffer, threadrec::kMessageSize, "Invalid FIT Reference(%d).", t->ivalue);
        trap(t, buffer);
      }
      return sum_values[t->ivalue];
    case error: {
      int cell = cur_elem->cell;
      const dvector& e = problem->cell_errors;
      return cell >= 1 && cell <= e.length() ? e[cell] : 0;
    }
    case unormx:
    case unormy:
    case unormz: {
      dpoint3 n;
      unit_normal(n, t, kNormalOffBoundary);
      return t->op == unormx ? n.x : t->op == unormy ? n.y : n.z;
    }
    case timerrop: {
      const dvector& e = problem->var_work[pderec::kTimeErrorWork];
      return t->ivalue >= 1 && t->ivalue <= e.length() ? e[t->ivalue] : 0;
    }
    case valop:
      return fit_value(t);
    default:
      if (passes::is_deferred_fit(t->op)) return fit_value(t);
      // TRANSFER values and cell sizes are served by the records that hold their data.
      illegal_op(t);
  }
}

// Square root of the sum of squared basis values: values 0.6 and 0.8 give 1. An empty basis gives
// 0.
double evaluator::febasis_norm(tree* t) {
  // The scratch vectors work as a stack. The mark is taken before borrowing one, and restoring the
  // length hands it back, so b must not be used after that.
  int mark = scratch_vecs.length();
  dvector& b = take_vector();
  basis_values(b, t);
  long double s = 0;
  for (int i = 1; i <= b.length(); ++i) s += static_cast<long double>(b[i]) * b[i];
  scratch_vecs.len = mark;
  return std::sqrt(static_cast<double>(s));
}

// Applies a one-operand rule to the value x that eval has already computed. Operators that need
// evaluator state are handled first; the rest go through the guarded functions, whose fault code
// decides between raising and carrying on.
double evaluator::eval_unary(tree* t, double x) {
  switch (t->op) {
    case randomf:
      return x * random_deviate();
    case arrayix:
      return array_element(t, x);
    case bxposop:
    case byposop:
    case bzposop:
      return boundary_position(t);
    default:
      break;
  }
  // The guarded functions are those constant folding uses too.
  const guarded::value v = guarded::unary(t->op, t->ivalue, x);
  if (v.f == guarded::no_fault) return v.v;
  if (v.f == guarded::not_numeric) illegal_op(t);
  if (v.f == guarded::illegal_argument) trap(t, kBadArgument);
  if (guarded::raises(v.f)) guarded::raise(t, v.f, x, 0);
  // Faults that do not raise are recorded as bits, ORed in so that earlier ones stay, and
  // evaluation goes on with the substitute value.
  status |= static_cast<uint8_t>(guarded::status_bits(v.f));
  return v.v;
}

double evaluator::random_deviate() {
  // The solver thread's generator serialises its draws: workers share it.
  return problem && problem->owner ? problem->owner->random().next() : ranf();
}

double evaluator::power(double b, double e, tree* t) {
  const guarded::value v = guarded::power(b, e);
  // Unlike division, which can continue with a status bit, a fault here is always raised.
  if (!v.ok()) guarded::raise(t, v.f, b, e);
  return v.v;
}

double evaluator::eval_binary(tree* t, double l, double r) {
  switch (t->op) {
    case addop:
      return l + r;
    case subop:
      return l - r;
    case mulop:
      return l * r;
    case divop: {
      const guarded::value v = guarded::divide(l, r);
      // The guarded quotient is returned and the event noted in status, unless the problem asks
      // for a trap on division.
      if (v.f == guarded::divide_guard) {
        status |= static_cast<uint8_t>(guarded::status_bits(v.f));
        if (problem && problem->divtrap) guarded::tree_fault(t, "Divide by Zero");
      }
      return v.v;
    }
    case modop:
      // fmod gives the result the sign of the left operand: -7 and 3 give -1, not 2.
      return std::fmod(l, r);
    case powerop:
      return power(l, r, t);
    case atan2op: {
      double a = std::atan2(l, r);
      // Negative angles are moved up by a full turn: l = -1, r = 0 gives -pi/2, returned as
      // 3*pi/2.
      return a < 0 ? a + numconst::two_pi : a;
    }
    case minop:
      // Each minimum or maximum shifts the branch history by one bit and sets the new bit when r >
      // l is false, ties included. Starting from binary 10, operands 3 and 5 leave 100, while 5
      // and 3 leave 101.
      branch_bits <<= 1;
      if (r > l) return l;
      branch_bits |= 1;
      return r;
    case maxop:
      branch_bits <<= 1;
      if (r > l) return r;
      branch_bits |= 1;
      return l;
    case urampf:
      if (l < 0) return 0;
      // Here l >= 0 and r < 0, so the divisor is positive. l = 1, r = -3 gives 1 / 4 = 0.25.
      if (r < 0) return l / (l - r);
      return 1;
    case upulsef: {
      // Each edge is smoothed over a band of half-width d, one hundredth of l - r. With l = 1 and
      // r = -1, d is 0.02. When d is zero or negative neither edge branch below can be reached, so
      // nothing divides by zero.
      double d = 0.01 * (l - r);
      if (l < -d || r > d) return 0;
      // A Jacobian marks the derivative form with its variable, a spatial derivative with dsel1.
      if (t->dsel1 == 0 && t->dvar == 0) {
        if (l < d) return erfc_half(-4 * l / d);
        if (r > -d) return erfc_half(4 * r / d);
        return 1;
      }
      // The derivative form: child3 holds the derivatives of both arguments.
      if (l < d) {
        double u = eval(t->child3->child1), a = 4 * l / d;
        // With a = 4l/d, the slope of the half erfc is (1/2)(2/sqrt(pi))(4/d)exp(-a*a), which is
        // where the factor 2/d comes from. u is the derivative of l, supplied by the chain rule.
        return u * kSqrtPiInverse2 * std::exp(-a * a) * (2 / d);
      }
      // The falling edge mirrors the rising one, hence the minus sign. Between the edges the pulse
      // is flat and its derivative is 0.
      if (r > -d) {
        double w = eval(t->child3->child2), a = 4 * r / d;
        return w * -kSqrtPiInverse2 * std::exp(-a * a) * (2 / d);
      }
      return 0;
    }
    case ltnop:
      return l < r ? 1 : 0;
    case leqop:
      return l <= r ? 1 : 0;
    case equop:
      return l == r ? 1 : 0;
    case neqop:
      return l != r ? 1 : 0;
    case geqop:
      return l >= r ? 1 : 0;
    case gtrop:
      return l > r ? 1 : 0;
    case logor:
      // Truth means greater than 0 here, so -1 counts as false. The ifthen rule differs: there
      // just an exact 0 is false.
      return l > 0 || r > 0 ? 1 : 0;
    case logand:
      return l > 0 && r > 0 ? 1 : 0;
    case gammai:
      // Written as a negation so that NaN is refused along with zero and negative values.
      if (!(l > 0)) trap(t, kBadArgument);
      return Gammaq1(l, std::max(r, 0.0));
    case matrixix:
      return matrix_element(t, l, r);
    default:
      illegal_op(t);
  }
}

// Real results of complex operators. The forms ending in 2 take the real and imaginary parts as
// two scalar trees, so no complex operand has to be built.
double evaluator::eval_complex_real(tree* t) {
  dcomplex z;
  switch (t->op) {
    case realpart:
      complex_operand(z, t->child1);
      return z.re;
    case imagpart:
      complex_operand(z, t->child1);
      return z.im;
    case cargf:
      complex_operand(z, t->child1);
      return std::atan2(z.im, z.re);
    case cargf2: {
      // The real part is evaluated first although atan2 takes it second. The angle stays within
      // -pi to pi, without the shift that atan2op applies.
      double a = eval(t->child1);
      return std::atan2(eval(t->child2), a);
    }
    case cabsf:
      complex_operand(z, t->child1);
      return std::sqrt(z.re * z.re + z.im * z.im);
    case cabs2: {
      double a = eval(t->child1), b = eval(t->child2);
      return std::sqrt(a * a + b * b);
    }
    default:
      illegal_op(t);
  }
}

double evaluator::eval_weird(tree* t) {
  switch (t->op) {
    case ifthen: {
      branch_bits <<= 1;
      // child3 is the condition, child1 the value for nonzero and child2 the value for zero. The
      // branch not taken is never evaluated, so its faults cannot occur.
      double c = eval(t->child3);
      if (c == 0) {
        branch_bits |= 1;
        return eval(t->child2);
      }
      return eval(t->child1);
    }
    case swageif:
    case rampif: {
      double s = eval(t->child3);
      // Outside the band from -0.5 to 0.5 one side alone is evaluated. Inside, the two are mixed
      // linearly: s = 0.25 gives 0.25 * a + 0.75 * b. The mix equals a or b at the ends, so the
      // switch has no step.
      if (s <= -0.5) return eval(t->child1);
      if (s >= 0.5) return eval(t->child2);
      double a = eval(t->child1);
      double b = eval(t->child2);
      return (0.5 - s) * a + (0.5 + s) * b;
    }
    case nodexyz: {
      // A named point tied to a mesh node is where the node is; else its coordinate expressions.
      int k = t->ivalue;
      if (k < 1 || k > 3) return 0;
      dpoint3 at;
      meshview* mesh = problem ? problem->mesh : nullptr;
      if (mesh && mesh->named_point(static_cast<int>(t->child2_word), at))
        return k == 1 ? at.x : k == 2 ? at.y : at.z;
      if (!t->child1) return 0;
      tree* point = t->child1;
      return eval(k == 1 ? point->child1 : k == 2 ? point->child2 : point->child3);
    }
    case function:
      return call_function(t);
    case sumop:
      return sum_over(t);
    case evalop:
      return treeval::evalat(*this, t);
    case subdef: {
      // The value is computed before the store is grown, because the child may hold definitions
      // that move the store.
      double v = eval(t->child1);
      int n = t->ivalue;
      grow_store(cse_values, n, 16);
      cse_values[n] = v;
      return v;
    }
    case subref:
      // The range test shows that a slot exists, not that it is current. The value is whatever the
      // last subdef with this number left, so the definition must be evaluated before its
      // references.
      if (t->ivalue < 1 || t->ivalue > cse_values.length())
        index_error(t->ivalue, cse_values.length(), "evaluator::eval");
      return cse_values[t->ivalue];
    case cubicf:
      // A spline side wall: the signed distance from the segment.
      return spline_nearest(spline_node(t), dpoint{cur_loc->point.x, cur_loc->point.y});
    default:
      illegal_op(t);
  }
}

// Runs a user function: its id and an argument frame are pushed, the arguments evaluated into the
// frame, the body evaluated, and both popped. call_ids and arg_frames are kept at equal length, so
// one level number indexes both.
double evaluator::call_function(tree* t) {
  int level = arg_frames.length() + 1;
  // Ten calls may be active at once and the eleventh faults. The test comes before the push, so a
  // refused call leaves both stacks as they were.
  if (level > kMaxCalls) guarded::tree_fault(t, "Recursive Evaluation");
  int f = t->ivalue;
  call_ids.push(static_cast<uint16_t>(f));
  arg_frames.resize(call_ids.length());
  int k = 0;
  // Arguments form a chain: child1 holds the value's tree and child2 the next link.
  for (tree* a = t->child1; a && a->op == argchain; a = a->child2) {
    double v = eval(a->child1);
    ++k;
    // Nested calls may have moved the frames: index afresh after each argument.
    dvector& frame = arg_frames[level];
    // The frame's length is set to exactly k, so it always equals the number of arguments stored
    // so far.
    if (frame.length() != k) frame.resize(k);
    frame[k] = v;
  }
  double v = eval(params->compartment_tree(f, compartment()));
  call_ids.pop();
  arg_frames.resize(call_ids.length());
  return v;
}

double evaluator::function_argument(tree* t) {
  // Function and argument number are packed into one integer: 83 is 5 * 16 + 3, argument 3 of
  // function 5. Four bits leave room for at most 15 arguments.
  int f = t->ivalue >> 4, k = t->ivalue & 15;
  // Searched from the innermost call outward, so a recursive function sees the arguments of its
  // latest call.
  for (int level = call_ids.length(); level >= 1; --level) {
    if (call_ids[level] != f) continue;
    // The level of a call is pushed before its arguments: one not stored yet reads 0.
    const dvector& frame = arg_frames[level];
    return k >= 1 && k <= frame.length() ? frame[k] : 0;
  }
  std::fprintf(thread_out(), "Illegal Argument Reference FID=%d NARG=%d\n", f, k);
  Thrower::internal_error("Illegal Argument Reference");
}

double evaluator::sum_over(tree* t) {
  // Bounds are truncated toward zero: 1.9 to 3.2 sums over 1, 2 and 3. An upper bound below the
  // lower one gives 0 without evaluating the summand.
  int64_t a = truncated(eval(t->child1));
  int64_t b = truncated(eval(t->child2));
  int n = t->ivalue;
  grow_store(sum_values, n, 8);
  double s = 0;
  for (int64_t i = a; i <= b; ++i) {
    // The slot is looked up afresh on each pass, since a nested sum in the summand may grow the
    // store and move it.
    sum_values[n] = static_cast<double>(i);
    s += eval(t->child3);
  }
  return s;
}

double evaluator::array_element(tree* t, double x) {
  paramrec* rec = params->record(t->ivalue);
  int c = compartment();
  const treevector* list = &rec->elements;
  // Elements are expanded on first use when the analysis has not locked them yet.
  if (c >= 1 && rec->regional) {
    // Regional elements are expanded up to some region. If this region is still not covered
    // afterwards, the parameter's common list is used.
    if (c > rec->expanded_regions && formulas) formulas->lock_array_param(*rec);
    if (c <= rec->region_elements.length()) list = &rec->region_elements[c];
  } else if (!rec->locked && !rec->regional && formulas) {
    formulas->lock_array_param(*rec);
  }
  int n = list->length();
  // An empty list gives 0 for whatever index, ahead of the range test.
  if (n == 0) return 0;
  // Elements count from 1 and the index is truncated: 2.9 reads element 2. NaN becomes 0 and fails
  // the range test.
  int64_t i = truncated(x);
  if (i < 1 || i > n) guarded::tree_fault(t, "Index out of range");
  return eval((*list)[static_cast<int>(i)]);
}

double evaluator::matrix_element(tree* t, double row, double col) {
  paramrec* rec = params->record(t->ivalue);
  int c = compartment();
  const treevector2* rows = &rec->rows;
  if (c >= 1 && rec->regional) {
    if (c > rec->expanded_regions && formulas) formulas->lock_matrix_param(*rec);
    if (c <= rec->region_rows.length()) rows = &rec->region_rows[c];
  } else if (!rec->locked && !rec->regional && formulas) {
    formulas->lock_matrix_param(*rec);
  }
  int64_t i = truncated(row), j = truncated(col);
  if (i < 1 || i > rows->length()) guarded::tree_fault(t, "Index out of range");
  const treevector& r = (*rows)[static_cast<int>(i)];
  // Tested against the chosen row rather than a common width, because rows may differ in length.
  // An empty matrix already fails the row test, whereas an empty array reads 0.
  if (j < 1 || j > r.length()) guarded::tree_fault(t, "Index out of range");
  return eval(r[static_cast<int>(j)]);
}

// Turns a table's axis code into a coordinate: 1 to 3 are the position, 4 is time, 5 to 99 are
// variables and 100 upward are parameters. Code 7 reads variable 3 and code 112 parameter 12.
double evaluator::table_coord(int code) {
  if (code >= 1 && code <= 3) return code == 1 ? cur_loc->point.x : code == 2 ? cur_loc->point.y : cur_loc->point.z;
  if (code == 4) return time;
  if (code >= 5 && code <= 99) {
    int v = code - 4;
    if (!values || v > values->length()) index_error(v, values ? values->length() : 0, "evaluator::table_coord");
    return cur_loc->value((*values)[v]);
  }
  if (code >= 100) return eval(params->compartment_tree(code - 100, compartment()));
  Thrower::internal_error("Illegal");
}

double evaluator::table_value(tree* t) {
  Tablevec& list = params->tables;
  if (t->ivalue < 1 || t->ivalue > list.count) index_error(t->ivalue, list.count, "evaluator::table_value");
  table& tab = list[t->ivalue];
  double p[3] = {0, 0, 0};
  // An axis with code 0 is unused and keeps the coordinate 0.
  for (int a = 0; a < 3; ++a)
    if (tab.codes[a] != 0) p[a] = table_coord(tab.codes[a]);
  if (tab.linear) {
    if (t->dsel1 == 0) return tab.linear->linterp(dpoint3{p[0], p[1], p[2]});
    if (t->dsel2 == 0) return tab.linear->derivative(dpoint3{p[0], p[1], p[2]}, t->dsel1);
    if (t->dsel1 == t->dsel2) {
      // Raised here, where the tree knows its place in the script; the table's own
      // raise has no place to name.
      if (tab.linear->dim == 3) guarded::tree_fault(t, "3D Table Curvature not implemented");
      return tab.linear->curvature(dpoint{p[0], p[1]}, t->dsel1);
    }
    return 0;
  }
  if (tab.curve) {
    // The selectors fill from the left: none set asks for the value, one for the slope, two for
    // the second derivative.
    int order = t->dsel1 == 0 ? 0 : t->dsel2 == 0 ? 1 : 2;
    return tab.curve->interp(p[0], order);
  }
  if (tab.surface) {
    dpoint q{p[0], p[1]};
    if (t->dsel1 == 0) return tab.surface->interp(q);
    // Counts how often each axis is selected. Selectors 1 and 2 give ox = 1, oy = 1; selectors 1
    // and 1 give ox = 2, oy = 0.
    int ox = (t->dsel1 == 1) + (t->dsel2 == 1), oy = (t->dsel1 == 2) + (t->dsel2 == 2);
    int order = dnurbsurf::interp8(*tab.surface, spline_work, q, tab.surface->net, std::max(ox, oy));
    // interp8 may deliver a lower order than requested; a derivative above it is 0 and has no
    // entry in the work matrix.
    if (ox > order || oy > order) return 0;
    // Entries are laid out by x order, then y order, counted from 1. With order 2, ox = 1 and oy =
    // 1 the entry is 1 * 3 + 1 + 1 = 5.
    return spline_work.m(ox * (order + 1) + oy + 1, 1);
  }
  if (tab.spline && tab.dimension >= 3) guarded::tree_fault(t, "3D Spline not implemented");
  Thrower::internal_error("Illegal");
}
