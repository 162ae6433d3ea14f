// What the time integrator shows through plot production: the items of a plot
// selector, exports, history points and the history redraw. Silent until plot
// production installs its own.
#pragma once
#include "engine/solve/steady_display.h"

class nvector;

class time_display : public steady_display {
 public:
  // Shows a selector's monitors at once.
  virtual void show_monitor_items(pderec* p, const nvector& items) {
    (void)p;
    (void)items;
  }
  // Draws a selector's plots into one plot-file group.
  virtual void show_plots(pderec* p, const nvector& items) {
    (void)p;
    (void)items;
  }
  virtual void do_exports(pderec* p, const nvector& items) {
    (void)p;
    (void)items;
  }
  // Adds a point at time t to every history.
  virtual void history_point(pderec* p, double t) {
    (void)p;
    (void)t;
  }
  // Redraws the history plots.
  virtual void show_histories(pderec* p) { (void)p; }
};

// The installed display; a silent one until one is installed.
time_display& tdisplay();
// Installs a display (null: the silent one); returns the one it replaces.
time_display* set_time_display(time_display* d);
// Whether a display other than the silent one is installed.
bool time_display_installed();
