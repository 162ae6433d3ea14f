// The main window's construction, geometry, button state and its own slots.
#include "gui/mainwindow.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "baselib/runtime/config.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/trace.h"
#include "gui/about.h"
#include "gui/dialogs.h"
#include "gui/fontweight.h"
#include "gui/helpwindow.h"
#include "gui/icons.h"
#include "gui/pagestack.h"
#include "gui/showeula.h"
#include "gui/widgets.h"

namespace {
// Builds the top-level window in one pass and then keeps its controls in step with the current
// job. The constructor makes the icons, the page stack, the actions and menus, and last the two
// tool bars, since later steps use the pointers that earlier ones set. After that, setbuttonstate
// turns a job's bit mask into enabled and disabled controls. Move and resize events write the
// place into program_settings.window, which initial_geometry reads and clamps. Exit and the close
// box just queue a task.
MainWindow* the_window = nullptr;
int stored_mask = -1;
}  // namespace

MainWindow* main_window() { return the_window; }
int MainWindow::last_mask() { return stored_mask; }

MainWindow::MainWindow() : QMainWindow(nullptr) {
  // Icons come first, because action() copies them out of icons_ when buildactions runs.
  for (int i = 0; i < kIconSets; ++i) icons_[i] = make_icon(i);
  TRACE("MainWindow");
  the_window = this;
  // No mask made of button_bits is -1, so the setbuttonstate(0) that ends the constructor can't be
  // taken for a repeat and does disable the controls.
  stored_mask = -1;
  setGeometry(initial_geometry());
  setWindowIcon(window_icon());
  setWindowTitle(QString::fromUtf8(product_title.c_str()));

  QFont font = QApplication::font();
  set_legacy_weight(font, 50);
  font.setItalic(false);
  font.setPixelSize(12);
  QApplication::setFont(font);
  QFont bold = font;
  set_legacy_weight(bold, 75);

  // The stack must exist before buildactions and buildpopups, which connect their signals to
  // stack_.
  stack_ = new PageStack(this, "PageStack");
  set_page_stack(stack_);
  setCentralWidget(stack_);
  set_expanding(stack_, 1, 1, false);

  buildiconsets();
  buildactions();
  buildpopups();
  buildmenubar();
  menuBar()->setFont(bold);
  menuBar()->addMenu(file_menu);
  menu_items_[0] = menuBar()->addMenu(controls_menu);
  menu_items_[1] = menuBar()->addMenu(view_menu);
  menu_items_[2] = menuBar()->addMenu(stop_menu);
  menu_items_[3] = menuBar()->addMenu(edit_menu);
  menuBar()->addMenu(help_menu);

  menu_bar_tools = addToolBar("Menu");
  menu_bar_tools->setObjectName("actions");
  addmenupopup("&File", file_menu, "Open Script");
  addmenupopup("&Controls", controls_menu, "Controls");
  addmenupopup("&View", view_menu, "View Stored Graphics");
  stop_menu_button = addmenupopup("&Stop", stop_menu, " Stop Execution");
  edit_menu_button = addmenupopup("&Edit", edit_menu, "Edit Controls");
  addmenupopup("Help", help_menu, "Help");
  menu_bar_tools->hide();

  action_bar = addToolBar("Actions");
  action_bar->setObjectName("actions");
  for (QAction* a : {actions.newfile, actions.openfile, actions.savefile, actions.saveasfile, actions.print})
    action_bar->addAction(a);
  action_bar->addSeparator();
  action_bar->addAction(actions.domain);
  action_bar->addAction(actions.run);
  stop_tool = new QToolButton(action_bar);
  stop_tool->setText("Stop");
  stop_tool->setIcon(icons_[icon_stop]);
  stop_tool->setMenu(stop_menu);
  stop_tool->setPopupMode(QToolButton::InstantPopup);
  stop_tool->setToolTip(" Stop Execution");
  action_bar->addWidget(stop_tool);
  action_bar->addSeparator();
  action_bar->addAction(actions.modify);
  action_bar->addAction(actions.show);
  action_bar->addAction(actions.help);

  setbuttonstate(0);
}

MainWindow::~MainWindow() {
  // The stack is a child and is deleted later, by the base class destructor. With both globals
  // cleared now, code reached during that teardown gets null and not a half-destroyed window.
  if (the_window == this) the_window = nullptr;
  if (page_stack() == stack_) set_page_stack(nullptr);
}

