// The analysis run and the field equations: per region and variable the residual and
// Jacobian trees in volume and surface form, nonlinearity, listings and the summary.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/fit_services.h"
#include "engine/expr/formulas.h"
#include "engine/expr/formulas_support.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"

using namespace analysis;

namespace {

// Frees the trees in its slots when its scope is left by an exception: the analysis of a
// region owns them until it files them, and a source that folds to a divide by zero raises.
class freed_on_raise {
 public:
  // Stores the addresses of the caller's pointers, not their values, so trees assigned or handed
  // on later are seen as they stand on exit. A slot must therefore be null or own its tree at each
  // point where something can raise.
  freed_on_raise(tree** a, tree** b, tree** c) : slots_{a, b, c}, raised_(std::uncaught_exceptions()) {}
  ~freed_on_raise() {
    // More exceptions in flight than at construction means that this scope is being unwound. On a
    // normal exit the slots are left alone. Comparing counts instead of testing for any exception
    // keeps this right when the analysis itself runs during another unwinding.
    if (std::uncaught_exceptions() > raised_)
      for (tree** slot : slots_) trees::destruct(*slot);
  }
  freed_on_raise(const freed_on_raise&) = delete;
  freed_on_raise& operator=(const freed_on_raise&) = delete;

 private:
  tree** slots_[3];
  int raised_;
};

// Printed by analyze_eq ahead of the tree listings, from listing level 1 up.
const char* const kPreamble[] = {
    "Equations in the following listings are presented as computation trees turned sideways.\n",
    "Columns represent levels of the tree, and are delimited by '|'\n",
    "In this representation, the expression a+b*c appears as:\n",
    "|   + |   * |   C\n",
    "            |   B\n",
    "      |   A\n",
    "Derivatives are represented by appending a dot and the differentiated coordinate.\n",
    "The operator <V> represents volume integration weighted by basis function.\n",
    "A dotted volume integral represents volume integration weighted by the indicated\n",
    "derivative of the basis function.\n",
    "The operator <S>.c represents surface integration weighted by the indicated\n",
    "direction cosine.\n",
    "Vector components are listed top to bottom as Z,Y,X, so that turning\n",
    "the tree sideways produces X,Y,Z left to right.\n\n\n",
};

// The degree of t in the leaves that `unit` takes: 0 or 1 where every term of t is at
// most linear in them, -1 where they stand squared, multiplied together, in a function,
// a divisor or a condition.
template <class Unit>
int degree(const tree* t, const Unit& unit) {
  // The walk recurses once per tree level, so the stack is checked before going deeper.
  trees::check_stack_room(t);
  if (!t) return 0;
  if (unit(t)) return 1;
  const auto below = [&](const tree* c) { return degree(c, unit); };
  switch (t->op) {
    case addop:
    case subop: {
      const int a = below(t->child1), b = below(t->child2);
      // A sum is as high as its higher term: u + 3 gives 1, and u + v also gives 1. A failure on
      // either side carries upward.
      return a < 0 || b < 0 ? -1 : std::max(a, b);
    }
    case negateop:
      return below(t->child1);
    case mulop: {
      const int a = below(t->child1), b = below(t->child2);
      // Degrees add in a product: 3*u gives 0 + 1 = 1, while u*v gives 1 + 1 = 2 and so -1.
      return a < 0 || b < 0 || a + b > 1 ? -1 : a + b;
    }
    case divop: {
      const int a = below(t->child1);
      // The divisor must be free of the leaves altogether: u/3 gives 1, 3/u gives -1.
      return a < 0 || below(t->child2) != 0 ? -1 : a;
    }
    case ifthen:
    case swageif:
    case rampif: {
      const int a = below(t->child1), b = below(t->child2);
      // The two branches count like the terms of a sum, but the third child must not contain the
      // leaves at all.
      return a < 0 || b < 0 || below(t->child3) != 0 ? -1 : std::max(a, b);
    }
    // Other operators may not have the leaves anywhere below them, not even linearly, so sin(u)
    // gives -1. A tree without them gives 0.
    default: {
      bool held = false;
      trees::each_child(t, [&](const tree* c) { held = held || below(c) != 0; });
      return held ? -1 : 0;
    }
  }
}

bool is_eigenvalue(const tree* t) { return t->op == lambda; }

// The pencil K u = lambda M u takes lambda times terms linear in the variables; setting
// lambda to 1 in any other form solves another problem. The fault in the source of an
// eigenvalue equation, or null.
const char* eigen_form_fault(const tree* S, const nvector* group) {
  // Tests the source twice, for LAMBDA and then for the variables. lambda*u passes both,
  // lambda*lambda*u fails the first, and lambda*u*u passes the first but fails the second.
  if (degree(S, is_eigenvalue) < 0)
    return "LAMBDA must stand linearly in an Eigenvalue equation:\n"
           "as lambda times terms of the variables (not squared, nor in a function or a divisor)";
  // Variables outside the equation's own group count as known values here, so products with them
  // are accepted. Without a group no variable counts.
  const auto variable = [group](const tree* t) {
    return (t->op == varble || t->op == vardot || t->op == jump || t->op == eigvec) && group &&
           group->find(static_cast<uint16_t>(t->ivalue));
  };
  if (degree(S, variable) < 0)
    return "Morvane cannot solve nonlinear Eigenvalue problems.\n"
           "(the eigenvalue multiplies terms that are not linear in the eigenfunctions)";
  return nullptr;
}

// The first group that holds the equation: INITIAL EQUATIONS, the THEN groups, FINALLY.
const nvector* group_of(const pderec* p, int i) {
  if (p->initial_group.find(static_cast<uint16_t>(i))) return &p->initial_group;
  for (int g = 1; g <= p->eq_groups.length(); ++g)
    if (p->eq_groups[g].find(static_cast<uint16_t>(i))) return &p->eq_groups[g];
  if (p->final_group.find(static_cast<uint16_t>(i))) return &p->final_group;
  return nullptr;
}

bool holds_both(const nvector& g, int i, int j) {
  return g.find(static_cast<uint16_t>(i)) && g.find(static_cast<uint16_t>(j));
}

// The two parts of a split node; an absent part is a zero constant.
tree* part(tree* split, int k) {
  // Takes child k (1 to 3) out of the split node and clears the slot, so that the caller can free
  // the node afterwards without freeing the part.
  tree*& s = k == 1 ? split->child1 : (k == 2 ? split->child2 : split->child3);
  tree* t = s ? s : new tree(0.0);
  s = nullptr;
  // Later steps recognise an empty part by the realzero operator, so a constant whose value is 0
  // is given that form.
  if (t->op == realval && t->rvalue == 0) t->op = realzero;
  return t;
}

// A fit whose argument reaches itself, through definitions or other fits, would send
// every pass that looks into fit trees round the circle for ever: refused first.
void refuse_circular_fits(formulas& f) {
  modifier m(f.problem, 0, f.problem->stage);
  nvector reached;
  for (int k = 1; k <= f.fit_table.used; ++k) {
    const tree* a = f.fit_table[k]->argument;
    // The list is emptied for each fit; a number left over from an earlier one would look like a
    // circle. If fit 1 uses fit 2 and fit 2 uses fit 1, the list for fit 1 contains 1 again and
    // the script is refused.
    reached.resize(0);
    treemods::find_fits(m, reached, const_cast<tree*>(a));
    if (reached.find(static_cast<uint16_t>(k)))
      Thrower::parse_error(a ? a->loc : textlocator{}, "Circular Reference\nA Definition Refers to Itself");
  }
}

}  // namespace

