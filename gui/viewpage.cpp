// The page of a view job and the viewer's time list.
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "gui/mainwindow.h"
#include "gui/panels.h"
#include "gui/plotpanel.h"
#include "gui/progress.h"
#include "gui/sidepanel.h"
#include "gui/viewthread.h"

ViewPage::ViewPage(jobrec* owner, const bstring& file, QWidget* parent) : GUIPage(owner, file, parent) {
  meshpane = 0;
  rotatable = 0;
  status->progress->show();
  show();
  thread = new ViewThread(this, file);
}

ViewPage::~ViewPage() {
  TRACE("ViewPage::destruct");
  require_gui_thread("ViewPage::destruct");
  delete thread;
  thread = nullptr;
}

void ViewPage::requestclose() {
  if (thread) thread->request(ViewThread::state_close);
}

void ViewPage::resizeEvent(QResizeEvent* event) {
  TRACE("ViewPage::resize");
  QFrame::resizeEvent(event);
  int w = width(), h = height(), s = side_width;
  status->setGeometry(0, 0, s, h);
  plots->setGeometry(s, 0, w - s, h);
  bottom->setGeometry(s, h, w - s, 0);
}

SelectList::SelectList(ViewThread* v, QWidget* parent) : QDialog(parent ? parent : main_window()), viewer(v) {
  setObjectName("SelectList");
  label = new QLabel("Double-click\nto Select Time", this);
  list = new QListWidget(this);
  list->setObjectName("SelectTimes");
  connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { selectgroup(list->row(item)); });
  setGeometry(100, 100, 200, 1000);
  hide();
}

void SelectList::GUIshow() {
  list->clear();
  bstring text;
  for (int k = 1; k < viewer->group_count && k < static_cast<int>(viewer->times.size()); ++k)
    list->addItem(QString::fromLatin1(text.from_double(viewer->times[k]).c_str()));
  list->setGeometry(0, label->sizeHint().height(), 100, 1000);
  adjustSize();
}

void SelectList::selectgroup(int row) {
  std::printf("SelectGroup %d\n", row);
  viewer->selected = row;
  accept();
}
