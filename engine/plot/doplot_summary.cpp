// SUMMARY pages of REPORT lines, the caption block every graphic plot carries, and
// the status line of that block.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/trace.h"
#include "drawing/plotattr.h"
#include "drawing/textwidth.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/mesh/coremesh.h"
#include "engine/plot/doplot.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace doplot {

namespace {

// REPORT values: 8 significant digits, trailing zeros kept.
constexpr int kReportDigits = 8;

// "label" or "label= value" of REPORT i.
void report_line(plotrec& r, point_probe& probe, int i, bstring& line, bstring& number) {
  // The old text is replaced, so callers can reuse one string for all reports. A value without a
  // label starts with an empty one.
  line.assign(i <= r.reportlabels.length() ? r.reportlabels[i] : bstring());
  tree* t = i <= r.reportwork.length() ? r.reportwork[i] : nullptr;
  if (!t) return;
  // Reports hold no field of their own: the element stands in no cell.
  probe.elem.cell = 0;
  probe.elem.region = 0;
  number.from_real(probe.ev.value(t), kReportDigits);
  line.append("= ").append(number);
}

// The longer list counts, so a label without a value and a value without a label both get their
// line.
int report_count(const plotrec& r) { return std::max(r.reportlabels.length(), r.reportwork.length()); }

// The drawing's own attributes win; the problem's summary attributes are the fallback.
plotattr& attributes(plotrec& r, pderec* p) { return r.draw.attr ? *r.draw.attr : p->plotattr[kSummaryAttr]; }

}  // namespace

void summary_plot(plotrec& r, pderec* p) {
  TRACE("doplot::summary_plot");
  point_probe probe(p);
  // A print file that cannot be opened was reported; the page is still drawn.
  FILE* f = nullptr;
  // Owns the print file until the function returns; f only borrows its handle.
  std::unique_ptr<exporter::print_file> out;
  if (r.print) {
    out = std::make_unique<exporter::print_file>(r, exporter::kPrintFile, r.frame);
    f = out->get();
    if (f) exporter::print_header(r, f, 0);
  }
  plotattr& attr = attributes(r, p);
  drawing& d = r.draw;
  d.uselist(1);
  d.setcolor(attr.textpen);
  // A copy, because the page may need smaller text while the attributes are shared with other
  // drawings.
  int S = attr.textsize1;
  const bstring& title = r.captions.length() >= 1 ? r.captions[1] : bstring();
  const int reserved = title.empty() ? 3 : 5;
  const int n = report_count(r);
  // S is the number of text lines on the page, so a larger S means smaller text. With S = 30 and a
  // title, 25 - 5 = 20 reports fit without further layout.
  if (n > static_cast<int>(S * (0.95 - 0.097)) - reserved) {
    int w = 0;
    for (int i = 1; i <= r.reportlabels.length(); ++i) w = std::max(w, r.reportlabels[i].length());
    // Labels that are long for half a page keep a single column. For 40 reports at S = 30, a
    // longest label over 40 characters gives 40 rows and S = 52; shorter ones give 20 rows in two
    // columns and S stays 30. Only labels are measured, not values.
    const int rows = 3 * w > 4 * std::max(S, n / 2) ? n : n / 2;
    S = std::max(S, static_cast<int>((reserved + rows) / 0.853));
  }
  d.setfont(attr.font, S, 0, 0);
  d.textalign(0, 0);
  // Page units equal text lines, so a step of 1 in y is one line.
  d.setlimits(0, 0, S, S, false);
  double y0 = 0.95 * S - 2;
  if (!title.empty()) {
    d.textat(1, y0, title.c_str());
    if (f) std::fprintf(f, " %s\n", title.c_str());
    y0 -= 2;
  }
  double x = 1, y = y0;
  bstring line, number;
  for (int i = 1; i <= n; ++i) {
    report_line(r, probe, i, line, number);
    d.textat(x, y, line.c_str());
    if (f) std::fprintf(f, " %s\n", line.c_str());
    y -= 1;
    // Below the bottom margin the list continues half a page to the right, at the height of the
    // first report. The print file keeps one report per line in list order.
    if (y < 0.097 * S) {
      x += S / 2.0;
      y = y0;
    }
  }
}

