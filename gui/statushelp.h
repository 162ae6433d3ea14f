// The legend popup of a status history plot: one line per trace in the trace's colour and
// the target line, shown and hidden by a click on the plot.
#pragma once
#include <QColor>
#include <QFrame>

class QLabel;
class StatusPlotBox;

class StatusHelp : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kArrangeEvent = 1003;
  static constexpr int kLines = 5;

  StatusHelp(StatusPlotBox* owner, QWidget* parent);

  // Any thread: the text of line i (0..4, 5 the target line); posted from other threads.
  void setlabel(int line, const char* text);
  // Any thread: shows the first n trace lines and, with the flag, the target line.
  void post_arrange(int traces, bool target);
  // GUI thread.
  void arrange(int traces, bool target);
  void setcolor(int line, const QColor& color);

  StatusPlotBox* owner = nullptr;
  QLabel* labels[kLines + 1] = {};

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void stack_lines();
  int shown_ = 0;
  bool target_ = false;
  bool stacking_ = false;
};
