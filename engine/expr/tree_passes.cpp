// Substitution passes over trees and the separation of time-derivative terms.
#include "baselib/runtime/thrower.h"
#include "engine/expr/tree_utils.h"

namespace trees {

namespace {

// Rewrites expression trees in place, so a caller that still needs the original must pass a copy.
// One group of passes turns chosen leaves into constants; time_terms takes time derivatives out of
// the selectors, where kTime marks them; select_varterm reduces an expression to the coefficient
// of one variable term. The last two share split_sum, which relies on the result of each visit to
// zero the side of a sum that lacks the wanted term.
constexpr int kTime = 4;

// Every leaf of the operator becomes the constant that value gives for it.
template <class Value>
void replace_leaves(tree* t, int op, Value&& value) {
  if (!t) return;
  if (t->op == op) {
    // value reads the leaf before make_real overwrites it, which set_basis needs for its look at
    // dsel1.
    make_real(t, value(t));
    return;
  }
  each_child(t, [&](tree* c) { replace_leaves(c, op, value); });
}

bool has_time(const tree* t) { return t->dsel1 == kTime || t->dsel2 == kTime; }

void remove_time(tree* t) {
  if (t->dsel1 == kTime) {
    // The other selector moves down, so (4, 1) and (1, 4) both end as (1, 0).
    t->dsel1 = t->dsel2;
    t->dsel2 = 0;
  } else if (t->dsel2 == kTime) {
    t->dsel2 = 0;
  }
}

// strip turns a time derivative into the plain variable; the other two turn it into vardot and
// differ only in how they treat febasis.
enum class time_pass { strip, keep_basis, keep_dtbasis };

// Visits both sides of a sum; when exactly one holds a time term the other becomes 0.
template <class Visit>
bool split_sum(tree* t, Visit&& visit) {
  bool l = visit(t->child1);
  // Both sides are visited before deciding, because a visit also rewrites its side.
  bool r = visit(t->child2);
  tree* other = l ? t->child2 : t->child1;
  // Stripping u_t + u reports true and false, and leaves u + 0. With no time term on either side,
  // or one on both, nothing is zeroed.
  if (l != r && other) make_real(other, 0);
  return l || r;
}

bool time_terms(tree* t, time_pass pass) {
  if (!t) return false;
  auto visit = [pass](tree* c) { return time_terms(c, pass); };
  switch (t->op) {
    case negateop:
      return visit(t->child1);
    case addop:
    case subop:
      return split_sum(t, visit);
    case varble:
    case eigvec:
      if (!has_time(t)) return false;
      if (t->dsel1 == kTime && t->dsel2 == kTime) Thrower::tree_error(t, "Illegal Second Time Derivative");
      remove_time(t);
      if (pass == time_pass::strip) return true;
      t->set_op(vardot);
      // Reports false although the node changed: in these passes only a basis leaf counts as a
      // time term, so split_sum does not zero a side on account of vardot.
      return false;
    case vardot:
      if (pass != time_pass::strip) break;
      t->set_op(varble);
      return false;
    case febasis:
      // Keeps the basis (and a time derivative in the second selector) for the mass terms.
      if (pass == time_pass::keep_basis) return t->dsel1 != kTime;
      if (!has_time(t)) return false;
      remove_time(t);
      return true;
    case mulop: {
      bool l = visit(t->child1);
      bool r = visit(t->child2);
      if (l && r && pass == time_pass::strip) Thrower::tree_error(t, "Illegal Product of Time Derivatives");
      return l || r;
    }
    default:
      break;
  }
  bool any = false;
  // visit stands first so that an earlier true cannot skip the rewriting of later children.
  each_child(t, [&](tree* c) { any = visit(c) || any; });
  return any;
}

bool is_deriv(const tree* t) { return t && t->op == deriv; }
bool is_product(const tree* t) { return t && (t->op == mulop || t->op == divop); }

}  // namespace

tree* set_staged(tree* t, double value) {
  replace_leaves(t, stageval, [value](const tree*) { return value; });
  return t;
}

void set_basis(tree* t) {
  // The undifferentiated basis becomes 1 and its derivatives 0.
  replace_leaves(t, febasis, [](const tree* leaf) { return leaf->dsel1 == 0 ? 1.0 : 0.0; });
}

void set_lambda(tree* t) {
  replace_leaves(t, lambda, [](const tree*) { return 1.0; });
}

bool strip_time_deriv(tree* t) { return time_terms(t, time_pass::strip); }
bool vardot_keep_basis(tree* t) { return time_terms(t, time_pass::keep_basis); }
bool vardot_keep_dtbasis(tree* t) { return time_terms(t, time_pass::keep_dtbasis); }

bool select_varterm(tree* t, int var, int s1, int s2) {
  if (!t) return false;
  auto visit = [=](tree* c) { return select_varterm(c, var, s1, s2); };
  switch (t->op) {
    case varble:
    case eigvec:
      // The selectors must match in order: (1, 2) does not match (2, 1).
      if (t->ivalue != var || t->dsel1 != s1 || t->dsel2 != s2) return false;
      make_real(t, 1);
      return true;
    case negateop:
    case divop:
      // A denominator is not searched, so a variable there is not found.
      return visit(t->child1);
    case addop:
    case subop:
      // Selecting plain u in 3*u_x - 2*u leaves 0 - 2*1, the coefficient with its sign.
      return split_sum(t, visit);
    case mulop: {
      bool l = visit(t->child1);
      bool r = visit(t->child2);
      return l || r;
    }
    default:
      return false;
  }
}

tree* find_deriv_factor(tree* t, int var) {
  tree* n = t;
  while (is_product(n)) {
    tree* l = n->child1;
    tree* r = n->child2;
    if (n->op == mulop) {
      // A derivative whose cofactor has Order0 is preferred, the right one first.
      if (is_deriv(r) && l && l->orderclass == Order0) return r;
      if (is_deriv(l) && r && r->orderclass == Order0) return l;
      // Without this test, deriv(v)*deriv(u) sought for u would fall through to the left factor.
      if (is_deriv(r) && r->child1 && (r->child1->op == varble || r->child1->op == eigvec) &&
          r->child1->ivalue == var)
        return r;
    }
    if (is_deriv(l)) return l;
    if (is_deriv(r)) return r;
    // When both factors are products only the left is followed.
    if (is_product(l)) n = l;
    else if (is_product(r)) n = r;
    else break;
  }
  // With no derivative found, the node where the walk stopped is overwritten with 0 and returned,
  // so the tree changes in this case.
  make_real(n, 0);
  return n;
}

}  // namespace trees
