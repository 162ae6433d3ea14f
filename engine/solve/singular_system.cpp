// A steady system with no unique solution: the script's fault, said at the equation of
// the variable that makes it so, with what to change.
#include <string>

#include "baselib/containers/lvector2.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/equations.h"
#include "engine/expr/formulas.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "engine/record/variables.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/steady_messages.h"

namespace cgsolve {

namespace {

bool field_variable(const pderec* p, int v) {
  return v >= 1 && v <= p->variables.used && p->variables[v]->kind == 0 && v <= p->rowmap.length();
}

// The first variable of the set with an equation row that the matrix leaves empty: at
// its present values the equation does not depend on any unknown. 0 when none has.
int variable_with_empty_row(pderec* p) {
  const SparseMx& A = p->system_matrix;
  for (int i = 1; i <= p->eq_vars.length(); ++i) {
    const int v = p->eq_vars[i];
    if (!field_variable(p, v)) continue;
    const lvector& rows = p->rowmap[v];
    for (int k = 1; k <= rows.length(); ++k)
      if (const int r = rows[k]; r > 0 && r <= A.nrows && A.row_norm2(r, 0) == 0) return v;
  }
  return 0;
}

// The first field variable of the set with a prescribed value at no node: its equation
// fixes it only up to what its natural conditions leave free.
int variable_without_value(pderec* p) {
  for (int i = 1; i <= p->eq_vars.length(); ++i) {
    const int v = p->eq_vars[i];
    if (field_variable(p, v) && (v > p->value_nodes.length() || p->value_nodes[v].length() == 0)) return v;
  }
  return 0;
}

textlocator equation_of(const pderec* p, int v) {
  const formulas* f = p->formulas;
  if (f && v >= 1 && v <= f->equations.used && f->equations.items[v]->equation)
    return trees::first_place(f->equations.items[v]->equation);
  return v >= 1 && v <= p->variables.used ? p->variables[v]->loc : textlocator{};
}

}  // namespace

void refuse_singular(pderec* p) {
  TRACE("cgsolve::refuse_singular");
  std::string advice;
  int v = 0;
  if (p->nonlinear_group && (v = variable_with_empty_row(p)) != 0) {
    const char* name = p->variables[v]->name.c_str();
    advice = format_text(
        "The equation of %s does not change with %s at its start values, so Newton iteration cannot move from "
        "them:\ngive %s a start that is not zero in INITIAL VALUES.",
        name, name, name);
  } else if ((v = variable_without_value(p)) != 0) {
    const char* name = p->variables[v]->name.c_str();
    advice = format_text(
        "Variable %s has natural conditions on all its boundaries, which fix it only up to a constant:\n"
        "give it a VALUE on some boundary.",
        name);
  } else {
    v = p->eq_vars.length() > 0 ? p->eq_vars[1] : 1;
    advice = format_text("Check the equation and the boundary conditions of variable %s.",
                         v >= 1 && v <= p->variables.used ? p->variables[v]->name.c_str() : "");
  }
  Thrower::parse_error(equation_of(p, v), steady::kSolverFailed, ("\n" + advice).c_str());
}

}  // namespace cgsolve
