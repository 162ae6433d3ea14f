// Line plots: frame, axes and tagged curves of values against a coordinate or time.
#include "engine/plot/plot_lines.h"

#include <algorithm>
#include <cmath>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/trace.h"
#include "engine/record/plotrec.h"

namespace plot {

namespace {

// A tag of up to two characters: the set character at p, the curve letter at q.
struct curve_tag {
  char text[3] = {};
  int p = 0;
  int q = 0;
  curve_tag(const plotrec& r, char set, int at_p, int at_q) {
    if (r.notags) return;
    p = std::clamp(at_p, 0, 2);
    q = std::clamp(at_q, 0, 2);
    const int n = std::max(p, q);
    for (int i = 0; i < n; ++i) text[i] = ' ';
    if (p > 0) text[p - 1] = set;
  }
  const char* with_curve(int i) {
    if (q > 0) text[q - 1] = drawing::labelchar(i);
    return text;
  }
};

void draw_curves(plotrec& r, const dvector& x, const dvector2& curves, curve_tag& tag, int first, int colours) {
  drawing& d = r.draw;
  for (int i = 1; i <= curves.length(); ++i) {
    d.levelcolor(first + i, colours);
    d.xycurve(x, curves[i], r.tagspots, tag.with_curve(i));
  }
}

}  // namespace

void line_plot(plotrec& r, const rangeinfo& w, const dvector& x, const dvector2& curves, const char* xname, int p,
               int q, int colours) {
  TRACE("plot::line_plot");
  drawing& d = r.draw;
  const bool logx = (r.logbits & 1) != 0, logy = (r.logbits & 2) != 0;
  const double mx = std::max(std::fabs(w.xmin + w.xmax) / 2 * 0.0001, 0.05 * (w.xmax - w.xmin));
  double my = 0.05 * (w.ymax - w.ymin);
  if (!r.range_low) my = std::max(std::fabs(w.ymin + w.ymax) / 2 * 0.0001, my);
  const double left = logx ? w.xmin * 0.05 : mx, right = logx ? w.xmax * 0.05 : mx;
  const double bottom = logy ? w.ymin * 0.05 : my, top = logy ? w.ymax * 0.05 : my;
  d.setscale(w.xmin - left, w.ymin - bottom, w.xmax + right, w.ymax + top, r.logbits & 3, false);
  d.draw_axes(xname, r.captions.length() >= 1 ? r.captions[1].c_str() : "");
  d.cliprect(d.frame);  // the axis box in plotting space (ln units on a log axis)
  r.tagspots.len = 0;
  curve_tag tag(r, '1', p, q);
  draw_curves(r, x, curves, tag, 0, colours);
  d.noclip();
}

void add_line_plot(plotrec& r, const dvector& x, const dvector2& curves, char set, int p, int q, int first,
                   int colours) {
  TRACE("plot::add_line_plot");
  curve_tag tag(r, set, p, q);
  draw_curves(r, x, curves, tag, first, colours);
}

}  // namespace plot
