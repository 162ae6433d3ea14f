// The rotation box: its layout, the orientation preview and the redraw of the bound pane.
#include "gui/rotatewindow.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/trace.h"
#include "drawing/qt/qplaylist.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"

namespace {
constexpr double kDegree = 0.017453292519943295;
}  // namespace

RotatePreview::RotatePreview(RotateWindow* box) : QWidget(box), box_(box) {
  setObjectName("Rotatewin");
  setAutoFillBackground(false);
}

void RotatePreview::paintEvent(QPaintEvent*) {
  TRACE("RotateWindow::paintEvent");
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  box_->draw_preview(painter, width(), height());
}

RotateWindow::RotateWindow(const QString& title, QWidget* parent, int space)
    : QGroupBox(title, parent), spacing(space) {
  TRACE("RotateWindow::construct");
  setObjectName("RotateWindow");
  preview = new RotatePreview(this);
  azylabel = new QLabel("Azi", this);
  azylabel->setObjectName("azylabel");
  azyslider = new QSlider(Qt::Horizontal, this);
  azyslider->setObjectName("azyslider");
  azyslider->setRange(-180, 180);
  polarlabel = new QLabel("Pol", this);
  polarlabel->setObjectName("polarlabel");
  polarslider = new QSlider(Qt::Horizontal, this);
  polarslider->setObjectName("polarslider");
  polarslider->setRange(0, 180);
  redraw_button = new QPushButton("Redraw", this);
  redraw_button->setObjectName("rotatebutton");
  close_button = new QPushButton("Close", this);
  close_button->setObjectName("rotatecancel");
  mode_button = new QPushButton("Static Redraw", this);
  mode_button->setObjectName("rotatebutton");
  connect(azyslider, &QSlider::valueChanged, this, &RotateWindow::newview);
  connect(polarslider, &QSlider::valueChanged, this, &RotateWindow::newview);
  connect(redraw_button, &QPushButton::clicked, this, &RotateWindow::redrawbutton);
  connect(close_button, &QPushButton::clicked, this, &RotateWindow::cancelbutton);
  connect(mode_button, &QPushButton::clicked, this, &RotateWindow::livebutton);
}

RotateWindow::~RotateWindow() {
  // A box deleted while open (its page closing) must not keep the engine waiting.
  if (held_) {
    Mutex* lock = held_;
    held_ = nullptr;
    lock->unlock();
  }
}

void RotateWindow::resizeEvent(QResizeEvent* event) {
  TRACE("RotateWindow::resizeEvent");
  QGroupBox::resizeEvent(event);
  QRect c = contentsRect();
  const int x = c.left(), y = c.top(), r = c.right(), W = r - x, m = spacing;
  auto place = [](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, width, height);
    w->show();
  };
  // The controls below the preview take 88 + 3m pixels; a box too short for them and a
  // preview as wide as itself gives the preview less, so that none is cut at the bottom.
  const int side = std::max(std::min(W - 4, c.bottom() + 1 - y - 88 - 3 * m), 0);
  place(preview, x, y, side, side);
  const int y1 = y + side + 5 + m;
  place(azylabel, x, y1, 21, 21);
  place(azyslider, x + 21, y1, W - 20, 21);
  place(polarlabel, x, y1 + 21, 21, 21);
  place(polarslider, x + 21, y1 + 21, W - 21, 21);
  const int y2 = y1 + m + 42, h = (W - 2) / 2;
  place(redraw_button, x + 1, y2 - 4, h + 7, 25);
  place(close_button, r - h + 2, y2 - 4, h - 3, 25);
  place(mode_button, x + 1, y2 + m + 16, W - 1, 25);
  update();
}

namespace {

void relayout_page(QWidget* page) {
  if (!page) return;
  QResizeEvent again(page->size(), page->size());
  QCoreApplication::sendEvent(page, &again);
}

}  // namespace

void RotateWindow::showEvent(QShowEvent* event) {
  QGroupBox::showEvent(event);
  relayout_page(parentWidget());
}

void RotateWindow::hideEvent(QHideEvent* event) {
  QGroupBox::hideEvent(event);
  relayout_page(parentWidget());
}

void RotateWindow::draw_preview(QPainter& painter, int w, int h) {
  qplaylist replay(target && target->panel ? target->panel->palette_kind : 6);
  canvas_.current = &list;
  try {
    canvas_.orientbox(3.0, polarslider->value() * kDegree, azyslider->value() * kDegree);
    list.swap();
    replay.replay(&list, painter, 0, 0, w - 1, h - 1, dbox{{0, 0, 1, 1}}, false);
  } catch (const rt_exception& e) {
    // What was drawn stays; no exception leaves a paint event.
    std::printf("Rotate preview: %s\n", e.text() ? e.text() : "");
  }
}

void RotateWindow::newview(int) {
  TRACE("RotateWindow::newview");
  // The preview follows the slider at once, also while the pane is being set up.
  repaint();
  if (active && live && target && !target->rotating) target->apply_view();
}

void RotateWindow::redrawbutton() {
  TRACE("RotateWindow::redrawbutton");
  if (active && target) target->apply_view();
}

void RotateWindow::livebutton() {
  live = !live;
  mode_button->setText(live ? "Static Redraw" : "Live Redraw");
}

void RotateWindow::cancelbutton() {
  TRACE("RotateWindow::cancelbutton");
  active = false;
  target = grid = nullptr;
  hide();
  if (QWidget* page = parentWidget())
    if (QWidget* mesh = page->findChild<QWidget*>("MeshFrame", Qt::FindDirectChildrenOnly)) mesh->show();
  // Only a lock this box holds is given back: the engine then draws again.
  if (held_) {
    Mutex* lock = held_;
    held_ = nullptr;
    lock->unlock();
  }
}
