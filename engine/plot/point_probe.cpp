// Values of plot expressions at single points of the computational mesh.
#include "engine/plot/point_probe.h"

#include <cstdlib>

#include "engine/expr/basisinfo.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/mesh/coremesh.h"
#include "engine/plot/plotbase.h"
#include "engine/record/meshview.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/treevector.h"

point_probe::point_probe(pderec* p)
    : problem(p), ev(*p->evals[kPlotContext]), elem(*p->elements[kPlotContext]), loc(*p->locators[kPlotContext]),
      mesh(p->mesh) {
  ev.bind(p);
  ev.locate(elem, loc, mesh);
}

int point_probe::place(const dpoint3& p, double tolerance) {
  loc.point = p;
  elem.region = 0;
  if (!mesh || mesh->cell_count() == 0) return 0;
  const int found = mesh->find_cell(loc, tolerance);
  if (found == 0 || found == meshview::kNoCell) return 0;
  elem.region = mesh->cell_compartment(std::abs(found));
  if (problem->MOVING) follow_nodes(std::abs(found), p);
  return found;
}

void point_probe::at_point(dpoint3& out, const plotrec& r, int k, int n) {
  const int name = k <= r.atnames.length() ? r.atnames[k] : 0;
  if (name > 0 && mesh && mesh->named_point(name, out)) return;
  ev.eval_point(out, r.atpoints[k], n);
}

void point_probe::follow_nodes(int cell, const dpoint3& p) {
  // The inner nodes of a straight cell move on their own, and the point's coordinates
  // (the movers) are interpolated over all its nodes: the point is found where that map
  // puts it, so that x there is the point's own x.
  auto* m = dynamic_cast<coremesh*>(mesh);
  if (!m || elem.xbasis == m->basis || basisinfo.order[m->basis] < 2) return;
  m->fill_element(elem, cell, m->basis, m->POS);
  loc.locate(p);
}

double point_probe::value(const treevector& region_trees) {
  const int r = elem.region;
  if (r < 1 || r > region_trees.length()) return 0;
  tree* t = region_trees[r];
  return t ? ev.value(t) : 0;
}

void point_probe::vector_value(dpoint3& out, const treevector& region_trees) {
  out = dpoint3{0, 0, 0};
  const int r = elem.region;
  if (r < 1 || r > region_trees.length() || !region_trees[r]) return;
  ev.vector_value(out, region_trees[r]);
}
