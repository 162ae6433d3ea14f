// Errors of the RESOLVE and FRONT items folded into MEASURE: how far each RESOLVE
// expression lies from its own fit on the mesh, and where a FRONT crosses a cell.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/solve/measures.h"

namespace {

// The fit evaluator on the current solution, its time derivative and the time.
evaluator& item_evaluator(pderec* p, double t) {
  // The values and rates are pointers into the record, so the expressions see the record's own
  // solution and not a copy. Resolve calls this again before each fit, which sets them and the
  // time anew.
  evaluator& ev = fit_ops::fit_evaluator(p);
  ev.values = &p->solution;
  ev.rates = &p->udot;
  ev.time = t;
  return ev;
}

// Over the cell's volume points: the integrals of w e^2 and of w (e - fit)^2, with the
// weight w (1 without a weight tree) and the fitted nodal field.
void cell_moments(evaluator& ev, tree* expr, tree* weight, const dvector& fit, double& whole, double& off) {
  whole = off = 0;
  for (int k = 1; k <= ev.nvol; ++k) {
    locator& at = ev.vol_locs[k];
    // The point number and the current location have to be set before the trees are evaluated,
    // since the evaluator takes its position from them.
    ev.ipoint = static_cast<uint8_t>(k);
    ev.cur_loc = &at;
    const double e = ev.value(expr);
    const double d = e - at.value(fit);
    const double w = weight ? ev.value(weight) : 1.0;
    // Only the point's own weight enters here; the weight tree scales the deviation alone. A point
    // of weight 0.5 with e = 2, a fit of 1.5 and w = 4 adds 2 to whole and 0.5 to off.
    whole += at.weight * e * e;
    off += at.weight * w * d * d;
  }
}

}  // namespace

namespace measures {

// Each item is fitted one material at a time and compared with its expression cell by cell. A
// cell's MEASURE rises to the item's relative error where that is larger, so MEASURE must already
// hold the errors to be combined. Returns the largest relative cell error of the items.
double resolve(pderec* p, double time) {
  TRACE("measures::resolve");
  compmesh& m = problem_mesh(p);
  const nvector& items = p->phase_lists[pderec::kResolveFits];
  fitting& table = p->formulas->fit_table;
  evaluator& ev = item_evaluator(p, time);
  element& e = *ev.cur_elem;
  fit_ops::validate_fits(p, p->phase_lists[pderec::kOwnFits], p->solution, time);
  // The deviations below are squared quantities, so MEASURE is squared to be comparable with them,
  // and the root is taken after the last item.
  for (int c = 1; c <= m.NCELLS; ++c) m.MEASURE[c] *= m.MEASURE[c];
  p->resolve_errors.resize(items.length());
  int materials = 0;
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c)) materials = std::max(materials, m.CELLMAT[c]);
  dvector d(m.NCELLS, m.NCELLS);
  const lvector none;
  const bitvector all;
  const dvector no_values;
  double G = 0;
  for (int i = 1; i <= items.length(); ++i) {
    fitrec& f = *table.record(items[i]);
    dvector& fit = p->fit_cache.nodal[f.index];
    fit.resize(m.NODES);
    d.fill(0.0);
    double S = 0, L = 0;
    // With materials numbered up to 3 the selectors are -1, -2 and -3; with none, a single pass
    // with selector 0 is made.
    for (int mat = materials > 0 ? 1 : 0; mat <= materials; ++mat) {
      const int selector = mat > 0 ? -mat : 0;
      // The mass matrix is built for the same selector as the fit that follows it, so the two must
      // stay together and in this order.
      fit_ops::mass_matrix(p, ev, selector, nullptr, none, all, true);
      fit_ops::fit(p, fit, selector, item_evaluator(p, time), f.region_trees, none, no_values);
      for (int c = 1; c <= m.NCELLS; ++c) {
        if ((c & 0xfff) == 0) pdedat::check_interrupt(p);
        if (!m.cell_select(c, selector)) continue;
        tree* expr = fitting::find_fit_tree(table, f.index, m.CELLREG[c], 0);
        m.cell_element(e, c);
        ev.volume_points(e, e.basis);
        double whole, off;
        // The moments are taken inside the material loop because the next material is fitted into
        // the same nodal vector.
        cell_moments(ev, expr, f.second, fit, whole, off);
        S += whole;
        d[c] = off;
        L = std::max(L, off);
      }
    }
    p->resolve_errors[i] = 0;
    // S is complete only after the last material, so the division waits until here; an expression
    // that is zero throughout keeps an error of 0. With S = 4, a cell's deviation of 0.04 gives
    // 0.01, which replaces a squared MEASURE of 0.0025 and ends as 0.1.
    if (S > 0) {
      for (int c = 1; c <= m.NCELLS; ++c)
        if (m.cell_in_use(c)) m.MEASURE[c] = std::max(m.MEASURE[c], d[c] / S);
      p->resolve_errors[i] = std::sqrt(L / S);
      G = std::max(G, L / S);
    }
  }
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c)) m.MEASURE[c] = std::sqrt(m.MEASURE[c]);
  return std::sqrt(G);
}

double map_fronts(pderec* p) {
  TRACE("measures::map_fronts");
  compmesh& m = problem_mesh(p);
  const nvector& items = p->phase_lists[pderec::kFrontFits];
  fitting& table = p->formulas->fit_table;
  evaluator& ev = item_evaluator(p, p->time);
  element& e = *ev.cur_elem;
  locator& loc = *ev.cur_loc;
  const double limit = xerrlim(p);
  int k = 0;
  double sum = 0;
  for (int i = 1; i <= items.length(); ++i) {
    const fitrec& f = *table.record(items[i]);
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      m.cell_element(e, c);
      loc.set_element(e);
      loc.localize(refcoords[m.basis][1]);
      ev.cur_loc = &loc;
      // The divisor is evaluated once per cell, at its first node, and serves for the whole cell.
      const double r = f.second ? ev.value(f.second) : 1.0;
      tree* front = fitting::find_fit_tree(table, f.index, m.CELLREG[c], 0);
      double low = 1e37f, high = -1e37f;
      for (int j = 1; j <= m.nodes_per_cell; ++j) {
        // Moving loc moves the evaluator too, as its current location points at loc. The front is
        // sampled at the cell's nodes only.
        loc.localize(refcoords[m.basis][j]);
        const double v = ev.value(front);
        low = std::min(low, v);
        high = std::max(high, v);
      }
      // Both signs must occur strictly: a front expression that just touches zero at a node is no
      // crossing.
      if (high > 0 && low < 0) {
        // With values from -1 to 3, a limit of 0.01 and r = 0.5, g is 0.08; a MEASURE of 0.06 then
        // becomes 0.1.
        const double g = (high - low) * limit / r;
        m.MEASURE[c] = std::sqrt(m.MEASURE[c] * m.MEASURE[c] + g * g);
        ++k;
        sum += g * g;
      }
    }
  }
  // The mean is over crossings, not cells: a cell crossed by two fronts counts twice.
  return k > 0 ? std::sqrt(sum / k) : 0;
}

}  // namespace measures
