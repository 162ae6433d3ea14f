// The diagnostic view of a path: the cut mesh it was traced through and the path's line.
#include "baselib/runtime/trace.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"

void plotbase::show_path(const char* caption) {
  TRACE("plotbase1::show_path");
  if (!pmesh) return;
  fdrawing d;
  const int regions = pmesh->NREGIONS > 0 ? pmesh->NREGIONS : 1;
  const int layout = pmesh->basis == tri3 ? 4 : pmesh->basis == tri6 ? 5 : 6;
  plot::show_dbmesh(*pmesh, d, plotbox, pmesh->POS, layout, "PX", "PY", pmesh->CELLREG, false, regions);
  d.setcolor(palette::standard().blue);
  d.line(epoint1.x, epoint1.y, epoint2.x, epoint2.y);
  d.swap();
  pdedat::pause_quit(pdedat, caption, 1);
}
