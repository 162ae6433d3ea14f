// The steady-state driver's display through plot production.
#include "engine/plot/plot_display.h"

#include "engine/plot/doplot.h"
#include "engine/record/pderec.h"
#include "engine/solve/steady_display.h"

namespace doplot {

namespace {

// Adapts the steady-state driver's display interface to plot production: both calls end in
// doplot::show_monitors, each with its own plot list of the problem.
class production : public steady_display {
 public:
  void show_monitors(pderec* p, int interval) override {
    // A negative interval is raised to 0 before the cast, since -1 would become 4294967295 as an
    // unsigned value.
    doplot::show_monitors(p, p->plot_lists[pderec::kMonitorItems], static_cast<uint32_t>(interval < 0 ? 0 : interval));
  }
  void show_error_plots(pderec* p) override { doplot::show_monitors(p, p->plot_lists[pderec::kErrorPlots], 0); }
};

production the_display;

}  // namespace

steady_display& production_display() { return the_display; }

}  // namespace doplot
