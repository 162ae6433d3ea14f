// Boundary conditions, the equations of global variables, constraints and initial
// values: their per-region trees, Jacobians, listings and the condition summary.
#include <cstdio>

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

// Conditions that prescribe the variable or its rate. build_bcs turns these into a coupled
// residual when the prescribed expression depends on variables.
bool value_kind(int kind) { return kind == valuebc || kind == valuept || kind == velocitybc || kind == velocitypt; }
// Conditions that build_bcs wraps in a surface integral instead of solving for the variable.
bool natural_kind(int kind) { return kind == naturalbc || kind == loadpt || kind == jumpbc; }
bool velocity_kind(int kind) { return kind == velocitybc || kind == velocitypt; }

}  // namespace

void formulas::dbbc(int b, int r, int v, const tree* t, const char* label) {
  FILE* out = thread_out();
  std::fprintf(out, "\nBC %d  REGION %d ", b, r);
  // Callers pass v = 0 for the condition itself and a variable number for one of its derivative
  // trees.
  if (v > 0) std::fprintf(out, " VARIABLE %d ", v);
  trees::print_tree(t, out, label);
}

// A region or variable of 0 is left out of the heading; build_scalars passes 0 for both when it
// lists the equation before it is split by region.
void formulas::dbscal(int k, int c, int v, const tree* t, const char* label) {
  FILE* out = thread_out();
  std::fprintf(out, "\nGLOBAL %d", k);
  if (c > 0) std::fprintf(out, "  REGION %d", c);
  if (v > 0) std::fprintf(out, "  VARIABLE %d", v);
  std::fputc('\n', out);
  trees::print_tree(t, out, label);
}

void formulas::dbcon(int k, int r, int v, const tree* t, const char* label) {
  FILE* out = thread_out();
  std::fprintf(out, "\nCONSTRAINT %d  REGION %d", k, r);
  if (v > 0) std::fprintf(out, "  VARIABLE %d", v);
  std::fputc('\n', out);
  trees::print_tree(t, out, label);
}

void formulas::db_init(int k, int r, const tree* t, const char* label) {
  FILE* out = thread_out();
  std::fprintf(out, "\nINITIAL %d  REGION %d\n", k, r);
  trees::print_tree(t, out, label);
}

// The output is split: the generic formulas go to the given file, while the list lengths and the
// per-region trees go to the thread's own log.
void formulas::print_bcdb(FILE* file) {
  FILE* log = thread_out();
  std::fprintf(file, "\n%d BOUNDARY CONDITION FORMULAS\n", bc_table.used);
  for (int i = 1; i <= bc_table.used; ++i) {
    const bcrec& b = *bc_table[i];
    std::fprintf(file, "BC FORMULA %d (COUPLED=%d)\n", i, b.coupled);
    trees::print_tree(b.formula, file, "GENERIC");
    std::fprintf(log, "LENGTHS: %d,%d,%d,%d\n", b.regions.length(), b.value_trees.length(), b.bc_trees.length(),
                 b.jacobians.length());
    std::fprintf(log, "LIMITS: %d,%d,%d,%d\n", b.regions.capacity(), b.value_trees.capacity(), b.bc_trees.capacity(),
                 b.jacobians.capacity());
    for (int j = 1; j <= b.regions.length(); ++j) {
      std::fprintf(log, "REGION %d ", b.regions[j]);
      // bc_trees holds one tree per region, so its length is shown as 1 or 0, beside the real
      // length of the region's Jacobian row.
      const int tl = j <= b.bc_trees.length() ? 1 : 0;
      const int jl = j <= b.jacobians.length() ? b.jacobians[j].length() : 0;
      const int jc = j <= b.jacobians.length() ? b.jacobians[j].capacity() : 0;
      std::fprintf(log, "LENGTHS: %d,%d\n", tl, jl);
      std::fprintf(log, "LIMITS: %d,%d\n", tl, jc);
      trees::print_tree(j <= b.bc_trees.length() ? b.bc_trees[j] : nullptr, log, "REGEQ.GENERIC");
    }
  }
}

