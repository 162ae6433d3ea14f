// The VTK export of a plot record: the computational mesh with its own cells, one point
// per node and material, the record's items as point data.
#include <cstdio>

#include "baselib/runtime/program.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/exporter.h"
#include "engine/plot/exporter_mesh.h"
#include "engine/plot/item_source.h"
#include "engine/plot/vtk_write.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace exporter {

void vtk_export(plotrec& r) {
  TRACE("exporter::vtk_export");
  pderec* p = r.owner;
  compmesh& m = problem_mesh(p);
  if (vtkfile::cell_type(m.basis) == 0) {
    pdedat::pause_quit(p, "VTK format does not support selected basis", 0);
    return;
  }
  print_file_name(r, ".vtk", r.merge != 0, 2, r.frame);
  // A merged export appends its later outputs without a file header.
  const bool append = r.merge && r.frame > 1;
  export_file out(r, append ? "a" : "w", "Can't Open VTK Output File");
  if (!out) return;
  vtk_layout L;
  L.header = append ? 0 : 1;
  L.heading.concat(product_version.c_str(), " ", p->header.c_str(), " ");
  L.heading.append(p->title);
  for (int j = 1; j <= r.regiontrees.length(); ++j)
    L.names.append(j <= r.argnames.length() ? r.argnames[j] : bstring());
  L.materials = material_count(p, m);
  item_source source(r, m, nullptr);
  vtkfile::write_vtk(out.get(), L, m, source);
  out.finish();
}

}  // namespace exporter
