// The mesh of one side wall of a layer: grown by the 2-D front on the wall's surface,
// laid out in vertical strips for a regular mesh, or copied from its periodic partner.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domainspec.h"
#include "engine/domain/surface_push.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/node_hash.h"
#include "engine/mesh/nodefront2.h"
#include "engine/mesh/spec_mesh.h"
#include "engine/record/pderec.h"
#include "engine/record/treevector.h"

namespace {

// A wall node at a 3-D mesh node: found within the hash's tolerance or made, with the
// node's kind.
int wall_node(compmesh& W, const compmesh& Y, int node, node_hash& found) {
  const int n = found.unique_node(W, Y.POS[node]);
  W.SCALE[n] = Y.SCALE[node];
  W.NODEKIND[n] = Y.NODEKIND[node];
  W.KINDEX[n] = Y.KINDEX[node];
  return n;
}

// The node list of a 3-D edge in the direction the signed entry runs it.
void edge_row(const compmesh& Y, int entry, std::vector<int>& out) {
  out.clear();
  const int e = std::abs(entry);
  if (e < 1 || e > Y.blist.length()) return;
  const lvector& list = Y.blist[e];
  for (int k = 1; k <= list.length(); ++k) out.push_back(entry > 0 ? list[k] : list[list.length() + 1 - k]);
}

// Boundary ids, neighbours and the shared-side check of a finished wall mesh; every
// triangle keyed 1.
void finish_wall(compmesh& W) {
  for (int c = 1; c <= W.NCELLS; ++c) {
    if (!W.cell_in_use(c)) continue;
    W.CELLREG[c] = 1;
    compmesh2::infer_bdid2(W, c);
  }
  W.resolve_nabors2();
  // A wall stands upright: its triangles have no area in x and y to check.
  W.check_mesh(tri3, check_shared_sides);
}

// A face's tree lent as the one-region list the smoothing passes read: given back, not
// freed, when the list goes.
struct face_trees {
  explicit face_trees(tree* t) { list.push(t); }
  ~face_trees() { list.release(false); }
  face_trees(const face_trees&) = delete;
  face_trees& operator=(const face_trees&) = delete;
  treevector list;
};

}  // namespace

void spec_mesh::avg_normal(dpoint3& sum, tree* gradient, const dpoint3& at, evaluator& ev) {
  if (!gradient) return;
  dpoint3 g{0, 0, 0};
  ev.status = 0;
  ev.vector_value_at(g, gradient, at);
  if (ev.status == 0 && std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z)) sum = sum + g;
}

