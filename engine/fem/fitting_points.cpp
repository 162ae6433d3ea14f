// Named points that lie on domain joints: each is tied to the joint's mesh node, so
// that a moving mesh carries the point along with the node.
#include <algorithm>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/treeclas.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

// Only a point fixed in space and time is tied: a point that follows time or the
// solution is where its definition says at every moment, not where a node went.
bool fixed_point(modifier& m, tree* t) {
  if (!t || t->op != pointval) return false;
  for (tree* c : {t->child1, t->child2, t->child3}) {
    if (!c) continue;
    if (treeclas::classify_rhs(m, c) != Constex || treeclas::classify_time(m, c) == Timex) return false;
  }
  return true;
}

// The mesh node of each joint (0 where none), from the joint table of the mesh when it
// has one, else from the nodes that name their joint.
void joint_nodes(const compmesh& mesh, int joints, lvector& nodes) {
  nodes.resize(joints);
  nodes.fill(0);
  for (int j = 1; j <= std::min(joints, mesh.jnodes.length()); ++j) nodes[j] = mesh.jnodes[j];
  for (int n = 1; n <= mesh.NODES; ++n) {
    if (!mesh.node_in_use(n) || mesh.NODEKIND[n] != joint_node) continue;
    const int j = mesh.KINDEX[n];
    if (j >= 1 && j <= joints && nodes[j] <= 0) nodes[j] = n;
  }
}

// The node of the last joint whose tolerance box holds the point, else 0.
int node_at(const compmesh& mesh, const lvector& nodes, const dpoint3& p) {
  const ::domain& d = *mesh.domain;
  const dpoint3& q = d.bounds.quanta;
  int found = 0;
  for (int j = 1; j <= d.joints.used; ++j)
    if (d.joints.items[j] && d.joints(j).in_box(p.x, p.y, p.z, q.x, q.y, q.z) && nodes[j] > 0) found = nodes[j];
  return found;
}

struct point_tier {
  compmesh* mesh = nullptr;
  lvector nodes;
};

bool prepare(pderec* p, point_tier& tier) {
  tier.mesh = p && p->mesh ? dynamic_cast<compmesh*>(p->mesh) : nullptr;
  if (!tier.mesh || !tier.mesh->domain || !p->formulas) return false;
  joint_nodes(*tier.mesh, tier.mesh->domain->joints.used, tier.nodes);
  return true;
}

void tie(pderec* p, point_tier& tier, modifier& m, int param, tree* point) {
  int node = 0;
  if (fixed_point(m, point)) {
    evaluator& ev = fit_ops::fit_evaluator_at(p, 0.0);
    dpoint3 at;
    ev.eval_point(at, point, p->dimension);
    node = node_at(*tier.mesh, tier.nodes, at);
  }
  tier.mesh->tie_named_point(param, node);
}

}  // namespace

void fit_ops::tag_movable_points(pderec* p) {
  TRACE("fitting::tag_movable_points");
  point_tier tier;
  if (!prepare(p, tier)) return;
  paramtable& params = p->formulas->param_table;
  modifier m(p, 0, p->stage);
  for (int k = 1; k <= params.used; ++k) {
    if (!params.items[k]) continue;
    tree* t = params.compartment_tree(k, 0);
    if (t && t->op == pointval) tie(p, tier, m, k, t);
  }
}

void fit_ops::tag_movable_atpoints(pderec* p, const treevector& points, const nvector& tags) {
  TRACE("fitting::tag_movable_atpoints");
  point_tier tier;
  if (!prepare(p, tier)) return;
  modifier m(p, 0, p->stage);
  for (int k = 1; k <= std::min(points.length(), tags.length()); ++k)
    if (tags[k] > 0) tie(p, tier, m, tags[k], points[k]);
}
