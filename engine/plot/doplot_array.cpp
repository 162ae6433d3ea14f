// ELEVATIONs of ARRAY values: the arrays drawn over their base array or the index,
// their legend, integrals and print file.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/plotattr.h"
#include "engine/expr/evaluator.h"
#include "engine/plot/doplot.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plot_lines.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"
#include "engine/record/treeops.h"

namespace doplot {

namespace {

// The row writer is ended explicitly after the last value; an empty array writes no values.
void put_values(FILE* f, const dvector& v) {
  exporter::number_rows rows(f);
  for (int i = 1; i <= v.length(); ++i) rows.put(v[i]);
  rows.end();
}

// Finds the expression of array i: the first one present in its list by region, else the plain
// argument. An index past the region lists gives null, which the caller reports as illegal data.
tree* first_tree(plotrec& r, int i) {
  if (i > r.regiontrees.length()) return nullptr;
  treevector& t = r.regiontrees[i];
  for (int k = 1; k <= t.length(); ++k)
    if (t[k]) return t[k];
  return i <= r.args.length() ? r.args[i] : nullptr;
}

}  // namespace

// Evaluates the base and then each array, printing as it goes, and draws the legend in list 2 and
// the curves in list 1. The value limits arrive in range.xmin and range.xmax, although they bound
// the vertical axis here.
void array_plot(plotrec& r, pderec* p, const rangeinfo& range) {
  TRACE("doplot::array_plot");
  plotbase& g = *p->plotbases[r.base];
  drawing& d = r.draw;
  point_probe probe(p);
  evaluator& ev = probe.ev;
  const int n = r.regiontrees.length();
  // This refers to the plot base's own storage, so the abscissa computed here stays there after
  // the call.
  dvector& x = g.xgridvals;
  bool known = false;
  if (g.xtree) {
    if (ev.eval_array(x, g.xtree) != Array) Thrower::tree_error(g.xtree, "Illegal Plot Base.");
    known = true;
  }
  d.uselist(2);
  if (d.attr) d.setfont(d.attr->font, d.attr->textsize1, 0, 0);
  // Declared at function level because f is borrowed from it and used until the formatted output
  // is done. f stays null when printing is off or the file did not open.
  std::optional<exporter::print_file> out;
  FILE* f = nullptr;
  if (r.print) {
    out.emplace(r, exporter::kPrintFile, 1);
    if (*out) {
      f = out->get();
      exporter::print_header(r, f, 0);
    }
  }
  // The two print forms exclude each other: plain output writes whole arrays one after another
  // inside the loop, while a given format writes point by point after it.
  const bool plain = f && !r.format_given;
  if (known && plain) {
    std::fprintf(f, "\n %s  %d\n", g.axlabel.c_str(), x.length());
    put_values(f, x);
  }
  // The limits start reversed so that the first value replaces both. If the arrays are empty they
  // stay so and cannot narrow or widen the given range below.
  double lo = 1e300, hi = -1e300;
  r.values.resize(n);
  r.work1.resize(n);
  for (int i = 1; i <= n; ++i) {
    tree* t = first_tree(r, i);
    dvector& row = r.values[i];
    if (!t || ev.eval_array(row, t) != Array) Thrower::tree_error(t ? t : g.xtree, "Illegal Plot Data");
    // Without a base array the first data array sets the abscissa: five values give 1 to 5, and
    // each later array must then have five values too.
    if (!known) {
      x.resize(row.length());
      for (int k = 1; k <= row.length(); ++k) x[k] = k;
      known = true;
      if (plain) {
        std::fprintf(f, "\n index  %d\n", x.length());
        put_values(f, x);
      }
    }
    if (row.length() != x.length()) {
      char text[96];
      std::snprintf(text, sizeof text, "ARRAYS are different length (%d : %d)", row.length(), x.length());
      Thrower::parse_error(r.source, text);
    }
    for (int k = 1; k <= row.length(); ++k) {
      lo = std::min(lo, row[k]);
      hi = std::max(hi, row[k]);
    }
    // The integral runs over the abscissa, so with no base array it is taken over the index.
    if (r.integrate) r.work1[i] = integrate_series(x, row, 1, row.length());
    if (plain) {
      const char* title = r.captions.length() >= 1 ? r.captions[1].c_str() : "";
      std::fprintf(f, "\n DATA { %s : %s }\n", title, i <= r.argnames.length() ? r.argnames[i].c_str() : "");
      if (r.integrate) std::fprintf(f, "{ Integral=%14.10e }\n", r.work1[i]);
      put_values(f, row);
    }
  }
  if (f && r.format_given) {
    dvector& v = r.work2;
    v.resize(n);
    // The arrays are turned from rows into columns: two arrays of three values give three records
    // of two values each. This needs the equal lengths checked above.
    for (int k = 1; k <= x.length(); ++k) {
      for (int i = 1; i <= n; ++i) v[i] = r.values[i][k];
      // The abscissa goes in as the distance and the time; the points are 0.
      exporter::print_point(r, f, dpoint{0, 0}, dpoint3{0, 0, 0}, x[k], x[k], v, r.format, r.format_loc, false);
    }
  }
  // The legend: one line per array in the colour of its curve.
  const int size = d.attr ? d.attr->textsize1 : 40;
  d.setlimits(0, 0, 20, size, false);
  d.textalign(0, 0);
  if (d.attr) {
    d.setfont(d.attr->font, size, 0, 0);
    d.textcolor(d.attr->textpen);
  }
  // Rows count upwards from the bottom. At size 40 the heading is at 38, the first array at 36 and
  // the second at 35.
  d.textat(1, size - 2, "ARRAY");
  char line[300];
  for (int i = 1; i <= n; ++i) {
    d.levelcolor(i, r.argnames.length());
    std::snprintf(line, sizeof line, "%c: %s", drawing::digitchar(i), i <= r.argnames.length() ? r.argnames[i].c_str() : "");
    d.textat(1, size - 4 - (i - 1), line);
  }
  rangeinfo window;
  window.xmin = x.length() ? x[1] : 0;
  window.xmax = window.xmin;
  // The whole base array is searched, since its values need not be in ascending order.
  for (int k = 1; k <= x.length(); ++k) {
    window.xmin = std::min(window.xmin, x[k]);
    window.xmax = std::max(window.xmax, x[k]);
  }
  // A fixed range is taken as it is. Otherwise it can only grow: a range of 0 to 1 with data from
  // -2 to 0.5 gives -2 to 1.
  if (r.fixed_range) {
    window.ymin = range.xmin;
    window.ymax = range.xmax;
  } else {
    window.ymin = std::min(range.xmin, lo);
    window.ymax = std::max(range.xmax, hi);
  }
  d.uselist(1);
  const char* xname = g.xtree ? g.axlabel.c_str() : "index";
  plot::line_plot(r, window, x, r.values, xname, n > 1 ? 1 : 0, 0, n);
}

}  // namespace doplot