// Decides which Jacobian entries are built at all. An equation shares a set with itself as long as
// some group holds it; one that is in no group gets false even for i = j.
bool formulas::common_eqset(int i, int j) const {
  const pderec* p = problem;
  if (holds_both(p->initial_group, i, j)) return true;
  for (int g = 1; g <= p->eq_groups.length(); ++g)
    if (holds_both(p->eq_groups[g], i, j)) return true;
  return holds_both(p->final_group, i, j);
}

// Looks for variables of the first group that holds the equation; a reference to a variable of
// another group leaves the mark unset. In an eigenvalue problem a hit raises a script error, so
// callers must be ready to free the trees they hold.
void formulas::set_nonlin(int i, tree* t, const char*) {
  const nvector* group = group_of(problem, i);
  if (!group) return;
  tree* found = trees::find_varref(t, *group);
  if (!found) return;
  if (i >= 1 && i <= problem->variables.used) problem->variables[i]->nonlinear = 1;
  if (problem->eigen)
    Thrower::parse_error(found->loc,
                         "Morvane cannot solve nonlinear Eigenvalue problems.\n"
                         "(the Jacobian matrix cannot depend on eigenfunctions)");
}

void formulas::dbeqn(int i, int c, int j, const tree* t, const char* label) {
  const std::string title =
      j > 0 ? format_text("\nREGION %d %s[%d][%d]", c, label, i, j) : format_text("\nREGION %d %s[%d]", c, label, i);
  trees::print_tree(t, thread_out(), title.c_str());
}

