// Export items at mesh nodes: the locator sits exactly on the node inside the cell the
// node is seen from, so that a node on a material interface takes that side's values.
#include "engine/plot/item_source.h"

#include "baselib/containers/dvector.h"
#include "engine/domain/domain.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/mesh/coremesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/treeops.h"
#include "engine/record/treevector.h"

item_source::item_source(plotrec& r, coremesh& mesh, const bvector* constant, const plotmesh* split)
    : rec_(r), mesh_(mesh), constant_(constant), split_(split), probe_(r.owner) {
  if (probe_.elem.basis != mesh.basis) probe_.elem.set_basis(mesh.basis);
  probe_.loc.set_element(probe_.elem);
}

void item_source::node_values(int cell, int node, double* out) {
  if (split_) {
    const lvector& parents = split_->SOURCECELL;
    cell = cell >= 1 && cell <= parents.length() ? parents[cell] : 0;
    // A node of the parent sits exactly on it; one the split made is found by its place.
    const dpoint3& at = split_->POS[node];
    bool own = cell >= 1 && node <= mesh_.NODES && mesh_.nodix_index(cell, node) > 0;
    if (own) {
      const dpoint3& q = mesh_.POS[node];
      own = q.x == at.x && q.y == at.y && q.z == at.z;
    }
    if (own || cell < 1) {
      mesh_.locate_node(probe_.loc, node, cell);
    } else {
      mesh_.cell_element(probe_.elem, cell);
      probe_.loc.locate(at);
      probe_.loc.node = 0;
    }
  } else {
    mesh_.locate_node(probe_.loc, node, cell);
  }
  probe_.ev.cur_elem = &probe_.elem;
  probe_.ev.cur_loc = &probe_.loc;
  pderec* p = rec_.owner;
  if (lift_off_axis_) lift(p, node);
  // A cut plane's items (normal derivatives) take the plane's direction.
  if (rec_.base >= 1 && rec_.base <= p->plotbases.used && p->plotbases[rec_.base] &&
      p->plotbases[rec_.base]->oncutplane)
    probe_.loc.set_normal(p->plotbases[rec_.base]->cutplane.N);
  const int region = mesh_.CELLREG[cell];
  int k = 0;
  for (int j = 1; j <= rec_.regiontrees.length(); ++j) {
    if (constant_ && j <= constant_->length() && (*constant_)[j]) continue;
    const treevector& trees = rec_.regiontrees[j];
    tree* t = region >= 1 && region <= trees.length() ? trees[region] : nullptr;
    out[k++] = t ? probe_.ev.value(t) : 0.0;
  }
}

void item_source::lift(pderec* p, int node) {
  const metric_kind kind = p->metric.kind;
  if ((kind != cyl2x && kind != cyl2y) || !p->domain) return;
  // As plot meshes are lifted: the radius is y in cyl2x, x in cyl2y, held at FUZZ.
  dpoint3 at = split_ ? split_->POS[node] : mesh_.POS[node];
  double& radius = kind == cyl2x ? at.y : at.x;
  const double tolerance = p->domain->bounds.fuzz;
  if (!(radius < tolerance)) return;
  radius = tolerance;
  probe_.loc.locate(at);
  probe_.loc.node = 0;
}

void item_source::block_done() { pdedat::check_interrupt(rec_.owner); }

namespace exporter {

bool constant_items(plotrec& r, bvector& constant, dvector& values) {
  pderec* p = r.owner;
  const int n = r.regiontrees.length();
  constant.resize(n, n);
  constant.fill(0);
  values.resize(n, n);
  values.fill(0);
  modifier m(p, 0, p->stage);
  point_probe probe(p);
  bool any = false;
  // A constant that differs by region (a regional parameter) is written per node.
  for (int j = 1; j <= n; ++j) {
    const treevector& trees = r.regiontrees[j];
    bool same = trees.length() > 0;
    double first = 0;
    for (int k = 1; same && k <= trees.length(); ++k) {
      tree* t = trees[k];
      if (!t || treeclas::classify_rhs(m, t) != Constex) {
        same = false;
        break;
      }
      const double v = probe.ev.value(t);
      if (k == 1) first = v;
      else same = v == first;
    }
    if (!same) continue;
    constant[j] = 1;
    values[j] = first;
    any = true;
  }
  return any;
}

}  // namespace exporter
