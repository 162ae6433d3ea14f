// Draws the eigenvalue mode list: caption block, the SUMMARY's constant REPORTs once,
// then a line per mode in columns from the top of the page down to 0.1.
#include "engine/plot/eiglist.h"

#include <cstdio>
#include <memory>
#include <string>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/fdrawing.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treemods.h"
#include "engine/fem/fit_ops.h"
#include "engine/plot/doplot.h"
#include "engine/plot/exporter.h"
#include "engine/record/pderec.h"
#include "engine/record/plot_file.h"
#include "engine/record/plotrec.h"
#include "engine/record/runpage.h"

namespace doplot {

namespace {

constexpr int kContourAttributes = 2;
constexpr double kLineStep = 0.033;
constexpr double kTop = 0.784;
constexpr double kBottom = 0.1;
constexpr const char* kHeading = "Eigenvalues:";

bool reads_mode(modifier& m, tree* t) {
  return treemods::find_op(m, t, lambda) || treemods::find_op(m, t, eigvec) || treemods::find_op(m, t, mode);
}

// A REPORT that reads an eigenvalue, an eigenvector or the mode number differs by mode,
// also through a VAL of an eigenfunction, whose fit the operator search does not enter:
// taken for a constant, VAL(u, x, y) was read once without a mode and ended the run.
bool mode_dependent(pderec* p, tree* t) {
  if (!t) return false;
  modifier m(p, 0, p->stage);
  if (reads_mode(m, t)) return true;
  nvector fits;
  treemods::find_fits(m, fits, t);
  for (int i = 1; i <= fits.length(); ++i)
    if (reads_mode(m, passes::fit_tree(m, fits[i], 0))) return true;
  return false;
}

tree* report_tree(const plotrec& s, int i) {
  if (i <= s.reportwork.length() && s.reportwork[i]) return s.reportwork[i];
  return i <= s.reports.length() ? s.reports[i] : nullptr;
}

// "label=value" with 8 significant digits: trailing zeros kept or dropped.
void append_report(std::string& line, const plotrec& s, int i, tree* t, double value, bool keep_zeros) {
  line += i <= s.reportlabels.length() ? s.reportlabels[i].c_str() : "";
  if (!t) return;
  char number[40];
  std::snprintf(number, sizeof number, keep_zeros ? "%#.8g" : "%.8g", value);
  line += "=";
  line += number;
}

}  // namespace

void eig_list(pderec* p, int write) {
  TRACE("doplot::eig_list");
  plotrec* s = p->summary;
  // The SUMMARY's print file lists every mode: one file for the run, no mode in its header.
  std::unique_ptr<exporter::print_file> out;
  FILE* print = nullptr;
  if (s && s->print) {
    out = std::make_unique<exporter::print_file>(*s, exporter::kPrintFile, s->frame, true);
    print = out->get();
    if (print) {
      const int mode = p->mode;
      p->mode = 0;
      exporter::print_header(*s, print, 0);
      p->mode = mode;
    }
  }
  if (!p->eig_drawing) p->eig_drawing = new fdrawing();
  fdrawing& d = *p->eig_drawing;
  // The list is drawn into its own pane: unbound, the pane would stay blank.
  if (p->plotpanel && p->eig_pane > 0) {
    d.bind(p->plotpanel->plotwindow(p->eig_pane), p->plotpanel);
    p->plotpanel->post_setcaption(p->eig_pane, "Eigenvalues");
  }

  plotattr& attr = p->plotattr[kContourAttributes];
  d.setattr(&attr);
  // The whole pane, as every caption block: the plot area's list is replayed into the
  // left part only, which squeezed the list and put its date mid-line, on screen and paper.
  d.uselist(0);
  d.setcolor(attr.textpen);
  d.textcolor(attr.textpen);
  d.setlimits(0, 0, 1, 1, false);
  d.setfont(attr.font, attr.textsize1, 0, 0);
  d.textalign(0, 0);

  // Caption block: title, the run's date and the identity on the right.
  d.textat(0.02, 0.95, p->title.c_str());
  d.textalign(1, 0);
  d.textat(0.97, 0.95, p->datetime.c_str());
  d.textalign(1, 1);
  d.textat(0.97, 0.95, product_title.c_str());
  d.textalign(0, 0);
  bstring status, scratch;
  status_string(p, status, scratch);
  d.textat(0.02, 2.0 / attr.textsize1, status.c_str());

  double y = kTop;
  if (s) {
    d.textat(0.05, 0.85, s->captions.length() >= 1 ? s->captions[1].c_str() : "");
    evaluator& ev = *p->evals[0];
    bool constants = false;
    for (int i = 1; i <= s->reportlabels.length(); ++i) {
      tree* t = report_tree(*s, i);
      if (mode_dependent(p, t)) continue;
      std::string line;
      append_report(line, *s, i, t, t ? ev.value(t) : 0, false);
      d.textat(0.05, y, line.c_str());
      if (print) std::fprintf(print, " %s\n", line.c_str());
      y -= kLineStep;
      constants = true;
    }
    if (constants) y -= kLineStep;
  } else {
    d.textat(0.05, 0.85, kHeading);
  }

  const double top = y;
  double x = 0.05;
  for (int m = 1; m <= p->MODES; ++m) {
    char head[32];
    std::snprintf(head, sizeof head, "Mode %3d: ", m);
    std::string line = head;
    if (s) {
      p->mode = m;
      fit_ops::invalidate_fits(p, 3, 0);
      if (m <= p->eigvectors.length())
        fit_ops::validate_fits(p, s->work16, p->eigvectors[m], p->time);
      evaluator& ev = *p->evals[0];
      for (int i = 1; i <= s->reportlabels.length(); ++i) {
        tree* t = report_tree(*s, i);
        if (!mode_dependent(p, t)) continue;
        append_report(line, *s, i, t, t ? ev.value(t) : 0, true);
        line += "  ";
      }
      if (print) std::fprintf(print, " %s\n", line.c_str());
    } else {
      char number[40];
      std::snprintf(number, sizeof number, "%.8g", m <= p->eigvalues.length() ? p->eigvalues[m] : 0.0);
      line += number;
    }
    d.textat(x, y, line.c_str());
    y -= kLineStep;
    if (y < kBottom) {
      x += 0.5;
      y = top;
    }
  }
  d.swap();
  out.reset();

  if (write) write_eig_list(p);
}

void write_eig_list(pderec* p) {
  if (!p->eig_drawing) return;
  fdrawing& d = *p->eig_drawing;
  std::fprintf(thread_out(), "DUMP PLOT %d %s\n", 1, kHeading);
  plot_file::write(p, [&d](bfilio& f) {
    f.putshort(1);
    f.putshort(1);
    f.putshort(0);
    f.putshort(1);
    f.putstring(kHeading);
    f.putshort(0);
    d.writeplot(f, 1);
  });
}

}  // namespace doplot
