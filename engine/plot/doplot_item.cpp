// The dispatcher of one plot item: its output counter, fits, fixed range and pane,
// the drawer or export writer of its kind, and its entry in the plot file.
#include <cstdio>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/fem/fit_ops.h"
#include "engine/plot/doplot.h"
#include "engine/plot/exporter.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pderec.h"
#include "engine/record/plot_file.h"
#include "engine/record/plotrec.h"
#include "engine/record/program_switches.h"
#include "engine/record/runpage.h"

namespace doplot {

namespace {

constexpr double kHuge = 1e300;

// Picture formats in the order they are written, with their export codes.
struct picture_order {
  int slot;
  int code;
};
constexpr picture_order kPictureOrder[] = {{plotrec::kEMF, 4}, {plotrec::kEPS, 5}, {plotrec::kPNG, 1},
                                           {plotrec::kXPM, 3}, {plotrec::kBMP, 0}, {plotrec::kPPM, 2}};

// The item's title with its mode in an eigenvalue run.
bstring mode_title(const plotrec& r, bool eigen) {
  bstring title(r.captions.length() >= 1 ? r.captions[1] : bstring());
  if (eigen) {
    char mode[16];
    std::snprintf(mode, sizeof mode, " #%d", static_cast<int>(r.mode));
    title.append(mode);
  }
  return title;
}

void write_entry(plotrec& r, pderec* p) {
  const bstring title = mode_title(r, p->eigen != 0);
  plot_file::write(p, [&r, &title](bfilio& s) {
    s.putushort(static_cast<uint16_t>(r.stored));
    s.putushort(r.index);
    s.putushort(r.mode);
    // The file keeps a 16-bit counter; only its low bits are stored.
    s.putushort(static_cast<uint16_t>(r.frame & 0xffff));
    s.putstring(title);
    s.putshort(0);
    r.draw.writeplot(s, r.stored);
  });
}

}  // namespace

void colour_map(plotrec& r, pderec* p, plotattr& attr) {
  attr.setcolormap(r.color_mode, p->COLORCYCLE, p->THERMAL_COLORS);
}

void finish(plotrec& r, pderec* p, bool frame) {
  plot_labels(r, p, true);
  r.draw.swap();
  if (frame) export_pictures(r);
}

void message_frame(drawing& d, plotattr* attr, const char* message) {
  d.uselist(1);
  if (attr) d.setattr(attr);
  d.setscale(0, 0, 1, 1, 0, true);
  d.textalign(0.5, 0.5);
  d.setfont(1, 20, 0, 0);
  d.textcolor(palette::standard().red);
  d.textat(0.5, 0.5, message);
}

void empty_frame(drawing& d, plotattr* attr) {
  message_frame(d, attr, "EMPTY PLOT DOMAIN");
  if (auto* f = dynamic_cast<fdrawing*>(&d)) f->swap();
}

void error_frame(drawing& d) {
  message_frame(d, nullptr, "ARITHMETIC ERROR");
  if (auto* f = dynamic_cast<fdrawing*>(&d)) f->swap();
  // The drawings that follow a failed value are traced; a higher level asked for stays.
  if (program_switches.DRAWING < 2) program_switches.DRAWING = 2;
}

void export_pictures(plotrec& r) {
  TRACE("doplot::export_pictures");
  exporter::print_file_name(r, "", false, 2, r.frame);
  for (const picture_order& o : kPictureOrder)
    if (r.picture_width[o.slot] != 0)
      r.draw.exportplot(r.exportname.c_str(), o.code, r.picture_width[o.slot], r.picture_value[o.slot]);
}

void do_plot(plotrec& r, bool write, bool frame) {
  TRACE("doplot::do_plot");
  pderec* p = r.owner;
  p->mode = r.mode;
  point_probe probe(p);
  if (frame) {
    ++r.frame;
    // Only outputs that follow one another (times, stages) number their pictures.
    if (r.pane && p->plotpanel) p->plotpanel->setframe(r.pane, p->timedep || p->STAGES > 1 ? r.frame : 0);
  }
  if (r.kind != historyplot) fit_ops::validate_fits(p, r.work16, p->solution, p->time);
  // The eigenvalue summary stands apart and has no geometry.
  const bool summary = r.kind == summaryplot || r.kind == modesummaryplot;
  if (!summary && (r.base < 1 || r.base > p->plotbases.used || !p->plotbases[r.base]))
    Thrower::internal_error("BAD MESH NUMBER");
  rangeinfo fixed;
  fixed.xmin = r.range_low ? probe.ev.value(r.range_low) : kHuge;
  fixed.xmax = r.range_high ? probe.ev.value(r.range_high) : -kHuge;
  if (fixed.xmin == fixed.xmax) Thrower::tree_error(r.range_high, "Zero Range Specified!");
  r.valuerange.xmin = fixed.xmin;
  r.valuerange.xmax = fixed.xmax;
  if (r.pane && p->plotpanel) {
    r.draw.bind(p->plotpanel->plotwindow(r.pane), p->plotpanel);
    // The modes of an item share its pane: the caption says which one it shows.
    if (p->eigen && r.mode > 0) {
      p->plotpanel->post_setcaption(r.pane, mode_title(r, true).c_str());
      p->plotpanel->setplot(r.pane, &r);
    }
  }
  // The item's lines take its pen width wherever its lists are replayed.
  r.draw.usepenwidth(r.penwidth);
  switch (r.kind) {
    case flowplot:
      message_frame(r.draw, &p->plotattr[kContourAttr], "UNIMPLEMENTED PLOT FORM");
      r.draw.swap();
      break;
    case historyplot: {
      plotattr& attr = p->plotattr[kHistoryAttr];
      r.draw.setattr(&attr);
      colour_map(r, p, attr);
      time_plot(r, p, fixed);
      finish(r, p, frame);
      break;
    }
    case summaryplot:
    case modesummaryplot:
      r.draw.setattr(&p->plotattr[kSummaryAttr]);
      summary_plot(r, p);
      plot_labels(r, p, false);
      r.draw.swap();
      if (frame) export_pictures(r);
      break;
    case tblexport:
      exporter::table_export(r, exporter::kTableFile);
      break;
    case xferexport:
      exporter::transfer_export(r);
      break;
    case vtkexport:
      exporter::vtk_export(r);
      break;
    case vtklinexport:
      exporter::vtklin_export(r);
      break;
    case tecpexport:
      exporter::tecp_export(r);
      break;
    case cdfexport:
      exporter::cdf_export(r);
      break;
    default:
      draw_item(r, fixed, frame);
      break;
  }
  if (is_export_kind(r.kind)) {
    pdedat::test_interrupt(p);
    return;
  }
  if (write) write_entry(r, p);
  else pdedat::test_interrupt(p);
}

void write_plot(plotrec& r) { write_entry(r, r.owner); }

}  // namespace doplot
