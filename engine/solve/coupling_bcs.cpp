// Rows that replace or merge whole equations: periodic images and value conditions
// (fixed or imposed).
#include <cmath>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/solve/coupling.h"

namespace coupling {

using operate::tree_at;
using operate::zero_tree;

void pbc_matrix(pderec* p) {
  TRACE("coupling::pbc_matrix");
  p->SYMMETRIC = 0;
  compmesh& m = problem_mesh(p);
  cmatrix& A = p->system_matrix;
  cmatrix& T = p->time_matrix;
  lvector& around = m.scratch[1];
  const lvector& periodic = p->periodic_nodes;
  for (int i = 1; i <= periodic.length(); ++i) {
    const int pn = periodic[i], q = m.IMAGE[pn];
    if (q == pn || q <= 0) continue;
    around.resize(0);
    const lvector& cells = m.NODECELLS[pn];
    for (int c = 1; c <= cells.length(); ++c)
      for (int k = 1; k <= m.nodes_per_cell; ++k) {
        const int n = m.NODIX(cells[c], k);
        if (n > 0 && !around.find(n)) around.push(n);
      }
    if (!around.find(pn)) around.push(pn);
    const double f = operate::map_factor(m, pn);
    for (int a = 1; a <= p->eq_vars.length(); ++a) {
      const int v = p->eq_vars[a];
      if (!operate::nodal_variable(p, v)) continue;
      const lvector& rows = p->rowmap[v];
      const int Rs = rows[pn], Rm = rows[q];
      if (Rs <= 0 || Rm <= 0) continue;
      auto fold = [&](cmatrix& M) {
        double d = 0;
        for (int k = 1; k <= around.length(); ++k) {
          const int n = around[k];
          const int c = rows[n];
          if (c <= 0) continue;
          const double e = M.get_element(Rs, c);
          const int image = n <= m.IMAGE.length() ? m.IMAGE[n] : 0;
          // A node with an image of its own follows it: the factor applies twice.
          const bool follows = image >= 1 && image != n && rows[image] > 0;
          if (e != 0) M.add_element(Rm, follows ? rows[image] : c, follows ? e : e * f, 0);
          if (c == Rs) d = M.get_element(Rs, Rs) * f;
          else M.store_element(Rs, c, 0.0, 0);
        }
        return d;
      };
      const double d = fold(A);
      const bool timed = p->timedep && p->variables[v]->time_deriv;
      const double dT = timed ? fold(T) : 0.0;
      if (d == 0 && dT == 0) Thrower::internal_error("Empty Periodic Diagonal Element");
      A.store_element(Rs, Rm, -d, 0);
      if (timed) T.store_element(Rs, Rm, -dT, 0);
    }
  }
}

void vbc_matrix(pderec* p) {
  TRACE("coupling::vbc_matrix");
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  cmatrix& A = p->system_matrix;
  cmatrix& T = p->time_matrix;
  const nvector& active = p->eq_vars;
  for (int a = 1; a <= active.length(); ++a) {
    const int i = active[a];
    if (i > p->value_nodes.length()) continue;
    const lvector& nodes = p->value_nodes[i];
    for (int k = 1; k <= nodes.length(); ++k) {
      const int r = p->rowmap[i][nodes[k]];
      if (r <= 0) continue;
      const bool timed = p->timedep && p->variables[i]->time_deriv;
      if (operate::imposed(*F.bc_table.items[p->value_bcs[i][k]])) {
        A.clear_row(r);
        if (timed) T.clear_row(r);
      } else {
        A.fix_row(r, p->var_scales[i]);
        if (timed) T.fix_row(r, 0.0);
      }
    }
  }
  evaluator& ev = *p->evals[0];
  element& e = *p->elements[0];
  locator& loc = *p->locators[0];
  ev.bind(p);
  dvector array;
  // The row's terms of the basis array just evaluated for variable v into matrix M: one
  // value is a coefficient of v at the node itself, else one per node of the cell.
  auto add_terms = [&](auto& M, int r, int v, int o, double S) {
    if (array.length() == 1) {
      const int col = p->rowmap[v][o];
      if (col > 0 && array[1] != 0) M.add_element(r, col, array[1] * S, 0);
      return;
    }
    if (array.length() != e.nodes) return;
    for (int n = 1; n <= e.nodes; ++n) {
      const int col = p->rowmap[v][e.nodix[n]];
      if (col > 0 && array[n] != 0) M.add_element(r, col, array[n] * S, 0);
    }
  };
  for (int a = 1; a <= active.length(); ++a) {
    const int g = active[a];
    if (g > p->value_nodes.length()) continue;
    const lvector& nodes = p->value_nodes[g];
    const double S = p->var_scales[g];
    for (int k = 1; k <= nodes.length(); ++k) {
      const int o = nodes[k];
      const int bci = p->value_bcs[g][k];
      const bcrec& bc = *F.bc_table.items[bci];
      const int r = p->rowmap[g][o];
      if (r <= 0 || !operate::imposed(bc)) continue;
      const lvector& cells = m.NODECELLS[o];
      for (int c = 1; c <= cells.length(); ++c) {
        const int cell = cells[c];
        if (!m.cell_in_use(cell) || !operate::defined(p, g, m.CELLREG[cell])) continue;
        cellpass::place_at_node(p, ev, e, loc, o, cell);
        // Only cells with a side on the condition's boundary take part (every cell in 1-D).
        if (m.dim > 1 && operate::bc_side(p, loc, g, bci) == 0) continue;
        const int slot = bc.region_slot(m.CELLREG[cell]);
        if (slot > bc.jacobians.length()) continue;
        for (int v = 1; v <= p->n_vars; ++v) {
          tree* J = tree_at(bc.jacobians[slot], v);
          if (zero_tree(J)) continue;
          ev.eval_basis_array(array, J);
          if (!operate::nodal_variable(p, v)) {
            const int col = p->rowmap[v][1];
            if (col > 0 && array.length() == 1) A.add_element(r, col, array[1] * S, 0);
            continue;
          }
          add_terms(A, r, v, o, S);
        }
        // A velocity's row is an equation of the mover's rate: its derivative by the
        // rate belongs in the time matrix, or the row had no diagonal of its own.
        if (!p->timedep || slot > bc.velocity_jacobians.length()) continue;
        tree* J = tree_at(bc.velocity_jacobians[slot], g);
        if (zero_tree(J)) continue;
        ev.eval_basis_array(array, J);
        add_terms(T, r, g, o, S);
      }
    }
  }
}

}  // namespace coupling
