// Message boxes and questions asked from the GUI thread and from other threads, and
// their silent forms.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <thread>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "gui/asyncdlg.h"
#include "gui/dialogs.h"
#include "tests/gui/gui_fixture.h"

namespace {

// A box blocks its caller until it is answered, so each test queues its answer with answer_box or
// on_dialog before making the call that opens the box. The tests share the global dialog_silent,
// which is cleared before and after each one, so a test that turns it on cannot silence the next.
class Dialogs : public ::testing::Test {
 protected:
  Dialogs() {
    gui_window();
    dialog_silent = false;
  }
  ~Dialogs() override { dialog_silent = false; }

  // Runs the call on a thread of its own while the test serves the GUI.
  template <class F>
  void on_thread(F call) {
    // Written by the worker and polled by the GUI thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread t([&] {
      call();
      done.store(true);
    });
    // An EXPECT rather than an ASSERT, so that a timeout still reaches the join: destroying a
    // joinable std::thread ends the program, and the worker holds references to done and call.
    EXPECT_TRUE(serve_until([&] { return done.load(); }));
    t.join();
  }
};

// Gives the pause test a trace point of its own to reach after pausemsg has returned.
void traced_call() { TRACE("traced_call"); }

}  // namespace

TEST_F(Dialogs, QuestionsFromAnotherThreadAreTrueOnlyForYes) {
  // Each variable starts as the opposite of the answer expected, so a call that never assigns it
  // fails the test.
  bool yes = false, escape = true;
  answer_box("Yes");
  on_thread([&] { yes = Dialog::questionmsg("Interrupt", "Halt run?", false); });
  EXPECT_TRUE(yes);
  on_dialog([](QWidget* w) {
    if (!qobject_cast<QMessageBox*>(w)) return false;
    QTest::keyClick(w, Qt::Key_Escape);
    return true;
  });
  on_thread([&] { escape = Dialog::questionmsg("Interrupt", "Halt run?", true); });
  EXPECT_FALSE(escape);
}

TEST_F(Dialogs, MessagesFromAnotherThreadWaitForTheBox) {
  QString title, text;
  on_dialog([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return false;
    title = box->windowTitle();
    text = box->text();
    box->button(QMessageBox::Ok)->click();
    return true;
  });
  on_thread([] { Dialog::warningmsg("Interrupt", "Program Stopped by User!"); });
  EXPECT_EQ(title, "Interrupt");
  EXPECT_EQ(text, "Program Stopped by User!");
  EXPECT_EQ(open_dialog(), nullptr);
}

TEST_F(Dialogs, AsyncQuestionWithOneButtonClosedByItsCloseBoxGivesMinusOne) {
  int buttons = -1;
  // 5 is none of the answers the tests expect (1, 0 and -1), so a result left unset shows up.
  int result = 5;
  dialog_request* handle = nullptr;
  on_dialog([&](QWidget* w) {
    if (w->objectName() != "asyncdlg") return false;
    buttons = static_cast<int>(w->findChildren<QPushButton*>().size());
    // The handle is set while the question is open and is null again once asyncmsg has returned.
    EXPECT_NE(handle, nullptr);
    w->close();
    return true;
  });
  on_thread([&] { result = Dialog::asyncmsg(&handle, "Batch", "Next script?", "Go", nullptr, nullptr); });
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(handle, nullptr);
}

// Escape hid the box without an answer: its asker waited on a question no one could see.
TEST_F(Dialogs, EscapeOnAnAsyncQuestionAnswersItAsItsCloseBox) {
  on_dialog([](QWidget* w) {
    if (w->objectName() != "asyncdlg") return false;
    QTest::keyClick(w, Qt::Key_Escape);
    return true;
  });
  // A box left unanswered is answered Yes later, so that the test fails instead of waiting.
  QTimer rescue;
  // Here asyncmsg runs on the GUI thread, so the timer fires from the event processing done during
  // the wait. Its Yes would return 1, which fails the comparison with -1.
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "asyncdlg")
        if (auto* yes = w->findChild<QAbstractButton*>("Yesbutton")) yes->click();
  });
  rescue.start(3000);
  dialog_request* handle = nullptr;
  EXPECT_EQ(Dialog::asyncmsg(&handle, "Morvane", "Save?", "Yes", "No", "Cancel"), -1);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(Dialogs, AsyncQuestionOnTheGuiThreadTakesItsButtonsAndAsyncnoAfterwardsDoesNothing) {
  struct row {
    const char* button;
    int result;
  };
  for (row r : {row{"Yes", 1}, row{"No", 0}, row{"Cancel", -1}}) {
    answer_box(r.button);
    dialog_request* handle = nullptr;
    EXPECT_EQ(Dialog::asyncmsg(&handle, "Morvane", "Save?", "Yes", "No", "Cancel"), r.result) << r.button;
    EXPECT_EQ(handle, nullptr);
  }
  // A request already holding Yes (1) must keep it: a late asyncno may not turn it into No (0).
  dialog_request answered;
  answered.result.store(1);
  Dialog::asyncno(&answered);
  EXPECT_EQ(answered.result.load(), 1);
}

