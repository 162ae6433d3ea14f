// Stand-ins of the run page's panels and the empty bottom panel.
#include "gui/panels.h"

#include "baselib/runtime/trace.h"

RotateWindow::RotateWindow(QWidget* parent) : QFrame(parent) {
  setObjectName("RotateWindow");
  setWindowTitle("Rotate");
  setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  hide();
}

void RotateWindow::open() {
  open_ = true;
  show();
  raise();
}

void RotateWindow::close_box() {
  open_ = false;
  hide();
}

BottomPanel::BottomPanel(QWidget* parent) : QFrame(parent) {
  TRACE("BottomPanel::construct");
  setObjectName("BottomPanel");
}

BottomPanel::~BottomPanel() { TRACE("BottomPanel::destruct"); }

void BottomPanel::resizeEvent(QResizeEvent* event) {
  TRACE("BottomPanel::resize");
  QFrame::resizeEvent(event);
}
