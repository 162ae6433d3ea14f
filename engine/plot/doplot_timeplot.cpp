// The drawing and printing of one HISTORY item: its visible part of the history
// axis, the map of its AT points, ranges, integrals, the print file and the curves.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "drawing/plotattr.h"
#include "engine/expr/evaluator.h"
#include "engine/plot/doplot.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plot_drawers.h"
#include "engine/plot/plot_lines.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace doplot {

namespace {

// Start value for minimum and maximum searches. do_plot passes the same magnitude for a range
// bound that was not given, so such a bound never wins a comparison.
constexpr double kHuge = 1e300;

// The visible part of the axis: entries first .. first + len - 1 of `source`.
struct abscissa {
  // Points into the problem's or the item's own storage, as label does, so an abscissa must not
  // outlive a change to either.
  const dvector* source = nullptr;
  int first = 1;
  int len = 0;
  double lo = 0;
  double hi = 0;
  const char* label = "";
};

// Picks the abscissa in order of precedence: the item's own vs values in full, a window of given
// width ending at the current time, a fixed pair of bounds, or the whole axis.
abscissa visible_axis(const plotrec& r, const pderec* p) {
  abscissa a;
  const dvector& axis = p->hist_data[pderec::kHistoryAxis];
  a.label = p->time_alias.empty() ? "t" : p->time_alias.c_str();
  a.source = &axis;
  const int n = axis.length();
  if (r.vstree) {
    a.source = &r.vsvalues;
    a.label = r.vstext.c_str();
    a.len = r.vsvalues.length();
  } else if (r.window > 0 || r.window_pair[1] > r.window_pair[0]) {
    const bool by_width = r.window > 0;
    // With time 20, a window of 5 and an axis 0, 2 .. 20, from is 15; the first visible entry is
    // number 9 (value 16) and len is 3.
    const double from = by_width ? p->time - r.window : r.window_pair[0];
    int i = 1;
    while (i <= n && axis[i] < from) ++i;
    a.first = i;
    int last = n;
    if (!by_width)
      while (last >= i && axis[last] > r.window_pair[1]) --last;
    // If no entry lies in the window, last is i - 1 and the length 0.
    a.len = std::max(0, last - i + 1);
    // A fixed pair sets the limits itself, so the plot spans the whole window even where the data
    // do not fill it.
    if (!by_width) {
      a.lo = r.window_pair[0];
      a.hi = r.window_pair[1];
      return a;
    }
  } else {
    a.len = n;
  }
  a.lo = kHuge;
  a.hi = -kHuge;
  for (int i = a.first; i < a.first + a.len; ++i) {
    a.lo = std::min(a.lo, (*a.source)[i]);
    a.hi = std::max(a.hi, (*a.source)[i]);
  }
  return a;
}

void print_values(FILE* f, const dvector& v, int first, int len) {
  exporter::number_rows rows(f);
  for (int i = first; i < first + len; ++i) rows.put(v[i]);
  rows.end();
}

// Copies the visible part of a series.
void visible_copy(dvector& out, const dvector& v, int first, int len) {
  // The copy is numbered from 1 again: with first 9 and len 3, entries 9 to 11 become 1 to 3.
  out.resize(len);
  for (int i = 1; i <= len; ++i) out[i] = v[first + i - 1];
}

}  // namespace

