// rt_exception construction, the raisers and interrupt polling.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "support/capture_log.h"

TEST(RtException, KindTwoFromMessageCarriesSystemText) {
  CaptureLog log;
  // errno is set right before the constructor, since kind 2 takes both error_number and the system
  // text from it; a library call placed between the two lines could change it.
  errno = ENOENT;
  rt_exception e("Open", 2);
  EXPECT_EQ(e.kind, 2);
  EXPECT_EQ(e.error_number, ENOENT);
  EXPECT_EQ(std::string(e.text()), std::string("Open\n") + std::strerror(ENOENT));
  EXPECT_NE(e.traceback(), nullptr);
  EXPECT_NE(log.text().find("RT_Exception Open\n"), std::string::npos);
}

TEST(RtException, KindOnlyHasNoTexts) {
  rt_exception e(101);
  EXPECT_EQ(e.kind, 101);
  // Without a message all three pointers are null, so a reader must test them before use; the copy
  // below has to cope with the same nulls.
  EXPECT_EQ(e.text(), nullptr);
  EXPECT_EQ(e.traceback(), nullptr);
  EXPECT_EQ(e.location(), nullptr);
  rt_exception copy = e;
  EXPECT_EQ(copy.kind, 101);
}

TEST(RtException, RaisersCarryKindTextAndTraceback) {
  CaptureLog log;
  // This entry has to be on the trace stack while the raisers run: the traceback is taken at the
  // raise, and the check in the handler looks for this name in it.
  TRACE("test::raisers");
  struct Case {
    void (*raise)();
    const char* text;
  } cases[] = {
      {[] { raise_trap("t1"); }, "t1"},
      {[] { raise_uncle("u1"); }, "u1"},
      {[] { length_error(3, 4, "dvector::zaxpby"); }, "Length Error 3:4 in dvector::zaxpby"},
      {[] { index_error(7, 5, "v"); }, "Index Error [7] of 5 in v"},
      {[] { index_error(7, 5); }, "Index Error [7] of 5"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      // Reached only when the raiser comes back without throwing. FAIL returns from the test, so
      // the later rows and the log checks are then not run.
      FAIL() << c.text;
    } catch (const rt_exception& e) {
      EXPECT_EQ(e.kind, 1);
      EXPECT_STREQ(e.text(), c.text);
      EXPECT_NE(std::string(e.traceback()).find("test::raisers"), std::string::npos);
    }
  }
  std::string logged = log.text();
  EXPECT_NE(logged.find("TRAP: t1\n"), std::string::npos);
  EXPECT_NE(logged.find("UNCLE: u1\n"), std::string::npos);
}

TEST(Thrower, ParseErrorCarriesPositionAndExtras) {
  CaptureLog log;
  textlocator where;
  where.line = 12;
  where.column = 5;
  try {
    Thrower::parse_error(where, "Bad name", " x", " y");
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.kind, 100);
    EXPECT_STREQ(e.text(), "Bad name x y");
    // ASSERT leaves the test on a null location, before the next two lines read through it.
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(e.location()->line, 12);
    EXPECT_EQ(e.location()->column, 5);
  }
  try {
    Thrower::error("Plain");
  } catch (const rt_exception& e) {
    EXPECT_STREQ(e.text(), "Plain");
    EXPECT_EQ(e.location()->line, 0);
  }
  std::string logged = log.text();
  // Logged whole: the extras complete the message there too.
  EXPECT_NE(logged.find("***** Line 12 Col 5:\nBad name x y\n"), std::string::npos);
  // Without a place it names none: there is no line 0.
  EXPECT_NE(logged.find("*****\nPlain\n"), std::string::npos);
  EXPECT_EQ(logged.find("Line 0"), std::string::npos);
}

TEST(Thrower, RequestKindsAndComposedTexts) {
  CaptureLog log;
  struct Case {
    void (*raise)();
    int kind;
    const char* text;
  } cases[] = {
      {[] { Thrower::stop(); }, 101, nullptr},
      {[] { Thrower::interrupt(); }, 107, nullptr},
      {[] { Thrower::run_halted("dt too small"); }, 1, "Error: \ndt too small\nRun Halted."},
      {[] { Thrower::internal_error("bad"); }, 1,
       "Error: bad\nAn internal processing error has occurred.\n       Please contact Brenmoor Inc."},
      // A tree without a source position is an internal error; the extras are dropped.
      {[] { Thrower::tree_error(reinterpret_cast<tree*>(8), "no place", "x"); }, 1,
       "Error: no place\nAn internal processing error has occurred.\n       Please contact Brenmoor Inc."},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      FAIL();
    } catch (const rt_exception& e) {
      EXPECT_EQ(e.kind, c.kind);
      // A null text in the row stands for a request without a message, such as stop with kind 101;
      // the exception must then give a null pointer, not an empty string.
      if (c.text)
        EXPECT_STREQ(e.text(), c.text);
      else
        EXPECT_EQ(e.text(), nullptr);
    }
  }
}

TEST(PollInterrupt, PausedWordWaitsThenInterruptThrows) {
  EXPECT_EQ(poll_interrupt(nullptr), 0);
  std::atomic<int> word{3};
  EXPECT_EQ(poll_interrupt(&word), 3);
  // 1 makes the poll wait, where 3 was simply returned. The other thread writes 2 after 300 ms,
  // and that turns the wait into the exception.
  word = 1;
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    word = 2;
  });
  try {
    poll_interrupt(&word);
    FAIL();
  } catch (const rt_exception& e) {
    EXPECT_STREQ(e.text(), "INTERRUPT");
  }
  other.join();
  // The poll that throws also puts the word back to 0, so the request is used up by one exception.
  EXPECT_EQ(word.load(), 0);
}
