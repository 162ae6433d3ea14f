// Complex and vector evaluation, and the vector reductions with a scalar result.
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/cubic_spec.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/expr/paramtable.h"
#include "engine/record/guarded.h"
#include "engine/record/tree.h"

namespace {

// Grows the point store to length n, its capacity a multiple of 8.
void grow_points(dpoint3vector& v, int n) {
  // Never shortens the store, so points saved under higher numbers stay readable.
  if (v.length() >= n) return;
  // n = 9 gives (9 + 7) / 8 * 8 = 16.
  int cap = (n + 7) / 8 * 8;
  v.resize(n, cap > v.capacity() ? cap : v.capacity());
}

[[noreturn]] void scalar_components(tree* t) { guarded::tree_fault(t, "Vector requires scalar components"); }

}  // namespace

// Strict form of eval_complex for required operands: a null or non-complex tree is an error. A
// null one has no place of its own, so the node being evaluated is reported instead.
int evaluator::complex_operand(dcomplex& z, tree* t) {
  if (!t || t->valueclass != Complex) illegal_op(t ? t : node);
  return eval_complex(z, t);
}

// Evaluates a complex tree into z and returns Complex. A null tree returns 0 and leaves z
// untouched, so a caller that needs a value goes through complex_operand.
int evaluator::eval_complex(dcomplex& z, tree* t) {
  if (!t) return 0;
  tree* saved = node;
  node = t;
  if (t->valueclass != Complex) illegal_op(t);
  switch (t->opclass) {
    case unop: {
      dcomplex w;
      complex_operand(w, t->child1);
      // Squaring is written out as (re*re - im*im, 2*re*im): 3 + 4i gives -7 + 24i.
      if (t->op == negateop)
        z = {-w.re, -w.im};
      else if (t->op == square)
        z = {w.re * w.re - w.im * w.im, 2 * w.re * w.im};
      else if (t->op == passive)
        z = w;
      else
        illegal_op(t);
      break;
    }
    case binop: {
      bool lc = t->child1 && t->child1->valueclass == Complex;
      bool rc = t->child2 && t->child2->valueclass == Complex;
      int op = t->op;
      // Checked before either operand is evaluated, so the closing else of each chain below can
      // mean division alone.
      if (op != addop && op != subop && op != mulop && op != divop) illegal_op(t);
      if (lc && rc) {
        dcomplex u, w;
        eval_complex(u, t->child1);
        eval_complex(w, t->child2);
        if (op == addop)
          z = {u.re + w.re, u.im + w.im};
        else if (op == subop)
          z = {u.re - w.re, u.im - w.im};
        else if (op == mulop)
          complex_mul2(z, u.re, u.im, w.re, w.im);
        else
          complex_div2(z, u.re, u.im, w.re, w.im);
      } else if (lc) {
        // A real operand stays a plain double, so its zero imaginary part never enters the
        // arithmetic.
        dcomplex u;
        eval_complex(u, t->child1);
        double r = eval(t->child2);
        if (op == addop)
          z = {u.re + r, u.im};
        else if (op == subop)
          z = {u.re - r, u.im};
        else if (op == mulop)
          z = {u.re * r, u.im * r};
        else
          z = {u.re / r, u.im / r};
      } else if (rc) {
        double l = eval(t->child1);
        dcomplex w;
        eval_complex(w, t->child2);
        // Dividing a real by a complex multiplies by the conjugate over the squared modulus: 2 /
        // (1 + i) gives 2 / 2 = 1 and -2 / 2 = -1, that is 1 - i.
        double a = w.re, b = w.im;
        if (op == addop)
          z = {l + a, b};
        else if (op == subop)
          z = {l - a, -b};
        else if (op == mulop)
          z = {l * a, l * b};
        else
          z = {l * a / (a * a + b * b), -l * b / (a * a + b * b)};
      } else {
        illegal_op(t);
      }
      break;
    }
    case complexop: {
      dcomplex w;
      switch (t->op) {
        case complex0:
          z = {0, 0};
          break;
        case complexval: {
          double a = eval(t->child1);
          z = {a, eval(t->child2)};
          break;
        }
        case cexpf:
          complex_operand(w, t->child1);
          complex_exp(z, w.re, w.im);
          break;
        case cexpf2: {
          // The real part gets its own statement because C++ does not fix the order in which call
          // arguments are evaluated, and the order shows in the branch history and in random
          // draws.
          double a = eval(t->child1);
          complex_exp(z, a, eval(t->child2));
          break;
        }
        case conjg:
          complex_operand(w, t->child1);
          z = {w.re, -w.im};
          break;
        case clogf:
          complex_operand(w, t->child1);
          complex_log(z, w.re, w.im);
          break;
        case clog2: {
          double a = eval(t->child1);
          complex_log(z, a, eval(t->child2));
          break;
        }
        case csqrtf:
          complex_operand(w, t->child1);
          complex_sqrt(z, w.re, w.im);
          break;
        case csqrtf2: {
          double a = eval(t->child1);
          complex_sqrt(z, a, eval(t->child2));
          break;
        }
        default:
          illegal_op(t);
      }
      break;
    }
    case weirdop:
      if (t->op == ifthen) {
        branch_bits <<= 1;
        // Follows the scalar ifthen: zero selects child2 and marks the history bit, anything else
        // selects child1, and the other branch is not evaluated.
        if (eval(t->child3) == 0) {
          branch_bits |= 1;
          eval_complex(z, t->child2);
        } else {
          eval_complex(z, t->child1);
        }
      } else if (t->op == subdef) {
        eval_complex(z, t->child1);
        // Grown after the child is evaluated, since definitions inside it may grow the same store.
        grow_points(cse_points, t->ivalue);
        // Complex values share this store with vectors, with the third component unused, while
        // scalars have cse_values. One number must therefore not serve both a complex and a vector
        // definition that are in use together.
        cse_points[t->ivalue] = dpoint3{z.re, z.im, 0};
      } else if (t->op == subref) {
        if (t->ivalue < 1 || t->ivalue > cse_points.length())
          index_error(t->ivalue, cse_points.length(), "evaluator::eval_complex");
        z = {cse_points[t->ivalue].x, cse_points[t->ivalue].y};
      } else {
        illegal_op(t);
      }
      break;
    default:
      illegal_op(t);
  }
  node = saved;
  return Complex;
}

