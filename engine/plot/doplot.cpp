// The entry points of plot production: monitors, plot events and exports, each item
// through the one dispatcher, graphic items stored in the plot file as groups.
#include "engine/plot/doplot.h"

#include "baselib/containers/nvector.h"
#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/fitting.h"
#include "engine/fem/fit_ops.h"
#include "engine/plot/eiglist.h"
#include "engine/plot/plot_hold.h"
#include "engine/plot/plotbase.h"
#include "engine/record/pderec.h"
#include "engine/record/plot_file.h"
#include "engine/record/plotrec.h"
#include "engine/record/runpage.h"

namespace doplot {

namespace {

void progress_start(pderec* p, const char* caption, int count) {
  if (p->progress) p->progress->start(caption, count, 0);
}

void progress_step(pderec* p) {
  if (p->progress) p->progress->increment(1);
}

// Steady pages alternate between their monitor panes and their plot panes; a
// time-dependent page shows all of them once.
void show_panes(pderec* p, bool monitors) {
  uint8_t& shown = monitors ? p->panes_all : p->panes_ready;
  if (shown) return;
  if (p->timedep) {
    if (p->plotpanel) p->plotpanel->post_displayall();
    p->panes_all = p->panes_ready = 1;
    return;
  }
  if (p->plotpanel)
    p->plotpanel->post_displayplotgroup(p->plot_lists[monitors ? pderec::kMonitorPanes : pderec::kPlotPanes]);
  p->panes_all = monitors ? 1 : 0;
  p->panes_ready = monitors ? 0 : 1;
}

void close_group(pderec* p) {
  plot_file::write(p, [](bfilio& s) {
    s.putshort(0);
    s.flush();
  });
  plot_file::mark_whole(p);
}

// The items of one mode in list order, with the fits and ON GRID values of that mode.
void mode_items(pderec* p, const nvector& list, int m, bool write) {
  p->mode = m;
  fit_ops::invalidate_fits(p, 3, 0);
  plotbase_table::invalidate_ongrids(p->plotbases);
  for (int k = 1; k <= list.length(); ++k) {
    plotrec& r = *p->plots[list[k]];
    if (r.mode != m) continue;
    do_plot(r, write, write);
    progress_step(p);
  }
}

int count_mode(pderec* p, const nvector& list, int m) {
  int n = 0;
  for (int k = 1; k <= list.length(); ++k) n += p->plots[list[k]]->mode == m ? 1 : 0;
  return n;
}

// The items of an eigenvalue display: each mode's copies in mode order, then the items
// tied to no mode. Stored, each mode is a group of its own that fills the panes once
// (the modes of an item share its pane): the mode list, the mode's items and the items
// of no mode, which are drawn once and stored again in every later group.
void eig_items(pderec* p, const nvector& list, bool write) {
  const int unmoded = count_mode(p, list, 0);
  for (int m = 1; m <= p->MODES; ++m) {
    if (write) {
      pdedat::put_group(p, 1 + count_mode(p, list, m) + unmoded);
      write_eig_list(p);
    }
    mode_items(p, list, m, write);
    if (!write) continue;
    if (m == 1) mode_items(p, list, 0, true);
    else
      for (int k = 1; k <= list.length(); ++k)
        if (p->plots[list[k]]->mode == 0) write_plot(*p->plots[list[k]]);
    close_group(p);
  }
  if (!write) mode_items(p, list, 0, false);
}

}  // namespace

int show_monitors(pderec* p, const nvector& list, uint32_t interval) {
  TRACE("doplot::show_monitors");
  const int n = list.length();
  if (n == 0) return 0;
  if (clock_ms(p->monitor_clock) < interval && !p->BUSYMON) return 0;
  plot_hold hold(p, "show_monitors", n);
  progress_start(p, "Monitors", n);
  const uint32_t start = clock_ms(0);
  show_panes(p, true);
  const bool hard = p->HARDMONITOR != 0;
  if (hard) pdedat::put_group(p, n);
  for (int k = 1; k <= n; ++k) {
    do_plot(*p->plots[list[k]], hard, hard);
    progress_step(p);
  }
  const uint32_t took = clock_ms(start);
  p->monitor_clock = clock_ms(0);
  if (hard) close_group(p);
  return static_cast<int>(took);
}

void show_plots(pderec* p, const nvector& list) {
  TRACE("doplot::show_plots");
  const int n = list.length();
  plot_hold hold(p, "show_plots", n);
  progress_start(p, "Plots", n);
  show_panes(p, false);
  int graphics = 0;
  for (int k = 1; k <= n; ++k) {
    const int kind = p->plots[list[k]]->kind;
    if (kind < lineout || kind > vtklinexport) Thrower::internal_error("Plot type not handled in Show_Plots!");
    if (!is_export_kind(kind)) ++graphics;
  }
  if (graphics > 0) pdedat::put_group(p, graphics);
  for (int k = 1; k <= n; ++k) {
    do_plot(*p->plots[list[k]], true, true);
    progress_step(p);
  }
  if (graphics > 0) close_group(p);
  // The group is in the file before the run waits on the box.
  if (p->PAUSEPLOTS) frontend().infomsg(product_name.c_str(), "Pause");
}

void show_eig_plots(pderec* p) {
  TRACE("doplot::show_eig_plots");
  const nvector& list = p->plot_lists[pderec::kPlotItems];
  plot_hold hold(p, "show_eig_plots", list.length());
  progress_start(p, "Plots", list.length());
  show_panes(p, false);
  eig_list(p, 0);
  eig_items(p, list, true);
  if (p->PAUSEPLOTS) frontend().infomsg(product_name.c_str(), "Pause");
}

void show_eig_monitors(pderec* p) {
  TRACE("doplot::show_eig_monitors");
  const nvector& list = p->plot_lists[pderec::kMonitorItems];
  plot_hold hold(p, "show_eig_monitors", list.length());
  if (list.length() == 0) return;
  progress_start(p, "Monitors", list.length());
  show_panes(p, true);
  eig_list(p, 0);
  eig_items(p, list, p->HARDMONITOR != 0);
}

void do_exports(pderec* p, const nvector& list) {
  TRACE("doplot::do_exports");
  if (!p->eigen) {
    for (int k = 1; k <= list.length(); ++k) do_plot(*p->plots[list[k]], false, true);
    return;
  }
  // The copies of one export for all modes write one file and count outputs together.
  for (int m = 1; m <= p->MODES; ++m) {
    p->mode = m;
    fit_ops::invalidate_fits(p, 3, 0);
    for (int k = 1; k <= list.length(); ++k) {
      plotrec& r = *p->plots[list[k]];
      if (r.mode != m) continue;
      if (r.parent) {
        r.cdf = r.parent->cdf;
        r.frame = r.parent->frame;
        r.exportname.assign(r.parent->exportname);
      }
      do_plot(r, false, true);
      if (r.parent) r.parent->frame = r.frame;
    }
  }
}

}  // namespace doplot
