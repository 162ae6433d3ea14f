// VECTOR plots: arrows on the sample grid of the plot mesh, scaled by the largest
// magnitude (or all alike with NORM) and coloured by magnitude.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "engine/expr/element.h"
#include "engine/expr/locator.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace plot {

// The first pass evaluates a vector at each sample point to find the magnitudes; the second draws
// them, since scale and colours depend on the extremes.
void vector_plot(plotrec& r, const dbox& window, rangeinfo& range, const dpointvector& vectors, dvector& levels,
                 int count) {
  TRACE("plot::vector_plot");
  drawing& d = r.draw;
  plotbase& g = *r.owner->plotbases[r.base];
  plotmesh& P = *g.pmesh;
  const int n = g.samplepts.length();
  dpointvector v;
  v.resize(n);
  v.len = 0;
  // The tiny positive start keeps largest above 0 when all vectors vanish, as it is a divisor
  // below.
  double smallest = 1e300, largest = 1e-300;
  for (int i = 1; i <= n; ++i) {
    P.poll(i);
    // samplecells[i] is the cell that goes with samplepts[i], so the two lists must stay parallel.
    P.cell_element(P.work_element, g.samplecells[i]);
    P.work_locator.locate(g.samplepts[i]);
    const dpoint w = P.work_locator.value2(vectors);
    v.push(w);
    const double m = w.magnitude();
    smallest = std::min(smallest, m);
    largest = std::max(largest, m);
  }
  if (r.fixed_range) {
    smallest = range.xmin;
    largest = range.xmax;
  }
  // The levels span at least 1% of largest: 9.95 to 10 starts at 9.9, while 4 to 10 starts at 4.
  const double lo = std::min(smallest, largest - std::max(0.01 * largest, largest - smallest));
  levels.resize(0);
  const int levelcount = drawing::linearticks(lo, largest, count, levels, false, false);
  const double step = levels.length() >= 2 ? levels[2] - levels[1] : 1e-5 * (levels.length() ? levels[1] : 1);
  d.uselist(1);
  draw_frame(d, window, r.logbits & 3, !g.zoomed, g.axlabel.c_str(), g.aylabel.c_str());
  d.cliprect(d.frame);  // the axis box in plotting space (ln units on a log axis)
  // With spacings 0.2 and 0.3, NORM arrows are 0.2 long; otherwise the largest is 0.4 and one of
  // half its magnitude 0.2.
  const double L = std::min(g.vxspace, g.vyspace) * (r.norm ? 1 : 2);
  const double sx = d.spanx, sy = d.spany;
  const double fx = sx > 0 && sy > 0 ? std::min(1.0, sy / sx) : 1;
  const double fy = sx > 0 && sy > 0 ? std::min(1.0, sx / sy) : 1;
  for (int i = 1; i <= n; ++i) {
    const dpoint at{g.samplepts[i].x, g.samplepts[i].y};
    if (!window.contains(at)) continue;
    const dpoint& w = v[i];
    const double m = w.magnitude();
    // Skipping zero vectors also avoids dividing by m under NORM.
    if (m == 0 || m < lo) continue;
    if (r.fixed_range && m > largest) continue;
    // With lo 0 and step 0.5, a magnitude of 1.2 falls in band 3. The upper limit is at least 1
    // because std::clamp needs ordered limits.
    const int k = std::clamp(static_cast<int>((m - lo) / step) + 1, 1, std::max(levelcount, 1));
    d.levelcolor(k, levelcount);
    double f = 1;
    // A zoomed frame may stretch its axes differently. With spans 2 by 1, fx is 0.5, so a
    // horizontal vector gets f = 2 and covers the same share of its axis as a vertical one.
    if (g.zoomed) {
      const double q = std::hypot(fx * w.x, fy * w.y);
      if (q > 0) f = m / q;
    }
    const double scale = r.norm ? f * L / m : f * L / largest;
    const double dx = scale * w.x, dy = scale * w.y;
    if (r.notips)
      d.line(at.x - dx / 2, at.y - dy / 2, at.x + dx / 2, at.y + dy / 2);
    else
      d.arrow(at, dx, dy, 0.333);
  }
  g.show_boundary(d);
  d.noclip();
  d.uselist(2);
  d.colorlegend(levels, false, false, lo, largest, &r.captions, 0);
}

}  // namespace plot
