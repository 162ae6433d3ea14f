// The Controls and Stop menus on the current job: Run and Domain Review, Show Editor
// and Show Plots, the stop levels, Stop Now! and Pause, for runs and stored-plot viewers.
#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/trace.h"
#include "engine/record/pderec.h"
#include "engine/solve/pdethread.h"
#include "gui/about.h"
#include "gui/boxsize.h"
#include "gui/dialogs.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/rotatewindow.h"
#include "gui/viewthread.h"

namespace {

int levels[4] = {0, 0, 0, 0};

// The solver thread of the current run job, when it has one.
PDEThread* current_thread(PageStack* s) {
  PDEPage* page = s->currentrunpage();
  return page ? page->thread : nullptr;
}

// A viewer reads its file while opening it or reading on to the last group.
bool reading(ViewThread* v) { return v->state() == ViewThread::state_first || v->state() == ViewThread::state_last; }

bool working(PDEThread* t) {
  int state = t->state();
  return state != control::state_idle && state != control::state_stopped && state != control::state_close;
}

}  // namespace

int PageStack::stop_level(int entry) { return entry >= 1 && entry <= 3 ? levels[entry] : 0; }

void PageStack::runjob(jobrec* job, int domain_only) {
  TRACE("PageStack::runjob");
  if (!job || !job->pdepage) return;
  if (job->editpage && job->editpage->modified() && !job->editpage->save()) {
    QMessageBox::critical(main_window(), "Error",
                          "Morvane was not able to automatically save the script file.\nRun aborted.Please save the "
                          "script to a new name.");
    return;
  }
  job->pdepage->runjob(domain_only);
}

void PageStack::runbutton() {
  hide_about();
  runjob(currentjob(), 0);
}

void PageStack::domainbutton() { runjob(currentjob(), 1); }

void PageStack::modifybutton() {
  hide_about();
  if (jobrec* j = currentjob()) GUIeditmode(j, MODE_EDIT);
}

void PageStack::showbutton() {
  hide_about();
  if (jobrec* j = currentjob()) GUIeditmode(j, MODE_PLOT);
}

void PageStack::buildstopmenu() {
  TRACE("PageStack::buildstopmenu");
  MainWindow* w = main_window();
  PDEThread* t = current_thread(this);
  if (w && !t) {
    if (ViewThread* v = currentviewer()) stopmenu_for_viewer(w, v);
  }
  if (!w || !t) return;
  // The thread cannot finish closing while the menu is open.
  t->close_lock().lock("Anon");
  stop_menu_thread_ = t;
  pderec* p = t->problem();
  if (!p) return;
  main_actions& a = w->actions;
  for (QAction* x : {a.stop0, a.stop1, a.stop2, a.stop3, a.pause}) x->setEnabled(true);
  w->dump_restart->setEnabled(true);
  struct entry {
    const char* text;
    int level;
  };
  entry e[3];
  if (p->timedep) {
    e[0] = {"Stop Solver", 106}, e[1] = {"Finish Iteration", 104}, e[2] = {"Finish Timestep", 103};
  } else if (p->STAGES > 1) {
    e[0] = {"Finish Iteration", 104}, e[1] = {"Finish Grid", 103}, e[2] = {"Finish Stage", 102};
  } else if (p->eigen) {
    e[0] = {"Finish Modes", 105}, e[1] = {"Finish Iteration", 104}, e[2] = {"Finish Grid", 103};
    w->dump_restart->setEnabled(false);
  } else {
    e[0] = {"Stop Solver", 106}, e[1] = {"Finish Iteration", 104}, e[2] = {"Finish Grid", 103};
  }
  QAction* lower[] = {a.stop1, a.stop2, a.stop3};
  for (int i = 0; i < 3; ++i) {
    lower[i]->setText(e[i].text);
    levels[i + 1] = e[i].level;
  }
  w->dump_restart->setChecked(false);
}

