// The three-dimensional mesh entry point of the grid stage: the extrusion's 3-D domain
// built and meshed (or a TRANSFER mesh taken over), then the jump nodes and the checks.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/impmesh.h"
#include "engine/mesh/mesher.h"
#include "engine/mesh/spec_mesh.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/run_state.h"

namespace mesher3 {

int grid3d(pderec* p) {
  TRACE("mesher3::grid3d");
  const uint32_t start = clock_ms(0);
  domainspec& spec = *p->domainspec;
  compmesh& m = problem_mesh(p);
  auto* d3 = new domain(p);
  account_bytes(static_cast<int64_t>(sizeof(domain)));
  spec.domain3d = d3;
  p->domain = d3;
  domain::short_copy(*d3, spec);
  d3->region_names.assign(spec.region_names);
  d3->layer_names.assign(spec.layer_names);
  d3->surface_names.assign(spec.surface_names);
  d3->spacing_index = spec.spacing_index;
  m.domain = d3;
  m.set_basis(tet4);

  const double build_start = spec_mesh::now_ms();
  spec.sheet_funs();
  m.target_basis = static_cast<uint8_t>(p->basis_id);
  const int n = spec.layer_domains.count;
  for (int j = 1; j <= n; ++j) spec.domain_inclusions(j);
  for (int j = 1; j < n; ++j) spec.mix_domains(j);
  for (int j = n - 1; j >= 1; --j) spec.mix_domains(j);
  const double plan_fuzz = spec.bounds.fuzz;
  for (int j = 1; j <= n; ++j) spec.domain_surface(j);
  spec.bounds.adjust_bounds();
  spec.check_plan_scale(plan_fuzz);
  spec.sheet_continuity();
  spec.build_3d_domain();
  spec.mesh_times.domain = spec_mesh::now_ms() - build_start;

  // Periodic pairs and jump copies record their partners in IMAGE.
  bool interfaces = d3->periodics.count > 0;
  for (int f = 1; f <= d3->faces.used && !interfaces; ++f) interfaces = d3->faces(f).live && d3->faces(f).jump;
  if (interfaces && !m.image_on) {
    m.image_on = 1;
    m.IMAGE.resize(m.NODES, std::max(m.node_capacity, m.NODES));
    m.IMAGE.fill(0);
  }

  m.jnodes.resize(d3->joints.used, -1);
  m.jnodes.fill(0);
  m.blist.resize(d3->edges.used, -1);
  for (int e = 1; e <= d3->edges.used; ++e) m.blist[e].resize(0, -1);
  bool made;
  if (p->mesh_xfer) {
    made = impmesh::importmesh(m, *p->mesh_xfer, p->mesh_transfer);
  } else {
    made = spec_mesh::newmesh3(spec);
    if (made) m.split_jumps();
  }
  if (!made) Thrower::error("Mesh Generation Failed");
  m.check_periodics();
  m.check_mesh(m.basis, 127);
  // The review's last picture ends a review that nobody answers, as the 2-D "Final Mesh"
  // does; the debug switch's picture is logged and the run goes on, as the 2-D front's.
  if (program_switches.GRID3[0] || p->domain_only) pdedat::pause_quit(p, "COMPLETED 3D MESH", p->domain_only ? 0 : 1);
  std::fprintf(thread_out(), "\n3D MESH GENERATION TIME %d MS\n", static_cast<int>(clock_ms(start)));
  m.blist.Release(true);
  pdedat::check_interrupt(p);
  return control::state_analyze;
}

}  // namespace mesher3
