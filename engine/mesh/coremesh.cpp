// The base mesh record: construction, basis, array growth, appending rows, cell
// selection, the copy of the core arrays, the base hooks and the finder's search.
#include "engine/mesh/coremesh.h"

#include <algorithm>
#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "engine/mesh/node_ceiling.h"

coremesh::coremesh(int b) : basis(static_cast<uint8_t>(b)), target_basis(basis), straight_basis(basis) {
  int v = basisinfo.vertices[b];
  nodecell_limit = v * v * v * v;
  if (b != no_basis) set_basis(b);
}

coremesh::~coremesh() = default;

void coremesh::set_basis(int b) {
  basis = static_cast<uint8_t>(b);
  straight_basis = basisinfo.linear_basis[b];
  nodes_per_cell = basisinfo.nodes[b];
  dim = basisinfo.dim[b];
  coord_dim = std::max(coord_dim, dim);
  NODIX.reshape(NCELLS, nodes_per_cell, cell_capacity);
  element* elements[3] = {&work_element, &work_element2, &work_element3};
  locator* locators[3] = {&work_locator, &work_locator2, &work_locator3};
  for (int i = 0; i < 3; ++i) {
    elements[i]->set_basis(b);
    locators[i]->set_element(*elements[i]);
  }
}

namespace {

// The capacity that holds `want` rows in whole steps; the step doubles once the
// capacity passes 32 steps.
void grow_capacity(int32_t& capacity, int32_t& step, int want) {
  if (capacity < want) capacity = static_cast<int32_t>(step * ((static_cast<int64_t>(want) + step - 1) / step));
  if (32 * static_cast<int64_t>(step) < capacity) step *= 2;
}

template <class V>
void fit(V& v, int n, int capacity) {
  if (v.length() != n || v.capacity() < capacity) v.resize(n, capacity);
}

void fit(lmatrix& m, int n, int cols, int capacity) {
  if (m.rows != n || m.cols != cols || m.allocated_rows() < capacity) m.Resize(n, cols, capacity);
}

}  // namespace

void coremesh::node_resize(int count, int capacity) {
  int n = std::max(count, NODES);
  grow_capacity(node_capacity, node_step, std::max(capacity, n));
  fit(POS, n, node_capacity);
  fit(NODEFLAGS, n, node_capacity);
  fit(NODEKIND, n, node_capacity);
  fit(KINDEX, n, node_capacity);
  NODECELLS.resize(n, node_capacity);
  NODES = n;
  // The capacity the arrays now have, which rounding to whole steps may make larger than
  // the one asked for: appends up to it only set lengths, and the derived mesh's rows
  // must be there when its sync hook writes them.
  node_extras_resize(count, node_capacity);
}

void coremesh::cell_resize(int count, int capacity) {
  int n = std::max(count, NCELLS);
  grow_capacity(cell_capacity, cell_step, std::max(capacity, n));
  fit(NODIX, n, nodes_per_cell, cell_capacity);
  fit(NABOR, n, dim + 1, cell_capacity);
  fit(BDID, n, dim + 1, cell_capacity);
  fit(CELLFLAGS, n, cell_capacity);
  fit(CELLREG, n, cell_capacity);
  fit(CELLMAT, n, cell_capacity);
  fit(XBASIS, n, cell_capacity);
  NCELLS = n;
  cell_extras_resize(count, cell_capacity);
}

// Lengths only: resize grows nothing while the rows fit, and stays safe when a copied
// array holds fewer rows than the recorded capacity.
void coremesh::set_node_lengths(int n) {
  POS.resize(n);
  NODEFLAGS.resize(n);
  NODEKIND.resize(n);
  KINDEX.resize(n);
  NODECELLS.resize(n);
  NODES = n;
}

void coremesh::set_cell_lengths(int n) {
  fit(NODIX, n, nodes_per_cell, cell_capacity);
  fit(NABOR, n, dim + 1, cell_capacity);
  fit(BDID, n, dim + 1, cell_capacity);
  CELLFLAGS.resize(n);
  CELLREG.resize(n);
  CELLMAT.resize(n);
  XBASIS.resize(n);
  NCELLS = n;
}

int coremesh::new_node(dpoint3 p, int kindex) {
  int n = NODES + 1;
  if (n > node_ceiling::nodes) node_ceiling::reached();
  if (n > node_capacity) node_resize(n, node_capacity + node_step);
  else set_node_lengths(n);
  POS[n] = p;
  NODEFLAGS[n] = kInUse;
  NODEKIND[n] = interior_node;
  KINDEX[n] = kindex;
  NODECELLS[n].resize(0);
  node_extras_sync();
  return n;
}

int coremesh::new_cell(int region) {
  int c = NCELLS + 1;
  if (c > cell_capacity) cell_resize(c, cell_capacity + cell_step);
  else set_cell_lengths(c);
  // Rows that come back after a compression hold their old values: clear them all.
  std::fill(NODIX.row(c), NODIX.row(c) + nodes_per_cell, 0);
  std::fill(NABOR.row(c), NABOR.row(c) + dim + 1, 0);
  std::fill(BDID.row(c), BDID.row(c) + dim + 1, 0);
  CELLFLAGS[c] = kInUse;
  CELLREG[c] = region;
  CELLMAT[c] = 0;
  XBASIS[c] = straight_basis;
  cell_extras_sync();
  return c;
}

