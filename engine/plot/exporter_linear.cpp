// The exports over straight cells: TecPlot (and its AcuMesh form) and linear VTK write a
// copy of the computational mesh split into lines, triangles or tetrahedra.
#include <cstdio>

#include "baselib/runtime/program.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/exporter.h"
#include "engine/plot/exporter_mesh.h"
#include "engine/plot/item_source.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/plot/tecplot_write.h"
#include "engine/plot/vtk_write.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace exporter {

namespace {

// The geometry's split copy of the computational mesh, deleted on every way out; the
// geometry is then left to be built again at its next plot.
class split_copy {
 public:
  explicit split_copy(plotbase& b, compmesh& m) : base_(b) {
    b.refmesh = &m;
    b.copy_pmesh(true);
    b.pmesh->linearize();
  }
  ~split_copy() {
    delete base_.pmesh;
    base_.pmesh = nullptr;
    base_.pvalid = 0;
  }
  split_copy(const split_copy&) = delete;
  split_copy& operator=(const split_copy&) = delete;
  plotmesh& mesh() const { return *base_.pmesh; }

 private:
  plotbase& base_;
};

plotbase& geometry(plotrec& r) { return *r.owner->plotbases[r.base]; }

void item_names(const plotrec& r, bstringvector& names) {
  for (int j = 1; j <= r.regiontrees.length(); ++j) names.append(j <= r.argnames.length() ? r.argnames[j] : bstring());
}

}  // namespace

void tecp_export(plotrec& r) {
  TRACE("exporter::tecp_export");
  pderec* p = r.owner;
  compmesh& m = problem_mesh(p);
  const bool acu = r.flavour == 1;
  print_file_name(r, acu ? ".acu" : ".dat", r.merge != 0, 2, r.frame);
  // A merged export appends the zones of its later outputs.
  const bool append = r.merge && r.frame > 1;
  export_file out(r, append ? "a" : "w", acu ? "Can't Open AcuMesh Output File" : "Can't Open TecPlot Output File");
  if (!out) return;
  split_copy copy(geometry(r), m);
  tecplot_layout L;
  L.header = append ? 0 : 1;
  L.title.assign(p->title);
  if (r.captions.length() >= 1 && !r.captions[1].empty()) L.title.append(" - ").append(r.captions[1]);
  for (int d = 1; d <= p->dimension && d <= p->coord_names.length(); ++d) L.coordnames.append(p->coord_names[d]);
  item_names(r, L.names);
  L.timed = p->timedep ? 1 : 0;
  L.time = p->time;
  L.materials = material_count(p, m);
  if (const domain* d = p->domain) {
    // Per region the names of its base region and its layer.
    for (int i = 1; i <= d->regions.used; ++i) {
      const regionrec& g = d->regions(i);
      L.region_names.append(g.base >= 1 && g.base <= d->region_names.length() ? d->region_names[g.base] : bstring());
      L.layer_names.append(g.layer >= 1 && g.layer <= d->layer_names.length() ? d->layer_names[g.layer] : bstring());
    }
    if (acu && p->SURFTAGS && m.dim == 3) {
      L.surftags = 1;
      for (int f = 1; f <= d->faces.used; ++f) L.bdid_surface.push(d->faces(f).kind == 1 ? d->faces(f).level : 0);
    }
  }
  item_source source(r, m, nullptr, &copy.mesh());
  source.lift_off_axis();
  tecplot::write_tecplot(out.get(), L, copy.mesh(), source);
  out.finish();
}

void vtklin_export(plotrec& r) {
  TRACE("exporter::vtklin_export");
  pderec* p = r.owner;
  compmesh& m = problem_mesh(p);
  print_file_name(r, ".vtk", r.merge != 0, 2, r.frame);
  const bool append = r.merge && r.frame > 1;
  export_file out(r, append ? "a" : "w", "Can't Open VTK Output File");
  if (!out) return;
  split_copy copy(geometry(r), m);
  vtk_layout L;
  L.header = append ? 0 : 1;
  L.heading.concat(product_version.c_str(), " ", p->header.c_str(), " ");
  L.heading.append(p->title);
  item_names(r, L.names);
  L.materials = material_count(p, m);
  item_source source(r, m, nullptr, &copy.mesh());
  vtkfile::write_vtk(out.get(), L, copy.mesh(), source);
  out.finish();
}

}  // namespace exporter
