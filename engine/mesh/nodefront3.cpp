// The 3-D front record: construction and destruction, the growth of its per-node and
// per-cell members with the front mesh, compression, the find-or-create node
// operations.
#include "engine/mesh/nodefront3.h"

#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/record/pderec.h"

namespace {

// A per-node or per-cell vector of n rows with room for c; rows it gains start empty.
template <class V>
void fit_rows(V& v, int n, int c) {
  int old = v.length();
  // Equal length alone isn't enough: a mesh that only gained capacity still gets its vectors
  // resized, so their room keeps up with it.
  if (old == n && v.capacity() >= c) return;
  v.resize(n, c);
  // Rows count from 1, so the gained ones are old + 1 to n; when the vector shrinks the loop
  // doesn't run.
  for (int i = old + 1; i <= n; ++i) v[i] = {};
}

void fit_rows(lvector2& v, int n, int c) {
  int old = v.length();
  if (old == n && v.capacity() >= c) return;
  v.resize(n, c);
  // Each row is itself a list, so a gained row is emptied by length instead of being assigned a
  // blank value.
  for (int i = old + 1; i <= n; ++i) v[i].resize(0);
}

template <class M>
void fit_matrix(M& m, int n, int reserve) {
  // One column for each side of a triangle. Unlike the vectors above, no values are set here for
  // gained rows.
  if (m.rows == n && m.cols == 3 && m.allocated_rows() >= reserve) return;
  m.Resize(n, 3, reserve);
}

}  // namespace

nodefront3::nodefront3(pderec* p, compmesh* target, ::domain* d, double default_max_size, double default_aspect) {
  TRACE("nodefront3::nodefront3");
  construct(p, target, d, tri3, default_max_size, default_aspect);
}

nodefront3::~nodefront3() {
  TRACE_DESTRUCTOR("nodefront3::~nodefront3");
  // A picture left up by an answer that ended the run must not draw a front that is gone.
  clear_front_mark(problem, this);
  hit_ratio.release();
  pinch_cells.release();
  hits.release();
  own_cells.release();
  renode_list.release();
  edge_nodes.release();
  node_box.bytes.release();
  border_boxes.release();
  node_boxes.release();
  taco_flag.Release();
  taco_angle.Release();
  patches.release();
  destruct();
}

void nodefront3::node_resize() {
  TRACE("nodefront3::node_resize");
  const int n = front_mesh->NODES, c = front_mesh->node_capacity;
  fit_rows(mesh_node, n, c);
  fit_rows(advance_dir, n, c);
  fit_rows(ideal_point, n, c);
  fit_rows(solid_angle, n, c);
  fit_rows(advance_len, n, c);
  fit_rows(ring, n, c);
  fit_rows(to_advance, n, c);
  // Three entries per node, so both the length and the room are tripled.
  fit_rows(node_box.bytes, 3 * n, 3 * c);
}

void nodefront3::cell_resize() {
  TRACE("nodefront3::cell_resize");
  const int n = front_mesh->NCELLS, c = front_mesh->cell_capacity;
  patches.resize(n, c);
  fit_matrix(taco_angle, n, c);
  fit_matrix(taco_flag, n, c);
}

void nodefront3::compress(lvector& cell_map, lvector& node_map) {
  TRACE("nodefront3::compress");
  // Taken before the base class compresses the mesh, because the loops below run over the old
  // numbering.
  const int old_nodes = front_mesh->NODES, old_cells = front_mesh->NCELLS;
  nodefront::compress(cell_map, node_map);
  if (node_box.count() > 0) {
    for (int i = 1; i <= old_nodes && i <= node_box.count(); ++i) {
      int k = node_map[i];
      // Moving down in rising order is safe in place: with the map 1, 0, 2, node 3's box lands in
      // slot 2, which was already passed. Zero marks a removed node, and k equal to i needs no
      // move.
      if (k > 0 && k < i) node_box.set(k, node_box.get(i));
    }
  }
  if (node_boxes.nx > 0) node_boxes.renumber(node_map);
  // Must follow the box moves, since shrinking first would cut off rows still to be read. The
  // patches and cell_resize below keep the same order.
  node_resize();
  // Rings hold node numbers, which the compression changed, so they are gathered again from the
  // mesh instead of being moved.
  for (int j = 1; j <= front_mesh->NODES; ++j) front_mesh->vertex_nabors(ring[j], j);
  if (patches.len > 0) {
    for (int i = 1; i <= old_cells && i <= patches.len; ++i) {
      int c = cell_map[i];
      if (c > 0 && c < i) patches[c] = patches[i];
    }
  }
  cell_resize();
}

int nodefront3::find_or_create(coremesh& m, const dpoint3& p, int kind, int kindex, const dpoint3& tol, int n) {
  // With n given, nodes past n are not searched, so a matching node there does not prevent a new
  // one.
  const int last = n > 0 ? n : m.NODES;
  for (int i = 1; i <= last; ++i) {
    if (m.NODEKIND[i] != kind || m.KINDEX[i] != kindex) continue;
    const dpoint3& q = m.POS[i];
    // A box, not a sphere: with 0.1 on each axis, an offset of 0.09 along all three matches
    // although the distance is about 0.156. A zero tolerance matches nothing, not even the same
    // point.
    if (std::fabs(p.x - q.x) < tol.x && std::fabs(p.y - q.y) < tol.y && std::fabs(p.z - q.z) < tol.z) return i;
  }
  int node = m.new_node(p, kindex);
  // The kind is stored in one byte, so it must lie within 0 to 255 for a later search to match it.
  m.NODEKIND[node] = static_cast<uint8_t>(kind);
  return node;
}

int nodefront3::joint_node(coremesh& m, const dpoint3& p, int kindex, const dpoint3& tol, int n) {
  TRACE("nodefront3::joint_node");
  // The leading :: picks the global node kind; inside the class the bare name means this method.
  return find_or_create(m, p, ::joint_node, kindex, tol, n);
}

int nodefront3::edge_node(coremesh& m, const dpoint3& p, int kindex, const dpoint3& tol, int n) {
  TRACE("nodefront3::edge_node");
  return find_or_create(m, p, ::edge_node, kindex, tol, n);
}

int nodefront3::face_node(coremesh& m, const dpoint3& p, int kindex, const dpoint3& tol, int n) {
  TRACE("nodefront3::face_node");
  return find_or_create(m, p, ::face_node, kindex, tol, n);
}