bool spec_mesh::mesh_face(domainspec& spec, facerec& F, compmesh& Y) {
  TRACE("domainspec::mesh_face");
  pderec* p = spec.problem;
  domain& d3 = *spec.domain3d;
  compmesh& W = *F.surface_mesh;
  nodefront2 front(p, &W, &d3, 1e36, 4.0);
  front.max_size = spec.domain_size > 0 ? spec.domain_size : spec.bounds.gridrange;
  front.aspect = spec.aspect > 0 ? spec.aspect : 4.0;
  front.region = 1;
  front.feature_nodes.resize(1, -1);
  nvector spaces;
  spaces.copy(F.spaces);
  for (int side : {0, 1})
    if (F.regions[side] >= 1 && F.regions[side] <= d3.regions.used) spaces.merge_unique(d3.regions(F.regions[side]).spaces);
  front.spacing_list = &spaces;
  front.surface = F.surface;
  front.surface_slope = F.gradient;
  evaluator& ev = *p->evals[0];
  const double fuzz = spec.bounds.fuzz;

  struct segment {
    int a, b, edge;
  };
  std::vector<segment> segments;
  std::vector<int> row;
  dpoint3 gradients{0, 0, 0}, newell{0, 0, 0};
  double perimeter = 0;
  lvector& boundary = front.feature_nodes[1];
  node_hash wall_nodes, front_nodes;
  wall_nodes.reset(fuzz);
  front_nodes.reset(fuzz);
  std::vector<char> listed;  // listed[n]: wall node n is on the boundary list
  for (int l = 1; l <= F.loops.length(); ++l) {
    const lvector& path = d3.loops(F.loops[l]).loop_edges;
    for (int k = 1; k <= path.length(); ++k) {
      const int e = std::abs(path[k]);
      if (e < 1 || e > d3.edges.used) continue;
      edge_row(Y, path[k], row);
      int previous = 0;
      for (int node : row) {
        const int n = wall_node(W, Y, node, wall_nodes);
        if (static_cast<int>(listed.size()) <= n) listed.resize(static_cast<size_t>(n) + 1 + listed.size(), 0);
        if (!listed[n]) {
          listed[n] = 1;
          boundary.push(n);
        }
        if (previous && previous != n) {
          segments.push_back({previous, n, e});
          newell = newell + cross(W.POS[previous], W.POS[n]);
          perimeter += distance(W.POS[previous], W.POS[n]);
        }
        previous = n;
      }
      avg_normal(gradients, F.gradient, d3.joints(d3.edges(e).from_joint).position, ev);
      avg_normal(gradients, F.gradient, d3.joints(d3.edges(e).to_joint).position, ev);
    }
  }
  // The front runs counterclockwise about the wall's gradient, the direction it grows in;
  // a loop that runs the other way is entered backwards and its triangles turned after.
  const bool reversed = gradients.magnitude() > 0 && dot(newell, gradients) < 0;
  dpoint3 n = reversed ? -1.0 * newell : newell;
  if (newell.magnitude() <= 1e-3 * perimeter * perimeter) {
    front.area_guard = false;
    n = gradients.magnitude() > 0 ? gradients : dpoint3{0, 0, 1};
  }
  n.normalize();
  const dpoint3 axis = std::fabs(n.z) < 0.9 ? dpoint3{0, 0, 1} : dpoint3{0, 1, 0};
  front.set_mapping(n, axis - dot(axis, n) * n);
  for (const segment& s : segments) {
    if (reversed) front.activate(s.b, s.a, front_nodes, s.edge);
    else front.activate(s.a, s.b, front_nodes, s.edge);
  }
  front.size_features();
  bool closed = false;
  if (front.bifurcate()) {
    front.front_mesh->resolve_nabors1();
    W.find_bounds();
    char caption[64];
    std::snprintf(caption, sizeof caption, "FACE %d", F.number);
    closed = front.growfront2(caption, 1);
  }
  if (reversed)
    for (int c = 1; c <= W.NCELLS; ++c) std::swap(W.NODIX(c, 2), W.NODIX(c, 3));
  finish_wall(W);
  if (closed && p->RELAX) {
    // The face's own surface for its one region; the face keeps its trees.
    face_trees shape(F.surface), slope(F.gradient);
    front.relax_hooks(1, shape.list, slope.list, &ev, true);
    // Split and flipped cells take their boundary ids and neighbours afresh.
    finish_wall(W);
  }
  return closed;
}

int spec_mesh::table_face(domainspec& spec, facerec& F, compmesh& Y, int s) {
  TRACE("domainspec::table_face");
  domain& d3 = *spec.domain3d;
  compmesh& W = *F.surface_mesh;
  const double fuzz = spec.bounds.fuzz;
  lvector bottom, top, left, right;
  std::vector<int> row;
  node_hash wall_nodes;
  wall_nodes.reset(fuzz);
  for (int l = 1; l <= F.loops.length(); ++l) {
    const lvector& path = d3.loops(F.loops[l]).loop_edges;
    for (int k = 1; k <= path.length(); ++k) {
      const int e = std::abs(path[k]);
      if (e < 1 || e > d3.edges.used) continue;
      const edgerec& E = d3.edges(e);
      edge_row(Y, path[k], row);
      for (int node : row) {
        const int n = wall_node(W, Y, node, wall_nodes);
        if (E.type != vline_curve && E.sheet == s) bottom.push_unique(n);
        else if (E.type != vline_curve && E.sheet > s) {
          if (!top.find(n)) top.insert_at(1, n);
        } else if (path[k] > 0) right.push_unique(n);
        else if (!left.find(n)) left.insert_at(1, n);
      }
    }
  }
  if (bottom.length() == 0) return 1;
  if (left.length() == 0) left.push(bottom[1]);
  if (right.length() == 0) right.push(bottom[bottom.length()]);
  if (left[1] != bottom[1]) frontend().infomsg(nullptr, "SIDEWALL LOOP IS NOT CLOSED!");

  // Columns from bottom to top, joined by triangles in order of height.
  lvector previous, next;
  dvector along, size_at;
  previous.copy(left);
  for (int k = 2; k <= bottom.length(); ++k) {
    next.resize(0, -1);
    if (k == bottom.length()) {
      next.copy(right);
    } else {
      const int b = bottom[k];
      const int t = k <= top.length() ? top[k] : b;
      next.push(b);
      const double z0 = W.POS[b].z, z1 = W.POS[t].z;
      const double h = W.SCALE[b] > 0 ? W.SCALE[b] : std::fabs(z1 - z0);
      const double span = std::fabs(z1 - z0);
      if (span > 0 && h > 0) {
        // The graded placement from the bottom node's size, at least one cell: the
        // count is the nearest one to what the size asks for.
        const double sizes[3] = {h, h, h};
        coremesh::spreadout(along, size_at, sizes, span, 1.2, 1);
        for (int i = 2; i < along.length(); ++i) {
          const double z = z0 + (z1 - z0) * along[i] / span;
          const int m = W.new_node(dpoint3{W.POS[b].x, W.POS[b].y, z}, F.number);
          W.NODEKIND[m] = face_node;
          W.KINDEX[m] = F.number;
          W.SCALE[m] = size_at[i];
          next.push(m);
        }
      }
      if (t != b) next.push(t);
    }
    int i = 1, j = 1;
    auto height = [&](const lvector& col, int at) { return at <= col.length() ? W.POS[col[at]].z : 1e300; };
    while (i < previous.length() || j < next.length()) {
      if (height(previous, i + 1) < height(next, j + 1)) {
        W.new_tri(previous[i], next[j], previous[i + 1], 1);
        ++i;
      } else {
        W.new_tri(previous[i], next[j], next[j + 1], 1);
        ++j;
      }
    }
    previous.copy(next);
  }
  finish_wall(W);
  return 1;
}

