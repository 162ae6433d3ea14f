// GRID plots: the plot mesh drawn at displaced positions, painted by region or
// material, with the lines inside one computational cell left out.
#include <algorithm>
#include <cmath>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace plot {

namespace {

// Boundary runs of a cell from corner 2, by segments per side (1, 2 or 3).
constexpr int kRun1[] = {2, 3, 1, 2};
constexpr int kRun2[] = {2, 4, 3, 5, 1, 6, 2};
constexpr int kRun3[] = {2, 4, 7, 3, 5, 8, 1, 6, 9, 2};

int segments_per_side(int basis) { return basis == tri3 ? 1 : basis == tri6 ? 2 : 3; }

const int* run_of(int t) { return t == 1 ? kRun1 : t == 2 ? kRun2 : kRun3; }

// The colour key of a cell: its region when painting by region, else its material.
int cell_key(const plotmesh& P, int c, bool byregion) {
  if (byregion || P.CELLMAT.length() < c) return P.CELLREG[c];
  return P.CELLMAT[c];
}

}  // namespace

void grid_plot(plotrec& r, const dbox& window_in, const dvector2& displaced, const rangeinfo& xr,
               const rangeinfo& yr) {
  TRACE("plot::grid_plot");
  drawing& d = r.draw;
  plotbase& g = *r.owner->plotbases[r.base];
  plotmesh& P = *g.pmesh;
  dbox window = window_in;
  if (!g.zoomed && !g.framed) {
    window.xmin = xr.ymin;
    window.ymin = yr.ymin;
    window.xmax = xr.ymax;
    window.ymax = yr.ymax;
  }
  g.plotbox = window;
  d.uselist(2);
  dvector none;
  d.legend(none, false, false, 0, 0, &r.captions, 0);
  d.uselist(1);
  draw_frame(d, window, r.logbits & 3, !g.zoomed, g.axlabel.c_str(), g.aylabel.c_str());
  d.logcliprect(window);
  const dvector& X = displaced[1];
  const dvector& Y = displaced[2];
  const int t = segments_per_side(P.basis);
  const int* run = run_of(t);
  const int keys = g.byregion ? P.NREGIONS : P.NMATERIALS;
  const int black = palette::standard().black;
  dpointvector outline;
  for (int c = 1; c <= P.NCELLS; ++c) {
    P.poll(c);
    if (!P.cell_in_use(c)) continue;
    outline.len = 0;
    for (int k = 0; k <= 3 * t; ++k) {
      const int n = P.NODIX(c, run[k]);
      // Plotting space: ln of the displaced position on a log axis.
      outline.push(dpoint{d.logx ? std::log(X[n]) : X[n], d.logy ? std::log(Y[n]) : Y[n]});
    }
    if (r.painted) {
      d.setcolor(d.attr ? d.attr->levelcolor(cell_key(P, c, g.byregion), std::max(keys, 1)) : black);
      d.fillpoly(outline);
    }
    d.setcolor(black);
    // Run k of t segments is the side opposite corner k.
    for (int k = 1; k <= 3; ++k) {
      const int nabor = P.NABOR(c, k);
      bool draw;
      if (r.nolines)
        draw = nabor <= 0 || cell_key(P, nabor, g.byregion) != cell_key(P, c, g.byregion);
      else if (t > 1)
        draw = true;
      else
        draw = nabor <= 0 || P.SOURCECELL[nabor] != P.SOURCECELL[c];
      if (!draw) continue;
      if (!r.nolines && t > 1) {
        d.polyline(outline);
        break;
      }
      d.polyline_range(outline, (k - 1) * t + 1, t + 1);
    }
  }
  d.noclip();
}

}  // namespace plot