// Works in stages: point map, print file with ranges and integrals, legend, curves. With printonly
// the drawing is left out, but points, integrals and printing are still done.
void time_plot(plotrec& r, pderec* p, const rangeinfo& range) {
  TRACE("doplot::time_plot");
  const abscissa a = visible_axis(r, p);
  const int rows = r.series.length();
  // history_point gives every row the same number of columns, so the first row stands for all.
  const int cols = rows >= 1 ? r.series[1].length() : 0;
  const int nseries = rows * cols;
  r.points3.resize(0);
  // One entry makes no curve; the points of an earlier call are already cleared by then.
  if (a.len < 2) return;
  plotattr& attr = r.draw.attr ? *r.draw.attr : p->plotattr[kHistoryAttr];
  drawing& d = r.draw;
  const bool draw = !r.printonly;
  point_probe probe(p);
  if (draw) {
    // The map of the measuring points: the mesh's outline with each point's letter on it.
    d.uselist(2);
    d.setfont(attr.font, attr.textsize1, 0, 0);
    plot::draw_problem_outline(*p, d, r.view);
    d.setcolor(attr.curvepen);
    d.textalign(0.5, 0.5);
    d.setfont(attr.font, attr.textsize1, 0, 0);
  }
  // This loop also runs when nothing is drawn, because the printed headings take their coordinates
  // from points3.
  for (int k = 1; k <= r.atpoints.length(); ++k) {
    dpoint3 at;
    probe.at_point(at, r, k, 3);
    r.points3.push(at);
    if (!draw) continue;
    d.levelcolor(k, nseries);
    const char label[2] = {drawing::labelchar(k), 0};
    if (p->dimension == 3) d.label3(at, label);
    else d.labelat(dpoint{at.x, at.y}, label);
  }
  // A print file that cannot be opened was reported; the curves are still drawn.
  std::unique_ptr<exporter::print_file> out;
  FILE* f = nullptr;
  if (r.print) {
    out = std::make_unique<exporter::print_file>(r, exporter::kPrintFile, 1);
    f = out->get();
    if (f) exporter::print_header(r, f, 0);
  }
  // Without a format the file gets the axis once and then a block per series. With a format it
  // gets one record per axis entry, written after this loop.
  const bool plain = f && !r.format_given;
  if (plain) {
    std::fprintf(f, "\n %s  %d\n", a.label, a.len);
    print_values(f, *a.source, a.first, a.len);
  }
  double lo = kHuge, hi = -kHuge;
  if (r.values.length() < rows) r.values.resize(rows);
  const int dim = p->dimension;
  for (int i = 1; i <= rows; ++i) {
    if (r.values[i].length() < cols) r.values[i].resize(cols);
    for (int c = 1; c <= cols; ++c) {
      if (r.layout == 1) p->mode = i;
      else if (r.layout == 2) p->mode = c;
      const dvector& s = r.series[i][c];
      // A series can be shorter than the axis, so its own length bounds the search as well.
      for (int j = a.first; j < a.first + a.len && j <= s.length(); ++j) {
        lo = std::min(lo, s[j]);
        hi = std::max(hi, s[j]);
      }
      // Covers the visible part only, and runs over the vs values when the item has them.
      if (r.integrate) r.values[i][c] = integrate_series(*a.source, s, a.first, a.len);
      if (!plain) continue;
      // In layout 1 the rows are modes of the first expression, so they all carry its text.
      const int e = r.layout == 1 ? 1 : i;
      const char* title = r.captions.length() >= 1 ? r.captions[1].c_str() : "";
      const char* text = e <= r.argnames.length() ? r.argnames[e].c_str() : "";
      // Columns are AT points in layouts 0 and 1 only. In layout 2 they are modes, and 0 keeps
      // coordinates out of the heading.
      const int point = r.layout == 1 || r.layout == 0 ? c : 0;
      if (r.atpoints.length() > 0 && point >= 1 && point <= r.points3.length()) {
        const dpoint3& at = r.points3[point];
        std::fprintf(f, "\n DATA { %s : %s AT (%g", title, text, at.x);
        if (dim >= 2) std::fprintf(f, ",%g", at.y);
        if (dim >= 3) std::fprintf(f, ",%g", at.z);
        std::fputs(") }\n", f);
      } else {
        std::fprintf(f, "\n DATA { %s : %s }\n", title, text);
      }
      if (r.integrate) std::fprintf(f, "{ Integral=%14.10e }\n", r.values[i][c]);
      print_values(f, s, a.first, a.len);
    }
  }
  if (f && r.format_given) {
    // The series are laid out row by row: with 2 rows of 3 columns, series[2][1] goes to entry 4.
    r.work2.resize(nseries);
    for (int j = a.first; j < a.first + a.len; ++j) {
      int k = 0;
      for (int i = 1; i <= rows; ++i)
        for (int c = 1; c <= cols; ++c) r.work2[++k] = r.series[i][c][j];
      const double x = (*a.source)[j];
      exporter::print_point(r, f, dpoint{}, dpoint3{}, x, x, r.work2, r.format, r.format_loc, false);
    }
  }
  if (!draw) return;
  // Legend: one line per expression in the colour of its curve; with several AT
  // points every curve has its own colour, so each gets its line, with its tag and point.
  const int S = attr.textsize1;
  // One unit of height is one text line, so y falls by 1 per legend entry.
  d.setlimits(0, 0, 20, S, false);
  d.textalign(0, 0);
  d.setfont(attr.font, S, 0, 0);
  d.textcolor(attr.textpen);
  d.textat(1, S - 2, "HISTORY");
  const int nexpr = r.argnames.length();
  double y = S - 4;
  bstring line;
  // Each curve gets its own line only if the columns are AT points, there are several, and each
  // has its coordinates.
  const bool per_point = r.layout == 0 && cols > 1 && r.points3.length() >= cols;
  for (int e = 1; e <= (per_point ? rows : nexpr); ++e) {
    if (!per_point) {
      if (nexpr == 1) {
        line.assign(r.argnames[e]);
      } else {
        const char head[4] = {drawing::digitchar(e), ':', ' ', 0};
        line.assign(head).append(r.argnames[e]);
      }
      d.levelcolor(e, nexpr);
      d.textat(1, y, line.c_str());
      y -= 1;
      continue;
    }
    for (int c = 1; c <= cols; ++c, y -= 1) {
      // The tag that the curve carries: the expression's digit when there are
      // several, then the point's letter.
      std::string text;
      if (rows > 1) text += drawing::digitchar(e);
      text += drawing::labelchar(c);
      const dpoint3& at = r.points3[c];
      text += format_text(": %s (%g", e <= nexpr ? r.argnames[e].c_str() : "", at.x);
      if (dim >= 2) text += format_text(",%g", at.y);
      if (dim >= 3) text += format_text(",%g", at.z);
      text += ")";
      // The same numbering as the offset passed to add_line_plot, so legend and curve agree:
      // expression 2, point 1 of 3 is colour 4.
      d.levelcolor((e - 1) * cols + c, nseries);
      d.textat(1, y, text.c_str());
    }
  }
  if (p->eigen && p->MODES > 1 && (r.layout == 1 || r.layout == 2)) {
    char modes[32];
    // Modes that are rows are tagged with digits, modes that are columns with letters, and the
    // legend follows suit.
    if (r.layout == 1) std::snprintf(modes, sizeof modes, "Modes 1-%d", p->MODES);
    else std::snprintf(modes, sizeof modes, "Modes a-%c", drawing::labelchar(p->MODES));
    d.textcolor(attr.textpen);
    d.textat(1, y, modes);
  }
  rangeinfo w;
  w.xmin = a.lo;
  w.xmax = a.hi;
  // The range given for the item applies to the values, hence to y. Unless it is fixed, it can
  // only widen the data's range: data 2 to 8 with a low bound of 0 give 0 to 8.
  w.ymin = r.fixed_range ? range.xmin : std::min(lo, range.xmin);
  w.ymax = r.fixed_range ? range.xmax : std::max(hi, range.xmax);
  d.uselist(1);
  // Positions of the row digit and the column letter in a curve's tag, 0 for none: 2 rows of 3
  // columns give 1 and 2, a single row of 3 gives 0 and 1.
  const int tp = rows > 1 ? 1 : 0;
  const int tq = cols > 1 ? tp + 1 : 0;
  // When everything is visible the stored series are drawn directly, without copies.
  const bool whole = a.first == 1 && a.len == a.source->length();
  for (int i = 1; i <= rows; ++i) {
    const dvector2* curves = &r.series[i];
    if (!whole) {
      // This buffer is reused, so a row must be drawn before the next one is copied.
      r.values2.resize(cols);
      for (int c = 1; c <= cols; ++c) visible_copy(r.values2[c], r.series[i][c], a.first, a.len);
      curves = &r.values2;
    }
    static thread_local dvector x;
    const dvector* xs = a.source;
    if (!whole) {
      visible_copy(x, *a.source, a.first, a.len);
      xs = &x;
    }
    // The first row sets up the plot with its window w and axis label; later rows are added to it,
    // their colours offset by the curves before them.
    if (i == 1) plot::line_plot(r, w, *xs, *curves, a.label, tp, tq, nseries);
    else plot::add_line_plot(r, *xs, *curves, drawing::digitchar(i), tp, tq, (i - 1) * cols, nseries);
  }
}

}  // namespace doplot
