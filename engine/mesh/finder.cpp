// The cell finder: build of the centroid box tree, the search that starts the mesh's
// neighbour walk from the box of the point, and the finder's dump.
#include "engine/mesh/finder.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/expr/locator.h"
#include "engine/mesh/cell_reach.h"
#include "engine/mesh/coremesh.h"

namespace {

// Offsets of child j (bit 0 x, bit 1 y, bit 2 z; set = upper half) in half widths.
constexpr double kSign[2] = {-0.5, 0.5};

dpoint3 child_centre(const dpoint3& centre, double width, int j, int dim) {
  double h = width / 2;
  dpoint3 c = centre;
  c.x += kSign[j & 1] * h;
  if (dim >= 2) c.y += kSign[(j >> 1) & 1] * h;
  if (dim >= 3) c.z += kSign[(j >> 2) & 1] * h;
  return c;
}

int child_index(const dpoint3& p, const dpoint3& c, int dim) {
  switch (dim) {
    case 1:
      return 1 + (p.x > c.x);
    case 2:
      return 1 + (p.x > c.x) + 2 * (p.y > c.y);
    default:
      return 1 + (p.x > c.x) + 2 * (p.y > c.y) + 4 * (p.z > c.z);
  }
}

// Descends from box b to a leaf, counting the levels passed.
int descend_counting(const finderec& f, const dpoint3& p, int b, int& depth) {
  if (f.dim < 1 || f.dim > 3) return b;
  while (f.box_cells[b] < 0) {
    b = f.box_children(b, child_index(p, f.box_centres[b], f.dim));
    ++depth;
  }
  return b;
}

// Every vertex of a is a vertex of d: the same cell twice.
bool same_vertices(const coremesh& m, int a, int d) {
  for (int i = 1; i <= m.dim + 1; ++i) {
    int v = m.NODIX(a, i);
    bool found = false;
    for (int j = 1; j <= m.dim + 1 && !found; ++j) found = m.NODIX(d, j) == v;
    if (!found) return false;
  }
  return true;
}

void split_box(finderec& f, int leaf) {
  int first = f.box_cells.length() + 1;
  int rows = first + f.children - 1;
  if (rows > f.box_children.allocated_rows())
    f.box_children.Resize(rows, f.children, rows + rows / 4 + f.children);
  else
    f.box_children.Resize(rows, f.children, 0);
  double width = f.box_extents[leaf].x;
  for (int j = 1; j <= f.children; ++j) {
    dpoint3 c = child_centre(f.box_centres[leaf], width, j - 1, f.dim);
    f.box_centres.push(c);
    f.box_extents.push(dpoint3{width / 2, width / 2, width / 2});
    f.box_cells.push(0);
    for (int k = 1; k <= f.children; ++k) f.box_children(first + j - 1, k) = 0;
    f.box_children(leaf, j) = first + j - 1;
  }
  f.box_cells[leaf] = -1;
}

void insert(finderec& f, const coremesh& m, int a) {
  const dpoint3& ca = f.cell_centres[a];
  for (;;) {
    int depth = 0;
    int leaf = descend_counting(f, ca, 1, depth);
    int d = f.box_cells[leaf];
    if (d == 0) {
      f.box_cells[leaf] = a;
      return;
    }
    const dpoint3& cd = f.cell_centres[d];
    double reach = 1e-9 * f.box_extents[leaf].magnitude();
    if (distance(ca, cd) < reach) return;
    if (same_vertices(m, a, d)) return;
    // Centroids the boxes cannot part (beyond the root on one side, or not finite)
    // would split the leaf for ever: past the bound the second cell stays out.
    if (depth >= finderec::kDepthLimit) return;
    split_box(f, leaf);
    f.box_cells[f.box_children(leaf, child_index(cd, f.box_centres[leaf], f.dim))] = d;
  }
}

// Appends the cells stored below box a to g and gives every empty child leaf of a
// the gathered cell whose centroid lies nearest its centre.
void fill_leaves(finderec& f, int a, lvector& g) {
  int start = g.length();
  for (int j = 1; j <= f.children; ++j) {
    int child = f.box_children(a, j);
    if (f.box_cells[child] < 0) fill_leaves(f, child, g);
    else if (f.box_cells[child] > 0) g.push(f.box_cells[child]);
  }
  int end = g.length();
  for (int j = 1; j <= f.children; ++j) {
    int child = f.box_children(a, j);
    if (f.box_cells[child] != 0) continue;
    const dpoint3& c = f.box_centres[child];
    int best = 0;
    double nearest = 0;
    for (int i = start + 1; i <= end; ++i) {
      double d2 = distance2(f.cell_centres[g[i]], c);
      if (best == 0 || d2 < nearest) {
        best = g[i];
        nearest = d2;
      }
    }
    f.box_cells[child] = best;
  }
}

}  // namespace

