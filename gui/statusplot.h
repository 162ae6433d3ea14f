// The status history plots of the side panel: up to five traces in a sliding window,
// pushed by engine threads under the plot's lock and painted by the GUI thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

#include <QColor>
#include <QGroupBox>

#include "baselib/containers/svector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/mutex.h"
#include "engine/record/runpage.h"

class StatusHelp;

class StatusPlotBox : public QGroupBox, public StatusPlot {
  Q_OBJECT
 public:
  static constexpr int kTraces = 5;
  static constexpr float kEmptyMin = 1e37f, kEmptyMax = -1e37f;

  // The legend popup lies on `legend_parent` (the panel when none), so that it may reach
  // beyond the panel.
  StatusPlotBox(QWidget* panel, QWidget* legend_parent, const char* title, bool shown_flag);
  ~StatusPlotBox() override;

  // Engine threads.
  void setup(const char* title, int traces, double ymin, double ymax, bool log_axis);
  void rename(const char* title) override;
  void plotwindow(int points);
  void settarget(double value);
  void clear() override;
  void push_xy(int trace, double x, double y) override;
  // One value per trace (as many as given, at most the trace count) one step after its last x.
  void push(const double* values, int n);
  double last_x() const override;
  // The points a trace holds, read while engine threads may push.
  int points(int trace) const;
  void sync() override;
  void print(FILE* file, const char* name);
  void setcolor(int trace, const QColor& color);

  // GUI thread: draws the traces into the plot area (the caller holds the lock).
  void paint(class QPainter& painter);

  uint8_t target = 0, log = 0, fixed_min = 0, fixed_max = 0;
  std::atomic<uint8_t> changed{0};
  bstring title_text;
  svector xs[kTraces], ys[kTraces];
  float target_value = 0;
  float xmin = kEmptyMin, xmax = kEmptyMax, ymin = kEmptyMin, ymax = kEmptyMax;
  float fixed_ymin = 0, fixed_ymax = 0;
  float lastx[kTraces] = {};
  QColor colors[kTraces];
  QColor target_color;
  int16_t left = 0, right = 0, top = 0, bottom = 0;
  int16_t window = 200;
  int16_t traces = 0;
  StatusHelp* help = nullptr;

 protected:
  // Shows the legend for the traces this many and the target line when set.
  void post_legend(int n);
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The legend lies on a frame that outlives the plot's page: it goes when the plot does.
  void hideEvent(QHideEvent* event) override;
  // Event 1002: the box's title becomes the text it carries.
  bool event(QEvent* event) override;

 private:
  // The visible title follows a new title text; engine threads post it.
  void post_title(const char* title);
  void push_locked(int trace, double x, double y);
  mutable Mutex lock_;
};

// The four plots of the panel; they differ only in how a run restarts them.
class TimeStatus : public StatusPlotBox {
 public:
  TimeStatus(QWidget* panel, QWidget* legend_parent, bool shown);
  void restart(int n, double = 0, double = 0) override;
};

class NodeStatus : public StatusPlotBox {
 public:
  NodeStatus(QWidget* panel, QWidget* legend_parent, bool shown);
  void restart(int n, double = 0, double = 0) override;
};

class ErrorStatus : public StatusPlotBox {
 public:
  ErrorStatus(QWidget* panel, QWidget* legend_parent, bool shown);
  void restart(int n, double ymin, double errlim) override;
};

class ConvStatus : public StatusPlotBox {
 public:
  ConvStatus(QWidget* panel, QWidget* legend_parent, bool shown);
  void restart(int n, double ymin, double = 0) override;
};
