// Value scales of plots: tiny ranges widened so that levels stay apart, log axes
// limited to their decades or turned linear over values that are not positive, and
// the integrals of 1-D and 2-D plots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace plot {

namespace {

// The log bit of the value axis: the y axis of curves, the third axis of the rest.
int value_log_bit(const plotrec& r) { return r.kind == lineout || r.kind == historyplot ? 2 : 4; }

bool axisymmetric(const pderec* p) { return p->metric.kind == cyl2x || p->metric.kind == cyl2y; }

// The radius of an axisymmetric problem at a point.
double radius(const pderec* p, const dpoint3& at) { return p->metric.kind == cyl2x ? at.y : at.x; }

}  // namespace

int adjust_range(plotrec& r, rangeinfo& range, int count) {
  if (r.fixed_range) return count;
  range.xmin = std::min(range.xmin, range.ymin);
  range.xmax = std::max(range.xmax, range.ymax);
  const double lo = range.xmin, hi = range.xmax;
  const double M = std::max(std::fabs(lo), std::fabs(hi));
  const double span = hi - lo;
  const double mid = (lo + hi) / 2;
  if (0.0001 * M > span) {
    range.xmin = mid - 0.00005 * M;
    range.xmax = mid + 0.00005 * M;
    count = static_cast<int>(count * span * 10000 / M) + 2;
  }
  if ((r.logbits & value_log_bit(r)) && r.loglimit > 0)
    range.xmin = std::max(range.xmin, range.xmax / std::pow(10.0, r.loglimit));
  return count;
}

void check_logs(plotrec& r, double x, double y, double z, int axes) {
  static const char names[] = "XYZ";
  const double given[] = {x, y, z};
  const pderec* p = r.owner;
  for (int k = 0; k < std::min(axes, 3); ++k) {
    const int bit = 1 << k;
    // NaN is not "not positive": only a value known to be 0 or less reverts.
    if (!(r.logbits & bit) || given[k] > 0 || std::isnan(given[k])) continue;
    r.logbits = static_cast<uint8_t>(r.logbits & ~bit);
    if ((p && p->batch) || option_silent) continue;
    char text[96];
    std::snprintf(text, sizeof text, "Negative %c reverts to Linear scale", names[k]);
    frontend().warningmsg(product_name.c_str(), text);
    std::fprintf(thread_out(), "Negative %c (%g) reverts to Linear scale\n", names[k], given[k]);
  }
}

double integrate_2dplot(plotrec& r, const dvector& values, const dvector& weights) {
  TRACE("plot::integrate_2dplot");
  const pderec* p = r.owner;
  plotbase& g = *p->plotbases[r.base];
  const plotmesh& P = *g.pmesh;
  const bool volume = axisymmetric(p) && r.integrate_kind;
  const bool weighted = !volume && p->dimension == 3 && (g.oncutplane || g.onsurface > 0) &&
                        weights.length() >= P.NODES;
  if (!volume && !weighted) return P.plot_integrate(values);
  dvector& w = r.work2;
  w.resize(P.NODES);
  for (int n = 1; n <= P.NODES; ++n)
    w[n] = volume ? values[n] * 2 * std::numbers::pi * radius(p, P.MODELPOS[n]) : values[n] * weights[n];
  // A surface's weights are its area factors over the x-y plane: they multiply the area
  // of the cells' shadows there, not the cells' own area, which already has the slope.
  return P.plot_integrate(w, weighted && g.onsurface > 0);
}

void integrate_1dplot(plotrec& r, dvector& result, const dvector2& curves) {
  TRACE("plot::integrate_1dplot");
  const pderec* p = r.owner;
  const plotmesh& P = *p->plotbases[r.base]->pmesh;
  const bool volume = axisymmetric(p) && r.integrate_kind;
  result.resize(curves.length());
  dvector& w = r.work2;
  for (int i = 1; i <= curves.length(); ++i) {
    if (!volume) {
      result[i] = P.plot_integrate(curves[i]);
      continue;
    }
    w.resize(P.NODES);
    for (int n = 1; n <= P.NODES; ++n) w[n] = curves[i][n] * 2 * std::numbers::pi * radius(p, P.MODELPOS[n]);
    result[i] = P.plot_integrate(w);
  }
}

}  // namespace plot
