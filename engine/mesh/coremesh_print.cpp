// The GRID REPORT: a table of every node and cell of a mesh with the cell-size
// statistics, and the small row dumps of the node lists and neighbour patches.
#include <cmath>
#include <cstdlib>
#include <string>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/coremesh.h"

namespace {

// Prints a mesh as two text tables, nodes first and then cells, and offers short row dumps for
// tracing. print walks the nodes and then hands over to print_cells; both leave the row itself to
// print_node and print_cell. Those row writers also feed counters held in the mesh, so the table
// loops reset the counters before the first row and read them after the last. The tables go to the
// given file, while dead counts and the size statistics go to thread_out.
const char* number(bstring& text, double x) { return text.from_double(x).c_str(); }

char kind_letter(int kind) {
  static const char letters[] = "ijefxp";
  // Kinds 0 to 5 index the letters, so 3 gives f; a kind outside that range, such as 6, gives ?
  // instead of reading past the string.
  return kind >= 0 && kind <= 5 ? letters[kind] : '?';
}

void rule(FILE* file, int width) {
  std::string dashes(static_cast<size_t>(width), '-');
  std::fprintf(file, "%s\n", dashes.c_str());
}

// Node rows of a region's report: nodes of at least one cell of the region.
bool node_in_region(const coremesh& m, int node, int region) {
  const lvector& cells = m.NODECELLS[node];
  // The list counts from 1, and a node without cells belongs to no region.
  for (int i = 1; i <= cells.length(); ++i)
    if (m.CELLREG[cells[i]] == region) return true;
  return false;
}

}  // namespace

void coremesh::print(FILE* file, const char* title, int region) {
  TRACE("coremesh::print");
  std::fprintf(file, " %s  GRID REPORT   %s (%s)\n\n %d NODES   %d CELLS\n\n", title, basisinfo.name[basis],
               basisinfo.name[target_basis], NODES, NCELLS);
  std::string header = " node  |" + std::string(static_cast<size_t>(11 * coord_dim), ' ') + " | bdry " +
                       "|    scale   | image " + "| ( #)  cells\n";
  std::fputs(header.c_str(), file);
  rule(file, 57 + 9 + 11 * coord_dim);
  // print_node raises this count, so it must start from 0 here. With a region given, only nodes
  // that pass the filter can be counted.
  dead_nodes = 0;
  for (int n = 1; n <= NODES; ++n) {
    if (region == 0 || node_in_region(*this, n, region)) print_node(file, n);
    if (n % 256 == 0) test_interrupt();
  }
  rule(file, 57 + 9 + 11 * coord_dim);
  std::fprintf(thread_out(), "%6d DEAD NODES", dead_nodes);
  print_cells(file, region);
  if (region == 0) print_extra(file);
}

void coremesh::print_node(FILE* file, int node) {
  if (!node_in_use(node)) {
    ++dead_nodes;
    return;
  }
  bstring text;
  std::fprintf(file, "%6d |", node);
  const dpoint3& p = POS[node];
  const double coords[3] = {p.x, p.y, p.z};
  for (int k = 0; k < coord_dim && k < 3; ++k) std::fprintf(file, k == 0 ? " %10s " : "%10s ", number(text, coords[k]));
  std::fprintf(file, "| %c%3d ", kind_letter(NODEKIND[node]), KINDEX[node]);
  int extra = print_node_extra(file, node);
  const lvector& cells = NODECELLS[node];
  std::fprintf(file, "| (%2d)", cells.length());
  static const int kWidths[4] = {20, 20, 31, 42};
  // Column where the cell numbers begin, so that wrapped lines sit under the first. With two
  // coordinates the row has 8 + 23 + 7 + 6 = 44 characters before them, which is 31 + 13, plus the
  // width of the extra columns.
  int indent = kWidths[coord_dim < 1 ? 1 : (coord_dim > 3 ? 3 : coord_dim)] + extra + 13;
  for (int i = 1; i <= cells.length(); ++i) {
    std::fprintf(file, "%7d", cells[i]);
    // Breaks after a tenth cell only when more follow: 20 cells take two lines, with no empty
    // third.
    if (i % 10 == 0 && i < cells.length()) std::fprintf(file, "\n%*s", indent, " ");
  }
  std::fprintf(file, "\n");
}

namespace {

// The cell table's header line (without its line end).
std::string cell_header(int nodes, int sides) {
  // The fixed text has room for two nodes, two sides and three neighbors. The padding adds 7, 4
  // and 7 columns for each further one, matching the %7d and %4d fields of print_cell.
  return " cell  |      nodes    " + std::string(static_cast<size_t>(7 * std::max(0, nodes - 2)), ' ') +
         "| reg mat |     bdy " + std::string(static_cast<size_t>(4 * std::max(0, sides - 2)), ' ') +
         "| g  |       neighbors     " + std::string(static_cast<size_t>(7 * std::max(0, sides - 3)), ' ') +
         " | area";
}

}  // namespace

