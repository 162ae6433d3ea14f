// JUMP and CONTACT interfaces in the residual: each side's flux, integrated on the
// worker pool with its points paired across the interface, then the continuity rows.
#include <algorithm>

#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/expr/mrvntls.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/cell_shares.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"

namespace operate {

namespace {

// The fluxes of the jump sides of cell c, added at the cell's own rows as a natural
// flux is (outward, so that -g*JUMP(u) carries heat from the warmer side to the
// cooler one); the cell across carries its own flux in its own rows.
void cell_jumps(pderec* p, mrvnTLS& engine, int c, cellpass::share& hand, dvector& sum, dvector& face,
                tree*& current) {
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  evaluator& ev = engine.evaluators[0];
  element& e = engine.elements[0];
  m.cell_element(e, c);
  ev.volume_points(e, e.basis);
  ev.surface_points(e);
  const int r = m.CELLREG[c];
  for (int s = 1; s <= m.dim + 1; ++s) {
    const int id = m.BDID(c, s), nb = m.NABOR(c, s);
    // A negative neighbour is the cell across an interface or periodic link with its sign turned,
    // so -7 means cell 7. A side with no boundary id, or with a neighbour of 0 or more, has no
    // jump flux.
    if (id <= 0 || nb >= 0) continue;
    bool paired = false;
    for (int a = 1; a <= p->eq_vars.length(); ++a) {
      const int j = p->eq_vars[a];
      // The variable must be defined in the regions on both sides; one that lives on this side
      // alone gets no flux here.
      if (!nodal_variable(p, j) || !defined(p, j, r) || !defined(p, j, m.CELLREG[-nb])) continue;
      const int bci = side_bcindex(p, id, j);
      if (bci <= 0 || F.bc_table.items[bci]->kind != jumpbc) continue;
      const bcrec& bc = *F.bc_table.items[bci];
      tree* flux = tree_at(bc.bc_trees, bc.region_slot(r));
      if (zero_tree(flux)) continue;
      // Pairing depends on the side, not on the variable, so it is done once per side and only
      // when there is a flux to integrate. It has to precede the integral, where a flux reading
      // JUMP needs the values across.
      if (!paired) {
        pair_interface(p, ev, engine.evaluators[1], engine.elements[1], c, s);
        paired = true;
      }
      // Set before the integral, so that the handler in jbc_operate can report the tree being
      // evaluated when it threw.
      current = flux;
      ev.surface_basis_integral(face, flux, s);
      const lvector& rows = p->rowmap[j];
      for (int i = 1; i <= e.nodes && i <= face.length(); ++i)
        if (const int row = rows[e.nodix[i]]; row > 0) hand.add(sum, 0, row, face[i]);
    }
  }
}

}  // namespace

int pair_interface(pderec* p, evaluator& ev, evaluator& far, element& e2, int c, int s) {
  compmesh& m = problem_mesh(p);
  const int d = -m.NABOR(c, s);
  if (d <= 0 || d > m.NCELLS || !m.cell_in_use(d)) return 0;
  // The shared face as the other cell numbers it: for c = 3 with neighbour entry -7, cell 7 is
  // searched for the side whose entry is -3. On a return of 0, e2 and far are left as they were.
  const int s2 = m.nabor_index(d, -c);
  if (s2 == 0) return 0;
  m.cell_element(e2, d);
  ev.pair_face(s, far, e2, s2);
  return d;
}

int jump_across(pderec* p, int c, int s) {
  compmesh& m = problem_mesh(p);
  const int nb = m.NABOR(c, s), id = m.BDID(c, s);
  if (nb >= 0 || id <= 0 || !(m.CELLFLAGS[c] & jump_cell)) return 0;
  const formulas& F = *p->formulas;
  for (int j = 1; j <= p->n_vars; ++j) {
    if (!nodal_variable(p, j)) continue;
    const int bci = side_bcindex(p, id, j);
    if (bci > 0 && F.bc_table.items[bci]->kind == jumpbc) return -nb;
  }
  return 0;
}

double natural_share(pderec* p, mrvnTLS& engine, int c, int s, int k, int& across) {
  compmesh& m = problem_mesh(p);
  const int nb = m.NABOR(c, s);
  across = nb < 0 ? jump_across(p, c, s) : 0;
  if (across > 0) pair_interface(p, engine.evaluators[0], engine.evaluators[1], engine.elements[1], c, s);
  // With nb = 12, or nb = -12 on a jump interface, other is 12 and the share is 0.5 if k is
  // defined there. With nb = 0, or -12 on a periodic link, other is 0 and the share is 1.
  const int other = nb > 0 ? nb : across;
  return other > 0 && defined(p, k, m.CELLREG[other]) ? 0.5 : 1.0;
}

void jbc_operate(pderec* p, double time) {
  TRACE("operate::jbc_operate");
  compmesh& m = problem_mesh(p);
  dvector& u = p->operator_vec;
  const lvector& cells = p->jump_cells;
  // The interface fluxes are summed apart and then added to the cells' sums, as one
  // worker would.
  dvector& sum = *p->vecpool.get_work(u.length(), u.length());
  sum.fill(0.0);
  const cellpass::pass_start start = cellpass::begin_pass(p, &cells, cells.length());
  OperatePacket packet(p, time, sum, nullptr, start.rows);
  auto pass = [&](int first, int last, int worker) {
    if (last < first) return;
    cellpass::share hand(p, packet.rows, worker);
    mrvnTLS& engine = cellpass::bound_engine(p);
    // Evaluator 1 reads the far side in pair_interface, so both must see the same solution and
    // time.
    for (int k = 0; k < 2; ++k) {
      engine.evaluators[k].values = &p->solution;
      engine.evaluators[k].time = time;
    }
    dvector& face = engine.pass_face;
    tree* current = nullptr;
    try {
      for (int ci = first; ci <= last; ++ci)
        if (m.cell_in_use(cells[ci])) cell_jumps(p, engine, cells[ci], hand, sum, face, current);
    } catch (const rt_exception& failure) {
      if (!cellpass::is_request(failure))
        cellpass::record_failure(p, engine.evaluators[0], current, "CELL_OPERATE: EXCEPTION EVALUATING");
      throw;
    }
  };
  try {
    cellpass::run(p, cells.length(), "operatethread", pass);
  } catch (const rt_exception& e) {
    // The work vector goes back to the pool on failure too; u has not been touched yet.
    p->vecpool.put_work(&sum);
    cellpass::rethrow(p, e);
  }
  // Adds what workers kept for rows they do not own, so sum is complete only after this.
  cellpass::replay_sums(p, start.workers, [&](int) -> dvector& { return sum; });
  for (int k = 1; k <= sum.length(); ++k) u[k] += sum[k];
  p->vecpool.put_work(&sum);
  for (int a = 1; a <= p->eq_vars.length(); ++a) {
    const int j = p->eq_vars[a];
    if (j > p->continuity_nodes.length()) continue;
    const lvector& nodes = p->continuity_nodes[j];
    for (int k = 1; k <= nodes.length(); ++k) {
      const int pn = nodes[k], q = m.IMAGE[pn];
      const int rq = q > 0 ? p->rowmap[j][q] : 0, rp = p->rowmap[j][pn];
      if (rq <= 0 || rp <= 0) continue;
      // The twin's whole balance moves to row rq before row rp becomes the continuity equation, so
      // all fluxes must already be in u. With u[rq] = 3, u[rp] = -1 and solution values 5 at pn
      // and 4 at q, the rows end as 2 and 1.
      u[rq] += u[rp];
      u[rp] = p->solution[j][pn] - p->solution[j][q];
      if (!p->timedep || !p->variables[j]->time_deriv) continue;
      // The time operator is folded the same way; the continuity row keeps no time term.
      p->time_operator[rq] += p->time_operator[rp];
      p->time_operator[rp] = 0;
    }
  }
}

}  // namespace operate
