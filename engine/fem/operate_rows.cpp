// Residual rows formed on the calling thread, each the counterpart of a matrix row:
// point equations, load points, value conditions, periodic images and the edge rows
// of vertex-only variables.
#include "baselib/runtime/trace.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/operate.h"
#include "engine/fem/simplex_rows.h"
#include "engine/mesh/compmesh.h"

namespace operate {

namespace {

// Fills residual rows by placing an evaluator at a node and taking the value of a tree there.
// Point equations assign their rows, and load points add to what the cells summed. vbc_operate
// then folds periodic rows, clears value rows and adds the imposed equations, in that order, and
// simplex_operate finally replaces the edge rows of vertex-only variables. The node routines share
// the record's first evaluator, element and locator, so they must not run at the same time.
evaluator& node_evaluator(pderec* p, double time) {
  evaluator& ev = *p->evals[0];
  ev.bind(p);
  ev.time = time;
  return ev;
}

// Every point-equation variable's row at every node, from one tree list of its equation.
template <class Set>
void point_rows(pderec* p, Set&& set) {
  compmesh& m = problem_mesh(p);
  evaluator& ev = node_evaluator(p, p->time);
  element& e = *p->elements[0];
  locator& loc = *p->locators[0];
  const formulas& F = *p->formulas;
  for (int node = 1; node <= m.NODES; ++node) {
    if (!m.node_in_use(node)) continue;
    for (int v = 1; v <= p->n_fieldvars; ++v) {
      if (!p->variables[v]->point_eqs) continue;
      const int row = p->rowmap[v][node];
      // Nodes without a row skip the search for a cell, and a result of 0 leaves the row
      // untouched.
      const int cell = row > 0 ? cellpass::own_cell(p, node, v) : 0;
      if (cell == 0) continue;
      cellpass::place_at_node(p, ev, e, loc, node, cell);
      set(ev, *F.equations.items[v], v, m.CELLREG[cell], row);
    }
  }
}

}  // namespace

void node_source(pderec* p) {
  TRACE("operate::node_source");
  point_rows(p, [&](evaluator& ev, const equationrec& E, int, int r, int row) {
    // Assigning loses nothing, since in_pass keeps these variables out of the cell integrals.
    p->source[row] = cellpass::point_value(ev, tree_at(E.sources, r));
  });
}

void node_operate(pderec* p) {
  TRACE("operate::node_operate");
  point_rows(p, [&](evaluator& ev, const equationrec& E, int v, int r, int row) {
    p->operator_vec[row] = cellpass::point_value(ev, tree_at(E.volume_galerkin, r));
    // Without a time tree in this region the entry keeps the zero that operate filled in.
    if (p->timedep && p->variables[v]->time_deriv)
      if (tree* t = tree_at(E.time_galerkin, r)) p->time_operator[row] = cellpass::point_value(ev, t);
  });
}

void lbc_operate(pderec* p, double time) {
  TRACE("operate::lbc_operate");
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  evaluator& ev = node_evaluator(p, time);
  element& e = *p->elements[0];
  locator& loc = *p->locators[0];
  for (int j = 1; j <= p->load_nodes.length(); ++j) {
    const lvector& nodes = p->load_nodes[j];
    for (int i = 1; i <= nodes.length(); ++i) {
      const int row = p->rowmap[j][nodes[i]];
      if (row <= 0) continue;
      // No cell is prescribed here, so the one that comes back decides which region's tree is used
      // below.
      const int cell = cellpass::place_at_node(p, ev, e, loc, nodes[i], 0);
      if (cell == 0) continue;
      // The far side gets its own element and locator, so that those just placed at the node stay
      // as they are.
      cellpass::place_across(p, ev, *p->elements[1], *p->locators[1], nodes[i]);
      const bcrec& bc = *F.bc_table.items[p->load_bcs[j][i]];
      // A load acts on top of the integrals of the surrounding cells, hence the addition.
      p->operator_vec[row] += cellpass::point_value(ev, tree_at(bc.bc_trees, bc.region_slot(m.CELLREG[cell])));
    }
  }
}

void vbc_operate(pderec* p, double time) {
  TRACE("operate::vbc_operate");
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  dvector& u = p->operator_vec;
  // The time vector is sized only for time-dependent problems, so each access to it below depends
  // on this flag.
  const bool timed = p->timedep != 0;
  // Periodic images first: a master that is also a value node keeps its fixed row, as in the matrix.
  for (int i = 1; i <= p->periodic_nodes.length(); ++i) {
    const int pn = p->periodic_nodes[i], q = m.IMAGE[pn];
    if (q == pn || q <= 0) continue;
    const double f = map_factor(m, pn);
    for (int v = 1; v <= p->n_fieldvars; ++v) {
      const int rp = p->rowmap[v][pn], rq = p->rowmap[v][q];
      if (rp <= 0 || rq <= 0) continue;
      // With f = -1, u[rp] = 4 and u[rq] = 1, the partner's row becomes -3. The time rows are
      // folded in the same way, so both vectors keep describing the same equation.
      u[rq] += f * u[rp];
      u[rp] = 0;
      if (!timed) continue;
      p->time_operator[rq] += f * p->time_operator[rp];
      p->time_operator[rp] = 0;
    }
  }
  for (int v = 1; v <= p->value_nodes.length(); ++v)
    for (int k = 1; k <= p->value_nodes[v].length(); ++k) {
      const int r = p->rowmap[v][p->value_nodes[v][k]];
      if (r <= 0) continue;
      // A prescribed value is written into the solution by set_bvals, so its row has no defect
      // left. Rows of imposed conditions are cleared too, and the loop below builds them up from
      // zero.
      u[r] = 0;
      if (timed) p->time_operator[r] = 0;
    }
  evaluator& ev = node_evaluator(p, time);
  element& e = *p->elements[0];
  locator& loc = *p->locators[0];
  for (int a = 1; a <= p->eq_vars.length(); ++a) {
    const int k = p->eq_vars[a];
    if (k > p->value_nodes.length()) continue;
    const double S = k <= p->var_scales.length() ? p->var_scales[k] : 1.0;
    for (int i = 1; i <= p->value_nodes[k].length(); ++i) {
      const int o = p->value_nodes[k][i];
      const int bci = p->value_bcs[k][i];
      const bcrec& bc = *F.bc_table.items[bci];
      const int r = p->rowmap[k][o];
      if (r <= 0 || !imposed(bc)) continue;
      const lvector& cells = m.NODECELLS[o];
      // Each cell around the node that has a side with this condition adds its own term: two such
      // cells with values a and b give S * (a + b).
      for (int c = 1; c <= cells.length(); ++c) {
        const int cell = cells[c];
        if (!m.cell_in_use(cell) || !defined(p, k, m.CELLREG[cell])) continue;
        cellpass::place_at_node(p, ev, e, loc, o, cell);
        // bc_side reads the cell from the locator, so the node must be placed first. In one
        // dimension it returns 0 whatever the condition, which is why the test is left out there.
        if (m.dim > 1 && bc_side(p, loc, k, bci) == 0) continue;
        u[r] += S * cellpass::point_value(ev, tree_at(bc.bc_trees, bc.region_slot(m.CELLREG[cell])));
      }
    }
  }
}

}  // namespace operate

