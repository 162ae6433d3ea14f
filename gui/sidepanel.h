// The status side panel of a page: the script's name, labelled status lines, thread marks,
// the progress box and the four history plots, fitted into the panel's height.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include <QFont>
#include <QFrame>

#include "baselib/runtime/mutex.h"
#include "engine/record/runpage.h"

class ConvStatus;
class ErrorStatus;
class GUIPage;
class NodeStatus;
class ProgressBox;
class QLabel;
class QTimer;
class TimeStatus;

class SidePanelFrame : public QFrame, public SidePanel {
  Q_OBJECT
 public:
  // The history plots' legend popups lie on `legend_parent` (the job stack's page frame).
  SidePanelFrame(GUIPage* page, QWidget* parent, QWidget* legend_parent = nullptr);
  ~SidePanelFrame() override;

  // Engine threads, under the panel's lock.
  int report(int line, const char* label, const char* text) override;
  void clear_from(int line) override;
  int line_count() const override;
  // The text of the first line with this label; empty when there is none.
  std::string text_of(const char* label) const;
  // The texts of all lines, in order.
  std::vector<std::string> texts() const;
  void show_threads(int count) override;
  void post_resize() override;
  void refresh_on() override { countdown = 0x7FFFFFFF; }
  void refresh_off() override { countdown = 2; }
  void plotwindow(double points) override;

  // GUI thread.
  void GUIresize();
  void timertick();
  void paintpanel();
  // Shows what changed in the thread marks, progress box and history plots (each timer tick).
  void refresh_parts();
  // The status font as the settings keep it: pixel size, and weight on the old scale
  // (50 normal, 75 bold). Settings read before the toolkit starts take effect on first use.
  static void get_statusfont(int& size, int& weight, bool& italic, std::string& family);
  static void set_statusfont(const char* family, int size, int weight, bool italic);

  int margin = 5;
  int left = 5, inner = 0, header = 16, line_height = 12, plot_height = 0;
  int threads_wanted = 0, threads_shown = 0;
  std::atomic<int> countdown{0};
  GUIPage* page = nullptr;
  ProgressBox* progress = nullptr;
  QLabel* threadstars = nullptr;
  ConvStatus* conv = nullptr;
  NodeStatus* nodes = nullptr;
  ErrorStatus* errors = nullptr;
  TimeStatus* steps = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::string> labels_, values_;
  QTimer* timer_ = nullptr;
  mutable Mutex lock_;
};