// Runs the whole analysis in a fixed order. Circular definitions and fits are refused first, then
// parameters are locked, and then fits, equations, conditions, global equations, constraints and
// initial values are built. The builders fill used_set and the fit lists as they go, so the
// closure of the fits and the listing of unused parameters must follow them.
int formulas::analyze_eq(pderec* p) {
  TRACE("formulas::analyze_eq");
  problem = p;
  const int level = formulas_level();
  FILE* out = thread_out();
  if (level >= 1) {
    std::fputs("\n----------- EQUATION ANALYSIS ---------------\n", out);
    for (const char* line : kPreamble) std::fputs(line, out);
  }
  p->analysis_refs.Resize(0, 0);
  // The result packs two numbers, the parameter in the low 16 bits and the region above them:
  // 131077 = 2 * 65536 + 5 means parameter 5 in region 2. Zero means that no circle was found.
  if (const int r = params::param_dependencies(param_table)) {
    const int index = r & 0xffff;
    const int c = r >> 16;
    const tree* d = param_table.compartment_tree(index, c);
    const paramrec* rec = param_table.record(index);
    Thrower::parse_error(d ? d->loc : textlocator{},
                         format_text("Recursive Definition of %s", rec ? rec->name_text() : "").c_str());
  }
  refuse_circular_fits(*this);
  lock_params();
  if (level >= 1) params::print_params(param_table, out);
  params::summarize_expanded_params(param_table, out);
  if (level >= 2) params::print_expanded_params(param_table, out);

  build_fits();
  build_equations();
  summarize_equations();
  build_bcs();
  summarize_bcs();
  build_scalars();
  build_constraints();
  build_init();
  nvector& own = p->phase_lists[pderec::kOwnFits];
  // The equations, conditions, global equations and constraints have added their fits to this list
  // by now. Closing it here brings in the fits those depend on, and notints then checks the
  // completed list.
  fitting::fit_closure(p, own);
  fitting::notints(p, own);
  installed_fits().tag_movable_points(p);
  build_plots();
  if (p->CSE) cse_fits();
  summarize_fits();
  summarize_plots();

  std::fputs("\n==UNUSED== PARAMETER DEFINITIONS:\n", out);
  int column = 0;
  bool printed = false;
  for (int k = 1; k <= param_table.used; ++k) {
    // A parameter counts as used if trace_params reached it from something the builders analysed.
    if (param_table.used_set.find(static_cast<uint16_t>(k))) continue;
    params::print_pname(param_table, out, k, column);
    printed = true;
  }
  if (printed) std::fputc('\n', out);
  std::fputc('\n', out);
  return 1;
}