// Evaluates a whole expression with root set to its top. Afterwards root is cleared rather than
// restored, so this is for outermost calls: a nested one would leave the outer evaluation without
// its root.
int evaluator::eval_complex_root(dcomplex& z, tree* t) {
  root = t;
  int c = eval_complex(z, t);
  root = nullptr;
  return c;
}

void evaluator::unit_normal(dpoint3& n, tree* at, const char* message) {
  // A normal already held by the locator is used as it is; otherwise face_normal has to produce
  // one. The caller supplies the message because the same failure is reported differently for
  // normals and tangents.
  if (!cur_loc->normal_valid && !cur_loc->face_normal()) trap(at, message);
  n = cur_loc->normal;
}

// Evaluates t but reports a failure at the tree named by at, so the caller chooses which place in
// the script is shown. A scalar or null operand is refused.
void evaluator::vector_operand(dpoint3& v, tree* t, tree* at) {
  if (eval_vector(v, t) != 1) trap(at, kVectorRequired);
}

// Evaluates a tree into v and returns 1 for a true vector. A scalar is accepted as an x component
// and returns 0; a null tree also returns 0 but leaves v untouched. Callers that cannot accept a
// scalar must test the result, as vector_operand does.
int evaluator::eval_vector(dpoint3& v, tree* t) {
  if (!t) return 0;
  if (t->valueclass == Scalar) {
    v = dpoint3{eval(t), 0, 0};
    return 0;
  }
  if (t->valueclass != Vector) illegal_op(t);
  tree* saved = node;
  node = t;
  int result = 1;
  switch (t->opclass) {
    case leafop:
      // Parameters are the one kind of leaf that can stand for a vector; their tree decides the
      // result code.
      if (t->op != param && t->op != stageparam) illegal_op(t);
      // A vector parameter is read by its own number, without the stage offset.
      result = eval_vector(v, params->compartment_tree(t->ivalue, compartment()));
      break;
    case unop:
      if (t->op != negateop && t->op != passive) illegal_op(t);
      vector_operand(v, t->child1, t);
      if (t->op == negateop) v = -v;
      break;
    case binop: {
      bool lv = t->child1 && t->child1->valueclass == Vector;
      bool rv = t->child2 && t->child2->valueclass == Vector;
      // The allowed pairs are scalar times vector, vector times or over scalar, and vector plus or
      // minus vector. A product of two vectors is refused because vdot and vcross exist for it.
      // Operands are evaluated left to right in each case.
      if (t->op == mulop && !lv && rv) {
        double s = eval(t->child1);
        vector_operand(v, t->child2, t);
        v = s * v;
      } else if ((t->op == mulop || t->op == divop) && lv && !rv) {
        vector_operand(v, t->child1, t);
        double s = eval(t->child2);
        v = (t->op == mulop ? s : 1 / s) * v;
      } else if ((t->op == addop || t->op == subop) && lv && rv) {
        dpoint3 w;
        vector_operand(v, t->child1, t);
        vector_operand(w, t->child2, t);
        v = t->op == addop ? v + w : v - w;
      } else {
        illegal_op(t);
      }
      break;
    }
    case vectorop:
      // Cleared first: nullvector returns this as its result.
      v = dpoint3{};
      switch (t->op) {
        case vector: {
          double c[3] = {0, 0, 0};
          tree* parts[3] = {t->child1, t->child2, t->child3};
          // Parts beyond the arity and absent parts stay 0, so a two-part vector has z = 0. A part
          // that is itself a vector is refused.
          for (int k = 0; k < t->arity && k < 3; ++k) {
            if (!parts[k]) continue;
            if (parts[k]->valueclass != Scalar) scalar_components(t);
            c[k] = eval(parts[k]);
          }
          v = dpoint3{c[0], c[1], c[2]};
          break;
        }
        case nullvector:
          break;
        case unormop:
          unit_normal(v, t, kNormalOffBoundary);
          break;
        case vtcomp: {
          dpoint3 n, u;
          // The tangential part is what remains after removing the normal part. For u = (3, 4, 0)
          // and n = (0, 1, 0), the dot product is 4 and the result (3, 0, 0).
          unit_normal(n, t, kTangentOffBoundary);
          if (eval_vector(u, t->child1) != 1) illegal_op(t);
          v = u - dot(u, n) * n;
          break;
        }
        default:
          illegal_op(t);
      }
      break;
    case weirdop:
      if (t->op == ifthen) {
        branch_bits <<= 1;
        if (eval(t->child3) == 0) {
          branch_bits |= 1;
          result = eval_vector(v, t->child2);
        } else {
          result = eval_vector(v, t->child1);
        }
      } else if (t->op == subdef) {
        // The child's result code is passed on, so a definition wrapping a scalar still reports 0,
        // with its value in the x component.
        result = eval_vector(v, t->child1);
        grow_points(cse_points, t->ivalue);
        cse_points[t->ivalue] = v;
      } else if (t->op == subref) {
        // Checks that the slot exists; the definition must already have been evaluated for the
        // value to be meaningful.
        if (t->ivalue < 1 || t->ivalue > cse_points.length())
          index_error(t->ivalue, cse_points.length(), "evaluator::eval_vector");
        v = cse_points[t->ivalue];
      } else if (t->op == cubicg) {
        // A spline side wall's gradient: the segment's normal at the nearest point.
        v = spline_normal(spline_node(t), dpoint{cur_loc->point.x, cur_loc->point.y});
      } else {
        illegal_op(t);
      }
      break;
    default:
      illegal_op(t);
  }
  node = saved;
  return result;
}

