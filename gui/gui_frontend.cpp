// The GUI front end's messages, questions and job calls.
#include "gui/gui_frontend.h"

#include <QApplication>
#include <QInputDialog>
#include <QMetaObject>
#include <QThread>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/threadrec.h"
#include "engine/solve/pdethread.h"
#include "gui/dialogs.h"
#include "gui/editfont.h"
#include "gui/guipage.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/sidepanel.h"

namespace {

// Made before main on the GUI thread, so that its events wake that thread.
TaskTrigger the_trigger;

// Where the calling thread's last script error lies, taken when it was raised.
thread_local parse_error_report last_error;

// Runs the call on the GUI thread and waits for it.
template <class F>
void on_gui(F call) {
  if (on_gui_thread() || !QCoreApplication::instance())
    call();
  else
    QMetaObject::invokeMethod(&task_trigger(), call, Qt::BlockingQueuedConnection);
}

}  // namespace

GuiFrontend& gui_frontend() {
  static GuiFrontend* f = new GuiFrontend();  // lives for the whole process
  return *f;
}

TaskTrigger& task_trigger() { return the_trigger; }

void TaskTrigger::customEvent(QEvent*) {
  // Tasks queued before a menu opened sent their wake-up before it: a slow timer finds them.
  if (!timer_) timer_ = startTimer(100);
  serve_nested();
}

void TaskTrigger::timerEvent(QTimerEvent*) {
  if (task_list().count() > 0) serve_nested();
}

void TaskTrigger::serve_nested() {
  // A viewer's movie or a run's plots would stand still while a menu or dialog is open.
  if (serving_ || QThread::currentThread()->loopLevel() == 0) return;
  serving_ = true;
  task_list().task_loop();
  serving_ = false;
}

void GuiFrontend::errormsg(const char* title, const char* message) { Dialog::errormsg(title, message); }
void GuiFrontend::warningmsg(const char* title, const char* message) { Dialog::warningmsg(title, message); }
void GuiFrontend::infomsg(const char* title, const char* message) { Dialog::infomsg(title, message); }
int GuiFrontend::pausemsg(const char* title, const char* message) { return Dialog::pausemsg(title, message); }
bool GuiFrontend::questionmsg(const char* title, const char* message, bool default_yes) {
  return Dialog::questionmsg(title, message, default_yes);
}

int GuiFrontend::asyncmsg(const char* title, const char* message, const char* first, const char* second) {
  return Dialog::asyncmsg(Dialog::pending_handle(current_thread_slot()), title, message, first, second, nullptr);
}

bool GuiFrontend::getdouble(const char* caption, const char* label, double initial, double lowest, double highest,
                            int decimals, double& value) {
  if (dialog_silent) return false;
  bool ok = false;
  double answer = initial;
  on_gui([&] {
    answer = QInputDialog::getDouble(main_window(), QString::fromUtf8(caption ? caption : ""),
                                     QString::fromUtf8(label ? label : ""), initial, lowest, highest, decimals, &ok);
  });
  if (ok) value = answer;
  return ok;
}

std::string GuiFrontend::report_parse_error(const textlocator& where, const char* message, const char* extra1,
                                            const char* extra2) {
  std::string text = Frontend::report_parse_error(where, message, extra1, extra2);
  last_error = parse_error_report();
  if (where.file) where.file->get_name(last_error.file);
  last_error.line = where.line;
  last_error.column = where.column;
  last_error.message.assign(text.c_str());
  return text;
}

void GuiFrontend::post_editmode(void* job, int mode) { PageStack::post_editmode(static_cast<jobrec*>(job), mode); }

void GuiFrontend::post_settabicon(void* job, int icon) {
  PageStack::post_settabicon(static_cast<jobrec*>(job), icon != 0);
}

void GuiFrontend::hidetab(void* job) {
  if (job) TaskList::sync_call(16, job);
}

void GuiFrontend::post_closeall() { PageStack::post_closeall(); }

void GuiFrontend::post_closejob(void* job, void* thread) {
  PageStack::post_closejob(static_cast<jobrec*>(job), static_cast<PDEThread*>(thread));
}

bool GuiFrontend::post_catch_parserror(void* page, const rt_exception& error) {
  // Under -S nobody would see the editor: the error is in the logs and the run closes.
  if (!page || option_silent) return false;
  auto* run_page = static_cast<PDEPage*>(static_cast<GUIPage*>(page));
  parse_error_report report = last_error;
  if (report.message.empty()) report.message.assign(error.text() ? error.text() : "");
  // Without a position nothing is marked; without a file the error is in the page's own script.
  if (!error.location()) report.line = report.column = 0;
  if (!error.location() || !error.location()->file) report.file.resize(0);
  bool batch_child = run_page->batch_child != 0;
  TaskList::sync_call(33, run_page, 0, &report);
  last_error = parse_error_report();
  return !batch_child;
}

void GuiFrontend::post_show_place(void* page, const textlocator& where) {
  if (!page || option_silent || where.line <= 0) return;
  auto* run_page = static_cast<PDEPage*>(static_cast<GUIPage*>(page));
  // A batch child's Edit ends the batch; its page is not the one to edit.
  if (run_page->batch_child) return;
  parse_error_report report;
  if (where.file && where.file->named_in_errors) where.file->get_name(report.file);
  report.line = where.line;
  report.column = where.column;
  report.boxed = false;
  TaskList::sync_call(33, run_page, 0, &report);
}

bool GuiFrontend::post_batchjob(const char* script, void* parent_thread) {
  TaskList::sync_call(30, const_cast<char*>(script), 0, parent_thread);
  return true;
}

void GuiFrontend::process_events(int max_ms) {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, max_ms);
}

void GuiFrontend::wake() {
  if (QCoreApplication::instance()) QCoreApplication::postEvent(&the_trigger, new QEvent(static_cast<QEvent::Type>(1001)));
}

void GuiFrontend::create_job(const char* path, int kind, void*, int) {
  on_gui([&] {
    // A document opened again (through a link, say) goes to its tab.
    if (PageStack* s = page_stack()) s->open_job(bstring(path ? path : ""), kind);
  });
}

void GuiFrontend::flushscript(const char* path) {
  on_gui([&] {
    if (PageStack* s = page_stack()) s->flushscript(path);
  });
}

void GuiFrontend::set_statusfont(const char* family, int size, int weight, int italic) {
  SidePanelFrame::set_statusfont(family, size, weight, italic != 0);
}

void GuiFrontend::get_statusfont(std::string& family, int& size, int& weight, int& italic) {
  bool slanted = false;
  SidePanelFrame::get_statusfont(size, weight, slanted, family);
  italic = slanted ? 1 : 0;
}

void GuiFrontend::set_editfont(const char* family, int size, int weight, int italic) {
  ::set_editfont(family, size, weight, italic);
}

void GuiFrontend::get_editfont(std::string& family, int& size, int& weight, int& italic) {
  ::get_editfont(family, size, weight, italic);
}