// Overwrites text with the status line; scratch is only a buffer for the numbers, and its content
// on entry does not matter.
void status_string(pderec* p, bstring& text, bstring& scratch) {
  text.assign(p->pdename).append(":  ");
  if (p->timedep) {
    scratch.from_int(p->cycle);
    text.append("Cycle=").append(scratch);
    scratch.from_real(p->time, 6);
    text.append("  Time=").append(scratch);
    scratch.from_real(p->dt, 6);
    text.append("  dt=").append(scratch);
  } else {
    scratch.from_int(p->grid);
    text.append("Grid#").append(scratch);
  }
  // The cast gives null for no mesh or another mesh type, and order, nodes and cells are then
  // shown as 0.
  const coremesh* m = dynamic_cast<const coremesh*>(p->mesh);
  scratch.from_int(m ? basisinfo.order[m->basis] : 0);
  text.append("  P").append(scratch);
  // Dead nodes, and dead cells below, still count in the totals and are taken off here.
  scratch.from_int(m ? m->NODES - m->dead_nodes : 0);
  text.append("  Nodes=").append(scratch);
  scratch.from_int(m ? m->NCELLS - m->dead_cells : 0);
  text.append(" Cells=").append(scratch);
  scratch.from_real(p->rms_error, 6, true);
  text.append(" RMS Err=").append(scratch);
}

// Draws the caption block into list 0. Summary pages pass with_reports as false, since
// summary_plot has already put the reports on the page.
void plot_labels(plotrec& r, pderec* p, bool with_reports) {
  TRACE("doplot::plot_labels");
  point_probe probe(p);
  plotattr& attr = attributes(r, p);
  drawing& d = r.draw;
  d.uselist(0);
  d.setlimits(0, 0, 1, 1, false);
  d.textcolor(attr.textpen);
  d.setfont(attr.font, attr.textsize1, 0, 0);
  d.textalign(0, 0);
  // A long title is set smaller so that it ends before the date on its line. The page is
  // one unit high and one wide, so one em of size s is 1/s high and 1/(s aspect) wide.
  const double em = 1.0 / (attr.textsize1 * d.getwindowaspect(0));
  // The room is counted in ems: at text size 30 and aspect 1.5 an em is 1/45, so the line holds
  // 42.75, less the date's width and one em of gap.
  const double room = (0.97 - 0.02) / em - text_ems(p->datetime.c_str()) - 1;
  std::string title;
  const int title_size = fit_text(p->title.c_str(), attr.textsize1, room, title);
  if (title_size != attr.textsize1) d.setfont(attr.font, title_size, 0, 0);
  d.textat(0.02, 0.95, title.c_str());
  if (title_size != attr.textsize1) d.setfont(attr.font, attr.textsize1, 0, 0);
  // Height of one line of the first text size. The status goes two such lines above the bottom
  // edge and the line with mode, stage, reports and integrals one above it.
  const double h = 1.0 / attr.textsize1;
  bstring line, number;
  status_string(p, line, number);
  d.setfont(attr.font, attr.textsize2, 0, 0);
  d.textat(0.02, 2 * h, line.c_str());
  line.resize(0);
  if (r.mode > 0) {
    number.from_int(r.mode);
    line.append("Mode ").append(number);
    // A mode beyond the computed eigenvalues is shown with Lambda 0.
    number.from_real(r.mode <= p->eigvalues.length() ? p->eigvalues[r.mode] : 0.0, 6);
    line.append("  Lambda=").append(number).append("  ");
  }
  if (p->STAGES > 1) {
    number.from_int(p->stage);
    line.append("Stage ").append(number).append("  ");
  }
  if (with_reports) {
    bstring report;
    for (int i = 1; i <= report_count(r); ++i) {
      report_line(r, probe, i, report, number);
      line.append(report).append("  ");
    }
  }
  if (r.integrate) {
    // In axisymmetric geometry the prefix tells which kind of integral was taken. Elsewhere only
    // an item on a surface gets one, and its base index is checked before use.
    const bool axisymmetric = p->metric.kind == cyl2x || p->metric.kind == cyl2y;
    const char* prefix = "";
    if (axisymmetric) {
      if (r.kind == lineout) prefix = r.integrate_kind ? "Surf_" : "Line_";
      else if (r.kind == contourplot || r.kind == surfaceplot) prefix = r.integrate_kind ? "Vol_" : "Area_";
    } else if (r.base >= 1 && r.base <= p->plotbases.used && p->plotbases[r.base]->onsurface > 0) {
      prefix = "Surf_";
    }
    const int n = r.work1.length();
    for (int i = 1; i <= n; ++i) {
      line.append(prefix);
      if (n == 1) {
        line.append("Integral= ");
      } else {
        // A writable array, because position 9, the letter between the brackets, is replaced by
        // the integral's own character.
        char label[] = "Integral(a)= ";
        label[9] = drawing::digitchar(i);
        line.append(label);
      }
      number.from_real(r.work1[i], kReportDigits);
      line.append(number).append(" ");
    }
  }
  d.textat(0.02, h, line.c_str());
  d.textalign(1, 0);
  d.textat(0.97, 0.95, p->datetime.c_str());
  // Date and product title share one anchor point; the changed vertical alignment puts them on
  // opposite sides of it.
  d.textalign(1, 1);
  d.textat(0.97, 0.95, product_title.c_str());
  d.textalign(0, 0);
}

}  // namespace doplot
