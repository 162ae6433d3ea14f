// CONTOUR plots: levels fitted to the value range, their legend, the frame, lines
// or painted bands, the marks of the extremes and the trace file of the lines.
#include <optional>

#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/plotattr.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plotbase.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace plot {

namespace {

// Levels from the count (after the log axes are checked), or the explicit ones,
// which then fix the range.
void fit_levels(plotrec& r, const dbox& window, rangeinfo& range, dvector& levels, int count) {
  // The range is adjusted first, because the log check tests its lower end. The value bit is read
  // only after that check, which may have turned the axis linear.
  if (count > 0) {
    levels.resize(0);
    const int n = adjust_range(r, range, count);
    check_logs(r, window.xmin, window.ymin, range.xmin, 3);
    if (r.logbits & 4)
      drawing::logticks(range.xmin, range.xmax, n, levels, r.painted);
    else
      drawing::linearticks(range.xmin, range.xmax, n, levels, r.painted, r.fixed_range);
    return;
  }
  // Explicit levels are taken in ascending order: 2, 5, 9 give the range 2 to 9. Without any
  // levels the range stays as the caller set it.
  if (levels.length() < 1) return;
  range.xmin = levels[1];
  range.xmax = levels[levels.length()];
  r.fixed_range = 1;
}

plotbase& geometry(plotrec& r) { return *r.owner->plotbases[r.base]; }

const char* axis_name(const bstring& s) { return s.c_str(); }

}  // namespace

// Fits the levels first, since the legend and the contours both depend on them, then puts the
// legend in drawing list 2 and the frame, contours and extreme marks in list 1. The log checks may
// change the record's logbits, so these are kept on entry and put back at the end.
void contour_plot(plotrec& r, const dbox& window, rangeinfo& range, const dvector& values, dvector& levels, int count,
                  bool tags) {
  TRACE("plot::contour_plot");
  drawing& d = r.draw;
  plotbase& g = geometry(r);
  const uint8_t logs = r.logbits;
  r.tagspots.len = 0;
  // Stays empty unless a trace is asked for, and otherwise holds the file until the function
  // returns. If the file did not open, the plot is still drawn, only without a trace.
  std::optional<exporter::print_file> trace;
  if (r.trace) {
    trace.emplace(r, exporter::kPrintFile, r.frame);
    if (*trace) exporter::print_header(r, trace->get(), 0);
  }
  fit_levels(r, window, range, levels, count);
  // Explicit levels bypass the check inside fit_levels and have just set range.xmin, so the axes
  // are checked here for them as well.
  check_logs(r, window.xmin, window.ymin, range.xmin, 3);
  d.uselist(2);
  const bool logvalue = (r.logbits & 4) != 0;
  if (r.painted)
    d.colorlegend(levels, r.minmax, logvalue, range.ymin, range.ymax, &r.captions, 0);
  else
    d.legend(levels, r.minmax, logvalue, range.ymin, range.ymax, &r.captions, tags ? 1 : 0);
  d.uselist(1);
  // Bits 1 and 2 are the x and y axes; bit 4 belongs to the plotted value and has no part in the
  // frame. With logbits 5 the frame gets 1, a log x axis only.
  draw_frame(d, window, r.logbits & 3, !(g.zoomed || r.matrixplot), axis_name(g.axlabel), axis_name(g.aylabel));
  d.logcliprect(window);  // the window is in world units; on a log axis the frame is in ln units
  if (r.painted)
    g.paint_contours(d, values, levels, r.fixed_range);
  else
    g.show_contours(d, values, levels, r.tagspots, r.notags ? -1 : tags ? 1 : 0,
                   trace && *trace ? trace->get() : nullptr);
  if (r.minmax) {
    d.logcliprect(window);
    if (d.attr) d.textcolor(d.attr->textpen);
    d.textalign(0.5, 0.5);
    // The marks follow the axes the drawing really uses, not the record's request.
    const int axes = (d.logx ? drawing::kLogX : 0) | (d.logy ? drawing::kLogY : 0);
    d.logtextat(range.xspan, range.yspan, "o", axes);
    d.logtextat(range.xcentre, range.ycentre, "x", axes);
  }
  d.noclip();
  r.logbits = logs;
}

// Lays a second set of contours over a plot already framed: it draws no axes and does not empty
// tagspots. With a count of 0 the given levels are used as they are and the range is not changed,
// unlike in contour_plot.
void add_contour_plot(plotrec& r, const dbox& window, rangeinfo& range, const dvector& values, dvector& levels,
                      int count) {
  TRACE("plot::add_contour_plot");
  drawing& d = r.draw;
  plotbase& g = geometry(r);
  if (count > 0) {
    levels.resize(0);
    const int n = adjust_range(r, range, count);
    // No log check runs here, so the value bit is used just as the record holds it.
    if (r.logbits & 4)
      drawing::logticks(range.xmin, range.xmax, n, levels, false);
    else
      drawing::linearticks(range.xmin, range.xmax, n, levels, false, r.fixed_range);
  }
  d.uselist(2);
  d.legend(levels, false, (r.logbits & 4) != 0, range.ymin, range.ymax, &r.captions, 2);
  d.uselist(1);
  const dbox own = d.range;
  d.setrange(own, true);
  d.logcliprect(window);
  g.show_contours(d, values, levels, r.tagspots, r.notags ? -1 : 2, nullptr);
  d.noclip();
}

}  // namespace plot