finderec::finderec() = default;

finderec::~finderec() {
  reset();
  cell_centres.release();
}

void finderec::reset() {
  box_centres.release();
  box_extents.release();
  box_cells.release();
  box_children.Release();
  built = 0;
}

namespace finder {

int descend(const finderec& f, const dpoint3& p, int b) {
  int depth = 0;
  return descend_counting(f, p, b, depth);
}

void build_finder(finderec& f, coremesh* mesh, int n) {
  TRACE("finder::build_finder");
  if (f.built) return;
  f.mesh = mesh;
  f.dim = mesh->dim;
  f.children = 1 << f.dim;
  if (n == 0) n = mesh->NCELLS;
  f.box_centres.resize(1, n);
  f.box_extents.resize(1, n);
  f.box_cells.resize(1, n);
  f.box_cells[1] = 0;
  f.box_children.Resize(1, f.children, n);
  for (int k = 1; k <= f.children; ++k) f.box_children(1, k) = 0;
  f.cell_centres.resize(n);

  dpoint3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (int i = 1; i <= mesh->NODES; ++i) {
    const dpoint3& p = mesh->POS[i];
    lo = dpoint3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = dpoint3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  double e = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  if (!(e >= 0)) e = 0;  // no nodes
  f.box_centres[1] = dpoint3{lo.x + e / 2, lo.y + e / 2, lo.z + e / 2};
  f.box_extents[1] = dpoint3{1.01 * e, 1.01 * e, 1.01 * e};

  // Only cells in use: a deleted row keeps its numbers until the next compression.
  for (int i = 1; i <= n; ++i) {
    if (!mesh->cell_in_use(i)) continue;
    f.cell_centres[i] = mesh->cell_centroid(i, mesh->basis);
    insert(f, *mesh, i);
  }
  f.built = 1;
  if (f.box_cells[1] < 0) {
    lvector gathered(0, n);
    fill_leaves(f, 1, gathered);
  }
  f.cell_centres.release();
}

int find_cell(finderec& f, locator& loc, double tol) {
  TRACE("finder::find_cell");
  if (!f.built) {
    if (!f.mesh) return meshview::kNoCell;
    build_finder(f, f.mesh, 0);
  }
  coremesh& m = *f.mesh;
  const dpoint3 p = loc.point;
  // A point that no cell reaches lies in none: neither the walk nor the scan would take it.
  const cell_reach* reach = cell_reach::lent_to(f);
  if (reach) {
    bool reached = false;
    for (const int32_t c : reach->candidates(p))
      if ((reached = reach->reaches(c, p))) break;
    if (!reached) return 0;
  }
  int start = f.box_cells[descend(f, p, 1)];
  if (start <= 0) return 0;
  // A wide tolerance accepts a neighbour the point lies just outside of, and values
  // there are extrapolated: a point inside the mesh is first sought in the cell that
  // holds it, and only a point outside every cell takes the wide tolerance.
  constexpr double kTight = 1e-6;
  if (tol > kTight) {
    const int held = m.seek_cell(p, start, loc, kTight);
    if (held > 0) return held;
  }
  int r = m.seek_cell(p, start, loc, tol);
  if (r >= 0) return r;
  bool near = true;
  for (int k = 0; k <= m.dim; ++k) near = near && loc.local.L[k] >= -0.1 && loc.local.L[k] <= 1.1;
  if (near) return r;
  // Every cell, or those that reach the point, the lowest number first.
  const auto take = [&](int j) {
    if (!m.cell_in_use(j) || !(tol > m.incell(j, loc))) return false;
    // The straight tests leave the element as it was: place the locator in cell j.
    if (loc.elem->cell != j) {
      m.cell_element(*loc.elem, j);
      loc.locate(p);
    }
    return true;
  };
  if (reach) {
    for (const int32_t j : reach->candidates(p))
      if (reach->reaches(j, p) && take(j)) return j;
    return r;
  }
  for (int j = 1; j <= m.NCELLS; ++j)
    if (take(j)) return j;
  return r;
}

void print(const finderec& f, FILE* file, const char* title) {
  std::fprintf(file, "\n%s FINDER LIST\n", title);
  std::fprintf(file, " box  | cell |       center       |       delta     |    tree\n");
  for (int i = 1; i <= f.box_cells.length(); ++i) {
    int cell = f.box_cells[i];
    std::fprintf(file, "%6d%c| %6d |", i, cell < 0 ? '%' : ' ', cell < 0 ? 0 : cell);
    f.box_centres[i].print(file, "", "", 10);
    f.box_extents[i].print(file, "", "", 10);
    for (int k = 1; k <= f.children; ++k) std::fprintf(file, " %5d", f.box_children(i, k));
    std::fprintf(file, "\n");
  }
}

}  // namespace finder