QRect MainWindow::initial_geometry() {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect r = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  int sw = r.width(), sh = r.height();
  int x = 10, y = 50, w = sw - 10 - 7, h = sh - 50 - 7;
  const int32_t* stored = program_settings.window;
  // A stored width of 100 or less counts as no stored place. Example on a 1920 by 1080 screen:
  // stored 2000, 20, 800, 600 gives x 1820, y 50, width 800 and height 600, while with nothing
  // stored the window gets 10, 50, 1903, 1023.
  if (stored[2] > 100) {
    x = std::max(10, std::min(stored[0], sw - 100));
    y = std::max(50, std::min(stored[1], sh - 100));
    w = stored[2] < w ? stored[2] : std::max(w, 100);
    h = std::max(std::min(stored[3], h), 100);
  }
  return QRect(x, y, w, h);
}

void MainWindow::setbuttonstate(int mask) {
  TRACE("MainWindow::setbuttonstate");
  if (mask == stored_mask) return;
  // Listed controls are set either way, so a missing bit disables its controls. Mask 209 is RUN +
  // EDIT + PRINT + SAVE (1 + 16 + 64 + 128): Stop, Show Editor, Show Plots and the View menu go
  // grey. A disabled action also ignores its shortcut key.
  auto set = [mask](int bit, std::initializer_list<QObject*> controls) {
    for (QObject* c : controls) {
      if (auto* a = qobject_cast<QAction*>(c))
        a->setEnabled((mask & bit) != 0);
      else if (auto* w = qobject_cast<QWidget*>(c))
        w->setEnabled((mask & bit) != 0);
    }
  };
  set(RUN, {actions.run, actions.domain});
  set(STOP, {menu_items_[2], stop_menu_button, stop_tool});
  set(MODIFY, {actions.modify});
  set(SHOW, {actions.show});
  set(EDIT, {menu_items_[3], edit_menu_button});
  set(VIEW, {menu_items_[1]});
  set(PRINT, {actions.print});
  set(SAVE, {actions.savefile, actions.saveasfile});
  stored_mask = mask;
}

// Must run after its tool bar is made. The bar owns the button, but the menu stays with the
// window, so one menu can hang on several buttons and in the menu bar.
QToolButton* MainWindow::addmenupopup(const char* text, QMenu* popup, const char* tip) {
  auto* b = new QToolButton(menu_bar_tools);
  b->setText(QString::fromUtf8(text));
  b->setMenu(popup);
  b->setPopupMode(QToolButton::InstantPopup);
  b->setToolTip(QString::fromUtf8(tip));
  menu_bar_tools->addWidget(b);
  return b;
}

QToolButton* MainWindow::addtoolpopup(const QIcon& image, const char* name, QMenu* popup, const char* tip) {
  TRACE("MainWindow::addtoolpopup");
  auto* b = new QToolButton(action_bar);
  b->setIcon(image);
  b->setObjectName(name);
  b->setMenu(popup);
  b->setPopupMode(QToolButton::InstantPopup);
  b->setToolTip(QString::fromUtf8(tip));
  action_bar->addWidget(b);
  return b;
}

void MainWindow::aboutbutton() {
  if (About* a = about_panel()) {
    a->settexts();
    a->show();
    a->raise();
  }
}

void MainWindow::helpbutton() {
  TRACE("MainWindow::helpbutton");
  hide_about();
  HelpWindow::show_guide(this);
}

void MainWindow::eulabutton() {
  TRACE("MainWindow::eulabutton");
  hide_about();
  show_eula();
}

void MainWindow::exitbutton() {
  TRACE("MainWindow::exitbutton");
  hide_about();
  // The task is queued, so this slot returns before closing starts; post_closeall pushes the same
  // task code.
  task_list().push(11);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  TRACE("MainWindow::moveEvent");
  program_settings.window[0] = x();
  program_settings.window[1] = y();
  QMainWindow::moveEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  TRACE("MainWindow::resizeEvent");
  program_settings.window[2] = width();
  program_settings.window[3] = height();
  QMainWindow::resizeEvent(event);
  if (About* a = about_panel()) a->centre();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window goes only when every job has agreed to close.
  event->ignore();
  exitbutton();
}
