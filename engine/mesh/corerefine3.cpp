// Refinement of tetrahedra: the split of an edge shell and the node and boundary-id
// services it uses. Three-dimensional refinement is not part of this build; its entry
// points say so instead of changing the mesh.
#include "baselib/runtime/thrower.h"
#include "engine/mesh/coremesh.h"

int coremesh::split_cell3(int) { Thrower::internal_error("3D Mesh Refinement is not Available"); }

int coremesh::new_split_node(int, locator&, int, int, int, const uint8_t*, int) {
  Thrower::internal_error("3D Mesh Refinement is not Available");
}

void coremesh::restore_ring_bdids(const lvector&, const lvector&, const lmatrix&, int, int, int) {
  Thrower::internal_error("3D Mesh Refinement is not Available");
}
