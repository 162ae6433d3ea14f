// The widgets of a run page as the engine reaches them: the status panel with its
// report lines and status plots, the Progress box and the grid of plot panes. The
// GUI program implements them; the console program has none.
#pragma once
#include <cstdint>

class boundwindow;
class nvector;
class pderec;
class plotrec;

class StatusPlot {
 public:
  virtual ~StatusPlot() = default;
  // Empties the traces under the plot's own lock.
  virtual void clear() = 0;
  // Appends a point to a trace; the last x of trace 0 (0 when empty).
  virtual void push_xy(int trace, double x, double y) {
    (void)trace;
    (void)x;
    (void)y;
  }
  virtual double last_x() const { return 0; }
  // Trims the traces to the plot's window.
  virtual void sync() {}
  // Gives the plot a new title, as a solver's later passes do.
  virtual void rename(const char* title) { (void)title; }
  // Starts the plot afresh for a run, stage or solve with that many traces; the error and
  // convergence plots also fix their lower y limit there, the error plot its target line.
  virtual void restart(int traces, double ymin = 0, double target = 0) {
    (void)traces;
    (void)ymin;
    (void)target;
    clear();
  }

  uint8_t shown = 1;
};

class SidePanel {
 public:
  enum { conv_plot, nodes_plot, error_plot, timestep_plot, kStatusPlots };

  virtual ~SidePanel() = default;

  // Line 0 appends a line and returns its number; another number sets that line's
  // label and text (each only when given); a number beyond the lines does nothing
  // and returns 0.
  virtual int report(int line, const char* label, const char* text) = 0;
  // Empties the lines from that number on (0: all).
  virtual void clear_from(int line) = 0;
  virtual int line_count() const = 0;
  // Asks for a new layout; does not wait.
  virtual void post_resize() = 0;
  virtual void show_threads(int count) = 0;
  // The 200 ms repaint while a run works.
  virtual void refresh_on() {}
  virtual void refresh_off() {}
  // The history window of the status plots.
  virtual void plotwindow(double window) { (void)window; }

  // "%d", seven significant digits, or a text.
  int report_int(int line, const char* label, int value);
  int report_real(int line, const char* label, double value);
  int report_text(int line, const char* text) { return report(line, nullptr, text); }

  int32_t max_lines = 0;
  StatusPlot* plots[kStatusPlots] = {};
};

// The run page's progress box; the console has none.
class Progress {
 public:
  virtual ~Progress() = default;
  // A new count of total steps under the caption; the box takes its own lock.
  virtual void start(const char* caption, int total, int bar_mode) {
    (void)caption;
    (void)total;
    (void)bar_mode;
  }
  virtual void increment(int step) { (void)step; }
  virtual void update(int count) { (void)count; }
  // Back to the box's idle look.
  virtual void idle() {}
};

class PDEPanel {
 public:
  virtual ~PDEPanel() = default;
  // The record whose plots the panes show.
  virtual void set_problem(pderec* problem) = 0;
  // That record is going: the panes keep their pictures but no longer point into it; waits.
  virtual void forget_problem(pderec* problem) { (void)problem; }
  // Empties the panes of the page; does not wait.
  virtual void post_clearplotpanel() {}
  // Shows every pane, or the listed ones, and lays them out; waits.
  virtual void post_displayall() {}
  virtual void post_displayplotgroup(const nvector& panes) { (void)panes; }
  // The pane's export frame number and its Rotate entry.
  virtual void setframe(int pane, int frame) {
    (void)pane;
    (void)frame;
  }
  virtual void setrotate(int pane, int flag) {
    (void)pane;
    (void)flag;
  }
  // The window of a pane, which a plot's drawing binds to; null when none.
  virtual boundwindow* plotwindow(int pane) {
    (void)pane;
    return nullptr;
  }
  // A panel of that many panes; a pane's caption; the plot record a pane shows.
  virtual void post_createplotpanel(int panes) { (void)panes; }
  virtual void post_setcaption(int pane, const char* caption) {
    (void)pane;
    (void)caption;
  }
  virtual void setplot(int pane, plotrec* record) {
    (void)pane;
    (void)record;
  }
};
