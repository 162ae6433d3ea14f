// TecPlot FEPOINT zones: per material its nodes in order of first use and its cells by
// zone node index; merged time-dependent exports tell zones apart by time and strand.
#include "engine/plot/tecplot_write.h"

#include "baselib/containers/dvector.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/coremesh.h"
#include "engine/plot/material_block.h"

namespace tecplot {

namespace {

// Indexed directly by the mesh dimension 1 to 3, which is why slot 0 holds an empty string.
const char* const kZoneTypes[4] = {"", "LINESEG", "TRIANGLE", "TETRAHEDRON"};

// The zone's title from the names of its regions (the last named one wins).
void zone_title(bstring& out, const tecplot_layout& L, const lvector& regions, int material, int dim) {
  const bstring* base = nullptr;
  const bstring* layer = nullptr;
  for (int i = 1; i <= regions.length(); ++i) {
    int r = regions[i];
    // Numbers outside the name table and unnamed regions are passed over; if no region is left,
    // the title falls back to the material number.
    if (r < 1 || r > L.region_names.length() || L.region_names[r].empty()) continue;
    base = &L.region_names[r];
    if (dim == 3 && r <= L.layer_names.length() && !L.layer_names[r].empty()) layer = &L.layer_names[r];
  }
  if (base && layer) {
    out.assign(*base);
    out.append("/");
    out.append(*layer);
  } else if (base) {
    out.assign(*base);
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "MATERIAL %d", material);
    out.assign(text);
  }
}

}  // namespace

void write_tecplot(FILE* f, const tecplot_layout& L, coremesh& mesh, export_source& source) {
  TRACE("exporter::tecp_export");
  const int dim = mesh.dim;
  const int items = L.names.length();
  if (L.header) {
    std::fprintf(f, "TITLE=\"%s\"\nVARIABLES=", L.title.c_str());
    for (int d = 1; d <= L.coordnames.length() && d <= dim; ++d)
      std::fprintf(f, "%s\"%s\"", d > 1 ? "," : "", L.coordnames[d].c_str());
    for (int j = 1; j <= items; ++j) std::fprintf(f, ",\"%s\"", L.names[j].c_str());
    std::fputc('\n', f);
  }
  // One block serves all materials. `order` refers into it, so it shows the nodes of the latest
  // collect call and changes with the next one.
  material_block block(mesh);
  const lvector& order = block.order;
  lvector regions;
  dvector values(items, items);
  bstring title;
  for (int m = 1; m <= L.materials; ++m) {
    const int cells = block.collect(mesh, m, dim + 1);
    regions.resize(0);
    // Gathers the distinct regions of the material in order of first appearance, which decides the
    // title: cells in regions 2, 2, 5, 2 give {2, 5}, and region 5 names the zone if it has a
    // name.
    for (int c = 1; c <= mesh.NCELLS; ++c)
      if (mesh.cell_in_use(c) && mesh.CELLMAT[c] == m && regions.find(mesh.CELLREG[c]) == 0) regions.push(mesh.CELLREG[c]);
    // A material without nodes gets no zone. The strand number below is the material number
    // itself, so the strands of later materials do not shift.
    if (order.length() == 0) continue;
    zone_title(title, L, regions, m, dim);
    // The title's quote stays open here so that the time can be added inside it; the fputs below
    // closes it.
    std::fprintf(f, "ZONE N=%d E=%d ET=%s F=FEPOINT T=\"%s", order.length(), cells, kZoneTypes[dim], title.c_str());
    if (L.timed) std::fprintf(f, " TIME=%g", L.time);
    std::fputs("\"\n", f);
    if (L.timed) std::fprintf(f, "SOLUTIONTIME=%g STRANDID=%d\n", L.time, m);
    for (int i = 1; i <= order.length(); ++i) {
      const dpoint3& p = mesh.POS[order[i]];
      const double xyz[3] = {p.x, p.y, p.z};
      for (int d = 0; d < dim; ++d) std::fprintf(f, "%g ", xyz[d]);
      // The value is taken through a cell of this material, so a node on an interface gets this
      // side's value here and the other side's in the other zone.
      if (items > 0) source.node_values(block.first_cell[i], order[i], values.buf + 1);
      for (int j = 1; j <= items; ++j) std::fprintf(f, "%g ", values[j]);
      std::fputc('\n', f);
    }
    for (int c = 1; c <= mesh.NCELLS; ++c) {
      if (!mesh.cell_in_use(c) || mesh.CELLMAT[c] != m) continue;
      // Node numbers restart at 1 in each zone: with `order` {7, 3, 9}, mesh node 3 is written as
      // 2.
      for (int k = 1; k <= dim + 1; ++k) std::fprintf(f, " %d", block.index[mesh.NODIX(c, k)]);
      if (L.surftags && dim == 3) {
        std::fputs(" : ", f);
        for (int k = 1; k <= dim + 1; ++k) {
          int b = mesh.BDID(c, k);
          std::fprintf(f, " %d", b >= 1 && b <= L.bdid_surface.length() ? L.bdid_surface[b] : 0);
        }
      }
      std::fputc('\n', f);
    }
    source.block_done();
  }
}

}  // namespace tecplot
