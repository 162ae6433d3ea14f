// The plotting mesh record: its hooks into the base mesh (every node keeps its
// place in the problem, every cell its computational cell), the plot integral and the 3-D outline.
#include "engine/plot/plotmesh.h"

#include <cmath>

#include "baselib/numerics/triangle.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/record/pderec.h"

// Extends the base mesh with the link back to the problem: SOURCECELL names the computational cell
// behind each plot cell, and MODELPOS keeps each node's place in problem coordinates while POS may
// be moved for drawing. The hooks keep both arrays in step as the base mesh grows, splits, moves
// or compresses its rows. The data builders rely on them to evaluate at the right place. The plot
// integral and the 3-D outline work on the finished mesh.
plotmesh::plotmesh(int b, ::domain* d) : coremesh(b), domain(d), problem(d ? d->problem : nullptr) {}

plotmesh::~plotmesh() {
  PATHMARK.release();
  SOURCECELL.release();
  MODELPOS.release();
}

void plotmesh::poll_now() { pdedat::check_interrupt(problem); }

// ---- hooks ----

void plotmesh::print_cell_extra(FILE* file, int cell) { std::fprintf(file, " | %3d", SOURCECELL[cell]); }

int plotmesh::print_node_extra(FILE* file, int node) {
  bstring s;
  const dpoint3& p = MODELPOS[node];
  std::fprintf(file, "| %10s ", s.from_double(p.x).c_str());
  // The width counts the characters written: 2 for the bar and blank, 10 for the number and 1
  // after it, then 11 for each further coordinate, so 35 in 3-D. It holds while the numbers fit
  // their 10 places.
  int width = 13;
  if (coord_dim > 1) {
    std::fprintf(file, "%10s ", s.from_double(p.y).c_str());
    width += 11;
  }
  if (coord_dim > 2) {
    std::fprintf(file, "%10s ", s.from_double(p.z).c_str());
    width += 11;
  }
  return width;
}

void plotmesh::cell_extras_resize(int count, int capacity) {
  // Both length and capacity are compared, so a call that changes neither does not touch the
  // array.
  if (SOURCECELL.length() != count || SOURCECELL.capacity() != capacity) SOURCECELL.resize(count, capacity);
}

void plotmesh::cell_extras_sync() {
  SOURCECELL.resize(NCELLS);
  // A row that comes back after a compression holds its old value.
  if (NCELLS > 0) SOURCECELL[NCELLS] = 0;
}

void plotmesh::move_cell_extras(int to, int from) { SOURCECELL[to] = SOURCECELL[from]; }

void plotmesh::node_extras_resize(int count, int capacity) {
  if (MODELPOS.length() != count || MODELPOS.capacity() != capacity) MODELPOS.resize(count, capacity);
}

// Every node the mesh machinery makes is placed in problem coordinates: its
// MODELPOS starts as its POS; builders that place nodes elsewhere overwrite it.
void plotmesh::node_extras_sync() {
  // Only the last node is set, so this has to run once for each node added, after its POS is
  // known.
  MODELPOS.resize(NODES);
  if (NODES > 0) MODELPOS[NODES] = POS[NODES];
}

void plotmesh::move_node_extras(int to, int from) { MODELPOS[to] = MODELPOS[from]; }

// The position k in a row is the parent cell and the entry there a cell made from it, which
// inherits the parent's source. An entry equal to k is the parent itself and needs no copy.
void plotmesh::linearize_hook(lvector2& subcells) {
  for (int j = 1; j <= subcells.length(); ++j) {
    const lvector& row = subcells[j];
    for (int k = 1; k <= row.length(); ++k)
      if (row[k] > 0 && row[k] != k) SOURCECELL[row[k]] = SOURCECELL[k];
  }
}

void plotmesh::split1_hook(int cell, int new_cell, locator&) {
  if (basis != lin2 && basis != lin3 && basis != lin4) Thrower::internal_error("Illegal basis");
  SOURCECELL[new_cell] = SOURCECELL[cell];
}

void plotmesh::split2_hook(int cell, const uint8_t*, int nabor, const uint8_t*, int new_cell, int new_nabor_cell,
                           locator&, locator&) {
  SOURCECELL[new_cell] = SOURCECELL[cell];
  // A side on the edge of the mesh has no neighbour to split, so its half of the work is optional.
  if (nabor > 0 && new_nabor_cell > 0) SOURCECELL[new_nabor_cell] = SOURCECELL[nabor];
}

