// The main window's actions, popup menus and pane menus.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QWidgetAction>

#include "baselib/runtime/trace.h"
#include "gui/icons.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"

// Creates the commands of the window once and then hangs them in menus. action() makes a QAction
// owned by the window, sets a shortcut if the key isn't empty and an image if the icon index isn't
// negative, and connects it to a slot. buildactions fills the actions struct, sending nearly all
// commands to the page stack and help, exit, about and license to the window. buildpopups puts
// those same objects into menus, so it has to run second. Enabling an action therefore shows
// wherever it appears.
QAction* MainWindow::action(const char* text, const QKeySequence& key, int icon, const char* slot, QObject* target) {
  auto* a = new QAction(QString::fromUtf8(text), this);
  if (!key.isEmpty()) a->setShortcut(key);
  if (icon >= 0) a->setIcon(icons_[icon]);
  // SIGNAL and SLOT are matched by text at run time: a misspelled slot still compiles, but the
  // connection fails and the command does nothing.
  connect(a, SIGNAL(triggered()), target, slot);
  return a;
}

void MainWindow::buildiconsets() {
  TRACE("MainWindow::buildiconsets");
  // The sets are made with the window; this step only names the point in the trace.
}

void MainWindow::buildactions() {
  TRACE("MainWindow::buildactions");
  // stack_ must be set by now, since it's the target of most connections below.
  QObject* s = stack_;
  const QKeySequence none;
  auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };
  // The frame and movie commands take Ctrl+Shift, which leaves the plain letters to the script
  // commands: Ctrl+N is New Script, Ctrl+Shift+N is Next Frame. Two enabled actions on one key
  // would be ambiguous to Qt, and neither would run.
  auto ctrl_shift = [](int key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); };
  main_actions& a = actions;
  a.importdxf = action("&DXF 2D", none, -1, SLOT(importdxf()), s);
  a.newfile = action("&New Script", ctrl(Qt::Key_N), icon_new, SLOT(newfile()), s);
  a.openfile = action("&Open File", ctrl(Qt::Key_O), icon_open, SLOT(openfile()), s);
  a.savefile = action("&Save Script", ctrl(Qt::Key_S), icon_save, SLOT(savefile()), s);
  a.saveasfile = action("Save &As...", ctrl(Qt::Key_A), -1, SLOT(saveasfile()), s);
  a.closefile = action("&Close", ctrl(Qt::Key_W), -1, SLOT(closefile()), s);
  a.undo = action("&Undo\t", ctrl(Qt::Key_Z), -1, SLOT(undobutton()), s);
  a.cut = action("Cu&t", ctrl(Qt::Key_X), -1, SLOT(cutbutton()), s);
  a.copy = action("&Copy", ctrl(Qt::Key_C), -1, SLOT(copybutton()), s);
  a.paste = action("&Paste", ctrl(Qt::Key_V), -1, SLOT(pastebutton()), s);
  a.del = action("&Delete", QKeySequence(Qt::Key_Delete), -1, SLOT(deletebutton()), s);
  a.find = action("&Find", ctrl(Qt::Key_F), -1, SLOT(findbutton()), s);
  a.font = action("Font", none, -1, SLOT(fontbutton()), s);
  a.print = action("&Print Script", ctrl(Qt::Key_P), icon_print, SLOT(printbutton()), s);
  a.stop0 = action("Stop Now!", none, -1, SLOT(stop0button()), s);
  a.stop1 = action("Stop Step Cuts", none, -1, SLOT(stop1button()), s);
  a.stop2 = action("Stop Iteration", none, -1, SLOT(stop2button()), s);
  a.stop3 = action("Stop Grids", none, -1, SLOT(stop3button()), s);
  a.pause = action("Pause", none, -1, SLOT(pausebutton()), s);
  a.domain = action("&Domain Review", ctrl(Qt::Key_D), icon_domain, SLOT(domainbutton()), s);
  a.run = action("&Run Script", ctrl(Qt::Key_R), icon_run, SLOT(runbutton()), s);
  a.modify = action("Show &Editor", ctrl(Qt::Key_E), icon_editor, SLOT(modifybutton()), s);
  a.show = action("Show &Plots", ctrl(Qt::Key_L), icon_plots, SLOT(showbutton()), s);
  a.help = action("&Help", ctrl_shift(Qt::Key_H), -1, SLOT(helpbutton()), this);
  // The help picture isn't in icons_, so action() gets -1 and the icon is set here.
  a.help->setIcon(help_icon());
  a.next = action("&Next Frame", ctrl_shift(Qt::Key_N), -1, SLOT(nextbutton()), s);
  a.back = action("&Back", ctrl_shift(Qt::Key_B), -1, SLOT(backbutton()), s);
  a.restart = action("&Restart", ctrl_shift(Qt::Key_R), -1, SLOT(restartbutton()), s);
  a.last = action("&Last Frame", ctrl_shift(Qt::Key_L), -1, SLOT(endbutton()), s);
  a.select = action("Select &Frame", ctrl_shift(Qt::Key_F), -1, SLOT(selectbutton()), s);
  a.movie = action("&Movie", ctrl_shift(Qt::Key_M), -1, SLOT(moviebutton()), s);
  a.exmovie = action("&Export Movie", ctrl_shift(Qt::Key_E), -1, SLOT(exmoviebutton()), s);
  a.framedelay = action("Frame &Delay", ctrl_shift(Qt::Key_D), -1, SLOT(framedelaybutton()), s);
  a.stopmovie = action("&Stop Movie", ctrl_shift(Qt::Key_S), -1, SLOT(stopmoviebutton()), s);
  a.viewfile = action("&View File", ctrl_shift(Qt::Key_V), -1, SLOT(viewfile()), s);
  a.exit = action("E&xit", none, -1, SLOT(exitbutton()), this);
  a.about = action("About Morvane", none, -1, SLOT(aboutbutton()), this);
  a.eula = action("Read License Agreement", none, -1, SLOT(eulabutton()), this);
  // setbuttonstate doesn't reach these nine: its VIEW bit enables just the View menu's entry in
  // the menu bar. Until other code enables them, their shortcuts do nothing.
  for (QAction* f : {a.next, a.back, a.restart, a.last, a.select, a.movie, a.exmovie, a.framedelay, a.stopmovie})
    f->setEnabled(false);
  a.viewfile->setEnabled(true);
}

