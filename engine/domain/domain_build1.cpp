// The 1-D domain build, and the flat surface every 1-D and 2-D region lies on.
#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

int magnitude(int e) { return e < 0 ? -e : e; }

void size_trees(treevector& v, int n) {
  if (v.length() != n) v.resize(n, -1);
}

}  // namespace

void domain::phoney_sheets() {
  TRACE("domain::phoney_sheets");
  modifier m(problem, 0, 0);
  const int n = regions.used;
  size_trees(region_surfaces, n);
  size_trees(region_gradients, n);
  size_trees(region_curvatures, n);
  for (int r = 1; r <= n; ++r) {
    // Planar regions share the surface code: z = Z everywhere.
    tree* surface = problem && problem->coord_names.length() >= 3 ? new tree(zcoord, problem->coord_names[3])
                                                                   : new tree(3);
    region_surfaces.set(r, surface);
    tree* gradient = treedif::gradient3(m, surface);
    region_gradients.set(r, gradient);
    region_curvatures.set(r, treedif::gradient3(m, gradient));
    treeclas::classify_value(m, gradient);
  }
}

int domain::build_1d_domain() {
  TRACE("domain::build_1d_domain");
  formulas& f = *problem->formulas;
  split_edges();
  merge_edges(f, problem->n_vars);
  // Each interval belongs to the paths that contain it, the last one deciding its sides.
  for (int r = 1; r <= regions.used; ++r) {
    const regionrec& region = regions(r);
    if (region.kind != includereg) continue;
    for (int l = 1; l <= region.loops.length(); ++l) {
      const lvector& path = loops(region.loops[l]).loop_edges;
      for (int k = 1; k <= path.length(); ++k) {
        edgerec& E = edges(magnitude(path[k]));
        E.regions.push_unique(r);
        E.left_region = E.right_region = r;
      }
    }
  }
  for (int j = 1; j <= joints.used; ++j) joints(j).edges.resize(0, -1);
  for (int i = 1; i <= edges.used; ++i) {
    const edgerec& E = edges(i);
    for (int j : {E.from_joint, E.to_joint}) {
      joints(j).edges.push_unique(i);
      joints(j).regions.merge_unique(E.regions);
    }
  }
  // A region that is only its START point has no length: its point, linked to no
  // interval, stood alone in the matrix and the solver stopped at it.
  for (int j = 1; j <= joints.used; ++j) {
    const jointrec& J = joints(j);
    if (J.live && J.edges.length() == 0 && J.kind != fixpoint && J.kind != fixpoint3)
      Thrower::parse_error(J.source, "This point bounds no LINE: a 1-D region runs from its START point by LINE TO");
  }
  fill_active_table();
  map_jumps1();
  get_transforms(1);
  for (int i = 1; i <= periodics.count; ++i) {
    periodrec& map = periodics(i);
    if (map.kind != 0 || map.joint <= 0) continue;
    int image = periodic_joint(map.joint, i);
    if (image == 0) {
      // No joint to couple with: stopped here as a 2-D boundary without image is.
      const dpoint3& p = joints(map.joint).position;
      char point[64];
      std::snprintf(point, sizeof point, "(%g,%g)", p.x, p.y);
      Thrower::parse_error(map.PMAP ? map.PMAP->loc : joints(map.joint).source, domain_text(no_point_image), point,
                           domain_text(click_domain));
    }
    map.image_joint = image;
    // Only the mapped joint carries the map: marked too, the image folded its row back
    // onto the joint and the two values were never tied.
    joints(image).rimage = map.joint;
    joints(map.joint).pimage = image;
  }
  return 1;
}

void domain::map_jumps1() {
  TRACE("domain::map_jumps1");
  const bcvector& table = problem->formulas->bc_table;
  const int n = problem->n_fieldvars;
  for (int j = 1; j <= joints.used; ++j) {
    jointrec& J = joints(j);
    J.kind &= ~7;
    if (J.BCTAG <= 0) continue;
    const nvector& tag = table.tags[J.BCTAG];
    for (int v = 1; v <= n && v <= tag.length(); ++v) {
      int bc = tag[v];
      if (bc == 0 || table.items[bc]->kind != jumpbc) continue;
      if (J.regions.length() < 2 || J.regions[1] == 0 || J.regions[2] == 0)
        Thrower::parse_error(J.source, domain_text(jump_exterior));
      J.kind = jump_point;
      jump_joints.push_unique(j);
    }
  }
}