// One component of a vector operand: a `vector` node gives just that component's tree.
double evaluator::component_value(tree* t, int k) {
  // Taking the part directly leaves the other components unevaluated, so their cost and faults are
  // avoided.
  if (t && t->op == vector) {
    tree* c = k == 1 ? t->child1 : k == 2 ? t->child2 : t->child3;
    // A part beyond the arity reads 0: the third component of a two-part vector, for example.
    return k <= t->arity ? eval(c) : 0;
  }
  dpoint3 v;
  eval_vector(v, t);
  return k == 1 ? v.x : k == 2 ? v.y : v.z;
}

// Picks the rules by the space dimension, since the same operator means different things in each:
// vcross is a number in the plane, 0 on a line and not accepted in space. A dimension outside 1 to
// 3 gives 0.
double evaluator::vector_scalar(tree* t) {
  tree* saved = node;
  // Set again because eval may have stepped from a plane vector to its third component after
  // recording the node.
  node = t;
  double v;
  switch (space_dimension()) {
    case 1:
      v = vector_scalar_1d(t);
      break;
    case 2:
      v = vector_scalar_2d(t);
      break;
    case 3:
      v = vector_scalar_3d(t);
      break;
    default:
      v = 0;
  }
  node = saved;
  return v;
}

double evaluator::vector_scalar_2d(tree* t) {
  dpoint3 u, w, n;
  switch (t->op) {
    case vdot:
      // vdot and vcross ignore the result code, so a scalar operand serves as a vector along x.
      // The length and boundary component rules insist on a true vector.
      eval_vector(u, t->child1);
      eval_vector(w, t->child2);
      return u.x * w.x + u.y * w.y;
    case vcross:
      eval_vector(u, t->child1);
      eval_vector(w, t->child2);
      // The z component of the cross product, signed: (1, 2) and (3, 4) give 1 * 4 - 2 * 3 = -2.
      return u.x * w.y - u.y * w.x;
    case vlength:
      vector_operand(u, t->child1, t);
      return std::sqrt(u.x * u.x + u.y * u.y);
    case vlength2:
      vector_operand(u, t->child1, t);
      return u.x * u.x + u.y * u.y;
    case vxcomp:
      return component_value(t->child1, 1);
    case vycomp:
      return component_value(t->child1, 2);
    case vncomp:
      vector_operand(u, t->child1, t);
      unit_normal(n, t, kNormalOffBoundary);
      return n.x * u.x + n.y * u.y;
    case vtcomp:
      vector_operand(u, t->child1, t);
      // As with the normal, a tangent already held is used before one is computed from the edge.
      // The result is signed and follows the tangent's direction.
      if (!cur_loc->tangent_valid && !cur_loc->edge_tangent()) trap(t, kTangentOffBoundary);
      return cur_loc->tangent.x * u.x + cur_loc->tangent.y * u.y;
    default:
      illegal_op(t);
  }
}

