// The Edit menu's commands on the current job's editor, and the View menu's frame
// and movie commands, which act on stored-plot viewers only.
#include <QAction>

#include "gui/editpage.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/textwindow.h"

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

void PageStack::buildviewmenu() {
  MainWindow* w = main_window();
  if (!w) return;
  // No job views stored plots in this version: the frame and movie commands stay off.
  main_actions& a = w->actions;
  for (QAction* x : {a.next, a.back, a.restart, a.last, a.select, a.movie, a.exmovie, a.framedelay, a.stopmovie})
    x->setEnabled(false);
  a.viewfile->setEnabled(true);
}

// The frame and movie commands act on the current job's stored-plot viewer; without
// one they do nothing.
void PageStack::nextbutton() {}
void PageStack::backbutton() {}
void PageStack::endbutton() {}
void PageStack::selectbutton() {}
void PageStack::restartbutton() {}
void PageStack::moviebutton() {}
void PageStack::exmoviebutton() {}
void PageStack::framedelaybutton() {}
void PageStack::stopmoviebutton() {}
