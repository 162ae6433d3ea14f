// Prescribed values written into nodal vectors, periodic partners made to agree, the
// side of a cell that carries a condition, and nodal values packed in system order.
#include <cmath>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"

namespace {

// The rate conditions' value by the history order: c is the rate of the variable.
double rate_value(const pderec* p, double c, double u, int j, int node, int order) {
  // The newest previous level and the weight of the newest value are the last of the four.
  auto a = [&](int k) { return p->time_coeffs[3 - k]; };
  auto level = [&](int back) { return p->old_levels[4 - back][j][node]; };
  switch (order) {
    case 0:
      return u;
    case 1:
      return (c - a(1) * level(1)) / a(0);
    case 2:
      return (c - a(2) * level(2) - a(1) * level(1)) / a(0);
    case 3:
      return (c - a(3) * level(3) - a(2) * level(2) - a(1) * level(1)) / a(0);
    default:
      return c;
  }
}

}  // namespace

namespace operate {

// The periodic map's factor of a node on the mapped side: 1, or -1 when antiperiodic.
double map_factor(const compmesh& m, int node) {
  const domain& d = *m.domain;
  const int k = m.KINDEX[node];
  int record = 0;
  switch (m.NODEKIND[node]) {
    case joint_node:
      record = d.joints(k).periodic;
      break;
    case edge_node:
      record = d.edges(k).periodic;
      break;
    case face_node:
      record = d.faces(k).periodic;
      break;
    default:
      Thrower::internal_error("Periodic Interior Node");
  }
  return record >= 1 && record <= d.periodics.count && d.periodics(record).sign < 0 ? -1.0 : 1.0;
}

void set_bvals(pderec* p, dvector2& values, double time, int order) {
  TRACE("operate::set_bvals");
  compmesh& m = problem_mesh(p);
  const bcvector& table = p->formulas->bc_table;
  evaluator* ev = p->evals[0];
  element* e = p->elements[0];
  locator* loc = p->locators[0];
  if (ev && e && loc) {
    ev->bind(p);
    ev->values = &values;
    ev->time = time;
    for (int j = 1; j <= p->value_nodes.length(); ++j) {
      const lvector& nodes = p->value_nodes[j];
      for (int i = 1; i <= nodes.length(); ++i) {
        const int node = nodes[i];
        const bcrec& b = *table.items[p->value_bcs[j][i]];
        if (imposed(b)) {
          // An imposed condition is an equation of its own row, not a value.
          p->SYMMETRIC = 0;
          continue;
        }
        const int cell = m.locate_node(*loc, node, 0);
        if (cell == 0) continue;
        ev->locate(*e, *loc, &m);
        const int slot = b.regions.length() > 0 ? b.region_slot(m.CELLREG[cell]) : 0;
        tree* t = slot >= 1 && slot <= b.value_trees.length() && b.value_trees[slot] ? b.value_trees[slot] : b.formula;
        const double c = ev->value(t);
        double& u = values[j][node];
        // A frozen node keeps its place: its zero is the rate of its mover, not a place
        // at the origin, where the node went before.
        const bool rate = b.kind == velocitybc || b.kind == velocitypt || b.kind == freezebc;
        u = rate ? rate_value(p, c, u, j, node, order) : c;
      }
    }
  }
  // Periodic partners: the mean of both, the image then the mapped copy.
  const lvector& periodic = p->periodic_nodes;
  for (int j = 1; j <= values.length(); ++j) {
    if (!nodal_variable(p, j)) continue;
    dvector& u = values[j];
    for (int i = 1; i <= periodic.length(); ++i) {
      const int a = periodic[i], b = m.IMAGE[a];
      if (b <= 0 || b == a) continue;
      const double f = map_factor(m, a);
      u[a] = (f * u[b] + u[a]) * 0.5;
      u[b] = f * u[a];
    }
  }
}

int bc_side(pderec* p, locator& loc, int variable, int bc) {
  compmesh& m = problem_mesh(p);
  if (m.dim == 1 || !loc.elem) return 0;
  const formulas& f = *p->formulas;
  const int cell = loc.elem->cell;
  for (int s = 1; s <= m.dim + 1; ++s) {
    const int id = m.BDID(cell, s);
    if (id <= 0) continue;
    const int k = m.dim == 2 ? m.domain->edge_bcindex(id, variable, f) : m.domain->face_bcindex(id, variable, f);
    if (k == bc) {
      loc.side = static_cast<uint8_t>(s);
      return s;
    }
  }
  return 0;
}

void unmap_variable(pderec* p, dvector& packed, const dvector2& values) {
  packed.resize(p->system_size);
  for (int j = 1; j <= p->rowmap.length() && j <= values.length(); ++j) {
    const lvector& rows = p->rowmap[j];
    for (int k = 1; k <= rows.length() && k <= values[j].length(); ++k)
      if (rows[k] > 0) packed[rows[k]] = values[j][k];
  }
}

}  // namespace operate