namespace coupling {

void simplex_operate(pderec* p) {
  TRACE("coupling::simplex_operate");
  compmesh& m = problem_mesh(p);
  const simplex_rows& table = simplex_rows_of(m.basis);
  if (table.count == 0) return;
  for (int a = 1; a <= p->eq_vars.length(); ++a) {
    const int v = p->eq_vars[a];
    if (!operate::nodal_variable(p, v) || !p->variables[v]->simplex) continue;
    // The variable scale, as in the matrix rows, so that a pass removes the whole defect.
    const double b = v <= p->var_scales.length() ? p->var_scales[v] : 1.0;
    const lvector& rows = p->rowmap[v];
    const dvector& u = p->solution[v];
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c) || !operate::defined(p, v, m.CELLREG[c])) continue;
      for (int k = 0; k < table.count; ++k) {
        const simplex_row& s = table.rows[k];
        const int node = m.NODIX(c, s.node);
        const int r = rows[node];
        if (r <= 0) continue;
        // The defect of a node that should lie on the line between two others: with weights 0.5,
        // end values 2 and 6, a node value of 3 and b = 1, the row gets 3 - 1 - 3 = -1. Assigning
        // instead of adding keeps an edge shared by several cells from being counted more than
        // once.
        p->operator_vec[r] = b * (u[node] - s.wm * u[m.NODIX(c, s.m)] - s.wo * u[m.NODIX(c, s.o)]);
        // The relation holds between values at one time and has no rate term.
        if (p->timedep) p->time_operator[r] = 0;
      }
    }
  }
}

}  // namespace coupling
