// INITIAL VALUES, EQUATIONS and INITIAL EQUATIONS: values and residuals filed by
// variable, complex and vector variables split into their parts, and equation groups.
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/treemods.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"

using namespace rdsupport;

namespace {

// Variables are numbered from 1 to variables.used, and slot 0 is not accepted. An index outside
// that range raises an internal error, not a parse error, because it doesn't point to a mistake in
// the text being read.
variablerec& variable(parse_pde& p, int i) {
  pderec& r = problem(p);
  if (i < 1 || i > r.variables.used)
    Thrower::internal_error(format_text("Index Error [%d] of %d in %s", i, r.variables.used, "variables").c_str());
  return *r.variables.items[i];
}

// INITIAL EQUATIONS and EQUATIONS each tie a variable to one equation of their own.
uint8_t& associated(parse_pde& p, int i) {
  // The flag is returned by reference, so callers both test it and set it through this function.
  // THEN and FINALLY equations share has_equation with EQUATIONS, so a variable tied in one of
  // these groups is refused in the others.
  variablerec& v = variable(p, i);
  return p.section == parse_pde::kInitialEquationsSection ? v.has_initial_equation : v.has_equation;
}

void start_equations(parse_pde& p) {
  rdexpr::build_coords(p);
  pderec& r = problem(p);
  p.section = parse_pde::kEquationsSection;
  r.eq_groups.resize(1);
  r.eq_groups[1].resize(0);
  // The group pointer is taken after the resize, which may move the groups. Groups count from 1,
  // and nexteq adds to whichever group this pointer names.
  p.eq_group = &r.eq_groups[1];
  p.eq_table = &p.forms->equations;
  p.time_derivative = 0;
  r.lagrangian = 0;
}

// A divergence of the gradient of a moving variable itself marks it.
void divgrad_check(parse_pde& p, tree* e, int i) {
  // Only the divergence that find_op returns is examined. Its operand must be a gradient taken
  // directly of variable i; a gradient of a product or a sum leaves the marks unset.
  tree* d = treemods::find_op(*p.mod, e, vdiv);
  if (!d || !d->child1 || d->child1->op != grad) return;
  tree* u = d->child1->child1;
  if (u && u->op == varble && u->ivalue == i) {
    variable(p, i).divgrad = 1;
    problem(p).divgrad_mover = 1;
  }
}

void initial_value(parse_pde& p, int i, tree* t) { eqns::set_initial(p.forms->initial_values, i, t); }

}  // namespace

