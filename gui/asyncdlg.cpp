// The non-modal question: its buttons answer the request and release the thread
// that waits for it.
#include "gui/asyncdlg.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/program.h"
#include "gui/boxsize.h"
#include "gui/dialogs.h"
#include "gui/mainwindow.h"

namespace {

// Builds a question box from a dialog_request and turns the user's choice into that request's
// result. The constructor ties box and request to each other. Buttons, Escape and the close box
// then meet in answer(), which breaks the tie, stores the result, hides the box and signals the
// semaphore if there is one. All of it runs on the GUI thread.
QPushButton* add_button(QWidget* parent, QHBoxLayout* row, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setMinimumSize(100, 30);
  row->addWidget(b);
  return b;
}

}  // namespace

AsyncDlg::AsyncDlg(dialog_request* request) : QDialog(main_window()), request_(request) {
  require_gui_thread("AsyncDlg");
  setObjectName("asyncdlg");
  setModal(false);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // Lets Dialog::asyncno reach the open box; answer() clears it again.
  request_->dialog = this;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(5, 5, 5, 5);
  auto* text_row = new QHBoxLayout();
  text_row->setContentsMargins(10, 10, 10, 10);
  auto* label = new QLabel(QString::fromUtf8(request->message ? request->message : ""), this);
  label->setAlignment(Qt::AlignCenter);
  text_row->addWidget(label);
  outer->addLayout(text_row);
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(5, 5, 5, 5);
  buttons->setSpacing(10);
  connect(add_button(this, buttons, "Yesbutton", request->button1), &QPushButton::clicked, this, &AsyncDlg::didyes);
  if (request->button2)
    connect(add_button(this, buttons, "Nobutton", request->button2), &QPushButton::clicked, this, &AsyncDlg::didno);
  if (request->button3)
    connect(add_button(this, buttons, "CancelButton", request->button3), &QPushButton::clicked, this,
            &AsyncDlg::didcancel);
  outer->addLayout(buttons);
  setWindowTitle(QString::fromUtf8(request->caption && *request->caption ? request->caption : product_name.c_str()));
  // Needs the title and the layout in place, and must precede adjustSize, which takes in the
  // spacer it adds.
  fit_title(*this);
  adjustSize();

  int desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 800;
  int right = desktop;
  if (QWidget* w = main_window()) right = std::min(desktop, w->geometry().left() + w->geometry().width());
  // With the main window's right edge at 1100 and a box 300 wide, x is 1100 - 300 - 50 = 750; x
  // never falls below 50.
  move(std::max(50, right - width() - 50), 200);
  show();
}

void AsyncDlg::answer(int result, int code) {
  // Only the first answer counts: closing the box comes through here more than once.
  if (!request_) return;
  dialog_request* r = request_;
  request_ = nullptr;
  r->dialog = nullptr;
  r->result.store(result);
  // The request may be gone as soon as its waiter is released.
  Semaphore* s = r->semaphore;
  done(code);
  // Deletion is deferred because a button's clicked signal may still be running.
  if (delete_when_answered_) deleteLater();
  if (s) s->signal();
}

void AsyncDlg::didyes() { answer(1, 2); }
void AsyncDlg::didno() { answer(0, 1); }
void AsyncDlg::didcancel() { answer(-1, -1); }

void AsyncDlg::closeEvent(QCloseEvent* event) {
  didcancel();
  QDialog::closeEvent(event);
}

// The toolkit's own reject only hides the box: the question would stay unanswered, out of
// sight, and its asker would wait for good.
void AsyncDlg::reject() { didcancel(); }
