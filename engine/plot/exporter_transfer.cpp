// The TRANSFER export of a plot record (and the restart dump): its file, header block,
// the domain's joint, edge, face and region rows, and the solution's material blocks.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/exporter.h"
#include "engine/plot/exporter_mesh.h"
#include "engine/plot/item_source.h"
#include "engine/plot/transfer_write.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace exporter {

namespace {

// Grows the table by one row and returns that new last row, which the caller fills before it asks
// for another.
lvector& next_row(lvector2& rows) { return rows[rows.resize(rows.length() + 1)]; }

// Row i of each table describes item i of the domain, and the name lists grow in step with their
// rows. The node of each joint is looked up first, since the joint rows carry it.
void domain_rows(transfer_layout& L, const domain& d, const compmesh& m) {
  // The mesh node each joint made.
  lvector joint_nodes;
  joint_nodes.resize(d.joints.used, d.joints.used);
  joint_nodes.fill(0);
  // The lowest-numbered node of a joint wins: if nodes 4 and 9 both have KINDEX 2, entry 2 stays
  // 4. A joint without a node keeps 0.
  for (int n = 1; n <= m.NODES; ++n)
    if (m.NODEKIND[n] == joint_node && m.KINDEX[n] >= 1 && m.KINDEX[n] <= joint_nodes.length() &&
        joint_nodes[m.KINDEX[n]] == 0)
      joint_nodes[m.KINDEX[n]] = n;
  for (int i = 1; i <= d.joints.used; ++i) {
    const jointrec& j = *d.joints[i];
    lvector& row = next_row(L.joints);
    row.push2(j.pimage, joint_nodes[i]);
    row.push2(j.surfaces.length() > 0 ? j.surfaces[1] : 0, j.live ? 1 : 0);
  }
  for (int i = 1; i <= d.edges.used; ++i) {
    const edgerec& e = d.edges(i);
    lvector& row = next_row(L.edges);
    row.push3(e.base.length() > 0 ? e.base[1] : 0, e.from_joint, e.to_joint);
    row.push3(e.pimage, e.sheet, e.layer);
    row.push3((e.flags & edge_live) ? 1 : 0, (e.flags & edge_feature) ? 1 : 0, (e.flags & edge_jump) ? 1 : 0);
    L.edgenames.append(e.name);
  }
  // Below three dimensions the face rows and names stay empty.
  if (m.dim == 3) {
    for (int i = 1; i <= d.faces.used; ++i) {
      const facerec& f = d.faces(i);
      lvector& row = next_row(L.faces);
      row.push3(f.source_item, f.regions[0], f.regions[1]);
      row.push3(f.pimage, f.kind, f.level);
      row.push2(f.live ? 1 : 0, f.jump ? 1 : 0);
      L.facenames.append(f.name);
    }
  }
  for (int i = 1; i <= d.regions.used; ++i) {
    const regionrec& r = d.regions(i);
    lvector& row = next_row(L.regions);
    // The tag goes before the base region, and that before the row's own index: region 5 with tag
    // 0 and base 2 is written as 2, with both 0 as 5.
    const int number = r.tag > 0 ? r.tag : r.base > 0 ? r.base : i;
    const int material = i <= d.region_materials.length() ? d.region_materials[i] : 0;
    row.push3(number, r.base, r.layer);
    row.push2(material, r.kind == includereg && !r.flag ? 1 : 0);
    L.regionnames.append(r.name);
  }
}

}  // namespace

void transfer_export(plotrec& r) {
  TRACE("exporter::transfer_export");
  pderec* p = r.owner;
  compmesh& m = problem_mesh(p);
  // A restart dump has no plot geometry: its name carries no stage, mode or output.
  print_file_name(r, ".dat", r.base == 0, 2, r.frame);
  export_file out(r, "w", "Can't Open TRANSFER Output File");
  // The constructor has already reported the failed open.
  if (!out) return;
  FILE* f = out.get();
  print_header(r, f, 0);
  transfer_layout L;
  L.title.assign(p->title);
  for (int d = 1; d <= p->dimension && d <= p->coord_names.length(); ++d) L.coordnames.append(p->coord_names[d]);
  L.timed = p->timedep ? 1 : 0;
  L.time = p->time;
  L.deltat = p->dt;
  // An item without a name gets an empty one, so names and items keep the same numbering.
  for (int j = 1; j <= r.regiontrees.length(); ++j)
    L.names.append(j <= r.argnames.length() ? r.argnames[j] : bstring());
  // Must run before the item source is built, which is handed L.constant.
  constant_items(r, L.constant, L.constvalue);
  if (p->domain) domain_rows(L, *p->domain, m);
  L.images.copy(m.IMAGE);
  L.materials = material_count(p, m);
  item_source source(r, m, &L.constant);
  transfer::write_transfer(f, L, m, source);
  // Reached only once everything is written; on an earlier exit the destructor closes the file and
  // discards its temporary part.
  out.finish();
}

}  // namespace exporter