namespace rdexpr {

// ---- INITIAL VALUES ----

void startinit(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::startinit");
  build_coords(p);
  p.section = parse_pde::kInitialValuesSection;
}

void initial(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::initial");
  idrec* e = v[0].entry;
  tree* t = v[2].tree;
  switch (e ? e->kind : Nullid) {
    case Variable:
      initial_value(p, e->index, t);
      break;
    case ComplexVariable:
      // A complex variable occupies two consecutive indices, the real part at index and the
      // imaginary part at index + 1. The first wrap uses the tree itself and the second a copy, so
      // the two entries share no nodes.
      initial_value(p, e->index, trees::wrap(t, realpart));
      initial_value(p, e->index + 1, trees::wrap(trees::copy(t), imagpart));
      break;
    case VectorVariable: {
      bool first = true;
      for (int k = 1; k <= 3; ++k) {
        // A zero component is one the vector lacks. components counts from 1 and component_ops
        // from 0, hence k - 1. With components 1 and 3 present, the first entry gets the given
        // tree and the third a copy.
        if (e->components[k] == 0) continue;
        tree* part = first ? t : trees::copy(t);
        initial_value(p, e->components[k], trees::wrap(part, static_cast<treeops>(p.component_ops[k - 1])));
        first = false;
      }
      break;
    }
    default:
      fail(v[0], "The name of a VARIABLE is required");
  }
  // The tree now belongs to the initial values, so the value must let go of it. An unsuitable name
  // fails before this point and leaves the tree with its value.
  v[2].tree = nullptr;
  v[0].loc = v[2].loc;
}

void indexedinitial(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::indexedinitial");
  if (!v[0].entry || v[0].entry->kind != VariableArray) fail(v[0], "The name of a VARIABLE is required");
  // The array name and its subscript are resolved to the entry of a single variable, so no
  // splitting into parts is needed here.
  idrec* e = indexed_var(p, v[0], v[2]);
  initial_value(p, e->index, v[5].tree);
  v[5].tree = nullptr;
  v[0].loc = v[5].loc;
}

void initialambda(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::initialambda");
  tree* t = v[2].tree;
  v[2].tree = nullptr;
  trees::print_tree(t, thread_out(), " TREE");
  // A repeated definition replaces the earlier one, whose tree is destroyed first.
  trees::destruct(p.forms->initial_lambda);
  p.forms->initial_lambda = t;
  v[0].loc = v[2].loc;
}

void stageinit(parse_pde&, parsevalue* v, int) {
  fail(v[2], "Unsupported form\nUse DEFINITIONS to create STAGED Initializers");
}

// ---- section starts and groups ----

void starteq(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::starteq");
  start_equations(p);
}

void startlageq(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::startlageq");
  start_equations(p);
  // Set after start_equations, which clears this flag.
  problem(p).lagrangian = 1;
}

void starteuleq(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::starteuleq");
  start_equations(p);
}

void startiniteq(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::startiniteq");
  build_coords(p);
  pderec& r = problem(p);
  p.section = parse_pde::kInitialEquationsSection;
  r.initial_group.resize(0);
  p.eq_group = &r.initial_group;
  p.eq_table = &p.forms->initial_equations;
  // The table starts afresh, and with it the variables' ties to it.
  p.eq_table->release();
  // has_equation is left alone, so a variable may have both an initial equation and an ordinary
  // one.
  for (int i = 1; i <= r.variables.used; ++i) r.variables.items[i]->has_initial_equation = 0;
}

void takeequation(parse_pde&, parsevalue* v, int) { v[0].move(v[1]); }
void takeequation2(parse_pde&, parsevalue* v, int) { v[0].move(v[2]); }

void groupeq(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::groupeq");
  pderec& r = problem(p);
  if (v[1].symbol != pdesym::kw_then && v[1].symbol != pdesym::kw_finally)
    fail(v[1], "Second Equal Sign\nDid you start the equation with minus?");
  p.time_derivative = 0;
  // The group being closed must hold an equation before the next one may start, so neither THEN
  // nor FINALLY can follow an empty group.
  if (!p.eq_group || p.eq_group->length() == 0) fail(v[1], "Empty Equation List");
  if (v[1].symbol == pdesym::kw_then) {
    if (r.eigen) fail(v[1], "'THEN' equations are illegal\nin eigenvalue problems");
    p.section = parse_pde::kThenSection;
    // With one group present, n becomes 2 and the new group starts empty. The equation table stays
    // the same: groups hold only variable indices, while the equations are filed by variable.
    int n = r.eq_groups.length() + 1;
    r.eq_groups.resize(n);
    r.eq_groups[n].resize(0);
    p.eq_group = &r.eq_groups[n];
  } else {
    p.section = parse_pde::kFinallySection;
    r.final_group.resize(0);
    p.eq_group = &r.final_group;
  }
}

// ---- equations ----

void eqtag(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdexpr::eqtag");
  if (p.section != parse_pde::kEquationsSection && p.section != parse_pde::kThenSection &&
      p.section != parse_pde::kFinallySection)
    fail(v[n - 1], "This construct is not allowed here");
  // Two values mean a plain name and its tag, with no subscript to resolve. The longer form goes
  // on to look up an array element.
  if (n == 2) return;
  if (!v[0].entry || v[0].entry->kind != VariableArray) fail(v[0], "Variable Array name required");
  indexed_var(p, v[0], v[2]);
  v[0].loc = v[3].loc;
}

void equation(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::equation");
  // An equation without a tag can only belong to variable 1, so it is accepted only when the
  // problem has exactly one variable.
  if (problem(p).n_vars != 1)
    fail(v[0], "Each equation must identify its primary variable\n with the prefix 'variable_name :'");
  if (associated(p, 1)) fail(v[0], "Too Many Equations");
  nexteq(p, 1, v[0], v[1], v[0].loc, undef, false, false);
  v[0].loc = v[1].loc;
  p.time_derivative = 0;
}

void equation2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdexpr::equation2");
  idrec* e = v[0].entry;
  switch (e ? e->kind : Nullid) {
    case Variable:
      nexteq(p, e->index, v[1], v[2], v[0].loc, undef, false, false);
      break;
    // The last equation takes the sides, the ones before copy them: one refused on
    // the way leaves the sides with their values.
    case ComplexVariable:
      nexteq(p, e->index, v[1], v[2], v[0].loc, realpart, true, false);
      nexteq(p, e->index + 1, v[1], v[2], v[0].loc, imagpart, false, false);
      break;
    case VectorVariable: {
      // The last component present is found first, because it alone may take the sides. With
      // components 1 and 2 present, component 1 copies them and component 2 takes them.
      int last = 0;
      for (int k = 1; k <= 3; ++k)
        if (e->components[k] != 0) last = k;
      for (int k = 1; k <= 3; ++k) {
        if (e->components[k] == 0) continue;
        nexteq(p, e->components[k], v[1], v[2], v[0].loc, static_cast<treeops>(p.component_ops[k - 1]), k != last,
               true);
      }
      break;
    }
    default:
      fail(v[0], "The name of a VARIABLE is required");
  }
  v[0].loc = v[2].loc;
  // Cleared only after all parts are filed, since each part records the same time_derivative value
  // in its variable.
  p.time_derivative = 0;
}