namespace {

// The pencil is taken from the equations alone: an eigenvalue in a condition would
// stand at 0 in the matrix and drop out of the mass, and the run would give the modes
// of another problem as if they were these.
void refuse_eigenvalue(modifier& m, tree* F, const bcrec& bc) {
  const tree* found = treemods::find_op(m, F, lambda);
  if (!found) return;
  // The error points at the LAMBDA node when that node knows its file, else at the condition's
  // formula, else at a blank location.
  const textlocator at = found->loc.file ? found->loc : bc.formula ? bc.formula->loc : textlocator{};
  Thrower::parse_error(at,
                       "LAMBDA cannot stand in a boundary condition:\n"
                       "the eigenvalue of an Eigenvalue problem is taken from its EQUATIONS only");
}

}  // namespace

// Works on a fresh copy of the generic formula for each region of a condition. The copy is
// expanded and differentiated, put into the form its kind needs (surface integral, gradient
// component less value, or plain value), differentiated by each variable solved together with the
// condition's own, and, if coupled, rewritten as a residual. The result goes to bc_trees and its
// derivatives to jacobians.
void formulas::build_bcs() {
  TRACE("formulas::build_bcs");
  pderec* p = problem;
  const int level = formulas_level();
  if (level >= 1) banner(thread_out(), "BOUNDARY CONDITIONS");
  const int nv = p->n_vars;
  for (int b = 1; b <= bc_table.used; ++b) {
    bcrec& bc = *bc_table[b];
    bc.params.resize(0);
    // Traced twice for two readers: bc.params records what this condition uses, while used_set
    // gathers use over the whole script and decides what analyze_eq lists as unused.
    params::trace_params(param_table, bc.formula, bc.params);
    params::trace_params(param_table, bc.formula, param_table.used_set);
    regions_of_domain().condition_regions(p, *this, b, bc, bc.regions);
    const int n = bc.regions.length();
    // From here on the per-region lists run parallel to bc.regions: slot k belongs to region
    // bc.regions[k], not to region k. With regions 2 and 5, slot 2 is for region 5.
    size_list(bc.value_trees, n);
    size_list(bc.bc_trees, n);
    size_table(bc.jacobians, n);
    if (p->MOVING) size_table(bc.velocity_jacobians, n);
    if (p->MOVING && bc.kind == naturalbc) size_table(bc.mesh_gradients, n);
    const int var = bc.variable;
    for (int k = 1; k <= n; ++k) {
      const int r = bc.regions[k];
      // The slots of a void region stay as they were sized, with nothing built for them.
      if (is_void(p, r)) continue;
      modifier m(p, r, p->stage);
      // Held in work until it is stored, so a script error raised while it is built
      // (a division by zero) frees it.
      tree_in_work held(treemods::copy_params(m, trees::copy(bc.formula)));
      // F refers to held's own slot, so each reassignment below leaves held owning the current
      // tree. With a separate local pointer, held would go on naming a tree that a later step had
      // already consumed.
      tree*& F = held.slot();
      treesimp::simplify_in_place(m, F);
      if (p->eigen) refuse_eigenvalue(m, F, bc);
      F = treemods::expand_vecops(m, F);
      if (p->MOVING) treemods::motion_convert(m, F, p->movers, p->var_names);
      F = treemods::complex_branch(m, F);
      treeclas::classify_rhs(m, F);
      F = treedif::differ_tree(m, F);
      treesimp::simplify_in_place(m, F);
      trees::vardot_keep_dtbasis(F);
      // Copied before the kind-specific steps below, so value_trees keeps the bare prescribed
      // expression, without the surface integral, the gradient component or the residual form.
      bc.value_trees.set(k, trees::copy(F));
      treemods::find_fits(m, p->phase_lists[pderec::kOwnFits], F);
      // The flag belongs to the condition, not to the region, so once set it also holds for the
      // regions that follow in this loop.
      if (value_kind(bc.kind) && (p->COUPLEVBC || treemods::find_op(m, F, varble))) bc.coupled = 1;
      if (natural_kind(bc.kind)) {
        // A flux along a boundary takes the coordinates' weight; a load is the whole
        // amount put in at its point, as INTEGRAL counts it, and takes none: the weight
        // is 0 on the axis of a cylinder or at the centre of a sphere, where a source
        // at a point is most often put.
        tree* w = bc.kind != loadpt && p->metric.geomkind != ::cartesian && p->metric.vfactor
                      ? compose(mulop, F, trees::copy(p->metric.vfactor))
                      : F;
        F = compose(bintegral, w);
        treesimp::simplify_in_place(m, F);
      } else if (bc.kind == normalbc || bc.kind == tanglbc) {
        // A condition on the normal or tangential part of the gradient becomes the residual G - F,
        // where G is that component of grad(variable). G has to go in before the Jacobians are
        // taken, since it is what makes the residual depend on the variable itself.
        tree* G = compose(bc.kind == normalbc ? vncomp : vtcomp, compose(grad, variable_leaf(p, varble, var)));
        G = treesimp::simplify(m, treedif::differ_tree(m, treemods::expand_vecops(m, G)));
        F = compose(subop, G, F);
      }
      if (level >= 1) dbbc(b, r, 0, F, "SURFACE GALERKIN BC");
      if (p->MOVING && bc.kind == naturalbc) {
        // The true argument asks for the derivatives of an integral over boundary faces; F itself
        // is left as it is and is still used below.
        mesh_gradient(bc.mesh_gradients[k], F, r, true);
        if (level >= 1)
          for (int s = 1; s <= bc.mesh_gradients[k].length(); ++s)
            if (bc.mesh_gradients[k][s]) dbbc(b, r, s, bc.mesh_gradients[k][s], "BC MESH GRADIENT");
      }

      treevector& row = bc.jacobians[k];
      row.resize(nv, 0);
      for (int v = 1; v <= nv; ++v) {
        // Variables that share no equation group with this one get no entry here; their slot stays
        // null unless the coupled branch below fills it with zero.
        if (!common_eqset(var, v)) continue;
        // A negative number asks for the derivative by that variable. differ consumes its tree,
        // hence the copy: F is needed again for the next variable.
        tree* J = treesimp::simplify(m, treedif::differ(m, trees::copy(F), -v));
        trees::vardot_keep_dtbasis(J);
        // A derivative that still contains variables means the condition is nonlinear, so the
        // condition's variable may have to be marked.
        if (treeclas::classify_rhs(m, J) == Varex) set_nonlin(var, J, "BUILD_BCS");
        treeclas::classify_value(m, J);
        // The entries of a coupled condition are wrapped and simplified again further down, so
        // they are not marked for common subexpressions here.
        if (!bc.coupled) cse(p, J);
        // Simplification has reduced a vanishing derivative to realzero, so anything else shows
        // that the prescribed value really depends on variable v.
        if (J->op != realzero && (bc.kind == valuebc || bc.kind == valuept)) bc.coupled = 1;
        row.set(v, J);
        if (level >= 1) dbbc(b, r, v, J, "BC JACOBIAN");
      }
      if (bc.coupled) {
        // The condition becomes the residual variable - value with its Jacobians.
        tree* U = variable_leaf(p, velocity_kind(bc.kind) ? vardot : varble, var);
        // The residual gets its own copy of U, because U is stripped, differentiated or freed in
        // the branches below.
        F = compose(subop, trees::copy(U), F);
        treesimp::simplify_in_place(m, F);
        if (velocity_kind(bc.kind)) {
          treevector& vrow = bc.velocity_jacobians[k];
          vrow.resize(nv, 0);
          // Turns the rate into the plain variable so that it can be differentiated by the
          // variable's number. That derivative is kept apart in velocity_jacobians, since it
          // belongs to the rate and not to the value. For a rate of 2*u1, the velocity entry is
          // the derivative of u1 and the ordinary entry becomes -2.
          trees::strip_time_deriv(U);
          if (var >= 1 && var <= nv) {
            vrow.set(var, treedif::differ(m, U, -var));
            // The residual is the rate less the condition: the condition's own
            // dependence on the mover enters with its sign changed, as every other does.
            tree* old = row[var];
            // The slot is emptied before its tree moves into a new node, so the tree does not have
            // two owners in between.
            row[var] = nullptr;
            row[var] = old ? trees::wrap(old, negateop) : zero();
          } else {
            // differ would have consumed U; when the variable number is out of range it has to be
            // freed here.
            trees::destruct(U);
          }
        } else if (var >= 1 && var <= nv) {
          tree* old = row[var];
          row[var] = nullptr;
          row[var] = compose(subop, treedif::differ(m, U, -var), old ? old : zero());
        } else {
          trees::destruct(U);
        }
        // Completes the row for variable - value; the variable's own entry was already given its
        // sign above and is only simplified here. For u1 = 3*u2 the row arrives as 0 and 3 and
        // leaves as 1 - 0 = 1 and -3. Null slots become zero trees, so a coupled row has a tree
        // for each variable.
        for (int v = 1; v <= nv; ++v) {
          tree*& entry = row[v];
          if (v != var) entry = entry ? trees::wrap(entry, negateop) : zero();
          entry = treesimp::simplify(m, entry ? entry : zero());
        }
      }
      // The steps above changed F after its first classification, so it is classified again before
      // the common-subexpression marking.
      treeclas::classify_value(m, F);
      treemods::find_fits(m, p->phase_lists[pderec::kBcFits], F);
      cse(p, F);
      if (level >= 2) dbbc(b, r, 0, F, "CSE BC");
      // Ownership passes from held to the list. Nothing may use F after this, which is why the
      // listing comes first.
      bc.bc_trees.set(k, held.release());
    }
  }
  // Run once, after the last condition, when the list holds the fits of all of them.
  fitting::fit_closure(p, p->phase_lists[pderec::kBcFits]);
}

