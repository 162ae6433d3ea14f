// Counting and searching trees, planar coefficients and the report of an illegal operator.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "baselib/containers/nvector.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/tree_utils.h"

namespace trees {

namespace {

// Answers questions about whole trees by recursive descent: node count, earliest script position,
// largest vector, first reference to a given variable, and the coefficients of a planar
// expression. The searches treat a null tree as empty, combine the children's results through
// each_child and leave the tree unchanged. plane_coefficients instead adds into sums owned by the
// caller and ends in an error for a form it does not accept, and illegal_op prints its message
// before it throws.
bool is_variable_ref(int op) {
  return op == varble || op == vardot || op == jump || op == varrayref || op == eigvec || op == error;
}

bool is_coordinate(const tree* t) { return t && (t->op == xcoord || t->op == ycoord || t->op == zcoord); }
bool is_constant(const tree* t) { return t && (t->op == realval || t->op == realzero); }
double constant_value(const tree* t) { return t->op == realval ? t->rvalue : 0.0; }

double& coefficient(plane_sums& s, int op) { return op == xcoord ? s.x : op == ycoord ? s.y : s.z; }

}  // namespace

int count_nodes(const tree* t) {
  trees::check_stack_room(t);
  if (!t) return 0;
  int n = 1;
  each_child(t, [&](const tree* c) { n += count_nodes(c); });
  return n;
}

textlocator first_place(const tree* t) {
  trees::check_stack_room(t);
  textlocator best;
  if (!t) return best;
  if (t->loc.file) best = t->loc;
  each_child(t, [&](const tree* c) {
    const textlocator at = first_place(c);
    if (at.file && (!best.file || at.line < best.line || (at.line == best.line && at.column < best.column))) best = at;
  });
  return best;
}

int max_vector_size(const tree* t) {
  if (!t) return 0;
  int m = t->op == vector ? t->arity : 0;
  each_child(t, [&](const tree* c) { m = std::max(m, max_vector_size(c)); });
  return m;
}

tree* find_varref(tree* t, const nvector& vars) {
  trees::check_stack_room(t);
  if (!t) return nullptr;
  if (is_variable_ref(t->op) && vars.find(static_cast<uint16_t>(t->ivalue))) return t;
  tree* found = nullptr;
  each_child(t, [&](tree* c) {
    // each_child has no early exit here, so this test skips the remaining siblings once a match is
    // found and keeps the first one in pre-order.
    if (!found) found = find_varref(c, vars);
  });
  return found;
}

void illegal_op(tree* t) {
  std::string text = format_text("Expression Evaluator has encountered\nan ILLEGAL OPERATOR (%s)",
                                 treeops_display_name(t ? t->op : lastop));
  std::fprintf(thread_out(), "%s\n", text.c_str());
  Thrower::tree_error(t, text.c_str());
}

// A zero constant adds nothing, as a zero value does: z = 0 is a plane too.
void plane_coefficients(tree* t, plane_sums& s, double w) {
  if (!t) Thrower::tree_error(t, "Planar Surface Required");
  switch (t->op) {
    case realval:
    case realzero:
      s.c += w * constant_value(t);
      return;
    case xcoord:
    case ycoord:
    case zcoord:
      coefficient(s, t->op) += w;
      return;
    case negateop:
      plane_coefficients(t->child1, s, -w);
      return;
    case addop:
    case subop:
      plane_coefficients(t->child1, s, w);
      // w carries the sign and scale from above. For 2*X - (Y - 3) with w = 1, X gets 2, Y gets -1
      // and the constant gets +3.
      plane_coefficients(t->child2, s, t->op == addop ? w : -w);
      return;
    case mulop:
      // The swap stays in the tree: X*2 becomes 2*X. Only a constant times a bare coordinate is
      // accepted, so 2*(X+1) ends in the error below.
      if (is_coordinate(t->child1) && is_constant(t->child2)) std::swap(t->child1, t->child2);
      if (is_constant(t->child1) && is_coordinate(t->child2)) {
        coefficient(s, t->child2->op) += w * constant_value(t->child1);
        return;
      }
      break;
    default:
      break;
  }
  Thrower::tree_error(t, "Planar Surface Required");
}

}  // namespace trees

namespace treemods {

tree* sum3(tree* t) { return trees::sum_children(t); }

void vecops_trap(tree* t) {
  std::fputs("TRAP ILLEGAL EXPAND_VECOPS\n", thread_out());
  trees::illegal_op(t);
}

}  // namespace treemods
