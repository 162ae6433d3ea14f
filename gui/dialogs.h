// The message boxes and questions every thread uses: shown at once on the GUI
// thread, handed to it as events from any other thread, logged only when silent.
#pragma once
#include <atomic>

#include <QObject>

class AsyncDlg;
class QEvent;
class Semaphore;

// One message or question in flight; lives on the asking call's stack.
struct dialog_request {
  const char* caption = nullptr;
  const char* message = nullptr;
  const char* button1 = nullptr;
  const char* button2 = nullptr;
  const char* button3 = nullptr;
  std::atomic<int> result{0};
  Semaphore* semaphore = nullptr;
  AsyncDlg* dialog = nullptr;
};

// True on the thread that runs the toolkit: there a box is shown at once.
bool on_gui_thread();

namespace Dialog {

// Event types posted to the dialog handler.
enum event_type : int { kInfo = 1001, kQuestion = 1003, kAsync = 1005, kError = 1006, kWarning = 1007 };

void infomsg(const char* caption, const char* message);
void warningmsg(const char* caption, const char* message);
void errormsg(const char* caption, const char* message);
bool questionmsg(const char* caption, const char* message, bool default_yes);
// 1 first button, 0 second, -1 third or the window closed; 0 at once when silent.
// The handle names the open request while the question waits.
int asyncmsg(dialog_request** handle, const char* caption, const char* message, const char* button1,
             const char* button2, const char* button3);
// Continue (1) or Edit (0); Edit makes the thread's next traced call throw kind 255.
int pausemsg(const char* caption, const char* message);
// Answers an open question as its second button would; nothing once answered.
void asyncno(dialog_request* request);

// Messages given before the toolkit's application exists (a bad switch, a corrupt
// settings file) wait for it: shown here once the main window is up, unless the run
// has turned silent since (they went to the error stream already). Returns how many.
int show_held_messages();

// The question a thread waits on, by thread slot; closed as by its second button.
void close_pending(int slot);
// The handle asyncmsg uses for a thread's questions through the front end.
dialog_request** pending_handle(int slot);

}  // namespace Dialog

// Raises the internal error "UNDER CONSTRUCTION".
[[noreturn]] void under_construction();

// Receives the requests of other threads on the GUI thread.
class DialogHandler : public QObject {
  Q_OBJECT
 protected:
  void customEvent(QEvent* event) override;
};

DialogHandler& dialog_handler();