// A viewer can only be told to stop reading; the stop levels and the restart dump are a run's.
void PageStack::stopmenu_for_viewer(MainWindow* w, ViewThread* v) {
  main_actions& a = w->actions;
  for (QAction* x : {a.stop0, a.stop1, a.stop2, a.stop3}) x->setEnabled(false);
  v->menu_lock.lock("Anon");
  stop_menu_viewer_ = v;
  a.stop0->setEnabled(reading(v));
  a.pause->setEnabled(reading(v));
  w->dump_restart->setChecked(false);
  w->dump_restart->setEnabled(false);
}

void PageStack::exitstopmenu() {
  TRACE("PageStack::exitstopmenu");
  // The lock goes with the thread it was taken on, even when the current job changed.
  if (stop_menu_thread_) stop_menu_thread_->close_lock().unlock();
  stop_menu_thread_ = nullptr;
  if (stop_menu_viewer_) stop_menu_viewer_->menu_lock.unlock();
  stop_menu_viewer_ = nullptr;
}

void PageStack::stop_at(int entry) {
  hide_about();
  PDEThread* t = current_thread(this);
  MainWindow* w = main_window();
  if (!t || !w) return;
  // The menu may have let the close lock go before its command arrives.
  MutexLock lock(&t->close_lock(), "StopAt");
  pderec* p = t->problem();
  if (!p) return;
  p->stoplevel.store(levels[entry]);
  t->restart_dump.store(w->dump_restart->isChecked() ? 1 : 0);
}

void PageStack::stop1button() { stop_at(1); }
void PageStack::stop2button() { stop_at(2); }
void PageStack::stop3button() { stop_at(3); }

void PageStack::stop0button() {
  TRACE("PageStack::stop0button");
  PDEPage* page = currentrunpage();
  PDEThread* t = page ? page->thread : nullptr;
  if (!t) {
    ViewThread* v = currentviewer();
    if (!v || !reading(v)) return;
    std::string text = format_text("Stop Reading %s?", v->page->name.c_str());
    // The viewer then stops reading and forgets its frame table.
    if (Dialog::questionmsg("Interrupt", text.c_str(), true)) v->control.store(run_stop);
    return;
  }
  if (!working(t)) return;
  std::string text = format_text("Halt %s?", page->name.c_str());
  if (!Dialog::questionmsg("Interrupt", text.c_str(), true)) return;
  if (MainWindow* w = main_window()) t->restart_dump.store(w->dump_restart->isChecked() ? 1 : 0);
  if (page->rotation->is_open()) page->rotation->close_box();
  PDEThread* target = t->current_child() ? t->current_child() : t;
  target->control_word()->store(run_stop);
}

void PageStack::pausebutton() {
  PDEPage* page = currentrunpage();
  PDEThread* t = page ? page->thread : nullptr;
  if (!t) {
    ViewThread* v = currentviewer();
    if (!v || !reading(v)) return;
    std::string text = format_text("Pause %s\nContinue?", v->name.c_str());
    v->control.store(run_pause);
    const int answer = Dialog::asyncmsg(nullptr, "Pause", text.c_str(), "Continue", "Halt", nullptr);
    v->control.store(answer == 1 ? run_go : run_stop);
    return;
  }
  if (!working(t)) return;
  std::string text = format_text("Pause %s\nContinue?", t->base_name.c_str());
  t->control_word()->store(run_pause);
  QMessageBox box(QMessageBox::Warning, "Pause", QString::fromUtf8(text.c_str()), QMessageBox::NoButton, this);
  QPushButton* go_on = box.addButton("Continue", QMessageBox::AcceptRole);
  box.addButton("Edit", QMessageBox::ActionRole);
  box.setDefaultButton(go_on);
  // Esc, or closing the box, only takes the pause away: stopping the run takes Edit.
  box.setEscapeButton(go_on);
  fit_title(box);
  box.exec();
  t->control_word()->store(box.clickedButton() == go_on ? run_go : run_stop);
}
