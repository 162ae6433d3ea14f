// The one-dimensional mesh entry point of the grid stage.
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/status_view.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"
#include "engine/mesh/impmesh.h"
#include "engine/mesh/mesh_status.h"
#include "engine/mesh/mesher.h"
#include "engine/record/pderec.h"
#include "engine/record/run_state.h"

namespace mesher1 {

int grid1d(pderec* p) {
  TRACE("mesher1::grid1d");
  compmesh& m = problem_mesh(p);
  m.domain = p->domain;
  mesh_status::restart(*p);
  mesh_status::point(*p, 1, 1);
  if (p->mesh_xfer) {
    // The script asked for the mesh of a TRANSFER file: it is taken, never remade.
    impmesh::importmesh(m, *p->mesh_xfer, p->mesh_transfer);
  } else {
    p->domain->build_features(p->NGRID);
    compmesh1::joint_nodes(m);
    compmesh1::grid_edges(m, 0);
    compmesh1::oned_cells(m);
  }
  mesh_status::point(*p, m.NODES, m.NCELLS);
  // The Mesh pane shows the mesh of a 1-D run too.
  status_pane().mesh(&m, 0, p->domain_only ? "Final Mesh" : nullptr, 0, 0, 0, 0);
  return control::state_analyze;
}

}  // namespace mesher1
