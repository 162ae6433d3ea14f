// The shared front record: construction, the planar mapping and its pictures, new
// front cells, compression, and the front queries the generators share.
#include "engine/mesh/nodefront.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/numerics/dbox.h"
#include "baselib/numerics/segment2.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/fdrawing.h"
#include "engine/domain/domain.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/record/tree.h"

// Keeps the state that the front generators build on: a front mesh the record owns, a target mesh
// it only points to, and mesh_node, which links front nodes to target nodes. construct and
// destruct bracket its life, and set_mapping must come before the plots and crossing tests, which
// all work in the plane it sets. compress renumbers the front and carries mesh_node along. Layout
// nodes go straight into the target mesh, which also stores how much progress has been shown.
void nodefront::construct(pderec* p, compmesh* target, ::domain* d, int front_basis, double default_max_size,
                          double default_aspect) {
  TRACE("nodefront::construct");
  feature_nodes.Create(0, 0);
  feature_sizes.Create(0, 0);
  mesh_node.create(0, 0);
  region = 0;
  target_mesh = target;
  domain = d;
  problem = p;
  max_size = d ? d->domain_size : default_max_size;
  aspect = d ? d->aspect : default_aspect;
  spacing_list = nullptr;
  surface = surface_slope = surface_bend = nullptr;
  front_mesh = new compmesh(*p, front_basis, true, true);
  front_mesh->coord_dim = 3;
  front_mesh->moving[0] = 1;
  account_bytes(static_cast<int64_t>(sizeof(compmesh)));
}

void nodefront::destruct() {
  TRACE("nodefront::destruct");
  // The pointer is cleared afterwards, so a second call neither deletes the mesh nor takes its
  // bytes off the account again.
  if (front_mesh) {
    delete front_mesh;
    account_bytes(-static_cast<int64_t>(sizeof(compmesh)));
  }
  front_mesh = nullptr;
  mesh_node.release();
  feature_sizes.Release(true);
  feature_nodes.Release(true);
}

// Both vectors must be nonzero, as each is divided by its length. With n = (0,0,1) and v =
// (0,1,0), axis_u becomes (1,0,0) and the mapping is plain x and y. axis_u has unit length only
// when v is perpendicular to n.
void nodefront::set_mapping(const dpoint3& n, const dpoint3& v) {
  TRACE("nodefront::set_mapping");
  normal = n / n.magnitude();
  axis_v = v / v.magnitude();
  axis_u = cross(axis_v, normal);
}

void nodefront::mapped_line(drawing& d, const dpoint3& a, const dpoint3& b) const {
  TRACE("nodefront::mapped_line");
  d.segment(mapped_point(a), mapped_point(b));
}

void nodefront::mapped_cell(drawing& d, const dpoint3& a, const dpoint3& b, const dpoint3& c, int fill,
                            int edge) const {
  TRACE("nodefront::mapped_cell");
  d.filltri(mapped_point(a), mapped_point(b), mapped_point(c), fill, edge);
}

void nodefront::plot_frame(drawing& d, int k) const {
  TRACE("nodefront::plot_frame");
  dbox box;
  // The box starts inside out. If no node extends it, it stays so, and the scaling and axes below
  // are skipped.
  box.xmin = box.ymin = 1e300;
  box.xmax = box.ymax = -1e300;
  // With three lists, k = 0 takes lists 1 to 3, k = 2 only the second, and k = 5 gives an empty
  // range.
  int first = k < 1 ? 1 : k, last = k < 1 ? feature_nodes.length() : std::min(k, feature_nodes.length());
  for (int r = first; r <= last; ++r) {
    const lvector& list = feature_nodes[r];
    for (int i = 1; i <= list.length(); ++i) {
      box.extend(mapped_point(target_mesh->POS[list[i]]));
    }
  }
  d.uselist(1);
  if (box.xmin <= box.xmax) {
    d.autoscale(box, 0, true);
    d.draw_axes("X", "Y");
  }
  if (auto* f = dynamic_cast<fdrawing*>(&d)) f->swap();
}

int nodefront::new_frontcell() {
  TRACE("nodefront::new_frontcell");
  return front_mesh->new_cell(0);
}

void nodefront::compress(lvector& cell_map, lvector& node_map) {
  TRACE("nodefront::compress");
  front_mesh->compress_cells(cell_map);
  // The old count is taken first because node_compress changes NODES, and the loop below has to
  // walk the old numbering.
  int old = front_mesh->NODES;
  // A partner that closed before its pair loses the link quietly.
  front_mesh->node_compress(node_map, false);
  for (int i = 1; i <= old && i <= mesh_node.length(); ++i) {
    int j = node_map[i];
    // Moving entries in place is sound because j < i: the write lands on an entry already read. If
    // node 2 of four goes, 3 maps to 2 and 4 to 3, so entry 3 is copied down before entry 4
    // replaces it.
    if (j > 0 && j < i) mesh_node[j] = mesh_node[i];
  }
  mesh_node.resize(front_mesh->NODES);
}