void coremesh::print_cells(FILE* file, int region) {
  TRACE("coremesh::print_cells");
  std::fprintf(file, "\n\n %d %s CELLS\n\n", NCELLS, basisinfo.name[basis]);
  std::string header = cell_header(nodes_per_cell, dim + 1);
  int width = static_cast<int>(header.size());
  std::fprintf(file, "%s\n", header.c_str());
  rule(file, width + 19);
  // print_cell accumulates into these members. The extreme start values let the first live cell
  // replace both bounds.
  measure_total = 0;
  measure_min = 1e300;
  measure_max = -1e300;
  measure_rms = 0;
  live_cells = 0;
  dead_cells = 0;
  for (int c = 1; c <= NCELLS; ++c) {
    if (region == 0 || (cell_in_use(c) && CELLREG[c] == region)) print_cell(file, c);
    if (c % 256 == 0) test_interrupt();
  }
  rule(file, width + 19);
  std::fprintf(thread_out(), "%6d DEAD CELLS", dead_cells);
  bstring text;
  std::fprintf(file, "%*s | %10s\n", width - 17, "", number(text, measure_total));
  // Until here measure_rms holds a sum of squares: sizes 3 and 4 give sqrt(25 / 2), about 3.54.
  // The test avoids dividing by zero when no live cell was printed.
  if (live_cells > 0) measure_rms = std::sqrt(measure_rms / live_cells);
  std::fprintf(thread_out(), "AREA MIN(%d)=%g MAX(%d)=%g RMS(%d)=%g\n", measure_min_cell, measure_min,
               measure_max_cell, measure_max, live_cells, measure_rms);
  std::fprintf(file, "\n\n");
}

// Printing a live cell also changes the running statistics. An illegal number leaves them alone,
// and a dead cell only raises dead_cells.
void coremesh::print_cell(FILE* file, int cell) {
  if (cell < 1 || cell > NCELLS) {
    std::fprintf(file, "%6d | ILLEGAL\n", cell);
    return;
  }
  if (!cell_in_use(cell)) {
    ++dead_cells;
    return;
  }
  cell_element(work_element3, cell);
  double measure = work_locator3.cell_measure(coord_dim);
  std::fprintf(file, "%6d |", cell);
  for (int j = 1; j <= work_element3.nodes; ++j) std::fprintf(file, "%7d", NODIX(cell, j));
  std::fprintf(file, " | %3d %3d |", CELLREG[cell], CELLMAT[cell]);
  for (int k = 1; k <= dim + 1; ++k) std::fprintf(file, "%4d", BDID(cell, k));
  std::fprintf(file, " | g%1d |", cell_order(cell));
  for (int k = 1; k <= dim + 1; ++k) std::fprintf(file, "%7d", NABOR(cell, k));
  bstring text;
  std::fprintf(file, " | %10s", number(text, measure));
  print_cell_extra(file, cell);
  std::fprintf(file, "\n");
  measure_total += measure;
  ++live_cells;
  // The total adds the plain measure, but the bounds and the RMS use the scaled size. On a tie the
  // earlier cell keeps the bound.
  double s = scaled_size(cell, measure);
  if (s < measure_min) {
    measure_min = s;
    measure_min_cell = cell;
  }
  if (s > measure_max) {
    measure_max = s;
    measure_max_cell = cell;
  }
  measure_rms += s * s;
}

void coremesh::print_nodix(FILE* file, int cell, const char* label) const {
  std::fprintf(file, "  %s ", label);
  for (int j = 1; j <= nodes_per_cell; ++j) std::fprintf(file, "%6d", NODIX(cell, j));
  std::fprintf(file, "\n");
}

void coremesh::print_nodecells(FILE* file, int node) const {
  std::fprintf(file, " NODECELLS:");
  const lvector& cells = NODECELLS[node];
  for (int i = 1; i <= cells.length(); ++i) std::fprintf(file, "%6d", cells[i]);
  std::fprintf(file, "\n");
}

// Reports the neighbors as they stand at the call and changes none of them. A negative cell is
// printed with its sign, which is dropped to pick the row.
void coremesh::dbfix(int cell, int old_cell, int new_cell) {
  TRACE("coremesh::dbfix");
  FILE* out = thread_out();
  int row = std::abs(cell);
  std::fprintf(out, "FIX_NABOR cell %d  from %d to %d (%d", cell, old_cell, new_cell, NABOR(row, 1));
  for (int k = 2; k <= dim + 1; ++k) std::fprintf(out, ",%d", NABOR(row, k));
  std::fprintf(out, ")\n");
}
