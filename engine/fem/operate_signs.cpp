// Lookups the assembly shares (regions of variables, conditions of boundary ids, tree
// tables) and the sign of every equation.
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace operate {

// Answers the lookups that assembly repeats for each cell and works out the sign of each nodal
// equation. The tree lookups give null outside their tables, which zero_tree accepts, so callers
// can chain the two without checks of their own. equation_signs builds on them: it samples one
// cell per region at the centroid until a coefficient is nonzero, and stores the sign in eq_signs,
// where the upwinding of the cell passes reads it.
bool defined(const pderec* p, int v, int r) {
  const bvector2& flags = p->var_flags;
  // Only a zero flag rules a variable out. A region or variable beyond the table counts as
  // defined, so an empty table puts no limit on the regions.
  return v > flags.length() || r > flags[v].length() || r < 1 || flags[v][r] != 0;
}

int mesh_pass(const pderec* p, int v) {
  // Pass 1 needs a moving mesh, a time-dependent problem, a variable with both mover and divgrad
  // set, and stored old positions. If one of these is missing, the variable is assembled on the
  // current mesh.
  if (!p->MOVING || !p->timedep || v < 1 || v > p->variables.used) return 0;
  const variablerec& var = *p->variables[v];
  return var.mover > 0 && var.divgrad != 0 && p->tstate.old_positions.length() > 0 ? 1 : 0;
}

void pass_element(pderec* p, element& e, int c, int pass) {
  compmesh& m = problem_mesh(p);
  // Pass 1 keeps the cell and its basis but takes the node positions from the saved old ones.
  if (pass == 0) m.cell_element(e, c);
  else m.fill_element(e, c, m.XBASIS[c], p->tstate.old_positions);
}

int side_bcindex(pderec* p, int id, int v) {
  const compmesh& m = problem_mesh(p);
  const formulas& f = *p->formulas;
  const domain& d = *m.domain;
  // Sides without a boundary id carry no condition, and callers treat 0 as none.
  if (id <= 0) return 0;
  return m.dim == 1 ? d.joint_bcindex(id, v, f) : (m.dim == 2 ? d.edge_bcindex(id, v, f) : d.face_bcindex(id, v, f));
}

tree* tree_at(const treevector& list, int i) { return i >= 1 && i <= list.length() ? list[i] : nullptr; }

tree* tree_at(const treevector2& table, int i, int j) {
  return i >= 1 && i <= table.length() ? tree_at(table[i], j) : nullptr;
}

// Decides whether a condition is an equation in its own row or a value to write: set_bvals skips
// the conditions accepted here and vbc_operate evaluates them. Value and velocity kinds qualify
// only when coupled; a freeze condition does not.
bool imposed(const bcrec& bc) {
  if (bc.kind == imposebc) return true;
  const bool value = bc.kind == valuebc || bc.kind == valuept || bc.kind == velocitybc || bc.kind == velocitypt;
  return value && bc.coupled;
}

// Looks at the top node only and evaluates nothing, so a difference that happens to come out as
// zero is not a zero tree.
bool zero_tree(const tree* t) { return !t || t->op == realzero || (t->op == realval && t->rvalue == 0); }

namespace {

// The coefficient a Galerkin tree puts on its test and basis functions at the
// locator: the basis values sum to 1, so the sum of the array is the coefficient.
double coefficient(evaluator& ev, tree* t, dvector& a) {
  if (!t) return 0;
  switch (t->op) {
    case addop:
      // Both calls use the same array; this works because an integral sums it up before it
      // returns.
      return coefficient(ev, t->child1, a) + coefficient(ev, t->child2, a);
    case subop:
      return coefficient(ev, t->child1, a) - coefficient(ev, t->child2, a);
    case negateop:
      return -coefficient(ev, t->child1, a);
    case integral: {
      ev.eval_basis_array(a, t->child1);
      double s = 0;
      for (int i = 1; i <= a.length(); ++i) s += a[i];
      return s;
    }
    default:
      return ev.value(t);
  }
}

}  // namespace

void equation_signs(pderec* p) {
  TRACE("operate::equation_signs");
  compmesh& m = problem_mesh(p);
  const formulas& f = *p->formulas;
  evaluator& ev = *p->evals[0];
  element& e = *p->elements[0];
  locator& loc = *p->locators[0];
  ev.bind(p);
  ev.time = p->time;
  const int nv = p->n_vars;
  p->eq_signs.resize(nv);
  p->eq_signs.fill(0.0);
  if (p->eigen) p->mode = 1;
  // Kept per thread: every assembly asks for the signs, and a warm one allocates nothing.
  static thread_local dvector a;
  for (int i = 1; i <= nv && i <= f.equations.used; ++i) {
    if (!nodal_variable(p, i)) continue;
    const equationrec& E = *f.equations.items[i];
    double s = 0;
    // The search ends with the first region that gives a nonzero coefficient, so the sign is taken
    // from that region alone.
    for (int r = 1; r <= p->n_regions && s == 0; ++r) {
      if (m.domain && r <= m.domain->regions.used && m.domain->regions(r).kind != includereg) continue;
      int cell = 0;
      for (int c = 1; c <= m.NCELLS && cell == 0; ++c)
        if (m.cell_in_use(c) && m.CELLREG[c] == r) cell = c;
      if (cell == 0) continue;
      e.set_basis(m.basis);
      m.cell_element(e, cell);
      loc.set_element(e);
      loc.localize(e.centroid);
      // The trees read the element and locator through the evaluator, so both must be set before a
      // coefficient is taken.
      ev.cur_elem = &e;
      ev.cur_loc = &loc;
      if (tree* t = tree_at(E.time_jacobian, r, i); !zero_tree(t)) s = coefficient(ev, t, a);
      // Without a time term the sign comes from the upwind diffusion, reversed: a diffusion of 2
      // gives -1.
      if (s == 0)
        if (tree* d = tree_at(E.upwind_diffusion, r); !zero_tree(d)) s = -ev.value(d);
    }
    // An equation for which no region gave a coefficient keeps the sign 0.
    p->eq_signs[i] = s > 0 ? 1.0 : (s < 0 ? -1.0 : 0.0);
  }
  if (p->eigen) p->mode = 0;
}

}  // namespace operate