void MainWindow::buildpopups() {
  TRACE("MainWindow::buildpopups");
  main_actions& a = actions;
  // import_menu is built before file_menu, which takes it as a submenu.
  import_menu = new QMenu("&Import...", this);
  import_menu->addAction(a.importdxf);

  file_menu = new QMenu("&File", this);
  for (QAction* x : {a.newfile, a.openfile, a.savefile, a.saveasfile, a.closefile}) file_menu->addAction(x);
  file_menu->addSeparator();
  file_menu->addMenu(import_menu);
  file_menu->addAction(a.viewfile);
  file_menu->addSeparator();
  file_menu->addAction(a.exit);

  controls_menu = new QMenu("&Controls", this);
  for (QAction* x : {a.domain, a.run, a.modify, a.show}) controls_menu->addAction(x);

  view_menu = new QMenu("&View", this);
  for (QAction* x : {a.next, a.back, a.restart, a.last, a.select}) view_menu->addAction(x);
  view_menu->addSeparator();
  for (QAction* x : {a.movie, a.exmovie, a.framedelay, a.stopmovie}) view_menu->addAction(x);
  view_menu->addSeparator();
  view_menu->addAction(a.viewfile);

  stop_menu = new QMenu("&Stop", this);
  for (QAction* x : {a.stop0, a.stop1, a.stop2, a.stop3, a.pause}) stop_menu->addAction(x);
  dump_restart = new QCheckBox("Dump for Restart", stop_menu);
  // The action takes ownership of the check box and the menu owns the action, so dump_restart
  // stays valid as long as stop_menu does.
  auto* box = new QWidgetAction(stop_menu);
  box->setDefaultWidget(dump_restart);
  stop_menu->addAction(box);

  edit_menu = new QMenu("&Edit", this);
  edit_menu->addAction(a.undo);
  edit_menu->addSeparator();
  for (QAction* x : {a.cut, a.copy, a.paste, a.del}) edit_menu->addAction(x);
  edit_menu->addSeparator();
  edit_menu->addAction(a.find);
  edit_menu->addSeparator();
  edit_menu->addAction(a.font);
  edit_menu->addAction(a.print);

  help_menu = new QMenu("Help", this);
  help_menu->addAction(a.help);
  help_menu->addSeparator();
  help_menu->addAction(a.about);
  help_menu->addAction(a.eula);

  // The stack is called just before a menu opens. The connection is on the menu object, so it
  // works the same from the menu bar, a tool button or, for Stop, the action bar.
  connect(edit_menu, SIGNAL(aboutToShow()), stack_, SLOT(buildeditmenu()));
  connect(stop_menu, SIGNAL(aboutToShow()), stack_, SLOT(buildstopmenu()));
  connect(stop_menu, SIGNAL(aboutToHide()), stack_, SLOT(exitstopmenu()));
  connect(view_menu, SIGNAL(aboutToShow()), stack_, SLOT(buildviewmenu()));

  // Run by the plot panes.
  pane_menu = new QMenu(this);
  const char* const pane_texts[] = {"Maximize", "Restore", "Print", "Export", "Rotate"};
  // The index ties an item to its text: 0 is Maximize, 4 is Rotate. No slot is connected here,
  // unlike the actions above.
  for (int i = 0; i < 5; ++i) pane_items[i] = pane_menu->addAction(pane_texts[i]);
  viewer_pane_menu = new QMenu(this);
  for (QAction* x : {a.next, a.back, a.restart, a.last}) viewer_pane_menu->addAction(x);
  viewer_pane_menu->addSeparator();
  for (QAction* x : {a.movie, a.exmovie, a.framedelay, a.stopmovie}) viewer_pane_menu->addAction(x);
  viewer_pane_menu->addSeparator();
  // Stops at 4, so the viewer menu has no Rotate. These are new actions, apart from pane_items,
  // and enabling one doesn't touch the other.
  for (int i = 0; i < 4; ++i) viewer_pane_items[i] = viewer_pane_menu->addAction(pane_texts[i]);
  // The pane menu shares the View menu's entries, and their states with them.
  connect(viewer_pane_menu, SIGNAL(aboutToShow()), stack_, SLOT(buildviewmenu()));
}

// Adds a trace point and nothing else; the constructor fills the menu bar right after this call.
void MainWindow::buildmenubar() { TRACE("MainWindow::buildmenubar"); }
