// Interrupt, stop, close and pause requests at the engine's polling points.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "baselib/runtime/trace.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"

namespace {

struct word_case {
  int first;
  int later;  // written after the delay, -1 for none
  int kind;   // 0: returns
  const char* text;
};

void traced_call() { TRACE("interrupt_test::traced_call"); }

}  // namespace

TEST(Interrupt, ControlWordsAreActedOnOnceAndCleared) {
  const word_case cases[] = {
      {0, -1, 0, nullptr}, {1, 0, 0, nullptr}, {1, 4, 107, nullptr},
      {3, -1, 101, nullptr}, {2, -1, 1, "INTERRUPT"},
  };
  for (const word_case& c : cases) {
    SCOPED_TRACE(c.first * 10 + c.later);
    test_owner owner;
    pderec rec(&owner, bstring("p"), bstring("."), 1, false);
    owner.word = c.first;
    std::thread writer;
    if (c.later >= 0)
      writer = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        owner.word = c.later;
      });
    auto start = std::chrono::steady_clock::now();
    rt_exception e = raised([&] { pdedat::test_interrupt(&rec); });
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (writer.joinable()) writer.join();
    EXPECT_EQ(e.kind, c.kind);
    if (c.text) {
      EXPECT_STREQ(e.text(), c.text);
    }
    EXPECT_EQ(owner.word.load(), 0);
    // A pause rechecks the word every 200 ms: five or six sleeps for one second. The
    // upper bound leaves room for a loaded machine; a pause that never rechecks still fails.
    if (c.later >= 0) {
      EXPECT_GE(waited, 1.0);
      EXPECT_LT(waited, 4.0);
    }
  }
}

TEST(Interrupt, ARecordWithoutOwnerNeverThrows) {
  pderec rec(nullptr, bstring("p"), bstring("."), 1, false);
  pdedat::test_interrupt(&rec);
  pdedat::check_interrupt(&rec);
  pdedat::check_interrupt(nullptr);
}

TEST(Pause, ABatchChildLogsTheMessageAndEndsAtTheNextTracedCall) {
  test_owner owner;
  owner.now = owner.start + 7;
  pderec rec(&owner, bstring("p"), bstring("."), 1, true);
  pdedat::pause_quit(&rec, "Final Mesh", 0);
  EXPECT_EQ(owner.log, " +0:07| Final Mesh\n");
  rt_exception e = raised([] { traced_call(); });
  EXPECT_EQ(e.kind, 1);
  traced_call();  // the pending code is spent

  pdedat::pause_quit(&rec, "Domain Boundaries", 1);
  traced_call();

  // A pause without a text still says why the run ended.
  pdedat::pause_quit(&rec, "", 0);
  e = raised([] { traced_call(); });
  EXPECT_EQ(e.kind, 1);
  EXPECT_NE(std::string(e.what()).find("Run ended at a pause without a message"), std::string::npos) << e.what();
}

TEST(Pause, TheUserContinuesOrEditsTheScript) {
  RecordingFrontend front;
  pderec rec(nullptr, bstring("bend"), bstring("."), 1, false);
  pdedat::pause_quit(&rec, "Domain Boundaries", 0);
  ASSERT_EQ(front.messages.size(), 1u);
  EXPECT_EQ(front.messages[0].title, "bend");
  EXPECT_EQ(front.messages[0].text, "Domain Boundaries");
  traced_call();
  front.pause_answer = 0;
  pdedat::pause_quit(&rec, "Final Mesh", 0);
  EXPECT_EQ(raised([] { traced_call(); }).kind, 255);
}
