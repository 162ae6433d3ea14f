// The empty bottom panel of a page.
#include "gui/panels.h"

#include "baselib/runtime/trace.h"

// An empty styled frame that draws nothing itself; it traces its construction, destruction and
// resizing, leaving the behaviour to QFrame.
BottomPanel::BottomPanel(QWidget* parent) : QFrame(parent) {
  TRACE("BottomPanel::construct");
  setObjectName("BottomPanel");
}

BottomPanel::~BottomPanel() { TRACE("BottomPanel::destruct"); }

void BottomPanel::resizeEvent(QResizeEvent* event) {
  TRACE("BottomPanel::resize");
  QFrame::resizeEvent(event);
}
