// The two-dimensional mesh of a laid-out boundary: the front in every region, materials,
// boundary ids and geometric bases, holes filled, smoothing, midside nodes, periodic
// links and jump nodes.
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domainspec.h"
#include "engine/domain/edges.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/treevector.h"

namespace {

bool grid_debug() { return program_switches.GRID[0] != 0; }

void material_and_bdids(compmesh& m, const domain& d) {
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    const int r = m.CELLREG[c];
    m.CELLMAT[c] = r >= 1 && r <= d.region_materials.length() ? d.region_materials[r] : 0;
    compmesh2::infer_bdid2(m, c);
  }
}

// A traced call of its own: a failure that a pause left pending is raised here.
void take_pending_failure() { TRACE("compmesh2::take_pending_failure"); }

// The height at (x, y) of a point on edge e of surface domain d: the edge's surfaces
// agree there, but beside a layer merged away the edge lies on the merged region's.
double edge_height(pderec& p, const domain& d, int e, const dpoint3& at) {
  if (!p.domainspec || e < 1 || e > d.edges.used) return at.z;
  const int r = d.edge_surface_region(d.edges(e));
  return r > 0 ? p.domainspec->surface_height(d.surface_number, r, at.x, at.y) : at.z;
}

// A surface whose rim steps down to the surface below (a layer merged away beside it) is
// smoothed as seen from above: measured as they stand the cells up the step are long
// whatever their width, so the smoothing would draw the row beside the rim onto it and
// the scan split it again and again. The heights come back after: inner nodes onto their
// region's surface, boundary nodes as they were, a node the scan put on a boundary side
// onto its edge.
void relax_in_plan(compmesh& m, nodefront2& front, int relax_value) {
  pderec& p = *m.problem;
  const domain& d = *m.domain;
  const int before = m.NODES;
  dvector heights;
  heights.resize(before);
  for (int n = 1; n <= before; ++n) {
    heights[n] = m.POS[n].z;
    m.POS[n].z = 0;
  }
  static const treevector none;
  front.relax_hooks(relax_value, none, none, p.evals[0]);
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n)) continue;
    dpoint3& at = m.POS[n];
    if (m.NODEKIND[n] == interior_node) at.z = p.domainspec->surface_height(d.surface_number, m.KINDEX[n], at.x, at.y);
    else if (n <= before) at.z = heights[n];
    else if (m.NODEKIND[n] == 2) at.z = edge_height(p, d, m.KINDEX[n], at);
  }
}

}  // namespace

namespace compmesh2 {

bool newmesh(compmesh& m, bool midsides, const char* caption, int relax_value, int relax_flag, int surface) {
  TRACE("compmesh2::newmesh");
  (void)relax_flag;  // the hooks take their type only
  pderec& p = *m.problem;
  domain& d = *m.domain;
  m.scale_on = 1;
  if (d.tabled_sheets) {
    // A table domain's mesh is its table grid: no front, no smoothing.
    tablemesh(m);
  } else {
    nodefront2 front(&p, &m, &d, 1e36, 4.0);
    if (!front.meshgen(caption, surface)) {
      // A pause that ended the run (a front that did not close, in a silent run) fails it
      // here: raised at the front's destructor's traced calls, it ended the program.
      take_pending_failure();
      return false;
    }
    material_and_bdids(m, d);
    m.fill_holes();
    if (p.BREAKS && p.dimension == 3) front.follow_breaks();
    if (p.RELAX) {
      if (front.rim_lifted && p.domainspec) relax_in_plan(m, front, relax_value);
      else front.run_relax_hooks(relax_value);
    }
    m.check_mesh(tri3, check_shared_sides | check_bdids | check_areas);
    if (m.debug || grid_debug()) {
      FILE* out = thread_out();
      m.print(out, "RELAXED", 0);
      bcs::print_tags(p.formulas->bc_table, out, p.var_names);
    }
  }
  // The hooks split and flip cells: their sides are classified again.
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c)) infer_bdid2(m, c);
  if (midsides && p.basis_id != tri3) {
    midsides2(m, p.basis_id);
    if (grid_debug()) m.print(thread_out(), "MIDSIDES", 0);
  }
  map_periodics(m);
  m.split_jumps();
  return true;
}

}  // namespace compmesh2
