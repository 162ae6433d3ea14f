// VTK legacy output: points numbered material by material (a node on an interface
// once per material), cells in cell order referring to their material's copies.
#include "engine/plot/vtk_write.h"

#include <algorithm>

#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/coremesh.h"

namespace vtkfile {

namespace {

// NODIX positions (1-based) in VTK's order. VTK's quadratic edge is (end, end, middle),
// and a lin3 cell keeps its middle node third.
const uint8_t kLin2[] = {1, 2};
const uint8_t kLin3[] = {1, 2, 3};
const uint8_t kTri3[] = {1, 2, 3};
// VTK wants the mid-side nodes of sides 1-2, 2-3 and 3-1 in turn; NODIX holds them at 6, 4 and 5,
// each numbered 3 plus the opposite corner.
const uint8_t kTri6[] = {1, 2, 3, 6, 4, 5};
const uint8_t kTet4[] = {1, 2, 3, 4};
// The base triangle's mid-edge nodes 7, 5 and 6 come first, for edges 1-2, 2-3 and 3-1; 8 to 10
// lie on the edges from corners 1 to 3 up to corner 4.
const uint8_t kTet10[] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10};

// Writes the entries with a line end after every tenth and one at the end.
template <class Put>
void rows_of_ten(FILE* f, int count, Put put) {
  // `put` is called strictly in ascending order, which the material output in write_vtk depends
  // on. A count of 0 leaves just an empty line.
  for (int i = 1; i <= count; ++i) {
    put(i);
    if (i % 10 == 0) std::fputc('\n', f);
  }
  std::fputc('\n', f);
}

// For each node the materials of its in-use cells and the point each gives it
// (compressed rows: entries start[n] .. start[n+1]-1).
struct point_table {
  // `material` and `point` are indexed by row entry, `point_node` and `point_cell` by point
  // number.
  lvector start, material, point, point_node, point_cell;

  // Works in two passes: the first lists each node's materials, the second numbers the points
  // material by material. If node 1 lies in material 1 and node 2 in materials 1 and 2, `start` is
  // {1, 2, 4}; node 2 becomes point 2 in material 1 and point 3 in material 2. Materials of in-use
  // cells must lie in 1..materials, or their entries get no point.
  void build(coremesh& mesh, int materials) {
    start.resize(mesh.NODES + 1);
    material.resize(0);
    for (int n = 1; n <= mesh.NODES; ++n) {
      start[n] = material.length() + 1;
      const lvector& cells = mesh.NODECELLS[n];
      for (int k = 1; k <= cells.length(); ++k) {
        int c = cells[k];
        if (!mesh.cell_in_use(c)) continue;
        int m = mesh.CELLMAT[c];
        bool seen = false;
        for (int i = start[n]; i <= material.length() && !seen; ++i) seen = material[i] == m;
        if (!seen) material.push(m);
      }
    }
    // The extra entry closes the last node's row, so the loops can use start[n + 1] for every
    // node.
    start[mesh.NODES + 1] = material.length() + 1;
    point.resize(material.length());
    point_node.resize(0);
    point_cell.resize(0);
    for (int m = 1; m <= materials; ++m)
      for (int n = 1; n <= mesh.NODES; ++n)
        for (int i = start[n]; i < start[n + 1]; ++i) {
          if (material[i] != m) continue;
          point_node.push(n);
          point[i] = point_node.length();
          const lvector& cells = mesh.NODECELLS[n];
          // The entry exists because some in-use cell of this material touches the node, so the
          // search finds one; values are later evaluated through that cell.
          int first = 0;
          for (int k = 1; k <= cells.length() && !first; ++k)
            if (mesh.cell_in_use(cells[k]) && mesh.CELLMAT[cells[k]] == m) first = cells[k];
          point_cell.push(first);
        }
  }
  // The 1-based point of the node in the material.
  int of(int node, int m) const {
    // Scans just this node's few materials; 0 means the node has no point in the material.
    for (int i = start[node]; i < start[node + 1]; ++i)
      if (material[i] == m) return point[i];
    return 0;
  }
};

}  // namespace

int cell_type(int basis) {
  switch (basis) {
    case lin2: return 3;
    case lin3: return 21;
    case tri3: return 5;
    case tri6: return 22;
    case tet4: return 10;
    case tet10: return 24;
    default: return 0;
  }
}

// Must cover the same bases as cell_type: write_vtk tests the type alone and then reads through
// this pointer.
const uint8_t* node_order(int basis) {
  switch (basis) {
    case lin2: return kLin2;
    case lin3: return kLin3;
    case tri3: return kTri3;
    case tri6: return kTri6;
    case tet4: return kTet4;
    case tet10: return kTet10;
    default: return nullptr;
  }
}

