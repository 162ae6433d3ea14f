// The ZOOM window of a plot geometry, and the plot evaluator its expressions run in.
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/evaluator.h"
#include "engine/plot/plotbase.h"
#include "engine/record/meshview.h"
#include "engine/record/pderec.h"

// Prepares the problem's evaluator for plot expressions and uses it to work out the ZOOM window.
// The evaluator is shared by the plots of a problem, so each call points it again at the plot
// element and locator, the mesh, the solution and the current time. It must be fetched after
// pdedat is set.
evaluator& plotbase::plot_evaluator() {
  pderec* p = pdedat;
  if (!p) Thrower::internal_error("Plot geometry without a problem");
  evaluator& ev = *p->evals[kPlotContext];
  if (ev.vol_rule.count == 0 && p->mesh)
    ev.set_quadrature(p->dimension, p->ORDER > 0 ? p->ORDER : basisinfo.order[p->mesh->basis_id()]);
  ev.locate(*p->elements[kPlotContext], *p->locators[kPlotContext], p->mesh);
  ev.values = &p->solution;
  ev.rates = &p->udot;
  ev.time = p->time;
  return ev;
}

void plotbase::zoom_box() {
  TRACE("plotbase::zoom_box");
  if (!zoomed || zoomfit) return;
  evaluator& ev = plot_evaluator();
  const int dimension = pdedat->dimension;
  zoombox.xmin = ev.eval(zxtree);
  // The second expression is a width, not an end: a start of 2 and a width of 3 give 2 to 5.
  zoombox.xmax = zoombox.xmin + ev.eval(zdxtree);
  if (dimension >= 2 && zytree) {
    zoombox.ymin = ev.eval(zytree);
    zoombox.ymax = zoombox.ymin + ev.eval(zdytree);
  }
  if (dimension == 3) {
    if (zztree) {
      zoombox.zmin = ev.eval(zztree);
      zoombox.zmax = zoombox.zmin + ev.eval(zdztree);
    }
    return;
  }
  const ::domain* d = pdedat->domain;
  if (!d) return;
  const dbox3& box = d->bounds.BOX;
  // Only windows wholly beside the domain are refused; one that merely touches its edge passes.
  if (zoombox.xmin > box.xmax || box.xmin > zoombox.xmax) Thrower::parse_error(source, "Empty ZOOM Box(X)");
  if (dimension == 2 && zytree && (zoombox.ymin > box.ymax || box.ymin > zoombox.ymax))
    Thrower::parse_error(source, "Empty ZOOM Box(Y)");
}
