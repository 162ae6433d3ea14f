// The solvers' display through plot production: steady monitors, error plots, and the
// plot events, exports and history points of a time-dependent run.
#include "engine/solve/plot_display.h"

#include "engine/plot/doplot.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/status_display.h"
#include "engine/record/pderec.h"
#include "engine/solve/time_display.h"

namespace doplot {

namespace {

class production : public time_display {
 public:
  void show_monitors(pderec* p, int interval) override {
    doplot::show_monitors(p, p->plot_lists[pderec::kMonitorItems], static_cast<uint32_t>(interval < 0 ? 0 : interval));
  }
  void show_error_plots(pderec* p) override { doplot::show_monitors(p, p->plot_lists[pderec::kErrorPlots], 0); }
  void show_eig_monitors(pderec* p) override { doplot::show_eig_monitors(p); }
  bool transfer_export(plotrec* r) override {
    exporter::transfer_export(*r);
    return true;
  }

  // A time selector's monitors are due at their time: no throttle.
  void show_monitor_items(pderec* p, const nvector& items) override { doplot::show_monitors(p, items, 0); }
  void show_plots(pderec* p, const nvector& items) override { doplot::show_plots(p, items); }
  void do_exports(pderec* p, const nvector& items) override { doplot::do_exports(p, items); }
  void redo_status(pderec* p) override { doplot::redo_status(p); }
  void history_point(pderec* p, double t) override { doplot::history_point(p, p->solution, t); }
  void show_histories(pderec* p) override { doplot::show_monitors(p, p->plot_lists[pderec::kHistoryItems], 0); }
  void plots_stale(pderec* p, bool meshes) override {
    plotbase_table::invalidate_ongrids(p->plotbases);
    if (meshes) plotbase_table::invalidate_plotmeshes(p->plotbases);
  }
};

production the_display;

}  // namespace

time_display& production_display() { return the_display; }

}  // namespace doplot
