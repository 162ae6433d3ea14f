// The 2-D front's records: construction, new front nodes, the per-vertex arrays, the
// entry of boundary segments and the removal of one segment.
#include "engine/mesh/nodefront2.h"

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/surface_push.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/node_hash.h"
#include "engine/record/pderec.h"

// Keeps the front as loops of directed segments, each a two-node cell of front_mesh running from
// its first node to its second. activate enters the boundary in that direction, legs_of reads it
// back at a vertex, and remove shortens a loop while keeping it closed. The per-vertex arrays go
// by front node number, so they must be resized whenever front nodes are added. The mapping set at
// construction is the x-y plane.
nodefront2::nodefront2(pderec* p, compmesh* target, ::domain* d, double default_max_size, double default_aspect) {
  TRACE("nodefront2::nodefront2");
  construct(p, target, d, lin2, default_max_size, default_aspect);
  with_domain = d ? 1 : 0;
  clearance = 1.0;
  set_mapping(dpoint3{0, 0, 1}, dpoint3{0, 1, 0});
}

// The base class has no destructor that frees the front mesh, so destruct must be called here.
nodefront2::~nodefront2() {
  TRACE_DESTRUCTOR("nodefront2::~nodefront2");
  surface_normal.release();
  advance_dir.release();
  vertex_size.release();
  vertex_cos.release();
  node_segments.Release(true);
  vertex_ready.release();
  destruct();
}

void nodefront2::push_point(dpoint3& p, double size) {
  if (surface && surface_slope && problem && problem->evals[0]) push_to_surface(p, surface, surface_slope, size, *problem->evals[0]);
}

int nodefront2::new_frontnode(const dpoint3& at, double size) {
  TRACE("nodefront2::new_frontnode");
  dpoint3 p = at;
  push_point(p, size);
  int n = front_mesh->new_node(p, region);
  node_resize();
  return n;
}

void nodefront2::node_resize() {
  TRACE("nodefront2::node_resize");
  int n = front_mesh->NODES, cap = front_mesh->node_capacity;
  auto fit = [n, cap](auto& v) {
    // Matching the mesh's capacity as well as its length lets most later nodes fit without new
    // storage.
    if (v.length() != n || v.capacity() < cap) v.resize(n, cap);
  };
  fit(mesh_node);
  fit(advance_dir);
  fit(surface_normal);
  fit(vertex_cos);
  fit(vertex_size);
  fit(vertex_ready);
}

void nodefront2::activate(int a, int b, node_hash& front_nodes, int edge) {
  TRACE("nodefront2::activate");
  compmesh& f = *front_mesh;
  // A segment from a node to itself (an edge shorter than the point tolerance, its ends
  // made one joint) encloses nothing.
  if (a == b || distance(target_mesh->POS[a], target_mesh->POS[b]) == 0) return;
  int fa = front_nodes.unique_node(f, target_mesh->POS[a]);
  int fb = front_nodes.unique_node(f, target_mesh->POS[b]);
  // Sized only after both lookups, since either may add a front node.
  node_segments.resize(f.NODES, f.node_capacity);
  f.SCALE[fa] = target_mesh->SCALE[a];
  f.SCALE[fb] = target_mesh->SCALE[b];
  if (mesh_node.length() < f.NODES) mesh_node.resize(f.NODES, f.node_capacity);
  // When two target nodes share one front node, the later entry's link and size stand.
  mesh_node[fa] = a;
  mesh_node[fb] = b;
  int s = f.new_cell(edge);
  f.NODIX(s, 1) = fa;
  f.NODIX(s, 2) = fb;
  node_segments[fa].push_unique(s);
  node_segments[fb].push_unique(s);
}

// A node with fewer than two segments gives all zeros, which whole() reports as false. For
// segments 4-5 and 5-6 at node 5, prev is 4 and next is 6.
nodefront2::legs nodefront2::legs_of(int n) const {
  const compmesh& f = *front_mesh;
  const lvector& cells = f.NODECELLS[n];
  legs l;
  if (cells.length() < 2) return l;
  int c1 = cells[1], c2 = cells[2];
  // The outgoing segment starts at n.
  if (f.NODIX(c2, 1) == n) {
    l.in = c1;
    l.out = c2;
  } else {
    l.in = c2;
    l.out = c1;
  }
  l.prev = f.NODIX(l.in, 1);
  l.next = f.NODIX(l.out, 2);
  return l;
}

void nodefront2::remove(int s) {
  TRACE("nodefront2::remove");
  compmesh& f = *front_mesh;
  int a = f.NODIX(s, 1), b = f.NODIX(s, 2);
  // Neighbours are stored opposite the node of the same index, so the one across from a meets s at
  // b.
  int next = f.NABOR(s, 1), prev = f.NABOR(s, 2);
  // Every segment of a loop has both neighbours; one without is never written through.
  if (next < 1 || prev < 1) Thrower::internal_error("Front Segment Without Neighbours");
  // With p-a, a-b and b-q in the loop, the first becomes p-b and is linked to b-q.
  f.NODIX(prev, 2) = b;
  f.NABOR(prev, 1) = next;
  f.NABOR(next, 2) = prev;
  lvector& cells = f.NODECELLS[b];
  if (cells.length() < 2) cells.resize(2);
  cells[1] = prev;
  cells[2] = next;
  // By now the predecessor ends at b, so no segment left in the loop uses a.
  f.drop_node(a);
  f.CELLFLAGS[s] &= static_cast<uint16_t>(~kInUse);
  // The predecessor now spans a new length, which the grid's bound on segment lengths must cover.
  track_segment(prev);
}
