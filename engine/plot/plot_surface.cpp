// SURFACE plots: the values of a 2-D plot mesh as a height field in a 3-D box,
// its faces drawn farthest first in colour bands or, with MESH, white and grey.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/containers/lvector.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace plot {

namespace {

// Positive when a, b and c run counterclockwise: (0,0), (1,0), (0,1) gives 0.5, and swapping two
// corners gives -0.5.
double signed_area(const dpoint& a, const dpoint& b, const dpoint& c) {
  return 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// The half-width of [lo, hi] widened by the factor about its centre.
void widen(double& lo, double& hi, double factor) {
  // With factor 1.05, [0, 10] has centre 5 and half-width 5.25 and becomes [-0.25, 10.25].
  const double mid = (lo + hi) / 2, half = (hi - lo) / 2 * factor;
  lo = mid - half;
  hi = mid + half;
}

// Four significant digits without the sign blank, trailing zeros or a bare point.
void append_number(bstring& text, double v) {
  bstring number;
  number.from_real(v, 4, true).trim();
  // The length test keeps a text that is a lone point from becoming empty.
  if (number.length() > 1 && number.c_str()[number.length() - 1] == '.') number.resize(number.length() - 1);
  text.append(number);
}

}  // namespace

// The third number is the elevation in degrees, while view.polar is in radians from the vertical:
// a polar angle of pi/3 is written as 30.
void viewpoint_text(bstring& text, const viewrec& view) {
  text.assign("viewpoint(");
  append_number(text, view.vx);
  text.append(",");
  append_number(text, view.vy);
  text.append(",");
  append_number(text, 90 - view.polar * 180 / std::numbers::pi);
  text.append(")");
}

// A positive count asks for automatic levels; otherwise explicit_levels are used. The range is
// r.valuerange itself, so changes made to it here outlast the call.
void surface_plot(plotrec& r, const dvector& explicit_levels, int count) {
  TRACE("plot::surface_plot");
  drawing& d = r.draw;
  plotbase& g = *r.owner->plotbases[r.base];
  rangeinfo& range = r.valuerange;
  // For a very narrow range adjust_range returns at least 2 even when count is 0, so the branches
  // below test count and use n only as the number of ticks.
  const int n = adjust_range(r, range, count);
  boundsrec bounds;
  bounds.BOX.xmin = r.window2d.xmin;
  bounds.BOX.xmax = r.window2d.xmax;
  bounds.BOX.ymin = r.window2d.ymin;
  bounds.BOX.ymax = r.window2d.ymax;
  widen(bounds.BOX.xmin, bounds.BOX.xmax, 1.05);
  widen(bounds.BOX.ymin, bounds.BOX.ymax, 1.05);
  // The height limits are read after adjust_range, so a nearly constant surface still gets a box
  // of some height.
  bounds.BOX.zmin = range.xmin;
  bounds.BOX.zmax = range.xmax;
  d.uselist(1);
  bounds.adjust_bounds();
  // The view is resolved against the finished bounds first, because both the projection and the
  // caption text read it.
  r.view.resolve(bounds);
  d.setbox3d(bounds, r.logbits, !(g.zoomed || r.matrixplot), false, 1.1);
  bstring view_line;
  viewpoint_text(view_line, r.view);
  r.captions.append(view_line);
  d.uselist(2);
  dvector& levels = r.levelvalues;
  const bool logvalue = (r.logbits & 4) != 0;
  if (count > 0 && r.mesh) {
    // The legend is drawn while levels is still empty, so it lists none. The ticks made afterwards
    // serve draw_surface, which takes the first and last as the height limits of the box.
    levels.resize(0);
    d.legend(levels, true, true, range.xmin, range.xmax, &r.captions, 0);
    drawing::linearticks(range.xmin, range.xmax, 2, levels, true, r.fixed_range);
  } else if (count > 0) {
    levels.resize(0);
    if (logvalue)
      drawing::logticks(range.xmin, range.xmax, n, levels, true);
    else
      drawing::linearticks(range.xmin, range.xmax, n, levels, true, r.fixed_range);
    d.colorlegend(levels, true, logvalue, range.xmin, range.xmax, &r.captions, 0);
  } else {
    levels.resize(explicit_levels.length());
    for (int i = 1; i <= explicit_levels.length(); ++i) levels[i] = explicit_levels[i];
    // The levels are expected in ascending order: 2, 5, 9 makes the range 2 to 9. An empty list
    // leaves the range as it was.
    if (levels.length() > 0) {
      range.xmin = levels[1];
      range.xmax = levels[levels.length()];
    }
    // The flag stays set in the record, so a later adjust_range on it returns at once and keeps
    // this range.
    r.fixed_range = 1;
    if (!r.mesh) d.colorlegend(levels, true, logvalue, range.xmin, range.xmax, &r.captions, 0);
  }
  // The view line belongs to this drawing's legend only: rotations draw anew.
  r.captions.remove(r.captions.length());
  d.uselist(1);
  d.setrange(d.range, true);
  const dvector& values = r.values.length() >= 1 ? r.values[1] : levels;
  draw_surface(r, values, levels, range, bounds);
}

// Painter's method: the nodes are projected, the cells sorted by distance from the eye, and the
// faces filled from far to near so that nearer ones cover those behind.
void draw_surface(plotrec& r, const dvector& values, const dvector& levels, const rangeinfo& range,
                  boundsrec& bounds) {
  TRACE("plot::draw_surface");
  drawing& d = r.draw;
  plotbase& g = *r.owner->plotbases[r.base];
  plotmesh& P = *g.pmesh;
  bounds.adjust_bounds();
  d.setrange(d.range, true);
  d.setview(r.view);
  dpointvector projected;
  dvector keys;
  projected.resize(P.NODES);
  keys.resize(P.NODES);
  for (int j = 1; j <= P.NODES; ++j) {
    dpoint3 w{P.POS[j].x, P.POS[j].y, values[j]};
    if (d.log3x) w.x = std::log(w.x);
    if (d.log3y) w.y = std::log(w.y);
    // Values below the range are raised to its low end before the logarithm: with range.xmin 0.01,
    // a value of -3 is placed at ln 0.01.
    if (d.log3z) w.z = std::log(std::max(w.z, range.xmin));
    d.projection.project(projected[j], w);
    // The squared horizontal distance to the eye is enough for sorting, so no root is taken;
    // height plays no part.
    keys[j] = (w.x - r.view.vx) * (w.x - r.view.vx) + (w.y - r.view.vy) * (w.y - r.view.vy);
  }
  dvector cellkeys;
  cellkeys.resize(P.NCELLS);
  // A cell is as near as its nearest corner.
  for (int c = 1; c <= P.NCELLS; ++c)
    cellkeys[c] = std::min({keys[P.NODIX(c, 1)], keys[P.NODIX(c, 2)], keys[P.NODIX(c, 3)]});
  lvector order;
  cellkeys.sort_index(order);
  const double zlow = levels.length() ? levels[1] : range.xmin;
  const double zhigh = levels.length() ? levels[levels.length()] : range.xmax;
  const char* zname = r.captions.length() >= 1 ? r.captions[1].c_str() : "";
  // The box goes first, so the faces are painted over it.
  d.draw_box3d(bounds, zlow, zhigh, g.axlabel.c_str(), g.aylabel.c_str(), zname);
  const palette& pal = palette::standard();
  // The index runs from nearest to farthest, hence the walk from its end.
  for (int k = order.length(); k >= 1; --k) {
    const int c = order[k];
    P.poll(k);
    if (!P.cell_in_use(c)) continue;
    // Only the three corners are used, so a cell with extra nodes on its sides is still drawn as
    // one flat triangle.
    const int a = P.NODIX(c, 1), b = P.NODIX(c, 2), e = P.NODIX(c, 3);
    if (r.mesh) {
      // The turning sense of the projected corners tells which side of the face is seen. A face
      // seen exactly edge on has area 0 and takes the grey.
      if (signed_area(projected[a], projected[b], projected[e]) > 0)
        d.filltri(projected[a], projected[b], projected[e], pal.white, pal.black);
      else
        d.filltri(projected[a], projected[b], projected[e], pal.gray90, pal.gray60);
    } else {
      // The colours come from the raw values, not from the logged or raised heights used to place
      // the corners.
      d.filltriangle(projected[a], projected[b], projected[e], values[a], values[b], values[e], levels,
                     r.fixed_range);
    }
  }
}

}  // namespace plot
