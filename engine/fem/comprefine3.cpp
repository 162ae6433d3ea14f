// Refinement of a tetrahedron: its chosen edge is bisected with the whole edge shell
// by the base mesh's cut, the boundary trace cleared first for periodic faces.
#include "baselib/runtime/trace.h"
#include "engine/fem/compmesh.h"
#include "engine/fem/comprefine.h"

int comprefine3::subdivide3(compmesh& m, int cell) {
  TRACE("comprefine3::subdivide3");
  m.trace.count = 0;
  m.trace.previous_count = 0;
  // The base cut chooses the edge, splits neighbours that prefer another edge first
  // (SUBSPLITS) and cuts the shell by basis.
  return m.split_cell3(cell);
}