// For each field equation and active region, separates the source from the terms in the variables,
// and the time terms from the spatial ones. The source is filed here, time terms go to
// build_timedep, and field_equation makes the volume and surface trees from the spatial rest.
void formulas::build_equations() {
  TRACE("formulas::build_equations");
  pderec* p = problem;
  const int level = formulas_level();
  FILE* out = thread_out();
  if (level >= 1) banner(out, "EQUATIONS");
  // One slot per variable, carrying derivative trees from build_timedep to the field_equation call
  // for the same equation and region, which adds them to the volume Jacobian. What is left over is
  // freed at the end.
  treevector pass_on;
  pass_on.create(p->n_vars, 0);
  // Reset to -1 only when the number of variables has changed; otherwise the values of an earlier
  // run are kept.
  if (p->upwind_values.length() != p->n_vars) {
    p->upwind_values.resize(p->n_vars);
    p->upwind_values.fill(-1);
  }
  const int nreg = p->n_regions;
  // Whether some equation takes the eigenvalue: without it the mass is zero.
  bool pencil = false;
  progress_start(p, "Analyze Equations", p->n_fieldvars * nreg);
  for (int i = 1; i <= p->n_fieldvars && i <= equations.used; ++i) {
    equationrec& e = *equations[i];
    variablerec& var = *p->variables[i];
    // These start from the problem's switches; field_equation clears them once it meets a first-
    // or second-order term.
    var.point_eqs = p->POINTEQS;
    var.point_errs = p->POINTERRS;
    if (level >= 1)
      std::fprintf(out, "\n===============================\n     EQUATION %d  %s\n===============================\n", i,
                   var.name.c_str());
    // Applies on a moving mesh that is not already treated as Lagrangian, and not to variables
    // that are themselves movers.
    const bool lagrangianize_it = p->MOVING && !p->lagrangian && var.mover == 0;
    for (treevector* list : {&e.region_eqs, &e.sources, &e.volume_galerkin, &e.surface_galerkin})
      size_list(*list, nreg);
    size_table(e.volume_jacobian, nreg);
    size_table(e.surface_jacobian, nreg);
    if (p->MOVING) {
      size_list(e.lagrangian, nreg);
      size_table(e.lagrangian_jacobian, nreg);
      size_table(e.lagrangian_time_jacobian, nreg);
    }
    for (lvector* counts : {&e.source_counts, &e.volume_counts, &e.surface_counts}) size_counts(*counts, nreg);
    if (e.volume_jacobian_counts.length() < nreg) e.volume_jacobian_counts.resize(nreg);
    if (e.surface_jacobian_counts.length() < nreg) e.surface_jacobian_counts.resize(nreg);
    e.params.resize(0);
    params::trace_params(param_table, e.equation, e.params);
    params::trace_params(param_table, e.equation, param_table.used_set);

    for (int c = 1; c <= nreg; ++c) {
      if (!takes_part(p, c)) {
        // Skipped regions are counted too, because the total announced above is variables times
        // regions: 2 variables in 3 regions make 6 steps.
        progress_step(p);
        continue;
      }
      modifier m(p, c, p->stage);
      // A variable without an equation has an empty one.
      tree* T = e.equation ? trees::copy(e.equation) : zero();
      tree* L = nullptr;
      tree* S = nullptr;
      // Simplified in place, each slot holds a whole tree whenever a step raises.
      freed_on_raise held(&T, &L, &S);
      treeclas::classify_value(m, T);
      // Outside Cartesian geometry the equation is weighted by the volume factor. Doing so before
      // the splits gives the source, time and spatial parts the same weight; build_bcs applies the
      // same factor to natural conditions.
      if (p->metric.geomkind != ::cartesian && p->metric.vfactor) {
        T = compose(mulop, T, trees::copy(p->metric.vfactor));
        treesimp::simplify_in_place(m, T);
      }
      T = treemods::copy_params(m, T);
      treemods::motion_convert(m, T, p->movers, p->var_names);
      treesimp::simplify_in_place(m, T);
      T = treemods::complex_branch(m, T);
      treeclas::classify_value(m, T);
      treemods::find_fits(m, p->phase_lists[pderec::kOwnFits], T);
      treeclas::classify_rhs(m, T);
      if (p->eigen) {
        treesimp::simplify_in_place(m, T);
        treeclas::classify_rhs(m, T);
      }

      T = treemods::segregate_rhs(m, T);
      treesimp::simplify_in_place(m, T);
      if (T->op != kkkrhs) treeclas::classify_rhs(m, T);
      if (T->op == kkkrhs) {
        // The first part holds the terms in the variables. The second changes sign because it
        // moves to the other side: from div(k*grad(u)) + 5 the source becomes -5.
        L = part(T, 1);
        S = trees::wrap(part(T, 2), negateop);
        trees::destruct(T);
      } else if (T->rhsclass == Varex) {
        L = T;
        T = nullptr;
        S = zero();
      } else if (!active(p, i, c)) {
        trees::destruct(T);
        L = zero();
        S = zero();
      } else {
        trees::destruct(T);
        bstring caption;
        regions_of_domain().caption(p, c, caption);
        Thrower::parse_error(e.equation ? e.equation->loc : textlocator{},
                             format_text("Equation is Empty in %s", caption.c_str()).c_str());
      }

      // The source: what does not depend on the variables, moved to the other side.
      S = treemods::expand_vecops(m, S);
      treeclas::classify_rhs(m, S);
      S = treedif::differ_tree(m, S);
      if (p->eigen) {
        // One term with the eigenvalue, in whichever equation and region, is enough for the check
        // after the loops.
        if (degree(S, is_eigenvalue) > 0) pencil = true;
        if (const char* fault = eigen_form_fault(S, group_of(p, i)))
          Thrower::parse_error(e.equation ? e.equation->loc : textlocator{}, fault);
        // Must come after the checks above, which look for the LAMBDA nodes that this call
        // replaces.
        trees::set_lambda(S);
      }
      treesimp::simplify_in_place(m, S);
      treeclas::classify_value(m, S);
      // Counted before the common-subexpression marking: the summary prints this number as the
      // base complexity and counts the marked tree again for the other column.
      e.source_counts[c] = trees::count_nodes(S);
      cse(p, S);
      tree* source = trees::wrap(S, integral);
      // The tree now belongs to the integral node and then to e.sources, so the guard must no
      // longer see it.
      S = nullptr;
      store(e.sources, c, source);
      if (level >= 1) dbeqn(i, c, 0, source, "SOURCE");

      treesimp::simplify_in_place(m, L);
      L = treemods::expand_vecops(m, L);
      treemods::motion_convert(m, L, p->movers, p->var_names);
      treesimp::simplify_in_place(m, L);
      treeclas::classify_rhs(m, L);
      treesimp::simplify_in_place(m, L);
      L = treemods::dimensionalize(m, L, p->dimension);
      treeclas::classify_time(m, L);
      L = treemods::segregate_time(m, L);
      treesimp::simplify_in_place(m, L);
      // An unsplit tree is sorted by its time class just below, so its classes are brought up to
      // date first.
      if (L->op != kkktime) {
        treeclas::classify_rhs(m, L);
        treeclas::classify_time(m, L);
      }

      tree* spatial;
      if (L->op == kkktime) {
        tree* time_part = part(L, 1);
        spatial = part(L, 2);
        trees::destruct(L);
        // lagrangianize only reads the time part, whereas build_timedep consumes it, so the order
        // of these two calls cannot be swapped.
        if (lagrangianize_it) lagrangianize(e, time_part, i, c);
        build_timedep(e, time_part, i, c, pass_on);
      } else if (L->timeclass == Timex) {
        tree* time_part = L;
        L = nullptr;
        if (lagrangianize_it) lagrangianize(e, time_part, i, c);
        build_timedep(e, time_part, i, c, pass_on);
        spatial = zero();
      } else {
        // In a time-dependent problem build_timedep is called even for an equation without time
        // terms, with a zero tree.
        if (p->timedep) {
          tree* z = zero();
          treeclas::classify_rhs(m, z);
          build_timedep(e, z, i, c, pass_on);
        }
        spatial = L;
        L = nullptr;
      }
      treeclas::classify_rhs(m, spatial);
      treeclas::classify_time(m, spatial);
      // field_equation consumes the spatial tree, so the stored version has to be a copy taken
      // before the call.
      store(e.region_eqs, c, trees::copy(spatial));
      field_equation(e, spatial, i, c, pass_on);
      progress_step(p);
    }
  }
  int count = 0;
  // Counts the variables still flagged after all regions, that is, those in whose equations
  // field_equation met no derivative term.
  for (int v = 1; v <= p->n_fieldvars && v <= p->variables.used; ++v) count += p->variables[v]->point_eqs ? 1 : 0;
  p->point_eq_count = count;
  pass_on.release(true);
  // Checked after the loops, since LAMBDA may stand in just one equation or region. The message
  // points at the first equation because there is no better place to blame.
  if (p->eigen && !pencil) {
    const equationrec* first = equations.used >= 1 ? equations[1] : nullptr;
    Thrower::parse_error(first && first->equation ? first->equation->loc : textlocator{},
                         "An Eigenvalue problem needs LAMBDA in its EQUATIONS:\n"
                         "without a term lambda times the variables it has no eigenvalue to find");
  }
}