void array_name(bstring& out, const bstring& name) {
  static const char kHex[] = "0123456789ABCDEF";
  out.resize(0);
  for (int i = 0; i < name.length(); ++i) {
    // As unsigned char, bytes from 128 up satisfy the upper test and split into two hex digits
    // from 0 to 15.
    unsigned char c = static_cast<unsigned char>(name[i]);
    // Escaping the percent sign as well keeps the names distinguishable: "A B" becomes A%20B,
    // while a literal "A%20B" becomes A%2520B.
    if (c <= ' ' || c == '%' || c >= 127) {
      out.push('%');
      out.push(kHex[c >> 4]);
      out.push(kHex[c & 15]);
    } else {
      out.push(static_cast<char>(c));
    }
  }
}

bool write_vtk(FILE* f, const vtk_layout& L, coremesh& mesh, export_source& source) {
  TRACE("exporter::vtk_export");
  const int type = cell_type(mesh.basis);
  if (type == 0) return false;
  const uint8_t* order = node_order(mesh.basis);
  const int npc = mesh.nodes_per_cell;
  if (L.header) {
    // A legacy reader takes 256 characters of this line.
    std::fputs("# vtk DataFile Version 3.0\n", f);
    std::fprintf(f, "%.250s\"\nASCII\n", L.heading.c_str());
  }
  point_table table;
  table.build(mesh, L.materials);
  const int points = table.point_node.length();
  std::fputs("DATASET UNSTRUCTURED_GRID\n", f);
  std::fprintf(f, "POINTS %d float\n", points);
  for (int p = 1; p <= points; ++p) {
    const dpoint3& at = mesh.POS[table.point_node[p]];
    std::fprintf(f, " %g %g %g\n", at.x, at.y, at.z);
  }
  int cells = 0;
  for (int c = 1; c <= mesh.NCELLS; ++c) cells += mesh.cell_in_use(c) ? 1 : 0;
  // The second number is the count of integers that follow: each cell has its nodes plus the
  // leading node count, so two tri6 cells give 2 * 7 = 14.
  std::fprintf(f, "CELLS %d %d\n", cells, cells * (npc + 1));
  for (int c = 1; c <= mesh.NCELLS; ++c) {
    if (!mesh.cell_in_use(c)) continue;
    std::fprintf(f, " %d", npc);
    // Picks the node in VTK's order, finds its copy in the cell's material, and subtracts 1
    // because VTK counts points from 0.
    for (int k = 0; k < npc; ++k) std::fprintf(f, " %d", table.of(mesh.NODIX(c, order[k]), mesh.CELLMAT[c]) - 1);
    std::fputc('\n', f);
  }
  std::fprintf(f, "CELL_TYPES %d\n", cells);
  rows_of_ten(f, cells, [&](int) { std::fprintf(f, " %d", type); });

  const int items = L.names.length();
  std::fprintf(f, "POINT_DATA %d\n", points);
  if (items > 0) {
    // The source delivers all items of one point, but the file wants all points of one item, so
    // everything is evaluated first. Item j of point p sits at (p - 1) * items + j.
    dvector values(points * items, points * items);
    for (int p = 1; p <= points; ++p) source.node_values(table.point_cell[p], table.point_node[p], values.buf + 1 + (p - 1) * items);
    bstring name;
    for (int j = 1; j <= items; ++j) {
      array_name(name, L.names[j]);
      std::fprintf(f, "SCALARS %s FLOAT\nLOOKUP_TABLE default\n", name.c_str());
      // `p` is the first point of the current material's run. The runs are contiguous because
      // build numbers points by material.
      int p = 1;
      for (int m = 1; m <= L.materials; ++m) {
        int count = 0;
        while (p + count <= points && mesh.CELLMAT[table.point_cell[p + count]] == m) ++count;
        if (count == 0) continue;
        // Entry i of the run is point p + i - 1: with 3 items, p = 11 and i = 2, item 1 of point
        // 12 is at 11 * 3 + 1 = 34.
        rows_of_ten(f, count, [&](int i) { std::fprintf(f, " %g", values[(p + i - 2) * items + j]); });
        p += count;
      }
      source.block_done();
    }
  }
  std::fprintf(f, "CELL_DATA %d\nSCALARS material int\nLOOKUP_TABLE default\n", cells);
  // Remembers the last cell written between calls. There is one call per in-use cell, so the
  // skipping loop stops at a cell before running past NCELLS.
  int written = 0;
  rows_of_ten(f, cells, [&](int) {
    while (!mesh.cell_in_use(++written)) {
    }
    std::fprintf(f, " %d", mesh.CELLMAT[written]);
  });
  return true;
}

}  // namespace vtkfile
