// The status displays of a run's first pane: the domain or mesh the engine is working
// on, remembered so that the pane can draw it again, and the redraw of a rotated plot.
#pragma once
#include <cstdint>

#include "baselib/numerics/dpoint.h"
#include "baselib/runtime/bstring.h"

class boundwindow;
class compmesh;
class domain;
class pderec;
class plotrec;

namespace doplot {

// The last status display of one run.
struct status_memory {
  bool of_domain = false;
  const compmesh* mesh = nullptr;
  int32_t dimension = 0;
  bool has_caption = false;
  bstring caption;
  int32_t a = 0, b = 0, c = 0, d = 0;
  bool has_point = false;
  dpoint3 point;
};

// The run's remembered display, made empty on first use and kept until the record ends.
status_memory& status_state(const pderec* problem);
void release_status(const pderec* problem);

// Shows a mesh (dimension 0: its own; 1-D meshes are not shown) with an optional caption;
// a to d select the region, layer, colour count and fixed colour of a 3-D display.
void status_mesh(const compmesh* mesh, int dimension, const char* caption, int a, int b, int c, int d);
// Shows the domain, marking the point with "X" when one is given.
void status_domain(domain* dm, const char* caption, int a, int b, const dpoint3* point);
// Draws the last status display again; nothing when none was shown.
void redo_status(pderec* p);
// The pane's own redraw of pane 0: a mesh debug picture still up (the 3-D front's first,
// then a debug mesh, then debug cells) is drawn again, else the last status display.
void redraw_mesh_pane(pderec* p);
// Makes these displays the status view the domain and the mesh generators draw through.
void install_status_view();
// Redraws a rotatable plot into the window after its view changed (GUI thread).
void redo_plot(plotrec& r, boundwindow* window);

}  // namespace doplot