// Turns the spatial terms into the Galerkin form. They are sorted by derivative order, integrated
// by parts into a volume and a surface tree, and both are differentiated by each variable of the
// equation's groups. On a moving mesh the Lagrangian term is taken off and the mesh gradient added
// before the trees are filed.
void formulas::field_equation(equationrec& e, tree* T, int i, int c, treevector& pass_on) {
  TRACE("formulas::field_equation");
  pderec* p = problem;
  const int level = formulas_level();
  modifier m(p, c, p->stage);
  // lagrangianize has to have run for this region before the call; a null here means that there is
  // no correction to subtract.
  const tree* lag = p->MOVING && e.lagrangian.length() >= c ? e.lagrangian[c] : nullptr;
  const bool moving = lag != nullptr;
  if (moving) set_nonlin(i, const_cast<tree*>(lag), "MOVING MESH");
  // Every integral of a moving problem is taken on cells its movers move, so an equation
  // solved with a mover is nonlinear in it whatever its own form: its step matrix is
  // built again at each step, and its passes are repeated, where the nodes are.
  if (p->MOVING && !p->eigen && i <= p->variables.used) {
    const nvector* group = group_of(p, i);
    for (int k = 1; group && k <= group->length(); ++k) {
      const int v = (*group)[k];
      if (v >= 1 && v <= p->variables.used && p->variables[v]->mover > 0) p->variables[i]->nonlinear = 1;
    }
  }

  T = treemods::pullup(m, T);
  treeclas::classify_rhs(m, T);
  treeclas::classify_order(m, T);
  T = treemods::segregate_order(m, T);
  // Stays at this value when the tree is split by order; the kkkord branch below then handles it
  // without looking at the class.
  int order = NoORDERclass;
  if (T->op != kkkord) {
    treeclas::classify_rhs(m, T);
    order = treeclas::classify_order(m, T);
  }
  T = treesimp::simplify(m, T);

  tree* parts[3] = {};  // zero, first and second order
  // The split node stores the second-order part first and the zero-order part last, while parts is
  // indexed by order, hence the reversal.
  if (T->op == kkkord) {
    parts[2] = part(T, 1);
    parts[1] = part(T, 2);
    parts[0] = part(T, 3);
    trees::destruct(T);
  } else if (order >= Order0 && order <= Order2) {
    parts[order - Order0] = T;
  } else {
    const textlocator where = e.equation ? e.equation->loc : textlocator{};
    trees::destruct(T);
    if (order == Order3) Thrower::parse_error(where, "Morvane cannot model third order equations");
    Thrower::parse_error(where, "Equation analysis failed");
  }

  // A third derivative filed with the second-order terms is refused as a whole equation of it would be.
  if (tree* second = parts[2]; second && second->op != realzero) {
    treeclas::classify_rhs(m, second);
    const int o = treeclas::classify_order(m, second);
    if (o != Order2 && o != Order1 && o != Order0) {
      for (tree*& t : parts) trees::destruct(t);
      const textlocator where = e.equation ? e.equation->loc : textlocator{};
      if (o == Order3) Thrower::parse_error(where, "Morvane cannot model third order equations");
      Thrower::parse_error(where, "Equation analysis failed");
    }
  }

  tree* body = new tree(integral, 0);
  tree* flux[3] = {new tree(kkkxyz, 0), new tree(kkkxyz, 0), new tree(kkkxyz, 0)};
  tree* kept[3] = {};
  const bool upwind = p->UPWIND && !p->MOVING;
  for (int k = 0; k < 3; ++k) {
    tree* t = parts[k];
    parts[k] = nullptr;
    if (!t) continue;
    if (t->op == realzero) {
      trees::destruct(t);
      continue;
    }
    // Upwinding works from the terms as they were before integration by parts, and the steps below
    // consume t, so copies are set aside for the end of the method.
    if (upwind) kept[k] = trees::copy(t);
    // A first-order term generally makes the matrix unsymmetric, and one such equation settles it
    // for the whole problem.
    if (k == 1) p->SYMMETRIC = 0;
    // Equations with derivative terms cannot be solved point by point.
    if (k >= 1 && i <= p->variables.used) p->variables[i]->point_eqs = p->variables[i]->point_errs = 0;
    // The weak form reads the order of every node, new ones of the split included.
    t = treemods::pullup(m, t);
    treeclas::classify_rhs(m, t);
    treemods::galerkinize(m, t, body, flux[k], p->FIRSTPARTS != 0);
  }
  bool zero_order_flux = false;
  // Terms without derivatives have nothing to integrate by parts, so a flux among them means that
  // the split by order went wrong. The working trees are freed before the error is raised.
  trees::each_child(flux[0], [&](tree*) { zero_order_flux = true; });
  trees::destruct(flux[0]);
  if (zero_order_flux) {
    trees::destruct(body);
    trees::destruct(flux[1]);
    trees::destruct(flux[2]);
    for (tree* k : kept) trees::destruct(k);
    Thrower::internal_error("ZERO-ORDER BODY TERMS!");
  }
  body = treesimp::simplify(m, body);
  tree* F1 = treesimp::simplify(m, flux[1]);
  tree* F2 = treesimp::simplify(m, flux[2]);

  tree* xyz = treemods::combine_xyz(m, F1, F2, integral);
  // Integration by parts turns the integral of v div(F) into the surface integral of v F.n minus
  // the volume integral of grad(v).F. This is the volume half, hence the subtraction; the surface
  // half is built below from the same fluxes.
  tree* G = treesimp::simplify(m, xyz ? compose(subop, body, xyz) : body);
  G = treesimp::simplify(m, treedif::differ_tree(m, G));
  trees::vardot_keep_dtbasis(G);
  if (level >= 1) dbeqn(i, c, 0, G, "GALERKIN INTEGRAL");

  // combine_xyz leaves the fluxes intact, so F1 and F2 serve a second time here and are freed only
  // afterwards. Without fluxes the surface tree is a plain zero.
  tree* bxyz = treemods::combine_xyz(m, F1, F2, bintegral);
  tree* S = bxyz ? treesimp::simplify(m, bxyz) : zero();
  S = treesimp::simplify(m, treedif::differ_tree(m, S));
  trees::vardot_keep_dtbasis(S);
  if (level >= 1) dbeqn(i, c, 0, S, "SURFACE GALERKIN");
  trees::destruct(F1);
  trees::destruct(F2);

  const int nv = p->n_vars;
  e.volume_jacobian[c].resize(nv, 0);
  e.surface_jacobian[c].resize(nv, 0);
  size_counts(e.volume_jacobian_counts[c], nv);
  size_counts(e.surface_jacobian_counts[c], nv);
  // An analysis error in the loop (a nonlinear eigenvalue problem) stops the run: the
  // trees not yet stored go with it.
  tree* J = nullptr;
  tree* K = nullptr;
  try {
    for (int j = 1; j <= nv; ++j) {
      if (!common_eqset(i, j)) continue;
      J = treedif::differ(m, trees::copy(G), -j);
      if (level >= 2) dbeqn(i, c, j, J, "RAW VOLUME JACOBIAN");
      // Adds what the time terms contribute to this entry. The slot is cleared because the sum now
      // owns the tree; left in place, it would be added again for the next region.
      if (j <= pass_on.length() && pass_on[j]) {
        J = compose(addop, J, pass_on[j]);
        pass_on[j] = nullptr;
      }
      J = treesimp::simplify(m, J);
      if (level >= 1) dbeqn(i, c, j, J, "VOLUME JACOBIAN");
      // G does not yet have the Lagrangian term subtracted at this point, so its derivative is
      // taken off separately. The copy leaves the stored Jacobian intact.
      if (moving && c <= e.lagrangian_jacobian.length() && j <= e.lagrangian_jacobian[c].length() &&
          e.lagrangian_jacobian[c][j])
        J = treesimp::simplify(m, compose(subop, J, trees::copy(e.lagrangian_jacobian[c][j])));
      // A derivative that still depends on variables marks the equation's variable nonlinear. In
      // an eigenvalue problem this call can raise, which is what the handler below is for.
      if (treeclas::classify_rhs(m, J) == Varex) set_nonlin(i, J, "FIELD_VOLJ");
      treeclas::classify_value(m, J);
      e.volume_jacobian_counts[c][j] = trees::count_nodes(J);
      cse(p, J);
      e.volume_jacobian[c].set(j, J);
      if (level >= 2) dbeqn(i, c, j, J, "CSE VOLUME JACOBIAN");
      // The row owns the tree now; clearing J keeps the handler from freeing it a second time if
      // the surface part raises.
      J = nullptr;

      K = treesimp::simplify(m, treedif::differ(m, trees::copy(S), -j));
      if (treeclas::classify_rhs(m, K) == Varex) set_nonlin(i, K, "FIELD_SURFJ");
      treeclas::classify_value(m, K);
      e.surface_jacobian_counts[c][j] = trees::count_nodes(K);
      cse(p, K);
      e.surface_jacobian[c].set(j, K);
      if (level >= 1) dbeqn(i, c, j, K, "SURFACE JACOBIAN");
      K = nullptr;
    }
  } catch (...) {
    trees::destruct(J);
    trees::destruct(K);
    trees::destruct(G);
    trees::destruct(S);
    for (tree* k : kept) trees::destruct(k);
    throw;
  }
  // Only after the Jacobian loop, which has already subtracted the matching derivatives; doing it
  // earlier would count them twice.
  if (moving) G = treesimp::simplify(m, compose(subop, G, trees::copy(lag)));
  // Takes the volume tree with the Lagrangian term removed, and before the marking and filing
  // below.
  if (p->MOVING) build_mesh_gradient(e, G, i, c, false);

  treeclas::classify_value(m, G);
  e.volume_counts[c] = trees::count_nodes(G);
  cse(p, G);
  store(e.volume_galerkin, c, G);
  if (level >= 2) dbeqn(i, c, 0, G, "CSE GALERKIN INTEGRAL");
  treeclas::classify_value(m, S);
  e.surface_counts[c] = trees::count_nodes(S);
  cse(p, S);
  store(e.surface_galerkin, c, S);
  if (level >= 2) dbeqn(i, c, 0, S, "CSE SURFACE GALERKIN");

  if (i <= p->variables.used) p->variables[i]->upwinded = 0;
  // Hands over the copies set aside above; build_upwind consumes them.
  if (upwind) build_upwind(e, kept[0], kept[1], kept[2], i, c);
}

