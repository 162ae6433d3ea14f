// The canvas's window range, its aspect adaptation and the 2-D scales with their margins.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/boundwindow.h"
#include "drawing/drawing.h"
#include "drawing/drawtrace.h"
#include "drawing/plotattr.h"
#include "drawing/rangeinfovector.h"

// Determines which part of the world the canvas shows. setscale orders the limits, takes
// logarithms where asked, widens spans that are too small and fills range; add_margins then
// enlarges range for the labels and passes it to setrange, which sets the origin and spans.
// autoscale widens a data box before calling setscale, while setlimits goes straight to setrange.
// On a log axis frame and range hold logarithms, whereas limits stays in the caller's units.
double drawing::getwindowaspect(int k) {
  TRACE("drawing::getwindowaspect");
  if (window) return window->aspect(k);
  return k == 0 ? 4.0 / 3.0 : k == 2 ? 0.48 : 1.0;
}

void drawing::setrange(const dbox& r, bool adapt) {
  originx = r.xmin;
  originy = r.ymin;
  spanx = r.xmax - r.xmin;
  spany = r.ymax - r.ymin;
  if (!adapt) return;
  // The origin stays put, so the added room lies to the right or at the top: a 1 by 1 range
  // becomes 1.333 by 1 at aspect 4/3, and 1 by 2.083 at 0.48.
  double a = getwindowaspect(kind);
  // The room added keeps one world unit as long along x as along y.
  if (a > 1) spanx *= a;
  else if (a < 1) spany /= a;
}

void drawing::setlimits(double x0, double y0, double x1, double y1, bool adapt) {
  rangeinfo r;
  r.xmin = x0;
  r.ymin = y0;
  r.xmax = x1;
  r.ymax = y1;
  setrange(r, adapt);
}

namespace {
// The span of one axis of the frame, never so small that the axis cannot be drawn.
double axis_span(double lo, double hi, bool log) {
  double s = hi - lo;
  // A log axis covers at least one decade.
  if (log) s = std::max(s, std::numbers::ln10);
  else s = std::max(s, 1e-9 * std::max(std::fabs(lo), std::fabs(hi)));
  // Only an axis with both limits at 0 still has no span here; it gets 1, so that nothing divides
  // by zero later.
  return s == 0 ? 1 : s;
}
}  // namespace

void drawing::setscale(double x0, double y0, double x1, double y1, int flags, bool equal) {
  limits.xmin = std::min(x0, x1);
  limits.xmax = std::max(x0, x1);
  limits.ymin = std::min(y0, y1);
  limits.ymax = std::max(y0, y1);
  frame = limits;
  logmask = 0;
  // A requested log axis needs positive limits; otherwise it stays linear, with a warning.
  auto log_axis = [&](int bit, double lo, const char* text, double& flo, double& fhi) -> uint8_t {
    if (!(flags & bit)) return 0;
    // lo is the smaller limit, so this one test covers both. logmask records only the axes that
    // really became logarithmic, not those requested.
    if (lo <= 0) {
      warning(text);
      std::printf("%s\n", text);
      return 0;
    }
    logmask |= static_cast<uint16_t>(bit);
    flo = std::log(flo);
    fhi = std::log(fhi);
    return 1;
  };
  logx = log_axis(kLogX, limits.xmin, "Negative X reverts to linear scale", frame.xmin, frame.xmax);
  logy = log_axis(kLogY, limits.ymin, "Negative Y reverts to linear scale", frame.ymin, frame.ymax);
  // The centres are taken before the spans grow, so widening adds the same amount on both sides.
  double cx = (frame.xmin + frame.xmax) / 2, cy = (frame.ymin + frame.ymax) / 2;
  double sx = axis_span(frame.xmin, frame.xmax, logx), sy = axis_span(frame.ymin, frame.ymax, logy);
  // Equal spans make sense only for two axes of the same kind: x from 0 to 10 and y from 0 to 4
  // give y from -3 to 7.
  if (equal && logx == logy) sx = sy = std::max(sx, sy);
  frame.xmin = cx - sx / 2;
  frame.xmax = cx + sx / 2;
  frame.ymin = cy - sy / 2;
  frame.ymax = cy + sy / 2;
  // The limits are derived again because the span may have grown: a log axis from 2 to 5 becomes a
  // full decade around its centre, from 1 to 10.
  limits.xmin = logx ? std::exp(frame.xmin) : frame.xmin;
  limits.xmax = logx ? std::exp(frame.xmax) : frame.xmax;
  limits.ymin = logy ? std::exp(frame.ymin) : frame.ymin;
  limits.ymax = logy ? std::exp(frame.ymax) : frame.ymax;
  range.xmin = frame.xmin;
  range.ymin = frame.ymin;
  range.xmax = frame.xmax;
  range.ymax = frame.ymax;
  range.xspan = sx;
  range.yspan = sy;
  range.xcentre = cx;
  range.ycentre = cy;
  // The margins are fractions of xspan and yspan, so both have to be set first.
  add_margins();
  if (drawtrace::drawing >= 1) print_range(thread_out(), range, "DRAWING SCALE", "\n");
}

void drawing::add_margins() {
  double a = 1.0 / text_size1(), b = 1.0 / text_size2();
  bool ylevel = attr ? attr->yflat != 0 : true;
  bool xturned = attr ? attr->xturn != 0 : false;
  // Text sizes of 50 and 40 give a left margin of 2/50 + 4/40 = 0.14 of the x span in the wider
  // case.
  double left = 2 * a + ((ylevel || logy) ? 4 * b : 2 * b);
  double bottom = 2 * a + ((xturned || logx) ? 4 * b : 2 * b);
  range.xmin -= left * range.xspan;
  range.xmax += a * range.xspan;
  range.ymin -= bottom * range.yspan;
  range.ymax += a * range.yspan;
  setrange(range, true);
}

double drawing::autoscale(const dbox& r, int flags, bool equal) {
  // 5% more on each side, of the logarithmic span on a log axis.
  auto widen = [](double lo, double hi, bool log, double& out_lo, double& out_hi) {
    if (log) {
      // Limits 1 and 100 become about 0.794 and 125.9, a tenth of a decade more on each side; both
      // have to be positive.
      double d = std::log(hi) - std::log(lo);
      out_lo = std::exp(std::log(lo) - 0.05 * d);
      out_hi = std::exp(std::log(hi) + 0.05 * d);
    } else {
      out_lo = lo - 0.05 * (hi - lo);
      out_hi = hi + 0.05 * (hi - lo);
    }
  };
  double x0, x1, y0, y1;
  widen(r.xmin, r.xmax, flags & kLogX, x0, x1);
  widen(r.ymin, r.ymax, flags & kLogY, y0, y1);
  setscale(x0, y0, x1, y1, flags, equal);
  // setscale may have changed the limits, so this is the lower y limit in force, not the one
  // passed in.
  return limits.ymin;
}
