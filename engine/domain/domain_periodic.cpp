// Periodic maps of a domain: each map as an affine transform with its inverse, and every
// declared joint and edge paired with its image.
#include <cmath>
#include <cstdio>
#include <utility>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

dpoint3 map_at(evaluator& ev, tree* map, double x, double y, double z) {
  dpoint3 v{0, 0, 0};
  ev.vector_value_at(v, map, dpoint3{x, y, z});
  return v;
}

double component(const dpoint3& p, int k) { return k == 0 ? p.x : (k == 1 ? p.y : p.z); }

// "(x,y)" of a joint for the pairing messages.
void point_text(char (&out)[64], const dpoint3& p, const char* tail) {
  std::snprintf(out, sizeof out, "(%g,%g)%s", p.x, p.y, tail);
}

}  // namespace

void domain::get_transforms(int dim) {
  TRACE("domain::get_transforms");
  if (periodics.count == 0) return;
  modifier m(problem, 0, 0);
  evaluator& ev = *problem->evals[0];
  for (int i = 1; i <= periodics.count; ++i) {
    periodrec& map = periodics(i);
    if (!map.PMAP) continue;
    map.PMAP = treemods::copy_params(m, map.PMAP);
    treeclas::classify_value(m, map.PMAP);
    drotation& T = map.warp_to;
    T.identity();
    T.m[0][2] = 0;
    const dpoint3 P0 = map_at(ev, map.PMAP, 0, 0, 0);
    T.m[0][3] = P0.x;
    if (dim > 1) T.m[1][3] = P0.y;
    if (dim > 2) T.m[2][3] = P0.z;
    for (int axis = 0; axis < 3; ++axis) {
      // The z column only where a third coordinate is mapped.
      if (axis == 2 && (dim != 3 || map.PMAP->arity < 3)) break;
      const dpoint3 P = map_at(ev, map.PMAP, axis == 0, axis == 1, axis == 2);
      for (int row = 0; row < 3; ++row)
        if (row == 0 || row < dim) T.m[row][axis] = component(P, row) - component(P0, row);
    }
    if (!map.warp_from.invert(T)) Thrower::tree_error(map.PMAP, domain_text(singular_transform));
    // An extrusion's map carries the bottom surface onto the top one, but the top is the
    // side that names its image: its forward transform is the way back down.
    if (map.kind == 1) std::swap(map.warp_to, map.warp_from);
    // A map that is not affine stands replaced by the one through the unit points;
    // where its values at the corners of the box disagree, the log says so once.
    if (map.kind != 0 || problem->affine_map_noted) continue;
    const dbox3& b = bounds.BOX;
    if (!(b.xmin <= b.xmax)) continue;
    const int corners = dim == 1 ? 2 : (dim == 2 ? 4 : 8);
    for (int c = 0; c < corners && !problem->affine_map_noted; ++c) {
      const dpoint3 p{c & 1 ? b.xmax : b.xmin, dim > 1 ? (c & 2 ? b.ymax : b.ymin) : 0,
                      dim > 2 ? (c & 4 ? b.zmax : b.zmin) : 0};
      const dpoint3 v = map_at(ev, map.PMAP, p.x, p.y, p.z);
      dpoint3 w{0, 0, 0};
      T.apply(w, p);
      for (int row = 0; row < dim && !problem->affine_map_noted; ++row)
        if (std::fabs(component(v, row) - component(w, row)) > bounds.fuzz) {
          problem->affine_map_noted = 1;
          pdedat::log_message(problem,
                              format_text("Periodic Boundary Transformation is not Affine (line %d)\nIt is taken "
                                          "as the affine map through its values at the origin and the unit points\n",
                                          map.PMAP->loc.line)
                                  .c_str(),
                              "");
        }
    }
  }
}

int domain::periodic_joint(int j, int map) const {
  TRACE("domain::periodic_joint");
  dpoint3 image{0, 0, 0};
  periodics(map).warp_to.apply(image, joints(j).position);
  for (int k = 1; k <= joints.used; ++k)
    if (distance(joints(k).position, image) < bounds.fuzz) return k;
  return 0;
}

void domain::periodic_edges() {
  TRACE("domain::periodic_edges");
  char point[64];
  for (int i = 1; i <= periodics.count; ++i) {
    periodrec& map = periodics(i);
    if (map.kind != 0) continue;
    const textlocator where = map.PMAP ? map.PMAP->loc : textlocator{};
    const int n = map.ToEdge.length();
    map.FromEdge.resize(n, -1);
    for (int j = 1; j <= n; ++j) map.FromEdge[j] = 0;
    for (int j = 1; j <= n; ++j) {
      edgerec& D = edges(map.ToEdge[j]);
      int ends[2] = {D.from_joint, D.to_joint};
      int images[2];
      for (int e = 0; e < 2; ++e) {
        const jointrec& J = joints(ends[e]);
        images[e] = periodic_joint(ends[e], i);
        if (images[e] == 0) {
          point_text(point, J.position, "");
          Thrower::parse_error(where, domain_text(no_point_image), point, domain_text(click_domain));
        }
        int own = J.periodic == 0 || J.periodic == i ? images[e] : periodic_joint(ends[e], J.periodic);
        if (images[e] != own) {
          point_text(point, J.position, "\n");
          Thrower::parse_error(where, domain_text(multiple_point_images), point, domain_text(click_domain));
        }
      }
      for (int e = 0; e < 2; ++e) {
        joints(ends[e]).periodic = i;
        joints(ends[e]).pimage = images[e];
        joints(images[e]).rimage = ends[e];
      }
      for (int k = 1; k <= edges.used; ++k) {
        edgerec& K = edges(k);
        if (!K.joins(images[0], images[1]) || K.type != D.type) continue;
        // A map that moves the boundary less than the fuzz finds the boundary itself:
        // tied to itself it would leave the mesher and the solver nothing they can use.
        if (k == map.ToEdge[j]) {
          const dpoint3& at = joints(D.from_joint).position;
          std::snprintf(point, sizeof point, " at (%g,%g)", at.x, at.y);
          Thrower::parse_error(where, domain_text(periodic_own_image), point, domain_text(click_domain));
        }
        if (D.is_arc()) {
          dpoint3 c{0, 0, 0};
          map.warp_to.apply(c, dpoint3{D.arc.center.x, D.arc.center.y, 0});
          if (std::hypot(c.x - K.arc.center.x, c.y - K.arc.center.y) > bounds.fuzz) {
            std::fprintf(thread_out(), "ARC CENTER (%g,%g) MAPS TO (%g,%g) IMAGE CENTER IS (%g,%g)\n", D.arc.center.x,
                         D.arc.center.y, c.x, c.y, K.arc.center.x, K.arc.center.y);
            Thrower::parse_error(where, domain_text(arc_centres_differ), domain_text(click_domain));
          }
        }
        if (D.pimage != 0) Thrower::parse_error(where, domain_text(multiple_segment_images), domain_text(click_domain));
        D.pimage = k;
        D.periodic = i;
        K.rimage = map.ToEdge[j];
        map.FromEdge[j] = static_cast<uint16_t>(k);
      }
    }
  }
}
