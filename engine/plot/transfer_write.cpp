// Writes the TRANSFER format: header, variables, domain rows, then per material its
// nodes in order of first use with their values and its cells by block index.
#include "engine/plot/transfer_write.h"

#include <cctype>
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/coremesh.h"
#include "engine/plot/material_block.h"

namespace transfer {

namespace {

// The name in double quotes; a quote inside would end it early, so it becomes a single one.
void in_quotes(bstring& out, const bstring& name) {
  out.assign("\"");
  // Replaces one character by one, so the result is exactly two longer than the name.
  for (int i = 0; i < name.length(); ++i) out.push(name[i] == '"' ? '\'' : name[i]);
  out.push('"');
}

// Coordinates and values: 12 significant digits, trailing zeros stripped.
void put_number(FILE* f, double v) {
  // Tiny magnitudes and negative zero come out as a plain 0; a NaN fails the comparison and is
  // printed as it is.
  if (std::fabs(v) < 1e-300) v = 0;
  std::fprintf(f, "%.12g ", v);
}

// Writes the row count with the heading, then one line per row. Row 2 with integers 5 and 7 and
// the name a, numbered, becomes: 2 5 7 "a".
void put_rows(FILE* f, const char* heading, const lvector2& rows, const bstringvector* names, bool number_them) {
  std::fprintf(f, " %d %s\n", rows.length(), heading);
  bstring work;
  for (int i = 1; i <= rows.length(); ++i) {
    if (number_them) std::fprintf(f, " %d", i);
    for (int k = 1; k <= rows[i].length(); ++k) std::fprintf(f, " %d", rows[i][k]);
    if (names) {
      // The name list may be shorter than the rows; a row beyond it still ends in a name field, an
      // empty pair of quotes.
      in_quotes(work, i <= names->length() ? (*names)[i] : bstring());
      std::fprintf(f, " %s", work.c_str());
    }
    std::fputc('\n', f);
  }
}

bool is_identifier(const bstring& name) {
  if (name.length() == 0) return false;
  // The cast matters because isalpha and isalnum are undefined for negative char values.
  if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  for (int i = 1; i < name.length(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i])) && name[i] != '_') return false;
  return true;
}

}  // namespace

// U_2 stays bare, while 2U and the empty name are quoted. `out` is overwritten before `name` is
// fully read, so the two must be different strings.
void quoted_name(bstring& out, const bstring& name) {
  if (is_identifier(name)) {
    out.assign(name);
    return;
  }
  in_quotes(out, name);
}

void write_transfer(FILE* f, const transfer_layout& L, coremesh& mesh, export_source& source) {
  TRACE("exporter::transfer_export");
  // The count of coordinate names, not mesh.dim, sets how many coordinates each node line has; it
  // may not exceed the three held in `xyz`.
  const int dims = L.coordnames.length();
  bstring work;
  std::fputs("Morvane v600 Transfer File\n", f);
  std::fprintf(f, "%s\n", L.title.c_str());
  std::fprintf(f, " %d DIMENSIONS\n", dims);
  for (int d = 1; d <= dims; ++d) std::fprintf(f, "%s\n", L.coordnames[d].c_str());
  std::fprintf(f, " %d BASIS\n %d DOF\n", mesh.basis, mesh.nodes_per_cell);
  if (L.timed) {
    // Twelve digits like every other number: a restart resumes from these.
    std::fputs("TIME = ", f);
    put_number(f, L.time);
    std::fputs("\nDELTAT = ", f);
    put_number(f, L.deltat);
    std::fputc('\n', f);
  }
  const int items = L.names.length();
  // Counts the items that vary by node. With five items of which two are constant it ends at 3,
  // and node_values must then fill exactly those three, in item order.
  int nodal = 0;
  std::fprintf(f, " %d VARIABLES\n", items);
  for (int j = 1; j <= items; ++j) {
    quoted_name(work, L.names[j]);
    std::fputs(work.c_str(), f);
    if (j <= L.constant.length() && L.constant[j]) {
      std::fputs(" = ", f);
      put_number(f, L.constvalue[j]);
    } else {
      ++nodal;
    }
    std::fputc('\n', f);
  }
  put_rows(f, "JOINTS", L.joints, nullptr, true);
  put_rows(f, "EDGES", L.edges, &L.edgenames, true);
  if (mesh.dim == 3) put_rows(f, "FACES", L.faces, &L.facenames, true);
  put_rows(f, "REGIONS", L.regions, &L.regionnames, false);

  material_block block(mesh);
  const lvector& order = block.order;
  dvector values(nodal, nodal);
  const int npc = mesh.nodes_per_cell;
  for (int mat = 1; mat <= L.materials; ++mat) {
    const int cells = block.collect(mesh, mat, npc);
    // Must skip the whole block: writing its zero node count would produce the very line that ends
    // the file.
    if (cells == 0) continue;
    std::fprintf(f, " %d NODES\n", order.length());
    for (int i = 1; i <= order.length(); ++i) {
      const int n = order[i];
      const double xyz[3] = {mesh.POS[n].x, mesh.POS[n].y, mesh.POS[n].z};
      for (int d = 0; d < dims; ++d) put_number(f, xyz[d]);
      if (nodal > 0) source.node_values(block.first_cell[i], n, values.buf + 1);
      for (int j = 1; j <= nodal; ++j) put_number(f, values[j]);
      // The mesh node number n follows the colon, so the copies of an interface node in several
      // material blocks can be recognised as one node.
      std::fprintf(f, " : %d %d %d %d\n", n, mesh.NODEKIND[n], mesh.KINDEX[n], n <= L.images.length() ? L.images[n] : 0);
    }
    std::fprintf(f, " %d CELLS\n", cells);
    for (int c = 1; c <= mesh.NCELLS; ++c) {
      if (!mesh.cell_in_use(c) || mesh.CELLMAT[c] != mat) continue;
      std::fprintf(f, " %d", mesh.XBASIS[c]);
      // Connectivity uses positions in this block's node list, whereas the numbers after the colon
      // are those of the whole mesh.
      for (int p = 1; p <= npc; ++p) std::fprintf(f, " %d", block.index[mesh.NODIX(c, p)]);
      std::fprintf(f, " : %d %d %d", c, mesh.CELLREG[c], mesh.CELLMAT[c]);
      for (int s = 1; s <= mesh.dim + 1; ++s) std::fprintf(f, " %d", mesh.BDID(c, s));
      std::fputc('\n', f);
    }
    source.block_done();
  }
  // A block with no nodes marks the end of the material blocks.
  std::fputs(" 0 NODES\n", f);
}

}  // namespace transfer
