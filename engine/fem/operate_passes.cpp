// The source and operator vectors: cell integrals on the worker pool, each worker
// summing the rows it owns and keeping the rest for the calling thread, then the rows
// formed on the calling thread.
#include <algorithm>

#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/mrvntls.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/cell_shares.h"
#include "engine/fem/operate.h"
#include "engine/fem/simplex_rows.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/runpage.h"

namespace operate {

namespace {

// Forms the source and operator vectors in two stages. build_source and operate size and zero
// their vectors, then sum_cells hands ranges of cells to cell_source or cell_operate, which
// integrate the equations' trees over each cell and pass the entries to a share. Once the workers
// have ended, replay_sums adds the entries they kept. The calling thread then completes the rows
// of point equations, global variables, constraints and boundary conditions; these steps must
// follow the cell sums because several of them overwrite or move what was summed.
void add_element_vector(cellpass::share& hand, dvector& to, int slot, const dmatrix& M, const element& e,
                        const lvector& rows) {
  // Both bounds count: a matrix with fewer rows than the element has nodes leaves the other nodes
  // without a term.
  for (int a = 1; a <= e.nodes && a <= M.rows; ++a) {
    // A row of zero or less means that this variable has no equation at the node, so its integral
    // is dropped.
    const int r = rows[e.nodix[a]];
    if (r > 0) hand.add(to, slot, r, M(a, 1));
  }
}

// The variable's upwinded test functions in this cell, or none.
void set_upwind(pderec* p, evaluator& ev, const equationrec& E, int v, int r) {
  // tree_at gives null for a region without an entry, so a variable marked upwinded still gets
  // plain test functions where it has no velocity tree. The sign used below is the one
  // equation_signs stores in eq_signs, so that has to be set beforehand.
  tree* wind = p->variables[v]->upwinded ? tree_at(E.upwind_velocity, r) : nullptr;
  if (wind) ev.upwind_basis(tree_at(E.upwind_diffusion, r), wind, p->eq_signs[v]);
  else ev.upwinded = 0;
}

// Point-equation variables are kept out because node_source and node_operate assign their rows
// from values at the nodes and would overwrite any cell integral.
bool in_pass(pderec* p, int v, int r) {
  return nodal_variable(p, v) && defined(p, v, r) && !p->variables[v]->point_eqs;
}

// The last mesh pass the active variables need: 1 when some is assembled where the nodes stood.
int last_pass(const pderec* p) {
  // mesh_pass gives 0 or 1, so the first variable with 1 settles the answer. Without one, each
  // cell is set up and integrated once only.
  for (int a = 1; a <= p->eq_vars.length(); ++a)
    if (mesh_pass(p, p->eq_vars[a]) > 0) return 1;
  return 0;
}

void prepare(pderec* p, mrvnTLS& engine, double time) {
  for (int k = 0; k < 2; ++k) {
    engine.evaluators[k].values = &p->solution;
    engine.evaluators[k].time = time;
  }
}

// Row p's entry moves onto its partner q (times the factor) and leaves p empty.
void fold(dvector& v, int rp, int rq, double f) {
  // The add has to come before the clear: with v[rp] = 3, v[rq] = 5 and f = -1, v[rq] becomes 2
  // and v[rp] 0. The two rows must differ, or the entry would be lost.
  v[rq] += f * v[rp];
  v[rp] = 0;
}

}  // namespace

// Each cell is set up once per mesh pass, and a variable is integrated only in the pass that
// mesh_pass names for it, so its source is counted once even when there are two passes.
void cell_source(pderec* p, OperatePacket& packet, int first, int last, int worker) {
  TRACE("operate::cell_source");
  if (last < first) return;
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  mrvnTLS& engine = cellpass::bound_engine(p);
  prepare(p, engine, packet.time);
  evaluator& ev = engine.evaluators[0];
  element& e = engine.elements[0];
  cellpass::share hand(p, packet.rows, worker);
  dvector& sum = *packet.sum;
  const int mask = p->progress_mask;
  dmatrix& M = engine.pass_matrix;
  // Follows the tree being evaluated, so that the handler below can tell record_failure which one
  // failed.
  tree* current = nullptr;
  int counter = 0;
  const int passes = last_pass(p);
  try {
    for (int c = first; c <= last; ++c) {
      if (!m.cell_in_use(c)) continue;
      // The mask works as a bit test and so must be a power of two less one. With mask 63, the
      // 64th, 128th and later cells in use each report 64 cells and give an interrupt the chance
      // to stop the pass.
      if ((++counter & mask) == 0) {
        if (p->progress) p->progress->increment(mask + 1);
        pdedat::test_interrupt(p);
      }
      const int r = m.CELLREG[c];
      for (int pass = 0; pass <= passes; ++pass) {
        // The element is filled again for each pass because the node positions differ; the volume
        // points are taken from it and so have to follow.
        pass_element(p, e, c, pass);
        ev.volume_points(e, e.basis);
        for (int a = 1; a <= p->eq_vars.length(); ++a) {
          const int i = p->eq_vars[a];
          if (!in_pass(p, i, r) || mesh_pass(p, i) != pass) continue;
          const equationrec& E = *F.equations.items[i];
          tree* S = tree_at(E.sources, r);
          if (zero_tree(S)) continue;
          set_upwind(p, ev, E, i, r);
          current = S;
          ev.element_vector(M, S);
          add_element_vector(hand, sum, 0, M, e, p->rowmap[i]);
        }
        // The upwinding of the last variable stays in the evaluator until it is cleared, so it is
        // switched off before the next element is set up.
        ev.upwinded = 0;
      }
    }
  } catch (const rt_exception& failure) {
    // Exceptions that is_request recognises are not recorded as evaluation failures, but both
    // kinds are passed on.
    if (!cellpass::is_request(failure)) cellpass::record_failure(p, ev, current, "CELL_SOURCE: EXCEPTION EVALUATING");
    throw;
  }
  // Reports the cells left over from the full steps: 150 cells in use with mask 63 give two steps
  // of 64 and 22 here.
  if (p->progress) p->progress->increment((last - first + 1) & mask);
}

// Follows the scheme of cell_source with up to three terms per variable: the volume integral, the
// time integral when a time vector is given, and the flux through sides with a natural condition.
// It relies on the natural_cell flag, so tabulate_bcs must have run for the current mesh.
void cell_operate(pderec* p, OperatePacket& packet, int first, int last, int worker) {
  TRACE("operate::cell_operate");
  if (last < first) return;
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  mrvnTLS& engine = cellpass::bound_engine(p);
  prepare(p, engine, packet.time);
  evaluator& ev = engine.evaluators[0];
  element& e = engine.elements[0];
  cellpass::share hand(p, packet.rows, worker);
  dvector& sum = *packet.sum;
  dvector* tsum = packet.time_sum;
  const int mask = p->progress_mask;
  dmatrix& M = engine.pass_matrix;
  dvector& face = engine.pass_face;
  tree* current = nullptr;
  int counter = 0;
  const int passes = last_pass(p);
  try {
    for (int c = first; c <= last; ++c) {
      if (!m.cell_in_use(c)) continue;
      if ((++counter & mask) == 0) {
        if (p->progress) p->progress->increment(mask + 1);
        pdedat::test_interrupt(p);
      }
      const uint16_t flags = m.CELLFLAGS[c];
      const bool natural = (flags & natural_cell) != 0;
      const int r = m.CELLREG[c];
      for (int pass = 0; pass <= passes; ++pass) {
        pass_element(p, e, c, pass);
        ev.volume_points(e, e.basis);
        // Surface points serve only the flux terms, so cells without the flag skip their cost.
        if (natural) ev.surface_points(e);
        for (int a = 1; a <= p->eq_vars.length(); ++a) {
          const int k = p->eq_vars[a];
          if (!in_pass(p, k, r) || mesh_pass(p, k) != pass) continue;
          const equationrec& E = *F.equations.items[k];
          set_upwind(p, ev, E, k, r);
          if (tree* G = tree_at(E.volume_galerkin, r); !zero_tree(G)) {
            current = G;
            ev.element_vector(M, G);
            add_element_vector(hand, sum, 0, M, e, p->rowmap[k]);
          }
          if (tsum && p->variables[k]->time_deriv)
            if (tree* G = tree_at(E.time_galerkin, r); !zero_tree(G)) {
              current = G;
              ev.element_vector(M, G);
              // Slot 1 marks entries of the time vector and slot 0 those of the operator. The
              // lambda given to replay_sums in sum_cells uses the same numbers, so the two places
              // must change together.
              add_element_vector(hand, *tsum, 1, M, e, p->rowmap[k]);
            }
          if (!natural) continue;
          // A simplex has one side more than its dimension: 3 for a triangle, 4 for a tetrahedron.
          for (int s = 1; s <= m.dim + 1; ++s) {
            const int bci = side_bcindex(p, m.BDID(c, s), k);
            // The cell flag only says that some side carries a natural condition for some
            // variable, so each side is checked again for this one.
            if (bci <= 0 || F.bc_table.items[bci]->kind != naturalbc) continue;
            const bcrec& bc = *F.bc_table.items[bci];
            tree* flux = tree_at(bc.bc_trees, bc.region_slot(r));
            if (zero_tree(flux)) continue;
            // The twin rows of a variable kept continuous across a jump interface are
            // summed, so there too each side carries its share.
            int across = 0;
            const double share = natural_share(p, engine, c, s, k, across);
            current = flux;
            ev.surface_basis_integral(face, flux, s);
            for (int i = 1; i <= e.nodes && i <= face.length(); ++i) {
              const int row = p->rowmap[k][e.nodix[i]];
              if (row > 0) hand.add(sum, 0, row, share * face[i]);
            }
          }
        }
        ev.upwinded = 0;
      }
    }
  } catch (const rt_exception& failure) {
    if (!cellpass::is_request(failure)) cellpass::record_failure(p, ev, current, "CELL_OPERATE: EXCEPTION EVALUATING");
    throw;
  }
  if (p->progress) p->progress->increment((last - first + 1) & mask);
}

namespace {

// A cell pass of the sources or the operator over the pool (or the caller): the sums
// go straight into `sum` (and `time_sum`), which start at zero, and what the workers
// kept follows in their order, so that each entry takes its terms in cell order.
template <class Cells>
void sum_cells(pderec* p, double time, dvector& sum, dvector* time_sum, const char* job, Cells cells) {
  compmesh& m = problem_mesh(p);
  // begin_pass comes first because the packet needs its row division before any worker can build a
  // share.
  const cellpass::pass_start start = cellpass::begin_pass(p, nullptr, m.NCELLS);
  OperatePacket packet(p, time, sum, time_sum, start.rows);
  try {
    cellpass::run(p, m.NCELLS, job, [&](int first, int last, int worker) { cells(p, packet, first, last, worker); });
  } catch (const rt_exception& e) {
    cellpass::rethrow(p, e);
  }
  // Slot 1 is used only by cell_operate, and only when it was given a time vector, so a null
  // time_sum is not dereferenced here.
  cellpass::replay_sums(p, start.workers, [&](int slot) -> dvector& { return slot == 0 ? sum : *time_sum; });
}

}  // namespace

void build_source(pderec* p, double time) {
  TRACE("operate::build_source");
  compmesh& m = problem_mesh(p);
  const int n = p->work_size;
  if (p->progress) p->progress->start("Compute Sources", m.NCELLS, 0);
  p->source.resize(n);
  p->source.fill(0.0);
  p->error_tree = p->error_context = nullptr;
  // Set before the pass starts, since the workers read the mask from the record.
  p->progress_mask = cellpass::progress_mask(m.NCELLS);
  sum_cells(p, time, p->source, nullptr, "sourcethread", cell_source);
  pdedat::check_interrupt(p);
  if (p->point_eq_count > 0) node_source(p);
  dvector& s = p->source;
  for (int a = 1; a <= p->eq_vars.length(); ++a) {
    const int v = p->eq_vars[a];
    if (!nodal_variable(p, v)) continue;
    const lvector& rows = p->rowmap[v];
    if (v <= p->value_nodes.length())
      for (int k = 1; k <= p->value_nodes[v].length(); ++k)
        if (const int r = rows[p->value_nodes[v][k]]; r > 0) s[r] = 0;
    // The slave's share belongs to its master, with the map's sign as in the matrix rows.
    for (int i = 1; i <= p->periodic_nodes.length(); ++i) {
      const int pn = p->periodic_nodes[i], q = m.IMAGE[pn];
      if (q == pn || q <= 0 || rows[pn] <= 0 || rows[q] <= 0) continue;
      fold(s, rows[pn], rows[q], map_factor(m, pn));
    }
    if (v <= p->continuity_nodes.length())
      for (int k = 1; k <= p->continuity_nodes[v].length(); ++k) {
        // The twins hold one continuous value, so the fold uses the factor 1 and no sign of a
        // periodic map.
        const int pn = p->continuity_nodes[v][k], q = m.IMAGE[pn];
        if (q > 0 && rows[pn] > 0 && rows[q] > 0) fold(s, rows[pn], rows[q], 1.0);
      }
    if (!p->variables[v]->simplex) continue;
    const simplex_rows& table = simplex_rows_of(m.basis);
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      // Nodes 1 to dim + 1 are the vertices, so in a triangle this starts at node 4. The rows of
      // the other nodes hold the relation written by simplex_operate, which has no source term.
      for (int k = m.dim + 2; k <= m.nodes_per_cell; ++k)
        if (const int r = rows[m.NODIX(c, k)]; r > 0 && table.count > 0) s[r] = 0;
    }
  }
}

