// Import of a TRANSFER file's mesh as the problem's computational mesh: the file's times
// taken when asked for, the mesh matched and copied in, boundary rows ordered, periodic
// faces linked.
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/status_view.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/impmesh.h"
#include "engine/mesh/mesh_status.h"
#include "engine/mesh/xfer.h"
#include "engine/record/pderec.h"

bool impmesh::importmesh(compmesh& mesh, xfer& X, mesh_transfer_rec& R) {
  TRACE("impmesh::importmesh");
  if (!X.xmesh || !mesh.domain || !mesh.problem) Thrower::internal_error("No Transfer Mesh");
  pderec& P = *mesh.problem;
  domain& D = *mesh.domain;
  const coremesh& from = *X.xmesh;
  mesh.image_on = X.xperiodic ? 1 : 0;
  if (X.timegiven) P.time = X.time;
  if (X.deltatgiven) P.DELTAT = X.deltat;
  std::fprintf(thread_out(), "IMPORTMESH NDIM=%d NB=%d NAB=%d NODES=%d CELLS=%d imaging=%d time(%d)=%g\n", from.dim,
               from.nodes_per_cell, from.dim + 1, R.maxnode, R.maxcell, mesh.image_on, X.timegiven, X.time);
  const transferred file{from,      R.nodeids, R.cellids,   R.maxnode,     R.maxcell,         X.xjoints,
                         X.xedges,  X.xregions, X.images, X.xperiodic != 0, X.stmtpos, X.filename.c_str()};
  target into{mesh, mesh.blist, mesh.jnodes, mesh.image_on ? &mesh.IMAGE : nullptr};
  import_mesh(file, D, into, P);
  if (mesh.dim == 3 || (mesh.dim == 2 && !mesh.image_on)) compmesh2::order_bnodes(mesh, mesh.blist);
  if (mesh.dim == 3) {
    D.sort_materials(*P.formulas, P.var_flags);
    for (int c = 1; c <= mesh.NCELLS; ++c)
      if (mesh.cell_in_use(c)) mesh.CELLMAT[c] = D.region_materials[mesh.CELLREG[c]];
  }
  if (mesh.image_on && mesh.dim == 3)
    for (int n = 1; n <= mesh.NODES; ++n)
      if (mesh.node_in_use(n) && mesh.IMAGE[n] > 0) mesh.link_periodic_faces(n, mesh.IMAGE[n]);
  // Plane meshes link facing sides through the domain's maps, which also checks that
  // each imported image lies where its map puts it.
  if (mesh.image_on && mesh.dim == 2) compmesh2::map_periodics(mesh);
  status_pane().mesh(&mesh, 0, nullptr, 0, 0, 0, 0);
  mesh_status::restart(P);
  mesh_status::point(P, 0, 0);
  mesh_status::point(P, mesh.NODES, mesh.NCELLS);
  return true;
}