TEST_F(Dialogs, PauseAnsweredEditMakesTheNextTracedCallThrow255) {
  int edit = -1, go_on = -1;
  int thrown_edit = 0, thrown_go_on = 0;
  // pausemsg itself returns normally for either button; after Edit it is the following trace point
  // that throws. The exception is caught inside the worker, since one leaving a thread's function
  // would end the program.
  auto pause = [](int& result, int& thrown) {
    result = Dialog::pausemsg("run", "Paused");
    try {
      traced_call();
    } catch (const rt_exception& e) {
      thrown = e.kind;
    }
  };
  answer_box("Edit");
  on_thread([&] { pause(edit, thrown_edit); });
  answer_box("Continue");
  on_thread([&] { pause(go_on, thrown_go_on); });
  EXPECT_EQ(edit, 0);
  EXPECT_EQ(thrown_edit, 255);
  EXPECT_EQ(go_on, 1);
  EXPECT_EQ(thrown_go_on, 0);
}

TEST_F(Dialogs, SilentErrorsAreLoggedAndShowNothing) {
  TempFolder dir;
  FILE* log = std::fopen(dir.file("err.log").c_str(), "w");
  threadrec* r = thread_record();
  FILE* old = r->err;
  // Silent messages go to the calling thread's err stream, so the test swaps in its own file and
  // puts the old stream back before closing it.
  r->err = log;
  dialog_silent = true;
  Dialog::errormsg("Error", "text");
  Dialog::infomsg("Note", "shown nowhere");
  // Silent questions answer themselves: questionmsg gives true and asyncmsg gives 0, the value of
  // No. Neither adds a line to the log compared below.
  EXPECT_TRUE(Dialog::questionmsg("Q", "asked nowhere", true));
  dialog_request* handle = nullptr;
  EXPECT_EQ(Dialog::asyncmsg(&handle, "Q", "asked nowhere", "Yes", "No", nullptr), 0);
  EXPECT_EQ(open_dialog(), nullptr);
  dialog_silent = false;
  // Outside silent mode an information box writes nothing to the stream.
  answer_box("OK");
  Dialog::infomsg("Note", "in a box");
  r->err = old;
  std::fclose(log);
  EXPECT_EQ(dir.read("err.log"), "Error: text\nNote: shown nowhere\n");
}

// A message given before the toolkit's application exists (a bad switch on the command
// line, a corrupt settings file) waits for its box; it used to abort the program.
TEST(HeldMessages, AMessageBeforeTheApplicationWaitsForItsBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no application yet
  // Only the child's exit code reaches the parent. It is 0 when two boxes were shown, both texts
  // matched and a second call found nothing left to show; the question is answered at once and not
  // held.
  EXPECT_EXIT(
      {
        gui_thread_slot = current_thread_slot();
        Dialog::errormsg("Morvane", "Invalid Switch");
        Dialog::warningmsg("Error", "Preference File is Corrupt");
        EXPECT_TRUE(Dialog::questionmsg("Q", "no one to ask yet", true));
        gui_app();
        int answered = 0;
        for (int i = 0; i < 2; ++i)
          on_dialog([&answered](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return false;
            // The count also checks the order. With the boxes reversed, the first fails against
            // "Invalid Switch" and leaves answered at 0, the second then matches it, and the total
            // is 1 instead of 2.
            answered += box->text() == (answered == 0 ? "Invalid Switch" : "Preference File is Corrupt");
            box->accept();
            return true;
          });
        int shown = Dialog::show_held_messages();
        std::exit(shown == 2 && answered == 2 && Dialog::show_held_messages() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
