// The node-status plot of the run page as the mesh builders feed it: restarted when a
// mesh is begun, one point (nodes, cells) per step.
#pragma once

class pderec;

namespace mesh_status {
void restart(pderec& p);
// Empties the traces, keeping their count.
void clear(pderec& p);
void point(pderec& p, double nodes, double cells);
// Trims the traces to the plot's window.
void trim(pderec& p);
}  // namespace mesh_status