bool nodefront::mapped_insect(const dpoint3& a, const dpoint3& b, const dpoint3& c, const dpoint3& d,
                              double margin) const {
  double s = 0, t = 0;
  return mapped_insect(a, b, c, d, margin, s, t);
}

bool nodefront::mapped_insect(const dpoint3& a, const dpoint3& b, const dpoint3& c, const dpoint3& d, double margin,
                              double& s, double& t) const {
  TRACE("nodefront::mapped_insect");
  dpoint p1 = mapped_point(a), p2 = mapped_point(b), q1 = mapped_point(c), q2 = mapped_point(d);
  dpoint out;
  // On either false return s and t keep the values the caller gave them.
  if (!segment_intersect(p1, p2, q1, q2, out, -margin)) return false;
  dpoint r = p2 - p1, e = q2 - q1;
  double den = cross(r, e);
  // Parallel segments have no single crossing point, and the divisions below need a nonzero
  // denominator.
  if (den == 0) return false;
  // s runs along a-b and t along c-d, from 0 to 1. For (0,0)-(4,0) and (1,-1)-(1,1), den is 8, s =
  // 2/8 = 0.25 and t = 4/8 = 0.5, which both give the point (1,0).
  s = cross(q1 - p1, e) / den;
  t = cross(q1 - p1, r) / den;
  return true;
}

void nodefront::print_distances() const {
  TRACE("nodefront::print_distances");
  FILE* out = thread_out();
  const compmesh& f = *front_mesh;
  std::fprintf(out, "NODE_DISTANCES(%d)\n", f.NODES);
  for (int i = 1; i <= f.NODES; ++i) {
    if (!f.node_in_use(i)) continue;
    const lvector& cells = f.NODECELLS[i];
    for (int k = 1; k <= cells.length(); ++k) {
      int c = cells[k];
      for (int m = 1; m <= f.nodes_per_cell; ++m) {
        int j = f.NODIX(c, m);
        // Each pair is printed from its lower-numbered end, so a cell reports it once, not from
        // both ends.
        if (j > i) std::fprintf(out, "DIST(%d,%d)=%g\n", i, j, distance(f.POS[i], f.POS[j]));
      }
    }
  }
}

int nodefront::new_layout_node(const dpoint3& p, double size) {
  TRACE("nodefront::new_layout_node");
  int before = target_mesh->NODES;
  int n = target_mesh->unique_node(p, 0.05 * size, 0);
  // A number above the old count means the node was just made. A node found nearby keeps the
  // region and size it already has.
  if (n > before) {
    target_mesh->KINDEX[n] = region;
    target_mesh->SCALE[n] = size;
  }
  return n;
}

double nodefront::spacing_limit(const dpoint3& P) {
  double e = max_size;
  if (!spacing_list || !problem || !problem->formulas) return e;
  evaluator& ev = *problem->evals[0];
  const treevector& controls = problem->formulas->spacing_trees;
  for (int k = 1; k <= spacing_list->length(); ++k) {
    const int index = (*spacing_list)[k];
    // A list entry with no expression behind it sets no limit and is passed over.
    if (index < 1 || index > controls.length() || !controls[index]) continue;
    tree* t = controls[index];
    const double v = ev.value_at3(t, P);
    // A size that is not positive would stall every walk through it.
    if (!(std::isfinite(v) && v > 0)) Thrower::parse_error(t->loc, domain_text(mesh_control_small));
    // With max_size 1 and expressions giving 0.4 and 0.7 the result is 0.4; an expression above
    // max_size changes nothing.
    e = std::min(e, v);
  }
  return e;
}

void nodefront::show_progress(pderec* problem, compmesh* target) {
  TRACE("nodefront::show_progress");
  // Also stops a NaN measure, and keeps the division below from a zero one.
  if (!(target->expected_measure > 0)) return;
  double x = 100 * target->made_measure / target->expected_measure;
  // Updates come in steps of more than one percent: with 12 shown, 13.0 is passed over, while 13.4
  // is shown and stored as 13. The stored value moves on even without a progress box.
  if (!(x > target->shown_percent + 1)) return;
  if (problem && problem->progress) problem->progress->update(static_cast<int>(x));
  target->shown_percent = std::trunc(x);
}