void formulas::summarize_bcs() {
  TRACE("formulas::summarize_bcs");
  const pderec* p = problem;
  FILE* out = thread_out();
  std::fputs("\nSUMMARIZE BOUNDARY CONDITIONS\n\n", out);
  std::fputs("    BC     COMPARTMENT              FUNCTION     COMPLEXITY    MEMORY\n", out);
  std::fprintf(out, "%s\n", std::string(70, '-').c_str());
  for (int b = 1; b <= bc_table.used; ++b) {
    const bcrec& bc = *bc_table[b];
    for (int k = 1; k <= bc.regions.length(); ++k) {
      if (is_void(p, bc.regions[k])) continue;
      // A region without a slot in bc_trees is listed with 0 nodes, not left out.
      const int n = k <= bc.bc_trees.length() ? trees::count_nodes(bc.bc_trees[k]) : 0;
      std::fprintf(out, "%6d %10d              Surf Galerkin %10d %10ld\n", b, k, n, memory(n));
      for (int v = 1; v <= p->n_vars; ++v) {
        const treevector* row = k <= bc.jacobians.length() ? &bc.jacobians[k] : nullptr;
        const int nj = row && v <= row->length() ? trees::count_nodes((*row)[v]) : 0;
        std::fprintf(out, "%6d %10d       Var %2d Surf Jacobian %10d %10ld\n", b, k, v, nj, memory(nj));
      }
    }
  }
}

