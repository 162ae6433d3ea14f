// ELEVATION plots: curves of values along a path against the distance, the map of
// the path with its numbered points in the label panel, and the marks where the
// path crosses from one region into another.
#include <algorithm>
#include <cstdio>
#include <string>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "drawing/textwidth.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace plot {

namespace {

const char* caption1(const plotrec& r) { return r.captions.length() >= 1 ? r.captions[1].c_str() : ""; }

// The tag of defining point i of n: its digit, or "1" again at the end of a closed path.
void point_tag(char (&tag)[2], const plotbase& g, int i, int n) {
  tag[0] = i == n && g.closed ? '1' : drawing::digitchar(i);
  tag[1] = 0;
}

}  // namespace

void show_lineout(plotbase& g, drawing& d, dvector2& curves, dpointvector& tags, double lowest, double mark,
                  bool notags) {
  TRACE("plot::show_lineout");
  plotmesh& P = *g.pmesh;
  dvector& s = g.sampledist;
  s.resize(P.NODES);
  for (int n = 1; n <= P.NODES; ++n) s[n] = g.plot_spot(n, false);
  d.cliprect(d.frame);  // the axis box in plotting space (ln units on a log axis)
  const int n = curves.length();
  char tag[2] = {0, 0};
  for (int i = 1; i <= n; ++i) {
    d.levelcolor(i, n);
    tag[0] = notags ? 0 : drawing::digitchar(i);
    dvector& c = curves[i];
    if (d.logy)
      for (int k = 1; k <= c.length(); ++k) c[k] = std::max(c[k], lowest);
    d.maskedcurve(s, c, tags, tag, P.PATHMARK);
  }
  d.noclip();
  // The marks stand at world distances and heights, mapped like the curves on log axes.
  const int axes = (d.logx ? drawing::kLogX : 0) | (d.logy ? drawing::kLogY : 0);
  d.textcolor(palette::standard().gray75);
  for (int k = 1; k <= g.marknodes.length(); ++k) {
    const int node = g.marknodes[k];
    if (node >= 1 && node <= P.NODES) d.logtextat(s[node], mark, "^", axes);
  }
}

void lineout_labeling(plotrec& r, plotbase& g) {
  TRACE("plot::lineout_labeling");
  drawing& d = r.draw;
  pderec* p = r.owner;
  const compmesh* mesh = dynamic_cast<const compmesh*>(p->mesh);
  d.uselist(2);
  const int font = d.attr ? d.attr->font : 1;
  const int size = d.attr ? d.attr->textsize1 : 40;
  d.setfont(font, size, 0, 0);
  draw_problem_outline(*p, d, r.view);
  d.setfont(font, size, 0, 0);
  plotmesh& P = *g.pmesh;
  const lvector& ends = g.endnodes;
  const int n = ends.length();
  g.closed = 0;
  if (n >= 2 && mesh) {
    const double diagonal = distance(mesh->bounds_min, mesh->bounds_max);
    g.closed = distance(P.MODELPOS[ends[1]], P.MODELPOS[ends[n]]) < 0.001 * diagonal;
  }
  const palette& pal = palette::standard();
  d.textcolor(pal.red);
  d.textalign(0.5, 0.5);
  d.setcolor(pal.blue);
  const bool solid = p->dimension == 3;
  char tag[2];
  for (int i = 1; i <= n; ++i) {
    const dpoint3& at = P.MODELPOS[ends[i]];
    point_tag(tag, g, i, n);
    if (solid)
      d.label3(at, tag);
    else
      d.labelat(dpoint{at.x, at.y}, tag);
    if (i == n || g.onloop > 0) continue;
    const dpoint3& next = P.MODELPOS[ends[i + 1]];
    if (solid)
      d.line3(at, next);
    else
      d.segment(dpoint{at.x, at.y}, dpoint{next.x, next.y});
  }
  const int h = size;
  d.setlimits(0, 0, 20, h, false);
  d.textalign(0, 0);
  if (d.attr) d.textcolor(d.attr->textpen);
  double y = h - 2;
  // A line wider than the panel is set smaller rather than run off the page: the panel is
  // 20 units wide, one unit being aspect * size / 20 ems of the font.
  const double room = (20 - 1.5) * d.getwindowaspect(2) * size / 20;
  std::string shown;
  auto write = [&](const char* text) {
    const int fitted = fit_text(text, size, room, shown);
    if (fitted != size) d.setfont(font, fitted, 0, 0);
    d.textat(1, y, shown.c_str());
    if (fitted != size) d.setfont(font, size, 0, 0);
  };
  for (int k = 1; k <= r.captions.length(); ++k, y -= 1) write(r.captions[k].c_str());
  y -= 1;
  const int args = r.argnames.length();
  char line[300];
  for (int j = 1; j <= args; ++j, y -= 1) {
    d.levelcolor(j, args);
    std::snprintf(line, sizeof line, "%c: %s", drawing::digitchar(j), r.argnames[j].c_str());
    write(line);
  }
}

void elevation(plotrec& r, rangeinfo& range, dvector2& curves) {
  TRACE("plot::elevation");
  drawing& d = r.draw;
  plotbase& g = *r.owner->plotbases[r.base];
  lineout_labeling(r, g);
  adjust_range(r, range, 0);
  dbox window;
  window.xmin = g.fitbox.xmin;
  window.xmax = g.fitbox.xmax;
  window.ymin = range.xmin;
  window.ymax = range.xmax;
  d.uselist(1);
  check_logs(r, window.xmin, range.xmin, 0, 2);
  const double bottom = d.autoscale(window, r.logbits & 3, false);
  d.draw_axes(g.axlabel.c_str(), caption1(r));
  std::fflush(thread_out());
  r.tagspots.len = 0;
  show_lineout(g, d, curves, r.tagspots, range.xmin, bottom, r.notags);
  d.textcolor(palette::standard().red);
  d.textalign(0.5, 0);
  const lvector& ends = g.endnodes;
  char tag[2];
  const int axes = (d.logx ? drawing::kLogX : 0) | (d.logy ? drawing::kLogY : 0);
  for (int i = 1; i <= ends.length(); ++i) {
    point_tag(tag, g, i, ends.length());
    d.logtextat(g.sampledist[ends[i]], bottom, tag, axes);
  }
}

}  // namespace plot
