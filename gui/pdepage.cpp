// The run page: hands runs to its solver thread, shows script errors in the editor
// and asks before a busy or modified job is closed.
#include <algorithm>
#include <cctype>

#include <QFileInfo>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/trace.h"
#include "engine/solve/pdethread.h"
#include "gui/dialogs.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/pagestack.h"
#include "gui/panels.h"
#include "gui/textwindow.h"
#include "gui/plotpanel.h"
#include "gui/progress.h"
#include "gui/rotatewindow.h"
#include "gui/sidepanel.h"

namespace {

bool word_char(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// Selects the word that ends at the column of the zero-based line, in red, with the
// cursor after it; before the first line the cursor goes to the start, nothing selected.
void mark_error(QPlainTextEdit* text, int line, int column) {
  QTextDocument* doc = text->document();
  QTextCursor cursor(doc);
  if (column <= 0) {
    --line;
    if (line >= 0) column = doc->findBlockByNumber(line).text().length();
  }
  if (line < 0 || line >= doc->blockCount()) {
    text->setTextCursor(cursor);
    return;
  }
  QTextBlock block = doc->findBlockByNumber(line);
  QString s = block.text();
  if (column > s.length()) column = s.length();
  // The position lies just after the offending text: a word, or else one sign.
  int start = column;
  while (start > 0 && word_char(s[start - 1])) --start;
  if (start == column && start > 0 && !s[start - 1].isSpace()) --start;
  cursor.setPosition(block.position() + start);
  cursor.setPosition(block.position() + column, QTextCursor::KeepAnchor);
  QPalette pal = text->palette();
  pal.setColor(QPalette::Highlight, Qt::red);
  pal.setColor(QPalette::HighlightedText, Qt::white);
  text->setPalette(pal);
  text->setTextCursor(cursor);
  text->ensureCursorVisible();
}

// The editor takes the keyboard back from a closed box: its window first, then the text.
void focus_editor(EditPage* page) {
  QPlainTextEdit* text = page->text();
  if (!text) return;
  if (QWidget* top = text->window()) top->activateWindow();
  text->setFocus(Qt::OtherFocusReason);
}

}  // namespace

PDEPage::PDEPage(jobrec* owner, PDEThread* solver, QWidget* parent)
    : GUIPage(owner, solver->full_path, parent), thread(solver) {
  meshpane = 1;
  rotatable = 1;
  meshframe = new QWidget(this);
  meshframe->setObjectName("MeshFrame");
  rotation = new RotateWindow("Rotate", this, 3);
  path.assign(solver->full_path.c_str());
  folder.assign(solver->folder.c_str());
  name.assign(solver->base_name.c_str());
  extension.assign(solver->extension.c_str());
  solver->attach_page(this, plots, status, status->progress);
  meshframe->show();
  rotation->close_box();
  show();
}

PDEPage::~PDEPage() {
  TRACE("PDEPage::destruct");
  require_gui_thread("PDEPage::destruct");
  // The box gives back the plot lock while the record that owns it still exists.
  if (rotation) rotation->close_box();
  delete thread;
  thread = nullptr;
}

void PDEPage::resizeEvent(QResizeEvent* event) {
  TRACE("PDEPage::resize");
  QFrame::resizeEvent(event);
  int w = width(), h = height(), s = side_width;
  bottom_height = 0;
  // The open rotation box is taller than the mesh frame it replaces: the status panel
  // ends above it, so that no status plot lies under the box.
  const int box_top = h - s - 101;
  status->setGeometry(0, 0, s, rotation->isHidden() ? h - s : std::max(box_top, 0));
  meshframe->setGeometry(0, h - s, s, s);
  rotation->setGeometry(0, box_top, s, s + 101);
  plots->setGeometry(s, 0, w - s, h);
  bottom->setGeometry(s, h, w - s, 0);
}

void PDEPage::runjob(int domain_only) {
  TRACE("PDEPage::runjob");
  if (!thread) return;
  if (rotation->is_open()) rotation->close_box();
  has_run = true;
  thread->request_run(domain_only);
}

void PDEPage::GUIcatch_parserror(const parse_error_report& error) {
  TRACE("PDEPage::GUIcatch_parserror");
  if (batch_child) {
    if (thread) thread->control_word()->store(run_close);
    return;
  }
  PageStack* stack = page_stack();
  // The run is over while the box is up: idle tab, Run offered again, Stop not.
  if (thread) thread->set_state(control::state_idle);
  stack->GUIeditmode(job, MODE_EDIT | MODE_IDLE);
  stack->GUIsettabicon(job, false);
  EditPage* target = editor;
  if (!error.file.empty() && (!target || !target->is_file(error.file.c_str()))) {
    // A text that is no file of its own (the settings' presets) is named in the box.
    target = nullptr;
    if (jobrec* other = stack->jobforfile(error.file.c_str())) {
      target = other->editpage;
      stack->showjobtab(other);
    } else if (QFileInfo(QString::fromUtf8(error.file.c_str())).isFile()) {
      if (jobrec* opened = stack->GUIcreatejob(error.file, EDITJOB, false)) target = opened->editpage;
    }
  }
  if (target) mark_error(target->text(), error.line - 1, error.column - 1);
  // The box says where, as the log does, and in which file when it is not the script.
  std::string said = error.message.c_str();
  if (error.line > 0) {
    said = format_text("Line %d Col %d: %s", error.line, error.column, said.c_str());
    if (target && target != editor) {
      bstring folder, base, ext;
      split_path(target->path().c_str(), folder, base, ext, '/');
      said = format_text("%s%s: %s", base.c_str(), ext.c_str(), said.c_str());
    } else if (!target && !error.file.empty()) {
      said = format_text("%s: %s", error.file.c_str(), said.c_str());
    }
  }
  if (error.boxed) Dialog::warningmsg("Error", said.c_str());
  // Typing goes on at the marked error, without a click first.
  if (target) focus_editor(target);
}

namespace {
// The states of a run that is not at work: closing it asks nothing about the run.
bool quiet_state(int state) { return state == 0 || state == 1 || state == 10 || state == 12 || state == 13; }
}  // namespace

bool PDEPage::asks_on_close() const {
  return (editor && editor->modified()) || (thread && !quiet_state(thread->state()));
}

bool PDEPage::askclose() {
  if (!thread) return true;
  // The rotation box goes first; the questions are still asked, so no edit is lost.
  if (rotation->is_open()) rotation->close_box();
  int state = thread->state();
  if (quiet_state(state)) return asksave();
  std::string text = state == 14 ? format_text("Do you want to terminate BATCH run\n %s?", name.c_str())
                                 : format_text("Do you want to interrupt\n %s?", name.c_str());
  if (!Dialog::questionmsg(product_name.c_str(), text.c_str(), true)) return false;
  // The script may have been edited while it ran: the close would drop the edit unasked.
  // The run's own open question is closed by the close request, not here: an Exit may
  // still keep the run.
  return asksave();
}

bool PDEPage::asksave() {
  if (!editor || !editor->modified()) return true;
  std::string text = format_text("%s has been modified.\nDo you want to save the changes?", name.c_str());
  dialog_request* handle = nullptr;
  int answer = Dialog::asyncmsg(&handle, product_name.c_str(), text.c_str(), "Yes", "No", "Cancel");
  if (answer < 0) return false;
  if (answer == 1) return editor->save();
  editor->drop_changes();
  return true;
}

void PDEPage::requestclose() {
  if (!thread) return;
  Dialog::close_pending(thread->slot());
  thread->request_close();
}
