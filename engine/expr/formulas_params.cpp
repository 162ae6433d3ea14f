// Parameter definitions expanded globally and per region; ARRAY and MATRIX parameters
// expanded and locked element by element, constant ones evaluated once.
#include <string>

#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/formulas_support.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treemods_arrays.h"
#include "engine/expr/treesimp.h"
#include "engine/record/idrec.h"

using namespace analysis;

namespace {

// The definition tree of the parameter's name entry.
tree* definition_of(const paramrec& p) { return p.name ? p.name->value : nullptr; }

// Sets the record's modifier to a compartment and back to 0 on every exit.
class compartment_scope {
 public:
  // Construction leaves the compartment as it is; callers choose it with set(), and only the
  // destructor writes without being asked. The reset is to 0, not to the value found on entry, so
  // a nested scope also leaves 0 behind for the enclosing one.
  explicit compartment_scope(modifier& m) : m_(m) {}
  ~compartment_scope() { m_.compartment = 0; }
  compartment_scope(const compartment_scope&) = delete;
  compartment_scope& operator=(const compartment_scope&) = delete;
  void set(int c) { m_.compartment = c; }

 private:
  modifier& m_;
};

tree* real_constant(double v) { return simp::number(v, nullptr); }

// Being noreturn, this lets callers test for a null element and then use it without an else
// branch.
[[noreturn]] void undefined_element(tree* at, const std::string& text) { Thrower::tree_error(at, text.c_str()); }

// The expansion of an element given by the script; it must share no node with it.
tree* expanded_element(formulas& f, tree* element) {
  // The source element stays untouched here. Callers store the result with set(), which frees the
  // tree it replaces, so a node shared by both trees would end up freed while still in use.
  tree* e = f.expand_param(element);
  if (treemods::crosslinked(*f.tree_modifier, e, element)) {
    trees::destruct(e);
    Thrower::tree_error(element, "Cross-Linked trees");
  }
  return e;
}

// A constant-flagged element becomes its value; anything else is refused.
void make_constant(formulas& f, tree*& element) {
  // if_constant takes the element by reference and may swap in its simplified form, so the error
  // below and make_real both work on the current tree, not on the one passed in.
  double v = 0;
  if (!rdexpr::if_constant(f, element, v)) Thrower::tree_error(element, "expression is not constant");
  trees::make_real(element, v);
}

}  // namespace

// Returns a new tree owned by the caller and leaves t unchanged. The work runs under the
// compartment currently set in tree_modifier, so callers set that first. Definitions are
// substituted before vector operators are expanded and derivatives taken, because a substituted
// definition can itself contain either; classification comes last, on the final shape.
tree* formulas::expand_param(const tree* t) {
  modifier& m = *tree_modifier;
  tree* x = treesimp::simplify(m, trees::copy(t));
  // A circle of definitions is raised inside the substitution, which leaves the copy whole.
  try {
    // When this throws, the assignment never happens, so x still names the copy and the handler
    // can free it before passing the error on.
    x = treemods::copy_params(m, x);
  } catch (...) {
    trees::destruct(x);
    throw;
  }
  x = treesimp::simplify(m, x);
  x = treemods::expand_vecops(m, x);
  x = treesimp::simplify(m, treedif::differ_tree(m, x));
  treeclas::classify_value(m, x);
  treemods::check_vectors(m, x);
  treeclas::classify_rhs(m, x);
  return x;
}

namespace rdexpr {

// The tree is replaced by its simplified form even when the answer is false, and value is written
// only when the answer is true. Simplifying first lets an expression that folds down to a constant
// be classed as one.
bool if_constant(formulas& f, tree*& t, double& value) {
  modifier& m = *f.tree_modifier;
  t = treesimp::simplify(m, t);
  treeclas::classify_rhs(m, t);
  treeclas::classify_value(m, t);
  // Tracing comes before the class test, so it also happens for a tree that turns out not to be
  // constant.
  params::trace_params(f.param_table, t, f.param_table.used_set);
  if (t->rhsclass != Constex) return false;
  value = f.problem->evals[0]->value(t);
  return true;
}

}  // namespace rdexpr

