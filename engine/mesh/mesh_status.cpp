// The node-status plot of the run page fed by the mesh builders.
#include "engine/mesh/mesh_status.h"

#include "engine/record/pderec.h"
#include "engine/record/runpage.h"

namespace {

StatusPlot* node_plot(pderec& p) { return p.sidepanel ? p.sidepanel->plots[SidePanel::nodes_plot] : nullptr; }

}  // namespace

namespace mesh_status {

// Nodes and cells: two traces.
void restart(pderec& p) {
  if (StatusPlot* s = node_plot(p)) s->restart(2);
}

void clear(pderec& p) {
  if (StatusPlot* s = node_plot(p)) s->clear();
}

void point(pderec& p, double nodes, double cells) {
  if (StatusPlot* s = node_plot(p)) {
    // Trace 0 the nodes, trace 1 the cells, against the step.
    const double x = s->last_x() + 1;
    s->push_xy(0, x, nodes);
    s->push_xy(1, x, cells);
  }
}

void trim(pderec& p) {
  if (StatusPlot* s = node_plot(p)) s->sync();
}

}  // namespace mesh_status