// Splits each global variable's equation into a time part, handed to scalar_timedep, and the rest,
// kept as R.formula. The rest is then copied for each included region to get the region's
// derivatives by the variables.
void formulas::build_scalars() {
  TRACE("formulas::build_scalars");
  pderec* p = problem;
  const int level = formulas_level();
  scalar_equations_scope scope(p);
  if (level >= 1) banner(thread_out(), "GLOBAL VARIABLES");
  for (int k = 1; k <= global_table.used; ++k) {
    constraintrec& R = *global_table[k];
    // Global variables are numbered after the field variables: with 3 field variables, the second
    // global one is equation 5.
    const int g = p->n_fieldvars + k;
    R.problem = p;
    modifier m0(p, 0, p->stage);
    tree* T = treemods::copy_params(m0, R.formula);
    R.formula = T;
    if (p->MOVING) treemods::motion_convert(m0, T, p->movers, p->var_names);
    params::trace_params(param_table, R.formula, param_table.used_set);
    treeclas::classify_rhs(m0, T);
    treeclas::classify_value(m0, T);
    // The record lets go of the tree while the steps below take it apart; the remainder is put
    // back as R.formula once it has been rebuilt.
    R.formula = nullptr;

    T = treesimp::simplify(m0, treemods::segregate_rhs(m0, T));
    tree* L;
    tree* S;
    // A kkkrhs node holds the part that depends on the variables first and the rest second. Unlike
    // in build_equations the second part keeps its sign, because it is added back to the first and
    // not moved to the other side.
    if (T->op == kkkrhs) {
      L = T->child1 ? T->child1 : zero();
      S = treemods::expand_vecops(m0, T->child2 ? T->child2 : zero());
      // The children now belong to L and S, so they are unhooked before the split node is freed.
      T->child1 = T->child2 = nullptr;
      trees::destruct(T);
    } else {
      L = T;
      S = zero();
    }
    treeclas::classify_rhs(m0, L);
    treeclas::classify_time(m0, L);
    L = treesimp::simplify(m0, treemods::segregate_time(m0, L));
    // Without a split, the class of the whole tree decides below whether L is entirely a time
    // term, so it must be up to date.
    if (L->op != kkktime) {
      treeclas::classify_rhs(m0, L);
      treeclas::classify_time(m0, L);
    }
    tree* E;
    if (L->op == kkktime) {
      tree* time_part = L->child1 ? L->child1 : zero();
      tree* space = L->child2 ? L->child2 : zero();
      L->child1 = L->child2 = nullptr;
      trees::destruct(L);
      scalar_timedep(R, time_part, k);
      E = compose(addop, space, S);
    } else if (L->timeclass == Timex) {
      scalar_timedep(R, L, k);
      E = S;
    } else {
      E = compose(addop, L, S);
      // A time-dependent problem gets a time part even when the equation has none, so that
      // R.second and R.row_trees are built from a zero tree.
      if (p->timedep) scalar_timedep(R, zero(), k);
    }
    E = treesimp::simplify(m0, E);
    trees::vardot_keep_dtbasis(E);
    R.formula = E;
    if (level >= 1) dbscal(k, 0, 0, E, "GLOBAL SPATIAL EQUATION");

    size_table(R.row_table, p->n_regions);
    for (int c = 1; c <= p->n_regions; ++c) {
      if (!includes(p, c)) continue;
      modifier m(p, c, p->stage);
      // The equation is specialised for the region on a copy, since E is still needed for the
      // remaining regions.
      tree* Sc = treemods::expand_vecops(m, treesimp::simplify(m, treemods::copy_params(m, trees::copy(E))));
      treeclas::classify_rhs(m, Sc);
      treeclas::classify_value(m, Sc);
      treemods::find_fits(m, p->phase_lists[pderec::kOwnFits], Sc);
      R.row_table[c].resize(p->n_vars, 0);
      for (int v = 1; v <= p->n_vars; ++v) {
        if (!common_eqset(g, v)) continue;
        tree* J = treemods::expand_vecops(m, treesimp::simplify(m, treedif::differ(m, trees::copy(Sc), -v)));
        treeclas::classify_value(m, J);
        cse(p, J);
        R.row_table[c].set(v, J);
        if (level >= 1) dbscal(k, c, v, J, "VOLUME JACOBIAN");
        if (treeclas::classify_rhs(m, J) == Varex) set_nonlin(g, J, "GLOBAL_VOLJ");
      }
      trees::destruct(Sc);
    }
    // Done after the region loop, whose copies start from the formula as it was before this step.
    R.formula = treedif::differ_tree(m0, R.formula);
    installed_fits().map_constraint_fits(R);
  }
}