bool coremesh::cell_select(int cell, int selector) const {
  if (!cell_in_use(cell)) return false;
  if (selector == 0) return true;
  return selector > 0 ? CELLREG[cell] == selector : CELLMAT[cell] == -selector;
}

void coremesh::copy_core(const coremesh& other) {
  basis = other.basis;
  NODES = other.NODES;
  NCELLS = other.NCELLS;
  nodes_per_cell = other.nodes_per_cell;
  dim = other.dim;
  node_capacity = other.node_capacity;
  cell_capacity = other.cell_capacity;
  node_step = other.node_step;
  cell_step = other.cell_step;
  dead_cells = other.dead_cells;
  dead_nodes = other.dead_nodes;
  POS.copy(other.POS);
  NODEFLAGS.copy(other.NODEFLAGS);
  NODEKIND.copy(other.NODEKIND);
  KINDEX.copy(other.KINDEX);
  NODECELLS.copy(other.NODECELLS);
  NODIX.copy(other.NODIX);
  NABOR.copy(other.NABOR);
  CELLFLAGS.copy(other.CELLFLAGS);
  CELLREG.copy(other.CELLREG);
  CELLMAT.copy(other.CELLMAT);
  BDID.copy(other.BDID);
  XBASIS.copy(other.XBASIS);
  point_nodes.copy(other.point_nodes);
  subsplits = other.subsplits;
}

bool coremesh::named_point(int param, dpoint3& at) const {
  if (param < 1 || param > point_nodes.length()) return false;
  const int n = point_nodes[param];
  if (n < 1 || n > NODES || !node_in_use(n)) return false;
  at = POS[n];
  return true;
}

void coremesh::tie_named_point(int param, int node) {
  if (param < 1) return;
  if (param > point_nodes.length()) {
    const int was = point_nodes.length();
    point_nodes.resize(param);
    for (int k = was + 1; k <= param; ++k) point_nodes[k] = 0;
  }
  point_nodes[param] = node;
}

int coremesh::find_cell(locator& loc, double tolerance) {
  if (!finder.mesh) finder.mesh = this;
  int r = finder::find_cell(finder, loc, tolerance);
  if (r == 0 || r == kNoCell) return r;
  // The walk may have ended in another cell than the one it names.
  int c = std::abs(r);
  if (loc.elem->cell != c) {
    cell_element(*loc.elem, c);
    loc.locate(loc.point);
  }
  // A negative result names the cell the point lies just outside of; a point well
  // outside it (the scan of every cell found nothing either) lies in no cell.
  if (r < 0)
    for (int k = 0; k <= dim; ++k)
      if (loc.local.L[k] < -0.1 || loc.local.L[k] > 1.1) return 0;
  loc.localize_at(loc.local, loc.point);
  return r;
}

// ---- base behaviour of the virtual operations ----

void coremesh::print_extra(FILE*) {}
void coremesh::print_cell_extra(FILE*, int) {}
int coremesh::print_node_extra(FILE*, int) { return 0; }
void coremesh::cell_extras_resize(int, int) {}
void coremesh::cell_extras_sync() {}
void coremesh::cell_extras_clear(int) {}
void coremesh::move_cell_extras(int, int) {}
int coremesh::cell_order(int) { return basisinfo.order[basis]; }
double coremesh::scaled_size(int, double measure) { return measure; }
void coremesh::node_extras_resize(int, int) {}
void coremesh::node_extras_sync() {}
void coremesh::node_extras_hook() {}
void coremesh::move_node_extras(int, int) {}
void coremesh::linearize_hook(lvector2&) {}
bool coremesh::side_has_bc(int, int) { return false; }
void coremesh::new_node_values(int, locator&) {}
void coremesh::split1_hook(int, int, locator&) {}
void coremesh::merge1_hook(int, int) {}
void coremesh::split2_hook(int, const uint8_t*, int, const uint8_t*, int, int, locator&, locator&) {}
void coremesh::image_split_hook() {}
void coremesh::merge2_hook(int, int, int, int) {}
void coremesh::edge_node_hook(int, int, int, locator&) {}
void coremesh::split3_hook(int, const uint8_t*, int, int, int) {}
void coremesh::cell_compress(lvector&) {}
void coremesh::compress_nodes_hook(lvector&) {}
void coremesh::cell_element(element& e, int cell) { fill_element(e, cell, basis, POS); }
double coremesh::cell_size(int cell) { return cell_measure(cell, basis); }
void coremesh::spare_hook() {}
bool coremesh::share_ranges(int, range_job, void*) { return false; }
void coremesh::side_curvature(double*, int) {}
void coremesh::test_interrupt() {}

double coremesh::cell_measure(int cell, int b) {
  fill_element(work_element, cell, b, POS);
  // The target basis as the coordinate count: a straight triangle's area is never signed.
  return work_locator.cell_measure(target_basis);
}
