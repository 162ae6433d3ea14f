// Message boxes and questions: the GUI thread shows them at once, other threads post
// a request to the dialog handler and wait, and silent runs only log them.
#include "gui/dialogs.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "gui/asyncdlg.h"
#include "gui/boxsize.h"

namespace {

// Constructed before main on the GUI thread, so that its events are delivered there.
DialogHandler the_handler;

// Guards the pending handles against a question that ends while another party answers it.
Mutex& pending_lock() {
  static Mutex* lock = new Mutex();  // lives for the whole process
  return *lock;
}
dialog_request* pending[kThreadSlots];

class DialogEvent : public QEvent {
 public:
  DialogEvent(int type, dialog_request* r) : QEvent(static_cast<QEvent::Type>(type)), request(r) {}
  dialog_request* request;
};

const char* text_of(const char* s) { return s ? s : ""; }

void to_error_stream(const char* caption, const char* message) {
  FILE* err = thread_record()->err;
  if (!err) err = stderr;
  std::fprintf(err, "%s: %s\n", text_of(caption), text_of(message));
  std::fflush(err);
}

QWidget* box_parent() { return QApplication::activeWindow(); }

// A box without a caption of its own carries the program's name, as the questions do.
QString caption_of(const char* caption) {
  return QString::fromUtf8(caption && *caption ? caption : product_name.c_str());
}

// The box of a message kind: kInfo, kWarning or kError.
void show_box(int type, const char* caption, const char* message) {
  QMessageBox::Icon icon = type == Dialog::kError     ? QMessageBox::Critical
                           : type == Dialog::kWarning ? QMessageBox::Warning
                                                      : QMessageBox::Information;
  QMessageBox box(icon, caption_of(caption), QString::fromUtf8(text_of(message)), QMessageBox::Ok, box_parent());
  fit_title(box);
  box.exec();
}

bool ask_yes_no(const char* caption, const char* message) {
  QMessageBox box(QMessageBox::Warning, caption_of(caption), QString::fromUtf8(text_of(message)),
                  QMessageBox::Yes | QMessageBox::No, box_parent());
  fit_title(box);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// Posts the request to the GUI thread and waits for its answer.
int post_and_wait(int type, const char* caption, const char* message) {
  Semaphore done(1);
  dialog_request r;
  r.caption = caption;
  r.message = message;
  r.semaphore = &done;
  QCoreApplication::postEvent(&the_handler, new DialogEvent(type, &r));
  done.wait();
  return r.result.load();
}

struct held_message {
  int type;
  std::string caption, message;
};
// Only the GUI thread holds messages, before the application exists: no lock.
std::vector<held_message> held;

// Shows the message box here on the GUI thread; from elsewhere waits until it is closed.
// A box needs the toolkit's application: before there is one the message waits.
void show_message(int type, const char* caption, const char* message) {
  if (!QCoreApplication::instance() && on_gui_thread())
    held.push_back({type, text_of(caption), text_of(message)});
  else if (on_gui_thread())
    show_box(type, caption, message);
  else
    post_and_wait(type, caption, message);
}

void set_handle(dialog_request** handle, dialog_request* r) {
  if (!handle) return;
  MutexLock lock(&pending_lock(), "Dialog::pending");
  *handle = r;
}

}  // namespace

bool on_gui_thread() { return is_current_thread(gui_thread_slot) != 0; }

DialogHandler& dialog_handler() { return the_handler; }

void DialogHandler::customEvent(QEvent* event) {
  int type = static_cast<int>(event->type());
  dialog_request* r = static_cast<DialogEvent*>(event)->request;
  switch (type) {
    case Dialog::kInfo:
    case Dialog::kError:
    case Dialog::kWarning:
      show_box(type, r->caption, r->message);
      break;
    case Dialog::kQuestion:
      r->result.store(ask_yes_no(r->caption, r->message) ? 1 : 0);
      break;
    case Dialog::kAsync: {
      // The dialog's button releases the poster; the dialog goes once it is answered.
      auto* dlg = new AsyncDlg(r);
      dlg->delete_when_answered();
      return;
    }
    default:
      return;
  }
  if (r->semaphore) r->semaphore->signal();
}

namespace Dialog {

void infomsg(const char* caption, const char* message) {
  if (dialog_silent) {
    to_error_stream(caption, message);
    return;
  }
  show_message(kInfo, caption, message);
}

void warningmsg(const char* caption, const char* message) {
  TRACE("Dialog::warningmsg");
  if (dialog_silent) {
    to_error_stream(caption, message);
    return;
  }
  show_message(kWarning, caption, message);
}

void errormsg(const char* caption, const char* message) {
  to_error_stream(caption, message);
  if (dialog_silent) return;
  show_message(kError, caption, message);
}

bool questionmsg(const char* caption, const char* message, bool default_yes) {
  if (dialog_silent || !QCoreApplication::instance()) return default_yes;
  if (on_gui_thread()) return ask_yes_no(caption, message);
  return post_and_wait(kQuestion, caption, message) == 1;
}

int asyncmsg(dialog_request** handle, const char* caption, const char* message, const char* button1,
             const char* button2, const char* button3) {
  if (dialog_silent) return 0;
  dialog_request r;
  r.caption = caption;
  r.message = message;
  r.button1 = button1;
  r.button2 = button2;
  r.button3 = button3;
  if (on_gui_thread()) {
    r.result.store(100);
    set_handle(handle, &r);
    auto* dlg = new AsyncDlg(&r);
    // Engine tasks and further questions keep running underneath the open one.
    while (r.result.load() > 1) {
      task_list().task_loop();
      if (r.result.load() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    set_handle(handle, nullptr);
    delete dlg;
    return r.result.load();
  }
  Semaphore done(1);
  r.semaphore = &done;
  set_handle(handle, &r);
  QCoreApplication::postEvent(&the_handler, new DialogEvent(kAsync, &r));
  done.wait();
  set_handle(handle, nullptr);
  return r.result.load();
}

int pausemsg(const char* caption, const char* message) {
  dialog_request* handle = nullptr;
  int result = asyncmsg(&handle, caption, message, "Continue", "Edit", nullptr);
  if (result == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (TBtable* t = thread_trace()) t->set_pending(255);
  }
  return result;
}

int show_held_messages() {
  std::vector<held_message> waiting;
  waiting.swap(held);
  if (!dialog_silent)
    for (const held_message& m : waiting) show_box(m.type, m.caption.c_str(), m.message.c_str());
  return static_cast<int>(waiting.size());
}

void asyncno(dialog_request* request) {
  if (request && request->dialog) request->dialog->didno();
}

void close_pending(int slot) {
  if (slot < 0 || slot >= kThreadSlots) return;
  MutexLock lock(&pending_lock(), "Dialog::pending");
  asyncno(pending[slot]);
}

dialog_request** pending_handle(int slot) {
  if (slot < 0 || slot >= kThreadSlots) return nullptr;
  return &pending[slot];
}

}  // namespace Dialog

void under_construction() { raise_trap("UNDER CONSTRUCTION"); }