double evaluator::vector_scalar_3d(tree* t) {
  dpoint3 u, w, n;
  switch (t->op) {
    case vdot:
      eval_vector(u, t->child1);
      eval_vector(w, t->child2);
      return dot(u, w);
    case vlength:
      // The operand itself is passed as the place to report, where the plane rules report the
      // enclosing operator.
      vector_operand(u, t->child1, t->child1);
      return std::sqrt(dot(u, u));
    case vlength2:
      vector_operand(u, t->child1, t->child1);
      return dot(u, u);
    case vxcomp:
      return component_value(t->child1, 1);
    case vycomp:
      return component_value(t->child1, 2);
    case vzcomp:
      return component_value(t->child1, 3);
    case vncomp:
      vector_operand(u, t->child1, t->child1);
      if (!cur_loc->normal_valid) {
        // Side 0 means the point is not on a face, so face_normal has no surface to work from. A
        // normal already held skips this test.
        if (cur_loc->side == 0)
          guarded::tree_fault(t, "NORMAL() has been called, but it is unclear\nwhat reference surface is intended.");
        if (!cur_loc->face_normal()) trap(t, kNormalOffBoundary);
      }
      return dot(cur_loc->normal, u);
    case vtcomp:
      vector_operand(u, t->child1, t->child1);
      // With a known edge tangent the result is a signed component along it. Without one, the
      // length of the part of u lying in the face is returned, which has no sign.
      if (cur_loc->tangent_valid || cur_loc->edge_tangent()) return dot(cur_loc->tangent, u);
      if (!cur_loc->normal_valid && !cur_loc->face_normal()) guarded::tree_fault(t, "Tangential is Ambiguous");
      n = cur_loc->normal;
      // For u = (3, 4, 5) and n = (0, 0, 1), w is (3, 4, 0) and the result 5.
      w = u - dot(u, n) * n;
      return std::sqrt(dot(w, w));
    default:
      illegal_op(t);
  }
}

double evaluator::vector_scalar_1d(tree* t) {
  // A one-dimensional vector is its x component, which must be a scalar.
  auto first = [this](tree* operand) {
    // Unwraps a vector node to its first part, while any other operand is taken as the component
    // itself. A null operand passes the check and evaluates to 0.
    tree* c = operand && operand->op == vector ? operand->child1 : operand;
    if (c && c->valueclass != Scalar) scalar_components(c);
    return eval(c);
  };
  switch (t->op) {
    case vdot: {
      // Held in a variable so that the left operand is evaluated first; the operands of a product
      // have no fixed order in C++.
      double a = first(t->child1);
      return a * first(t->child2);
    }
    case vlength:
    case vxcomp:
    case vncomp:
      return first(t->child1);
    case vlength2: {
      double a = first(t->child1);
      return a * a;
    }
    case vcross:
    case vycomp:
    case vzcomp:
    case vtcomp:
      // There is no second direction on a line, so these are 0 and their operands are not
      // evaluated.
      return 0;
    case vector:
      return eval(t->child1);
    default:
      illegal_op(t);
  }
}
