// Stand-ins for the run page's status panel and rotation box, with their
// names and places, until the plot display takes them over; and the empty bottom panel.
#pragma once
#include <atomic>

#include <QFrame>

#include "engine/record/runpage.h"

// Takes the engine's report lines and shows nothing yet.
class SidePanelFrame : public QFrame, public SidePanel {
  Q_OBJECT
 public:
  explicit SidePanelFrame(QWidget* parent);
  int report(int line, const char* label, const char* text) override;
  void clear_from(int line) override;
  int line_count() const override { return lines_.load(); }
  void post_resize() override {}
  void show_threads(int) override {}

 private:
  std::atomic<int> lines_{0};
};

// The 3-D rotation box's place: it opens and closes.
class RotateWindow : public QFrame {
  Q_OBJECT
 public:
  explicit RotateWindow(QWidget* parent);
  void open();
  void close_box();
  bool is_open() const { return open_; }

 private:
  bool open_ = false;
};

// The empty frame below a page's plot panel.
class BottomPanel : public QFrame {
  Q_OBJECT
 public:
  explicit BottomPanel(QWidget* parent);
  ~BottomPanel() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