// Walks the parameters in the table's order, sending arrays and matrices to their own routines.
// Other parameters get a global expansion stored under region 0, then, if regional, one for each
// included region that has a definition.
void formulas::lock_params() {
  TRACE("formulas::lock_params");
  pderec* p = problem;
  modifier& m = *tree_modifier;
  m.init(p, 0, 0);
  if (formulas_level() >= 1) banner(thread_out(), "PARAMETER DEFINITIONS");
  progress_start(p, "Analyze Parameters", param_table.used);
  compartment_scope scope(m);
  for (int k = 1; k <= param_table.order.length(); ++k) {
    const int index = param_table.order[k];
    paramrec* r = param_table.record(index);
    progress_step(p);
    if (!r) continue;
    const int kind = r->name ? r->name->kind : Nullid;
    if (kind == ArrayName) {
      lock_array_param(*r);
      continue;
    }
    if (kind == MatrixName) {
      lock_matrix_param(*r);
      continue;
    }
    if (const tree* g = param_table.region_layer_tree(index, 0, 0)) {
      scope.set(0);
      params::define_expanded_param(param_table, index, 0, expand_param(g));
    }
    if (!r->regional) continue;
    for (int c = 1; c <= p->n_regions; ++c) {
      if (!includes(p, c)) continue;
      int base, layer;
      // The definition is looked up by base and layer but stored under region number c. Two
      // regions that find the same definition still get separate expansions, since each is
      // expanded with its own compartment set.
      regions_of_domain().base_and_layer(p, c, base, layer);
      const tree* d = param_table.region_layer_tree(index, base, layer);
      if (!d) continue;
      scope.set(c);
      params::define_expanded_param(param_table, index, c, expand_param(d));
    }
  }
}

// There are two sources, a whole-array expression or a script-given element list, and each is
// handled either per region or once globally. Regional work is guarded by expanded_regions and
// global work by locked, so repeated calls do not expand finished elements again.
void formulas::lock_array_param(paramrec& rec) {
  TRACE("formulas::lock_array_param");
  modifier& m = *tree_modifier;
  compartment_scope scope(m);
  tree* D = definition_of(rec);
  const char* N = rec.name_text();
  const int regions = problem->n_regions;
  auto expand_all = [&](treevector& list, bool bracketed) {
    for (int k = 1; k <= list.length(); ++k) {
      if (!list[k])
        undefined_element(D, bracketed ? format_text("Array %s Element [%d] Has No Definition.", N, k)
                                       : format_text("Array %s Element %d Has No Definition.", N, k));
      list.set(k, expand_param(list[k]));
    }
  };
  if (!rec.element_list) {
    if (D) {
      // The constant test further down reads D->rhsclass, so the class has to be set before it.
      treeclas::classify_rhs(m, D);
      treeclas::classify_value(m, D);
    }
    if (rec.regional) {
      size_table(rec.region_elements, regions);
      // Only regions not yet done are visited: with expanded_regions at 3 and 5 regions, the loop
      // handles 4 and 5, and a second call handles none. The count is raised after the loop, so an
      // error midway leaves it unchanged.
      for (int c = rec.expanded_regions + 1; c <= regions; ++c) {
        scope.set(c);
        treemods::expand_array(m, rec.region_elements[c], D);
        expand_all(rec.region_elements[c], true);
      }
      rec.expanded_regions = std::max(rec.expanded_regions, regions);
      return;
    }
    if (rec.locked) return;
    scope.set(0);
    // A constant definition is evaluated once as a whole and stored as plain numbers, skipping
    // per-element expansion. A missing D takes the other branch.
    if (D && D->rhsclass == Constex) {
      dvector values;
      problem->evals[0]->eval_array(values, D);
      rec.elements.release(true);
      rec.elements.create(values.length(), 0);
      for (int k = 1; k <= values.length(); ++k) rec.elements[k] = real_constant(values[k]);
    } else {
      treemods::expand_array(m, rec.elements, D);
      expand_all(rec.elements, true);
    }
    rec.locked = 1;
    return;
  }
  auto expand_element = [&](tree* element, int k) {
    if (!element) undefined_element(D, format_text("Array %s Element %d Has No Definition.", N, k));
    return expanded_element(*this, element);
  };
  if (rec.regional) {
    size_table(rec.region_elements, regions);
    for (int c = rec.expanded_regions + 1; c <= regions; ++c) {
      scope.set(c);
      // rec.elements stays as the unexpanded source for later regions; the expansions go into the
      // region's own list.
      treevector& list = rec.region_elements[c];
      list.resize(rec.elements.length(), 0);
      for (int k = 1; k <= rec.elements.length(); ++k) list.set(k, expand_element(rec.elements[k], k));
    }
    rec.expanded_regions = std::max(rec.expanded_regions, regions);
    return;
  }
  if (rec.locked) return;
  scope.set(0);
  for (int k = 1; k <= rec.elements.length(); ++k) {
    // Globally the expansion overwrites its own source, so the locked test above is what keeps an
    // expanded element from being expanded again.
    rec.elements.set(k, expand_element(rec.elements[k], k));
    if (rec.constant) make_constant(*this, rec.elements[k]);
  }
  rec.locked = 1;
}

