// The drawn kinds of plot production: the plot mesh or path of the item validated,
// its values computed, its drawer run, and its integrals and print file written.
#include <vector>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/trace.h"
#include "drawing/plotattr.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/doplot.h"
#include "engine/plot/doplot3.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/runpage.h"

namespace doplot {

namespace {

// The plot window: the plot mesh's own extent, or the geometry's box.
void set_window(plotrec& r, const plotbase& g, bool own_extent) {
  // Callers validate the plot mesh before this, so that fitbox belongs to the mesh about to be
  // drawn.
  if (own_extent) {
    r.window2d = g.fitbox;
    return;
  }
  r.window2d.xmin = g.zoombox.xmin;
  r.window2d.ymin = g.zoombox.ymin;
  r.window2d.xmax = g.zoombox.xmax;
  r.window2d.ymax = g.zoombox.ymax;
}

// The record belongs to the problem and is shared by all items that use the same attribute kind.
// That is why colour_map runs again for each item before its drawer.
plotattr& use_attr(plotrec& r, pderec* p, attribute a) {
  plotattr& attr = p->plotattr[a];
  r.draw.setattr(&attr);
  return attr;
}

// A print-only item has no picture, so an empty mesh leaves its drawing untouched.
void empty(plotrec& r, pderec* p, attribute a) {
  if (!r.printonly) empty_frame(r.draw, &p->plotattr[a]);
}

// Only an item with a pane on an existing plot panel can be turned by the user.
void rotatable(plotrec& r, pderec* p) {
  if (r.pane && p->plotpanel) p->plotpanel->setrotate(r.pane, 1);
}

treevector& trees_of(plotrec& r, int i) { return r.regiontrees[i]; }

// Validates the mesh, builds the values, integrates, draws and then prints; each step uses the
// results of those before it. A failed build puts up the error frame and returns, so no print file
// is written.
void contour_or_surface(plotrec& r, pderec* p, compmesh& mesh, plotbase& g, rangeinfo& second, bool own_extent,
                        bool frame) {
  const bool surface = r.kind == surfaceplot;
  const attribute a = surface ? kSurfaceAttr : kContourAttr;
  if (!g.validate_plot_mesh(mesh)) return empty(r, p, a);
  // A surface uses its first expression only and a contour plot at most two. With three contour
  // expressions, values has three rows but only the first two are filled.
  const int n = surface ? 1 : r.regiontrees.length();
  const int two = !surface && n >= 2 ? 2 : 0;
  r.values.resize(n);
  r.work1.resize(two ? 2 : 1);
  plotattr& attr = use_attr(r, p, a);
  const bool weights = g.onsurface > 0;
  if (!g.build_contour_data(r.values[1], r.valuerange, trees_of(r, 1), weights, false)) return error_frame(r.draw);
  // The second expression keeps its own value range, so its contours are drawn against that and
  // not against the first one's.
  if (two && !g.build_contour_data(r.values[2], second, trees_of(r, 2), weights, false)) return error_frame(r.draw);
  set_window(r, g, own_extent);
  if (r.integrate) {
    r.work1[1] = plot::integrate_2dplot(r, r.values[1], g.surfweight);
    if (two) r.work1[2] = plot::integrate_2dplot(r, r.values[2], g.surfweight);
  }
  // Levels given by the user are passed with a count of 0. Otherwise the drawer gets the
  // levelvalues list and the requested number of contours, and a second contour set receives the
  // same list after the first has used it.
  const bool explicit_levels = r.levels.length() > 0;
  dvector& levels = explicit_levels ? r.levels : r.levelvalues;
  const int count = explicit_levels ? 0 : r.contours;
  if (!r.printonly) {
    colour_map(r, p, attr);
    if (surface) {
      plot::surface_plot(r, levels, count);
      rotatable(r, p);
    } else {
      plot::contour_plot(r, r.window2d, r.valuerange, r.values[1], levels, count, two != 0);
      if (two) plot::add_contour_plot(r, r.window2d, second, r.values[2], levels, count);
    }
    finish(r, p, frame);
  }
  // Printing stands outside the printonly test so that both kinds of item reach it. A contour item
  // with trace set is not printed here, but a surface is regardless.
  if (r.print && (surface || !r.trace)) exporter::print_2dplot(r, exporter::kPrintFile, r.window2d, r.values, 1, two);
}

// Follows the same path as the contours with a single expression, whose vectors go to r.points;
// the drawer and the print file both read them from there.
void vectors(plotrec& r, pderec* p, compmesh& mesh, plotbase& g, bool own_extent, bool frame) {
  if (!g.validate_plot_mesh(mesh)) return empty(r, p, kContourAttr);
  set_window(r, g, own_extent);
  if (!g.build_vector_data(r.points, r.valuerange, trees_of(r, 1))) return error_frame(r.draw);
  if (!r.printonly) {
    plotattr& attr = use_attr(r, p, kContourAttr);
    colour_map(r, p, attr);
    plot::vector_plot(r, r.window2d, r.valuerange, r.points, r.levelvalues, r.contours);
    finish(r, p, frame);
  }
  if (r.print) exporter::print_2dplot(r, exporter::kPrintFile, r.window2d, r.points);
}

void grid(plotrec& r, pderec* p, compmesh& mesh, plotbase& g, bool frame) {
  if (!g.validate_plot_mesh(mesh)) return empty(r, p, kGridAttr);
  r.gridvalues.resize(2);
  rangeinfo yrange;
  g.build_contour_data(r.gridvalues[1], r.valuerange, trees_of(r, 1), false, false);
  // With only one expression given, it serves for both coordinates.
  g.build_contour_data(r.gridvalues[2], yrange, trees_of(r, r.regiontrees.length() >= 2 ? 2 : 1), false, false);
  if (r.printonly) return;
  plotattr& attr = use_attr(r, p, kGridAttr);
  colour_map(r, p, attr);
  // Grid plots always use the zoom box, even where draw_item would choose the mesh's own extent
  // for the other plane plots.
  set_window(r, g, false);
  plot::grid_plot(r, r.window2d, r.gridvalues, r.valuerange, yrange);
  finish(r, p, frame);
}

// The closing steps are spelled out here instead of going through finish, because the viewpoint
// line has to enter the captions after the labels are made and before the legend is drawn.
// Pictures are exported after the swap, when the new lists are in view.
void grid3(plotrec& r, pderec* p, compmesh& mesh, plotbase& g, bool frame) {
  plotattr& attr = use_attr(r, p, kGridAttr);
  colour_map(r, p, attr);
  // The message is swapped in with the labels below: a swap of its own would leave
  // the final swap an empty grid list.
  if (!doplot3::grid_plot3(mesh, r.draw, r, g)) message_frame(r.draw, &attr, "EMPTY PLOT DOMAIN");
  plot_labels(r, p, true);
  bstring view_line;
  plot::viewpoint_text(view_line, r.view);
  r.captions.append(view_line);
  r.draw.uselist(2);
  dvector none;
  r.draw.legend(none, false, false, 0, 0, &r.captions, 0);
  rotatable(r, p);
  r.draw.swap();
  if (frame) export_pictures(r);
  // The viewpoint line is taken off again, leaving the captions as plot_labels made them. It was
  // appended last, so removing the last entry removes just that line.
  r.captions.remove(r.captions.length());
}

void lineout_plot(plotrec& r, pderec* p, compmesh& mesh, plotbase& g, bool frame) {
  if (!g.validate_1dplot_mesh(mesh)) return empty(r, p, kElevationAttr);
  const int n = r.regiontrees.length();
  r.values2.resize(n);
  r.work1.resize(n);
  plotattr& attr = use_attr(r, p, kElevationAttr);
  std::vector<treevector*> trees(static_cast<size_t>(n));
  // The pointer array counts from 0 and the item's lists from 1. The pointers refer into the item
  // itself, so its region lists must not be resized before build_line_data has run.
  for (int i = 1; i <= n; ++i) trees[static_cast<size_t>(i - 1)] = &trees_of(r, i);
  if (!g.build_line_data(r.values2, r.valuerange, trees.data(), n)) return error_frame(r.draw);
  if (r.integrate) plot::integrate_1dplot(r, r.work1, r.values2);
  if (!r.printonly) {
    colour_map(r, p, attr);
    plot::elevation(r, r.valuerange, r.values2);
    finish(r, p, frame);
  }
  if (r.print) exporter::print_lineout(r, r.values2, r.work1);
}

// A single series goes through the same elevation drawer as a lineout, with no integral and no
// print file.
void grid1(plotrec& r, pderec* p, compmesh& mesh, plotbase& g, bool frame) {
  if (!g.validate_1dplot_mesh(mesh)) return;
  r.values2.resize(1);
  g.build_meshplot1(r.values2[1], r.valuerange, trees_of(r, 1));
  plotattr& attr = use_attr(r, p, kElevationAttr);
  colour_map(r, p, attr);
  plot::elevation(r, r.valuerange, r.values2);
  finish(r, p, frame);
}

}  // namespace

// Returns whether the kind belongs here, not whether anything was drawn: a failed build or a
// missing mesh still gives true. For an array plot, second brings in the value limits; for two
// contour sets it receives the range of the second.
bool draw_item(plotrec& r, rangeinfo& second, bool frame) {
  TRACE("doplot::draw_item");
  pderec* p = r.owner;
  // Array plots are handled first because they need no computation mesh and would otherwise be
  // stopped by the mesh test below.
  if (r.kind == lineout && r.arrayplot) {
    plotattr& attr = use_attr(r, p, kElevationAttr);
    colour_map(r, p, attr);
    array_plot(r, p, second);
    finish(r, p, frame);
    return true;
  }
  // Other kinds leave here before the plot base is looked up. It also means that the default case
  // of the second switch can only be a contour or a surface plot.
  switch (r.kind) {
    case lineout:
    case gridplot1:
    case gridplot:
    case gridplot3:
    case contourplot:
    case surfaceplot:
    case vectorplot:
      break;
    default:
      return false;
  }
  plotbase& g = *p->plotbases[r.base];
  compmesh* mesh = dynamic_cast<compmesh*>(p->mesh);
  if (!mesh) return true;
  // A zoom box of zero width counts as not set and takes the domain's box. The result is stored in
  // the plot base, so later items on the same base find it filled.
  if (g.zoombox.xmax - g.zoombox.xmin == 0.0 && p->domain) g.zoombox = p->domain->bounds.BOX;
  // The mesh's own extent is used for a fitted zoom, for a plot limited to regions, or for a
  // moving mesh without a frame. A moving mesh with a frame keeps the zoom box unless one of the
  // first two applies.
  const bool own_extent = (g.zoomed && g.zoomfit) || g.OnRegion.length() > 0 || (p->MOVING && !g.framed);
  switch (r.kind) {
    case lineout:
      lineout_plot(r, p, *mesh, g, frame);
      break;
    case gridplot1:
      grid1(r, p, *mesh, g, frame);
      break;
    case gridplot:
      grid(r, p, *mesh, g, frame);
      break;
    case gridplot3:
      grid3(r, p, *mesh, g, frame);
      break;
    case vectorplot:
      vectors(r, p, *mesh, g, own_extent, frame);
      break;
    default:
      contour_or_surface(r, p, *mesh, g, second, own_extent, frame);
      break;
  }
  return true;
}

}  // namespace doplot