void spec_mesh::mirror_mesh_face(domainspec& spec, facerec& F, domain& d3) {
  TRACE("domainspec::mirror_mesh_face");
  const facerec& P = d3.faces(F.pimage);
  if (!P.surface_mesh) return;
  compmesh& W = *F.surface_mesh;
  W.copy_mesh(*P.surface_mesh, 0);
  evaluator& ev = *spec.problem->evals[0];
  const double merge = spec.bounds.merge_distance();
  lvector around;
  for (int n = 1; n <= W.NODES; ++n) {
    if (!W.node_in_use(n)) continue;
    dpoint3 q = W.POS[n];
    if (F.periodic >= 1 && F.periodic <= d3.periodics.count) {
      const dpoint3 from = q;
      d3.periodics(F.periodic).warp_from.apply(q, from);
    }
    dpoint3 pushed = q;
    push_to_surface(pushed, F.surface, F.gradient, W.SCALE[n] > 0 ? W.SCALE[n] : spec.domain_size, ev);
    P.surface_mesh->node_nabors(around, n);
    double reach = 0;
    for (int k = 1; k <= around.length(); ++k) reach = std::max(reach, distance(P.surface_mesh->POS[n], P.surface_mesh->POS[around[k]]));
    const double moved = distance(q, pushed);
    if (moved > merge && moved > 1e-4 * reach) Thrower::internal_error("Periodic faces don't match!");
    W.POS[n] = pushed;
    const int kind = W.NODEKIND[n], old = W.KINDEX[n];
    if (kind == joint_node)
      for (int j = 1; j <= d3.joints.used; ++j)
        if (d3.joints(j).pimage == old) {
          W.KINDEX[n] = j;
          break;
        }
    if (kind == edge_node)
      for (int e = 1; e <= d3.edges.used; ++e)
        if (d3.edges(e).pimage == old) W.KINDEX[n] = e;
  }
  const lvector& mine = d3.loops(F.loops[1]).loop_edges;
  const lvector& theirs = d3.loops(P.loops[1]).loop_edges;
  const int first = mine[1];
  const int image = d3.edges(std::abs(first)).pimage;
  const int at = theirs.find_abs(image);
  if (at == 0) Thrower::internal_error("Periodic edges don't match!");
  const int joint_image = d3.joints(d3.edges(std::abs(first)).from_joint).pimage;
  const edgerec& partner = d3.edges(image);
  if (joint_image != partner.from_joint && joint_image != partner.to_joint)
    Thrower::internal_error("Periodic edges don't match!");
  const int sign = (first > 0 ? 1 : -1) * (theirs[at] > 0 ? 1 : -1) * (joint_image == partner.from_joint ? 1 : -1);
  if (sign < 0)
    for (int c = 1; c <= W.NCELLS; ++c) {
      std::swap(W.NODIX(c, 2), W.NODIX(c, 3));
      std::swap(W.BDID(c, 2), W.BDID(c, 3));
    }
  W.check_mesh(tri3, check_shared_sides);
  pdedat::check_interrupt(spec.problem);
}
