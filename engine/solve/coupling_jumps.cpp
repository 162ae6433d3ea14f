// JUMP and CONTACT interfaces in the matrix: the derivatives of each side's flux by
// the values on both sides, on the worker pool, then the continuity rows.
#include "baselib/containers/dvector2.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/mrvntls.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/cell_shares.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/solve/coupling.h"

namespace coupling {

namespace {

using operate::tree_at;
using operate::zero_tree;

// Leaves the evaluator reading its own cell's trial functions, with JUMP terms in.
struct near_trial {
  explicit near_trial(evaluator& e) : ev(e) {}
  ~near_trial() {
    ev.far_trial = 0;
    ev.jump_delta = 1;
  }
  evaluator& ev;
};

// M(a, b) at (row of j at node a of `near`, row of k at node b of `far`), by the
// worker's hand; nodes without a row take nothing.
void add_block(cmatrix& A, const dmatrix& M, const element& near, const lvector& rows, const element& far,
               const lvector& cols, cellpass::share& into) {
  for (int a = 1; a <= M.rows && a <= near.nodes; ++a) {
    const int row = rows[near.nodix[a]];
    if (row <= 0) continue;
    for (int b = 1; b <= M.cols && b <= far.nodes; ++b) {
      const int col = cols[far.nodix[b]];
      if (col > 0 && M(a, b) != 0) into.add(A, row, col, M(a, b));
    }
  }
}

// The rows of cell c's jump sides.
void cell_jumps(pderec* p, mrvnTLS& engine, int c, dmatrix& M, dmatrix& M0, tree*& current, cellpass::share& into) {
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  evaluator& ev = engine.evaluators[0];
  element& e = engine.elements[0];
  element& e2 = engine.elements[1];
  m.cell_element(e, c);
  ev.volume_points(e, e.basis);
  ev.surface_points(e);
  const int r = m.CELLREG[c];
  const nvector& active = p->eq_vars;
  for (int s = 1; s <= m.dim + 1; ++s) {
    const int id = m.BDID(c, s), nb = m.NABOR(c, s);
    if (id <= 0 || nb >= 0) continue;
    int across = -1;
    for (int a = 1; a <= active.length(); ++a) {
      const int j = active[a];
      if (!operate::nodal_variable(p, j) || !operate::defined(p, j, r) || !operate::defined(p, j, m.CELLREG[-nb]))
        continue;
      const int bci = operate::side_bcindex(p, id, j);
      if (bci <= 0 || F.bc_table.items[bci]->kind != jumpbc) continue;
      const bcrec& bc = *F.bc_table.items[bci];
      const int slot = bc.region_slot(r);
      if (slot > bc.jacobians.length()) continue;
      for (int b = 1; b <= active.length(); ++b) {
        const int k = active[b];
        if (!operate::nodal_variable(p, k)) continue;
        tree* J = tree_at(bc.jacobians[slot], k);
        if (zero_tree(J)) continue;
        if (across < 0) across = operate::pair_interface(p, ev, engine.evaluators[1], e2, c, s);
        current = J;
        face_jacobian(p, ev, J, s, e, across > 0 ? &e2 : nullptr, j, k, 1.0, M, M0, into);
      }
    }
  }
}

}  // namespace

// The flux F(u here, JUMP(u)) enters the residual as a natural flux does, so its
// derivative by the values here is dF/du and by the values across is -dF/dJUMP times
// their trial functions. Differentiation marks the terms that come from a JUMP, so
// dF/dJUMP is the Jacobian with those terms less it without.
void face_jacobian(pderec* p, evaluator& ev, tree* J, int s, const element& e, const element* across, int j, int k,
                   double share, dmatrix& M, dmatrix& M0, cellpass::share& into) {
  cmatrix& A = p->system_matrix;
  ev.surface_element_matrix(M, J, s);
  if (share != 1.0) M.scale(share);
  add_block(A, M, e, p->rowmap[j], e, p->rowmap[k], into);
  if (!across) return;
  near_trial restore(ev);
  ev.far_trial = 1;
  ev.surface_element_matrix(M, J, s);
  ev.jump_delta = 0;
  ev.surface_element_matrix(M0, J, s);
  M0.sub(M);
  if (share != 1.0) M0.scale(share);
  add_block(A, M0, e, p->rowmap[j], *across, p->rowmap[k], into);
}

void jbc_matrix(pderec* p, dvector2& solution, double time) {
  TRACE("coupling::jbc_matrix");
  compmesh& m = problem_mesh(p);
  cmatrix& A = p->system_matrix;
  const lvector& cells = p->jump_cells;
  const cellpass::pass_start start = cellpass::begin_pass(p, &cells, cells.length());
  auto pass = [&](int first, int last, int worker) {
    if (last < first) return;
    cellpass::share hand(p, start.rows, worker);
    mrvnTLS& engine = cellpass::bound_engine(p);
    for (int k = 0; k < 2; ++k) {
      engine.evaluators[k].values = &solution;
      engine.evaluators[k].time = time;
    }
    dmatrix M, M0;
    tree* current = nullptr;
    try {
      for (int ci = first; ci <= last; ++ci)
        if (m.cell_in_use(cells[ci])) cell_jumps(p, engine, cells[ci], M, M0, current, hand);
    } catch (const rt_exception& failure) {
      if (!cellpass::is_request(failure))
        cellpass::record_failure(p, engine.evaluators[0], current, "BUILD_MATRIX: EXCEPTION EVALUATING");
      throw;
    }
  };
  try {
    cellpass::run(p, cells.length(), "matrixthread", pass);
  } catch (const rt_exception& e) {
    cellpass::rethrow(p, e);
  }
  // What the workers kept, in their order: every sum in cell order.
  cellpass::replay_matrices(p, start.workers);
  const nvector& active = p->eq_vars;
  for (int a = 1; a <= active.length(); ++a) {
    const int j = active[a];
    if (j > p->continuity_nodes.length()) continue;
    const lvector& nodes = p->continuity_nodes[j];
    for (int k = 1; k <= nodes.length(); ++k) {
      const int pn = nodes[k], q = m.IMAGE[pn];
      if (q <= 0) continue;
      const int Rq = p->rowmap[j][q], Rp = p->rowmap[j][pn];
      if (Rq <= 0 || Rp <= 0) continue;
      A.merge_row(Rq, Rp);
      if (p->timedep && p->variables[j]->time_deriv) p->time_matrix.merge_row(Rq, Rp);
      A.store_element(Rp, Rp, 1.0, 0);
      A.store_element(Rp, Rq, -1.0, 0);
    }
  }
}

}  // namespace coupling
