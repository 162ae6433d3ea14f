// The Edit menu's commands on the current job's editor, and the View menu's frame
// and movie commands, which act on stored-plot viewers only.
#include <QAction>
#include <QInputDialog>

#include "baselib/runtime/program.h"
#include "baselib/runtime/trace.h"
#include "gui/dialogs.h"
#include "gui/editpage.h"
#include "gui/exdialog.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/progress.h"
#include "gui/sidepanel.h"
#include "gui/textwindow.h"
#include "gui/viewthread.h"

namespace {
TextWindow* current_text(PageStack* s) {
  EditPage* e = s->currenteditor();
  return e ? e->text() : nullptr;
}
}  // namespace

void PageStack::undobutton() {
  if (TextWindow* t = current_text(this)) t->undo();
}
void PageStack::cutbutton() {
  if (TextWindow* t = current_text(this)) t->cut();
}
void PageStack::copybutton() {
  if (TextWindow* t = current_text(this)) t->copy();
}
void PageStack::pastebutton() {
  if (TextWindow* t = current_text(this)) t->paste();
}
void PageStack::deletebutton() {
  if (TextWindow* t = current_text(this)) t->textCursor().removeSelectedText();
}
void PageStack::findbutton() {
  if (TextWindow* t = current_text(this)) t->findtext();
}
void PageStack::printbutton() {
  if (TextWindow* t = current_text(this)) t->printtext();
}
void PageStack::fontbutton() {
  if (TextWindow* t = current_text(this)) t->choosefont();
}

void PageStack::buildeditmenu() {
  TextWindow* t = current_text(this);
  MainWindow* w = main_window();
  if (!t || !w) return;
  w->actions.undo->setEnabled(t->undoable);
  bool selected = t->textCursor().hasSelection();
  for (QAction* a : {w->actions.cut, w->actions.copy, w->actions.del}) a->setEnabled(selected);
}

ViewThread* PageStack::currentviewer() const {
  jobrec* j = currentjob();
  if (!j || j->kind != VIEWJOB || !j->viewpage) return nullptr;
  return static_cast<ViewPage*>(j->viewpage)->thread;
}

void PageStack::buildviewmenu() {
  MainWindow* w = main_window();
  if (!w) return;
  main_actions& a = w->actions;
  ViewThread* v = currentviewer();
  for (QAction* x : {a.next, a.back, a.restart, a.last, a.select, a.exmovie, a.framedelay}) x->setEnabled(v != nullptr);
  // Only a file of several times or stages has a movie to play.
  a.movie->setEnabled(v && (v->timedep != 0 || v->stages > 1));
  a.stopmovie->setEnabled(v && v->state() == ViewThread::state_movie);
  a.viewfile->setEnabled(true);
}

namespace {
// The viewer takes the new state at its next pass; a close asked for meanwhile wins.
void wake(ViewThread* v, int state) {
  v->set_state(state);
  v->command.signal();
}
}  // namespace

void PageStack::nextbutton() {
  if (ViewThread* v = currentviewer()) {
    ++v->forward;
    v->command.signal();
  }
}

void PageStack::backbutton() {
  if (ViewThread* v = currentviewer()) {
    ++v->backward;
    v->command.signal();
  }
}

void PageStack::endbutton() {
  if (ViewThread* v = currentviewer()) wake(v, ViewThread::state_last);
}

void PageStack::restartbutton() {
  if (ViewThread* v = currentviewer()) {
    v->selected = 0;
    wake(v, ViewThread::state_restart);
  }
}

void PageStack::selectbutton() {
  ViewThread* v = currentviewer();
  if (!v) return;
  if (v->group_count == 0) {
    Dialog::infomsg(product_name.c_str(), "Select 'Last Frame' to rebuild frame table");
    return;
  }
  if (v->selector) {
    v->selector->GUIshow();
    // Closed without a choice, the list leaves the frame shown.
    if (v->selector->exec() != QDialog::Accepted) return;
  }
  wake(v, ViewThread::state_select);
}

void PageStack::moviebutton() {
  if (ViewThread* v = currentviewer()) {
    v->frames = 0;
    wake(v, ViewThread::state_movie);
    // Stop Movie and its shortcut work from the first frame on.
    buildviewmenu();
  }
}

void PageStack::stopmoviebutton() {
  ViewThread* v = currentviewer();
  if (!v) return;
  // The movie loop sees the state at its next frame: no wake-up.
  v->set_state(ViewThread::state_browse);
  v->forward = 0;
  v->backward = 0;
  if (v->page && v->page->status) {
    v->page->status->progress->idle();
    v->page->status->countdown = 2;
  }
  buildviewmenu();
}

void PageStack::framedelaybutton() {
  if (!currentviewer()) return;
  bool ok = false;
  int value = QInputDialog::getInt(this, "Movie Frame Delay", "Enter Delay in Milliseconds:",
                                   ViewThread::frame_delay_ms.load(), 0, 10000, 10, &ok);
  if (ok) ViewThread::frame_delay_ms = value;
}

void PageStack::exmoviebutton() {
  TRACE("PageStack::exmoviebutton");
  ViewThread* v = currentviewer();
  if (!v || !v->panel) return;
  PDEPanelFrame* panel = v->panel;
  PlotPane* enlarged = panel->exploded >= 0 ? panel->blowup : nullptr;
  if (!enlarged) {
    Dialog::warningmsg("", "Explode a single plot pane\nbefore exporting a movie.");
    return;
  }
  ExDialog choices(this);
  if (choices.exec() != QDialog::Accepted) return;
  bstring base, name;
  if (!enlarged->set_exportname(base, name, export_ext)) return;
  v->export_base = base;
  v->export_type = export_format;
  v->export_width = export_width;
  v->export_pen = export_pen;
  v->export_on_show = 1;
  v->frames = 0;
  v->set_state(ViewThread::state_movie);
  // The frame shown now is exported at once; the viewer then plays the movie from its
  // first frame, not from the one shown, and exports every frame as it shows it.
  PlotWindow::exportplot(enlarged->window, name.c_str(), export_format, export_width, export_pen);
  if (v->current > 1) v->current = 0;
  v->command.signal();
  buildviewmenu();
}
