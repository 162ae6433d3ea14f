// The grid stage's mesh entry points: the problem's 1-D, 2-D or 3-D domain turned into
// its computational mesh, ready for the analysis.
#pragma once

class pderec;

namespace mesher1 {
// Joint nodes, the nodes along the intervals and the line cells; returns the next run state.
int grid1d(pderec* p);
}  // namespace mesher1

namespace mesher2 {
// The boundary laid out and every region grown by the front (or a TRANSFER mesh taken
// over), then the mesh check; returns the next run state.
int grid2d(pderec* p);
}  // namespace mesher2

namespace mesher3 {
// The 3-D domain of the extrusion and its tetrahedral mesh, checked; returns the next
// run state. A mesh that could not be completed is the error "Mesh Generation Failed".
int grid3d(pderec* p);
}  // namespace mesher3
