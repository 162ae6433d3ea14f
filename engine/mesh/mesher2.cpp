// The two-dimensional mesh entry point of the grid stage.
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/status_view.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/impmesh.h"
#include "engine/mesh/mesher.h"
#include "engine/record/mesh_status.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/run_state.h"

namespace {

// True when the domain has a periodic map or at least one live edge flagged edge_jump; a jump flag
// on an edge that is not live does not count. The scan stops at the first hit, and edges are
// numbered from 1.
bool has_interfaces(const domain& d) {
  if (d.periodics.count > 0) return true;
  for (int e = 1; e <= d.edges.used; ++e)
    if (d.edges(e).live() && (d.edges(e).flags & edge_jump)) return true;
  return false;
}

}  // namespace

namespace mesher2 {

int grid2d(pderec* p) {
  TRACE("mesher2::grid2d");
  compmesh& m = problem_mesh(p);
  domain& d = *p->domain;
  m.domain = &d;
  m.set_basis(tri3);
  m.target_basis = static_cast<uint8_t>(p->basis_id);
  // build_finder does nothing while the finder is marked built, so without this reset a search
  // would keep using the tree of the previous mesh.
  m.finder.reset();
  // Set before meshing starts. On the transfer path importmesh sets image_on anew from the file's
  // periodic flag, so this value holds only for a mesh grown here.
  if (has_interfaces(d)) m.image_on = 1;
  bool made = true;
  if (p->mesh_xfer) {
    made = impmesh::importmesh(m, *p->mesh_xfer, p->mesh_transfer);
  } else {
    d.build_features(p->NGRID);
    compmesh1::joint_nodes(m);
    compmesh1::grid_edges(m, 0);
    made = compmesh2::newmesh(m, true, m.display, p->RELAX2, 1, 0);
  }
  // importmesh raises its own errors and otherwise returns true, so a false result can come only
  // from newmesh.
  if (!made) Thrower::error("Mesh Generation Failed");
  for (int j = 1; j <= d.joints.used; ++j) d.joints(j).base = j;
  if (p->PRINT_GRID || program_switches.GRID[0]) {
    FILE* out = thread_out();
    m.print(out, "FINAL", 0);
    bcs::print_tags(p->formulas->bc_table, out, p->var_names);
  }
  // The basis is read from the mesh because an import replaces tri3 with the basis of the file.
  m.check_mesh(m.basis, 127);
  // The Mesh pane shows every run's mesh, not only a review's; the review stops on it
  // with the status telling its size.
  status_pane().mesh(&m, 0, p->domain_only ? "Final Mesh" : nullptr, 0, 0, 0, 0);
  if (p->domain_only) {
    pdedat::mesh_status(p);
    pdedat::pause_quit(p, "Final Mesh", 0);
  }
  m.blist.Release(true);
  return control::state_analyze;
}

}  // namespace mesher2