// Follows the same four paths as lock_array_param, with a list of rows in place of a list of
// elements.
void formulas::lock_matrix_param(paramrec& rec) {
  TRACE("formulas::lock_matrix_param");
  modifier& m = *tree_modifier;
  compartment_scope scope(m);
  tree* D = definition_of(rec);
  const char* N = rec.name_text();
  const int regions = problem->n_regions;
  // Throws rather than returns, so the element is not used after a failed null test.
  auto undefined = [&](int i, int j) {
    undefined_element(D, format_text("Matrix %s Element [%d,%d] Has No Definition.", N, i, j));
  };
  auto expand_all = [&](treevector2& rows) {
    for (int i = 1; i <= rows.length(); ++i)
      for (int j = 1; j <= rows[i].length(); ++j) {
        if (!rows[i][j]) undefined(i, j);
        rows[i].set(j, expand_param(rows[i][j]));
      }
  };
  if (!rec.element_list) {
    if (D) {
      treeclas::classify_rhs(m, D);
      treeclas::classify_value(m, D);
    }
    if (rec.regional) {
      if (rec.region_rows.length() < regions) rec.region_rows.resize(regions, 0);
      for (int c = rec.expanded_regions + 1; c <= regions; ++c) {
        scope.set(c);
        treemods::expand_matrix(m, rec.region_rows[c], D);
        expand_all(rec.region_rows[c]);
      }
      rec.expanded_regions = std::max(rec.expanded_regions, regions);
      return;
    }
    if (rec.locked) return;
    scope.set(0);
    if (D && D->rhsclass == Constex) {
      dmatrix values;
      problem->evals[0]->eval_matrix(values, D);
      rec.rows.release(true);
      rec.rows.create(values.rows, 0);
      for (int i = 1; i <= values.rows; ++i) {
        // Rows are created one at a time before being filled: a 2 by 3 result gives two lists of
        // three constants, indexed from 1.
        rec.rows[i].create(values.cols, 0);
        for (int j = 1; j <= values.cols; ++j) rec.rows[i][j] = real_constant(values(i, j));
      }
    } else {
      treemods::expand_matrix(m, rec.rows, D);
      expand_all(rec.rows);
    }
    rec.locked = 1;
    return;
  }
  auto expand_element = [&](tree* element, int i, int j) {
    if (!element) undefined(i, j);
    return expanded_element(*this, element);
  };
  if (rec.regional) {
    if (rec.region_rows.length() < regions) rec.region_rows.resize(regions, 0);
    for (int c = rec.expanded_regions + 1; c <= regions; ++c) {
      scope.set(c);
      treevector2& rows = rec.region_rows[c];
      rows.resize(rec.rows.length(), 0);
      for (int i = 1; i <= rec.rows.length(); ++i) {
        // The width comes from the matching source row, so rows of lengths 3 and 2 keep those
        // lengths in the region's copy.
        rows[i].resize(rec.rows[i].length(), 0);
        for (int j = 1; j <= rec.rows[i].length(); ++j) rows[i].set(j, expand_element(rec.rows[i][j], i, j));
      }
    }
    rec.expanded_regions = std::max(rec.expanded_regions, regions);
    return;
  }
  if (rec.locked) return;
  scope.set(0);
  for (int i = 1; i <= rec.rows.length(); ++i)
    for (int j = 1; j <= rec.rows[i].length(); ++j) {
      rec.rows[i].set(j, expand_element(rec.rows[i][j], i, j));
      // Runs after the expansion is stored, so the slot already owns the tree if a non-constant
      // element raises an error.
      if (rec.constant) make_constant(*this, rec.rows[i][j]);
    }
  // Set only once the whole matrix has succeeded; an error in any element leaves the record
  // unlocked.
  rec.locked = 1;
}
