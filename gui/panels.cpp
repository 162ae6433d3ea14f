// Stand-ins of the run page's panels and the empty bottom panel.
#include "gui/panels.h"

#include "baselib/runtime/trace.h"

SidePanelFrame::SidePanelFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("SidePanel");
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

int SidePanelFrame::report(int line, const char*, const char*) {
  if (line == 0) return ++lines_;
  return line <= lines_.load() ? line : 0;
}

void SidePanelFrame::clear_from(int line) { lines_.store(line > 0 ? line - 1 : 0); }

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