void formulas::summarize_equations() {
  TRACE("formulas::summarize_equations");
  const pderec* p = problem;
  FILE* out = thread_out();
  std::fputs("\nSUMMARIZE EQUATIONS\n\n", out);
  std::fputs("                                                    BASE         CSE\n", out);
  std::fputs(" EQUATION  COMPARTMENT              FUNCTION     COMPLEXITY  COMPLEXITY    MEMORY\n", out);
  std::fprintf(out, "%s\n", std::string(82, '-').c_str());
  // A count of -1 in the listing means that no base count was recorded for that place.
  auto count_at = [](const lvector& v, int k) { return k >= 1 && k <= v.length() ? int(v[k]) : -1; };
  auto tree_at = [](const treevector& v, int k) { return k >= 1 && k <= v.length() ? v[k] : nullptr; };
  auto row = [&](int i, int c, int j, const char* function, int base, const tree* t) {
    // Counted from the stored tree, after marking; base is the count taken before it, so the two
    // columns show what the marking saved.
    const int n = trees::count_nodes(t);
    if (j > 0)
      std::fprintf(out, "%6d %10d       Var %2d %s %10d %12d %12ld\n", i, c, j, function, base, n, memory(n));
    else
      std::fprintf(out, "%6d %10d %26s %10d %12d %12ld\n", i, c, function, base, n, memory(n));
  };
  for (int i = 1; i <= p->n_fieldvars && i <= equations.used; ++i) {
    const equationrec& e = *equations[i];
    for (int c = 1; c <= p->n_regions; ++c) {
      if (!takes_part(p, c)) continue;
      row(i, c, 0, "Source", count_at(e.source_counts, c), tree_at(e.sources, c));
      row(i, c, 0, "Galerkin", count_at(e.volume_counts, c), tree_at(e.volume_galerkin, c));
      for (int j = 1; j <= p->n_vars; ++j) {
        const bool has = c <= e.volume_jacobian.length();
        row(i, c, j, "     Jacobian",
            has && c <= e.volume_jacobian_counts.length() ? count_at(e.volume_jacobian_counts[c], j) : -1,
            has ? tree_at(e.volume_jacobian[c], j) : nullptr);
      }
      row(i, c, 0, "Surf Galerkin", count_at(e.surface_counts, c), tree_at(e.surface_galerkin, c));
      for (int j = 1; j <= p->n_vars; ++j) {
        const bool has = c <= e.surface_jacobian.length();
        row(i, c, j, "Surf Jacobian",
            has && c <= e.surface_jacobian_counts.length() ? count_at(e.surface_jacobian_counts[c], j) : -1,
            has ? tree_at(e.surface_jacobian[c], j) : nullptr);
      }
    }
  }
  // Prints the parameters that build_equations traced for each equation, in a second pass so that
  // they follow the complexity table.
  for (int i = 1; i <= p->n_fieldvars && i <= equations.used; ++i) {
    const equationrec& e = *equations[i];
    std::fprintf(out, "\nEQUATION %d PARAMETER DEPENDENCIES:\n", i);
    int column = 0;
    for (int k = 1; k <= e.params.length(); ++k) params::print_pname(param_table, out, e.params[k], column);
    if (e.params.length() > 0) std::fputc('\n', out);
  }
}
