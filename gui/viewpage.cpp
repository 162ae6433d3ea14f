// The page of a view job and the viewer's time list.
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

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
  // Every time is offered, the last one too. The groups of a staged steady file all
  // stand at time 0: their rows name their stages, or no row could be told apart.
  const bool by_stage = !viewer->timedep && viewer->stages > 0;
  for (int k = 1; k <= viewer->group_count && k < static_cast<int>(viewer->times.size()); ++k) {
    if (by_stage && k < static_cast<int>(viewer->stages_of.size()) && viewer->stages_of[k] > 0)
      list->addItem(QString("Stage %1").arg(viewer->stages_of[k]));
    else
      list->addItem(QString::fromLatin1(text.from_double(viewer->times[k]).c_str()));
  }
  // Wide enough for its entries and its label; as high as its rows, within the screen.
  const int frame = 2 * list->frameWidth();
  const int bar = list->verticalScrollBar()->sizeHint().width();
  const int label_height = label->sizeHint().height();
  int width = std::max(label->sizeHint().width(), list->sizeHintForColumn(0) + frame + bar + 8);
  int rows_height = list->count() * std::max(list->sizeHintForRow(0), 1) + frame;
  QRect screen = (main_window() && main_window()->screen()) ? main_window()->screen()->availableGeometry() : QRect();
  if (!screen.isEmpty()) rows_height = std::min(rows_height, screen.height() * 2 / 3 - label_height);
  rows_height = std::max(rows_height, 3 * std::max(list->sizeHintForRow(0), 1) + frame);
  label->setGeometry(0, 0, width, label_height);
  list->setGeometry(0, label_height, width, rows_height);
  setFixedSize(width, label_height + rows_height);
  // Beside its menu: below the View menu's title in the menu bar.
  if (MainWindow* w = main_window()) {
    QMenuBar* bar_of = w->menuBar();
    QRect title = w->view_menu ? bar_of->actionGeometry(w->view_menu->menuAction()) : QRect();
    move(bar_of->mapToGlobal(title.isValid() ? title.bottomLeft() : QPoint(0, bar_of->height())));
  }
}

void SelectList::selectgroup(int row) {
  std::printf("SelectGroup %d\n", row);
  viewer->selected = row;
  accept();
}