// Consumes T. Its derivatives by the global variables go to R.row_trees and the processed tree
// ends up in R.second, replacing and freeing the one held there.
void formulas::scalar_timedep(constraintrec& R, tree* T, int k) {
  TRACE("formulas::scalar_timedep");
  pderec* p = problem;
  const int level = formulas_level();
  const int g = p->n_fieldvars + k;
  modifier m(p, 0, p->stage);
  treeclas::classify_rhs(m, T);
  treeclas::classify_order(m, T);
  T = treesimp::simplify(m, treedif::differ_tree(m, treemods::pullup(m, T)));
  R.row_trees.resize(p->n_globalvars, 0);
  // Columns count global variables alone, so slot j stands for variable n_fieldvars + j.
  for (int j = 1; j <= p->n_globalvars; ++j) {
    const int v = p->n_fieldvars + j;
    if (!common_eqset(g, v)) continue;
    tree* J = treesimp::simplify(m, treesimp::simplify(m, treedif::differ(m, trees::copy(T), -v)));
    if (level >= 1) dbscal(k, 0, v, J, "TIME JACOBIAN");
    if (treeclas::classify_rhs(m, J) == Varex) set_nonlin(g, J, "GLOBAL_TIMEDEP");
    treeclas::classify_value(m, J);
    cse(p, J);
    R.row_trees.set(j, J);
  }
  trees::vardot_keep_dtbasis(T);
  if (level >= 1) dbscal(k, 0, 0, T, "TIME GALERKIN");
  trees::destruct(R.second);
  R.second = T;
}

