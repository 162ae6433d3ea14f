// The legend popup of a status history plot: its lines, their arrangement and the
// hand-over of changes made on engine threads to the GUI thread.
#include "gui/statushelp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPalette>
#include <QThread>

#include "gui/statusplot.h"

namespace {
const QColor kBeige(245, 245, 220);

bool on_gui_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Event 1003: the trace count in the low byte, 0x100 with the target line.
class arrange_event : public QEvent {
 public:
  explicit arrange_event(int word) : QEvent(static_cast<QEvent::Type>(StatusHelp::kArrangeEvent)), word(word) {}
  int word;
};
}  // namespace

StatusHelp::StatusHelp(StatusPlotBox* plot, QWidget* parent) : QFrame(parent), owner(plot) {
  setObjectName("StatusHelp");
  setFrameStyle(QFrame::Box);
  setLineWidth(2);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, kBeige);
  setPalette(p);
  resize(200, 80);
  const int W = width(), H = height();
  for (int i = 0; i <= kLines; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QString("legend%1").arg(i));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setAutoFillBackground(true);
    l->setPalette(p);
    l->setGeometry(5, (H / 6) * i + 5, W - 10, (H - 10) / 6);
    l->setText(i < kLines ? "This is a dialog to explain status plots.\n" : "--- Errlim target");
    l->hide();
    labels[i] = l;
  }
  hide();
}

void StatusHelp::setcolor(int line, const QColor& color) {
  if (line < 0 || line > kLines) return;
  QPalette p = labels[line]->palette();
  p.setColor(QPalette::WindowText, color);
  labels[line]->setPalette(p);
}

void StatusHelp::setlabel(int line, const char* text) {
  if (line < 0 || line > kLines) return;
  QString t = QString::fromUtf8(text ? text : "");
  if (on_gui_thread()) {
    labels[line]->setText(t);
    return;
  }
  // A widget changes only on the GUI thread: the text goes there with the event.
  QLabel* l = labels[line];
  QMetaObject::invokeMethod(l, [l, t] { l->setText(t); }, Qt::QueuedConnection);
}

void StatusHelp::post_arrange(int traces, bool target) {
  int word = (traces & 0xFF) | (target ? 0x100 : 0);
  if (QCoreApplication::instance())
    QCoreApplication::postEvent(this, new arrange_event(word));
  else
    arrange(word & 0xFF, target);
}

bool StatusHelp::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(kArrangeEvent)) {
    int word = static_cast<arrange_event*>(e)->word;
    arrange(word & 0xFF, (word & 0x100) != 0);
    return true;
  }
  return QFrame::event(e);
}

void StatusHelp::arrange(int traces, bool target) {
  shown_ = traces < 0 ? 0 : traces > kLines ? kLines : traces;
  target_ = target;
  for (int i = 0; i < kLines; ++i) {
    labels[i]->adjustSize();
    labels[i]->setVisible(i < shown_);
  }
  labels[kLines]->adjustSize();
  labels[kLines]->setVisible(target_);
  stack_lines();
  adjustSize();
}

// The lines shown are stacked from the top, the target line below them.
void StatusHelp::stack_lines() {
  int y = 5;
  for (int i = 0; i < shown_; ++i) {
    labels[i]->move(5, y);
    y += labels[i]->height();
  }
  if (target_) labels[kLines]->move(5, y);
}

void StatusHelp::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  // Fitting the popup to its lines resizes it once more.
  if (stacking_) return;
  stacking_ = true;
  stack_lines();
  adjustSize();
  stacking_ = false;
}

void StatusHelp::mousePressEvent(QMouseEvent*) { hide(); }
