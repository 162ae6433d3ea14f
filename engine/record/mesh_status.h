// The mesh lines of a run's status panel brought up to the mesh the run has now.
#pragma once

class pderec;

namespace pdedat {
// Rewrites the node, cell and unknown counts of the layout shown; nothing without a panel.
void mesh_status(pderec* p);
}  // namespace pdedat