// Load and jump terms must be in before vbc_operate, which moves periodic rows onto their partners
// and clears value rows. simplex_operate comes last because it assigns its rows outright, whatever
// was summed there.
void operate(pderec* p, double time, double constraint_scale) {
  TRACE("operate::operate");
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  // A scale of zero or less means no scaling. With a scale of 4, a constraint value of 10 enters
  // its row as 2.5.
  const double cf = constraint_scale > 0 ? 1 / constraint_scale : 1.0;
  const int n = p->work_size;
  if (p->progress) p->progress->start("Residual", m.NCELLS, 0);
  p->operator_vec.resize(n);
  p->operator_vec.fill(0.0);
  if (p->timedep) {
    p->time_operator.resize(n);
    p->time_operator.fill(0.0);
  }
  p->error_tree = p->error_context = nullptr;
  p->progress_mask = cellpass::progress_mask(m.NCELLS);
  sum_cells(p, time, p->operator_vec, p->timedep ? &p->time_operator : nullptr, "operatethread", cell_operate);
  pdedat::check_interrupt(p);
  if (p->point_eq_count > 0) node_operate(p);
  evaluator& ev = *p->evals[0];
  // The node rows work with this same evaluator, so it is bound again and given the time of this
  // call.
  ev.bind(p);
  ev.time = time;
  const int nf = p->n_fieldvars, nv = p->n_vars;
  // Global variables are numbered after the field variables and have a single row each: with nf =
  // 3, variable 5 reads entry 2 of the global table.
  for (int i = nf + 1; i <= nv; ++i) {
    const int r = p->rowmap[i][1];
    if (r <= 0) continue;
    const constraintrec& R = *F.global_table.items[i - nf];
    p->operator_vec[r] = ev.value(R.formula);
    if (p->timedep && R.second) p->time_operator[r] = ev.value(R.second);
  }
  lbc_operate(p, time);
  for (int q = 1; q <= p->n_constraints; ++q) {
    const int r = p->rowmap[nv + 1][q];
    // The norms list the global variables first and then the constraints: with nf = 3 and nv = 5,
    // constraint 2 reads norm 4. A norm that is missing or zero gives the row a zero residual.
    const int norm = nv - nf + q;
    const bool empty = norm > p->scalar_norms.length() || p->scalar_norms[norm] == 0;
    p->operator_vec[r] = empty ? 0.0 : cf * ev.value(F.constraint_table.items[q]->formula);
  }
  if (p->jump_cells.length() > 0) jbc_operate(p, time);
  vbc_operate(p, time);
  bool linear = false;
  for (int v = 1; v <= nf; ++v) linear = linear || p->variables[v]->simplex;
  if (linear) coupling::simplex_operate(p);
}

}  // namespace operate