// Keeps just the derivatives of each constraint by region and variable; the specialised copy is
// freed and R.formula stays as it was. There is no equation-group filter as in build_scalars: each
// variable gets an entry.
void formulas::build_constraints() {
  TRACE("formulas::build_constraints");
  pderec* p = problem;
  // The trees built after the constraints must not differentiate through integrals.
  scalar_equations_scope scope(p);
  for (int k = 1; k <= constraint_table.used; ++k) {
    constraintrec& R = *constraint_table[k];
    R.problem = p;
    size_table(R.row_table, p->n_regions);
    params::trace_params(param_table, R.formula, param_table.used_set);
    for (int c = 1; c <= p->n_regions; ++c) {
      if (!includes(p, c)) continue;
      modifier m(p, c, p->stage);
      tree* C = treemods::copy_params(m, trees::copy(R.formula));
      if (p->MOVING) treemods::motion_convert(m, C, p->movers, p->var_names);
      C = treemods::expand_vecops(m, treesimp::simplify(m, C));
      treemods::find_fits(m, p->phase_lists[pderec::kOwnFits], C);
      R.row_table[c].resize(p->n_vars, 0);
      for (int v = 1; v <= p->n_vars; ++v) {
        tree* J = treesimp::simplify(m, treedif::differ(m, trees::copy(C), -v));
        treeclas::classify_value(m, J);
        cse(p, J);
        R.row_table[c].set(v, J);
        // A constraint has no equation number of its own, so the variable it was differentiated by
        // is the one marked nonlinear.
        if (treeclas::classify_rhs(m, J) == Varex) set_nonlin(v, J, "CONSTRAINT");
      }
      trees::destruct(C);
    }
    installed_fits().map_constraint_fits(R);
  }
}

void formulas::build_init() {
  TRACE("formulas::build_init");
  pderec* p = problem;
  const int nv = p->n_vars;
  size_list(initial_values, nv);
  size_table(initial_trees, nv);
  for (int v = 1; v <= nv; ++v) {
    // A variable without an initial value starts from an explicit zero tree, which lets the region
    // loop copy it like any other.
    if (!initial_values[v]) initial_values[v] = zero();
    size_list(initial_trees[v], p->n_regions);
    params::trace_params(param_table, initial_values[v], param_table.used_set);
    for (int c = 1; c <= p->n_regions; ++c) {
      if (!includes(p, c)) continue;
      modifier m(p, c, p->stage);
      // The copy stays in w until it is filed, so that an error in the steps between does not leak
      // it.
      tree_in_work w(point_copy(m, initial_values[v]));
      treeclas::classify_value(m, w.slot());
      treemods::find_fits(m, p->phase_lists[pderec::kInitFits], w.slot());
      cse(p, w.slot());
      initial_trees[v].set(c, w.release());
    }
  }
  fitting::fit_closure(p, p->phase_lists[pderec::kInitFits]);
}
