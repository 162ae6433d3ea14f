// Rows added after the cell pass: point equations, the global variables' own block,
// load points and the edge rows of vertex-only variables.
#include "baselib/containers/dvector2.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/operate.h"
#include "engine/fem/simplex_rows.h"
#include "engine/mesh/compmesh.h"
#include "engine/solve/coupling.h"

namespace coupling {

using operate::tree_at;
using operate::zero_tree;

// Fills the rows of point variable v node by node. Each Jacobian is evaluated with the evaluator
// placed at the node and differentiated by the values at that same node, so a row couples field
// variables only within its node, never to neighbours. Entries are added to what the rows already
// hold.
void point_matrix(pderec* p, int v) {
  TRACE("coupling::point_matrix");
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  evaluator& ev = *p->evals[0];
  element& e = *p->elements[0];
  locator& loc = *p->locators[0];
  ev.bind(p);
  ev.time = p->time;
  const equationrec& E = *F.equations.items[v];
  dvector scratch;
  for (int node = 1; node <= m.NODES; ++node) {
    // Counted before the skips below, so nodes without a row also advance it: the call comes at
    // nodes 256, 512 and so on.
    if (node % 256 == 0) pdedat::elapsed_status(p, 0);
    const int rv = p->rowmap[v][node];
    if (!m.node_in_use(node) || rv <= 0) continue;
    // Once per node, in its own cell: a pass must move the point value all the way.
    const int cell = cellpass::own_cell(p, node, v);
    if (cell == 0) continue;
    cellpass::place_at_node(p, ev, e, loc, node, cell);
    const int r = m.CELLREG[cell];
    for (int k = 1; k <= p->n_fieldvars; ++k) {
      // The column belongs to the same node as the row; a variable with no row here has no unknown
      // to differentiate by.
      const int c = p->rowmap[k][node];
      if (c <= 0) continue;
      if (tree* J = tree_at(E.volume_jacobian, r, k); !zero_tree(J)) {
        const double d = cellpass::point_derivative(ev, J, loc.node, scratch);
        if (d != 0) p->system_matrix.add_element(rv, c, d, 0);
      }
      // The test is on v, the row's variable, not on k: without a time derivative the whole row
      // stays out of the time matrix.
      if (!p->timedep || !p->variables[v]->time_deriv) continue;
      if (tree* J = tree_at(E.time_jacobian, r, k); !zero_tree(J)) {
        const double d = cellpass::point_derivative(ev, J, loc.node, scratch);
        if (d != 0) p->time_matrix.add_element(rv, c, d, 0);
      }
    }
  }
}

// Couples the globals to one another. They are numbered after the field variables and each has a
// single row, at index 1 of its map: with nf = 3, variable 5 is item 2 of the global table.
void scalar_scalar(pderec* p, dvector2& solution, double time) {
  TRACE("coupling::scalar_scalar");
  const formulas& F = *p->formulas;
  evaluator& ev = *p->evals[0];
  ev.bind(p);
  ev.values = &solution;
  ev.time = time;
  const int nf = p->n_fieldvars, nv = p->n_vars;
  for (int i = nf + 1; i <= nv; ++i) {
    const int r = p->rowmap[i][1];
    if (r <= 0) continue;
    const constraintrec& R = *F.global_table.items[i - nf];
    // The first region with a nonempty row supplies the derivatives, so each is added once rather
    // than once per region. If there is none, region stays 0 and only the time terms can
    // contribute.
    int region = 0;
    for (int c = 1; c <= R.row_table.length() && region == 0; ++c)
      if (R.row_table[c].length() > 0) region = c;
    for (int k = nf + 1; k <= nv; ++k) {
      const int col = p->rowmap[k][1];
      if (col <= 0) continue;
      if (tree* D = region ? tree_at(R.row_table, region, k) : nullptr; !zero_tree(D))
        p->system_matrix.add_element(r, col, ev.value(D), 0);
      // These trees are indexed by the global's own number, k - nf, whereas row_table above takes
      // the full variable number k.
      if (p->timedep)
        if (tree* D = tree_at(R.row_trees, k - nf); !zero_tree(D)) p->time_matrix.add_element(r, col, ev.value(D), 0);
    }
  }
}

// Adds the derivatives of each point load to the row of its node: by field values at the node, by
// globals, and by field values at the image node across a jump interface.
void lbc_matrix(pderec* p, dvector2& solution, double time) {
  TRACE("coupling::lbc_matrix");
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  evaluator& ev = *p->evals[0];
  element& e = *p->elements[0];
  locator& loc = *p->locators[0];
  ev.bind(p);
  ev.values = &solution;
  ev.time = time;
  dvector scratch;
  const nvector& active = p->eq_vars;
  for (int a = 1; a <= active.length(); ++a) {
    const int j = active[a];
    if (j > p->load_nodes.length()) continue;
    const lvector& nodes = p->load_nodes[j];
    for (int i = 1; i <= nodes.length(); ++i) {
      const int node = nodes[i];
      const int r = p->rowmap[j][node];
      if (r <= 0) continue;
      const int cell = cellpass::place_at_node(p, ev, e, loc, node, 0);
      if (cell == 0) continue;
      // Places the second element and locator on the other side; the across derivative below reads
      // that locator, so this must come first for each node.
      const int across = cellpass::place_across(p, ev, *p->elements[1], *p->locators[1], node);
      const bcrec& bc = *F.bc_table.items[p->load_bcs[j][i]];
      const int slot = bc.region_slot(m.CELLREG[cell]);
      if (slot > bc.jacobians.length()) continue;
      const treevector& row = bc.jacobians[slot];
      for (int k = 1; k <= p->n_vars; ++k) {
        tree* J = tree_at(row, k);
        if (zero_tree(J)) continue;
        const bool field = operate::nodal_variable(p, k);
        // A global has one unknown for the whole problem, hence index 1 both for its column and
        // for the derivative.
        const int c = field ? p->rowmap[k][node] : p->rowmap[k][1];
        if (c <= 0) continue;
        const double d = cellpass::point_derivative(ev, J, field ? loc.node : 1, scratch);
        if (d != 0) p->system_matrix.add_element(r, c, d, 0);
        // A load that reads the value across a jump interface by JUMP.
        const int cf = field && across > 0 ? p->rowmap[k][m.IMAGE[node]] : 0;
        // Zero for a global, for a node with nothing across, and for an image node without a row.
        if (cf <= 0) continue;
        const double df = cellpass::across_derivative(ev, J, p->locators[1]->node, scratch);
        if (df != 0) p->system_matrix.add_element(r, cf, df, 0);
      }
    }
  }
}

// Replaces rows by an interpolation constraint tying a node to two others. With b = 2 and both
// weights 0.5 the row reads 2, -1, -1, making the value the mean of the two. Because whole rows
// are cleared, this has to follow every pass that adds to them, or those terms would mix with the
// constraint.
void simplex_matrix(pderec* p) {
  TRACE("coupling::simplex_matrix");
  compmesh& m = problem_mesh(p);
  const simplex_rows& table = simplex_rows_of(m.basis);
  if (table.count == 0) return;
  cmatrix& A = p->system_matrix;
  const nvector& active = p->eq_vars;
  for (int a = 1; a <= active.length(); ++a) {
    const int v = active[a];
    if (!operate::nodal_variable(p, v) || !p->variables[v]->simplex) continue;
    // Multiplies the whole row, so it sets the row's size without changing the relation between
    // the three values.
    const double b = p->var_scales[v];
    const lvector& rows = p->rowmap[v];
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c) || !operate::defined(p, v, m.CELLREG[c])) continue;
      for (int k = 0; k < table.count; ++k) {
        const simplex_row& s = table.rows[k];
        const int r = rows[m.NODIX(c, s.node)];
        const int rm = rows[m.NODIX(c, s.m)], ro = rows[m.NODIX(c, s.o)];
        if (r <= 0) continue;
        // A node shared by several cells is visited once from each; clearing first rebuilds the
        // row instead of piling onto it.
        A.clear_row(r);
        A.store_element(r, r, b, 0);
        if (rm > 0) A.store_element(r, rm, -s.wm * b, 0);
        if (ro > 0) A.store_element(r, ro, -s.wo * b, 0);
        // The constraint has no time derivative, so terms gathered earlier for this row must go.
        if (p->timedep) p->time_matrix.clear_row(r);
      }
    }
  }
}

}  // namespace coupling