void nexteq(parse_pde& p, int i, parsevalue& left, parsevalue& right, const textlocator& where, treeops wrap,
            bool copies, bool vector_check) {
  TRACE("rdexpr::nexteq");
  pderec& r = problem(p);
  if (associated(p, i)) Thrower::parse_error(where, "This Variable already has an associated Equation");
  // The equation left = right is stored as the residual left - right. held keeps ownership of it
  // while the checks below may still throw.
  tree* e = leaf(subop, 0, right.loc);
  e->child1 = copies ? trees::copy(left.tree) : left.take_tree();
  e->child2 = copies ? trees::copy(right.tree) : right.take_tree();
  held_tree held(e);
  // Classified before any wrapping, because the checks concern the equation as written, not the
  // part extracted from it for one variable.
  const int kind = treeclas::classify_value(*p.mod, held.get());
  if (vector_check && kind != Vector)
    Thrower::tree_error(held.get(), "Using a scalar equation to define a vector variable");
  // The other way round the run met a system it could not solve ("Singular Matrix", at
  // no place) or, with a vector term added to a scalar one, solved another equation.
  if (!vector_check && kind == Vector)
    Thrower::tree_error(held.get(), "Using a vector equation to define a scalar variable");
  e = held.release();
  if (wrap != undef) e = trees::wrap(e, wrap);
  p.eq_group->push(static_cast<uint16_t>(i));
  // Initial equations are counted here too, as they come through this same function.
  ++r.eq_count;
  variablerec& var = variable(p, i);
  // Global variables have a table of their own, but their initial equations, like
  // every other, stay in the initial-equation table.
  if (var.kind != 0 && p.section != parse_pde::kInitialEquationsSection) {
    // Global variables are numbered after the field variables, so the offset gives their slot:
    // with 4 field variables, variable 6 uses slot 2. The table is grown to that slot before the
    // residual is stored.
    int k = i - r.n_fieldvars;
    while (p.forms->global_table.used < k) constrn::new_constraint(p.forms->global_table);
    constrn::define_constraint(p.forms->global_table, k, e);
    var.time_deriv = p.time_derivative;
    associated(p, i) = 1;
    return;
  }
  if (var.mover > 0) divgrad_check(p, e, i);
  while (p.eq_table->used < i) eqns::new_equation(*p.eq_table);
  // The table has been grown to i by now, so equations may arrive in any order. With two slots in
  // use, an equation for variable 5 adds three before filling the fifth.
  defeq(p, e, i);
}

// No check for an existing equation is made here; nexteq does that before building the residual.
// The flag set at the end is what makes a second equation for the variable fail.
void defeq(parse_pde& p, tree* e, int i) {
  eqns::set_equation(*p.eq_table, i, e);
  variable(p, i).time_deriv = p.time_derivative;
  associated(p, i) = 1;
}

void require_equations(parse_pde& p, const textlocator& at) {
  pderec& r = problem(p);
  for (int i = 1; i <= r.n_vars; ++i) {
    // Initial equations do not count here. The first variable without an equation is the one
    // reported.
    if (variable(p, i).has_equation) continue;
    Thrower::parse_error(
        at, format_text("Variable %s is not associated with any Equation.", r.var_names[i].c_str()).c_str());
  }
}

// The end of EQUATIONS: every variable needs its equation.
void eqnum(parse_pde& p, parsevalue*, int) {
  TRACE("rdexpr::eqnum");
  textlocator at;
  // Without an open file, the error carries a default position.
  if (p.files.file) p.files.file->locate(at);
  require_equations(p, at);
}

void eqnum1(parse_pde& p, parsevalue* v, int n) { eqnum(p, v, n); }

}  // namespace rdexpr