void plotmesh::edge_node_hook(int a, int b, int node, locator&) {
  MODELPOS[node] = POS[node];
  if (!domain) return;
  // The edge is tried before the face and returns early, so a node between two ends that share
  // both is filed under the edge. If they share neither, the node keeps the kind it has.
  const int e = domain->common_edge(NODEKIND[a], KINDEX[a], NODEKIND[b], KINDEX[b]);
  if (e > 0) {
    NODEKIND[node] = edge_node;
    KINDEX[node] = e;
    return;
  }
  const int f = domain->common_face(NODEKIND[a], KINDEX[a], NODEKIND[b], KINDEX[b]);
  if (f > 0) {
    NODEKIND[node] = face_node;
    KINDEX[node] = f;
  }
}

void plotmesh::split3_hook(int cell, const uint8_t*, int new_cell, int, int) {
  SOURCECELL[new_cell] = SOURCECELL[cell];
}

// Only the tail is cut off here; the surviving rows are moved by move_cell_extras.
void plotmesh::cell_compress(lvector&) { SOURCECELL.resize(NCELLS); }

void plotmesh::compress_nodes_hook(lvector&) { MODELPOS.resize(NODES); }

int plotmesh::new_split_node(int cell, locator& loc, double a, double b, double c, const uint8_t* permutation,
                             int face) {
  const int node = coremesh::new_split_node(cell, loc, a, b, c, permutation, face);
  // The base class knows nothing of MODELPOS, so it is set here, through the returned node number,
  // once the base has placed the node.
  MODELPOS[node] = POS[node];
  return node;
}

void plotmesh::pause_quit(const char* message) { frontend().pausemsg("", message); }

// ---- plot operations ----

namespace {
dpoint3 flat(const dpoint3& p) { return dpoint3{p.x, p.y, 0}; }
}  // namespace

// Sums each cell's mean corner value times its size, which is exact for values that vary linearly.
// Lengths and areas come from MODELPOS, so moving nodes for drawing does not alter the result. A
// mesh of another dimension gives 0.
double plotmesh::plot_integrate(const dvector& v, bool over_xy) const {
  double sum = 0;
  if (dim == 1) {
    for (int c = 1; c <= NCELLS; ++c) {
      if (!cell_in_use(c)) continue;
      const int a = NODIX(c, 1), b = NODIX(c, 2);
      sum += 0.5 * (v[a] + v[b]) * distance(MODELPOS[a], MODELPOS[b]);
    }
  } else if (dim == 2) {
    for (int c = 1; c <= NCELLS; ++c) {
      if (!cell_in_use(c)) continue;
      const int a = NODIX(c, 1), b = NODIX(c, 2), d = NODIX(c, 3);
      // over_xy drops z first, so a tilted triangle counts with its projected area instead of its
      // own.
      const double area = over_xy ? triangle_area(flat(MODELPOS[a]), flat(MODELPOS[b]), flat(MODELPOS[d]))
                                  : triangle_area(MODELPOS[a], MODELPOS[b], MODELPOS[d]);
      // Corner values 1, 2 and 3 on an area of 2 add 6 / 3 * 2 = 4. Nodes beyond the three corners
      // play no part.
      sum += (v[a] + v[b] + v[d]) / 3 * area;
    }
  }
  return sum;
}

void plotmesh::draw_3d_boundary(drawing& d, int colour, double depth) {
  TRACE("plotmesh::draw_3d_boundary");
  // The value 255 means keep the pen the drawing already has.
  if (colour != 255) d.setcolor(colour);
  for (int c = 1; c <= NCELLS; ++c) {
    poll(c);
    if (!cell_in_use(c) || dim != 2) continue;
    for (int k = 1; k <= 3; ++k) {
      if (BDID(c, k) <= 0) continue;
      // Side k lies opposite corner k: side 1 joins corners 2 and 3, side 2 joins 3 and 1, side 3
      // joins 1 and 2.
      const dpoint3& p = POS[NODIX(c, k % 3 + 1)];
      const dpoint3& q = POS[NODIX(c, (k + 1) % 3 + 1)];
      // The whole outline is drawn at the one given depth; the z of the nodes is not used.
      d.line3z(dpoint{p.x, p.y}, dpoint{q.x, q.y}, depth);
    }
  }
}
