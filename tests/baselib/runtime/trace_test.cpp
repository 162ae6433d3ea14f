// Trace stack: growth, limit, traceback texts and the leave check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "baselib/runtime/trace_pending.h"

namespace {
const char* const kA = "test::a";
const char* const kB = "test::b";
}  // namespace

TEST(TraceStack, FirstEntryGrowsToOneStep) {
  TBtable t;
  EXPECT_EQ(t.capacity(), 0);
  t.enter(kA);
  EXPECT_EQ(t.capacity(), 64);
  EXPECT_EQ(t.top(), 63);
  EXPECT_EQ(t.entry(0), kA);
  EXPECT_EQ(t.entry(1), nullptr);
  EXPECT_STREQ(t.entry_text(1), "(null)");
  t.leave(kA);
  EXPECT_EQ(t.depth(), 0);
}

TEST(TraceStack, GrowthKeepsEntriesAndStopsAtLimit) {
  TBtable t;
  std::vector<std::string> names(TBtable::kLimit);
  for (int i = 0; i < TBtable::kLimit; ++i) {
    names[i] = "f" + std::to_string(i);
    t.enter(names[i].c_str());
  }
  EXPECT_EQ(t.capacity(), 8192);
  EXPECT_EQ(t.entry(0), names.back().c_str());
  EXPECT_EQ(t.entry(TBtable::kLimit - 1), names.front().c_str());
  try {
    t.enter(kA);
    FAIL() << "no overflow";
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.kind, 1);
    EXPECT_STREQ(e.text(), "TRACEBACK OVERFLOW.");
  }
  EXPECT_EQ(t.depth(), TBtable::kLimit);
}

TEST(TraceStack, TracebackTexts) {
  TBtable never;
  EXPECT_STREQ(never.traceback(), "*NO TRACEBACK DATA*");
  EXPECT_STREQ(never.chain(5), "*NO TRACEBACK DATA*");

  TBtable t;
  t.enter(kB);
  t.enter(kA);
  t.enter(kA);
  t.enter(kA);
  EXPECT_STREQ(t.traceback(), "(  3)Called from test::a\n-----Called from test::b\n");
  EXPECT_STREQ(t.chain(2), "<-test::a <-test::a ");
  for (int i = 0; i < 3; ++i) t.leave(kA);
  t.leave(kB);
  EXPECT_STREQ(t.traceback(), "");  // used but empty
}

TEST(TraceStack, TracebackStopsAfterNPlusOneLines) {
  TBtable t;
  std::vector<std::string> names(20);
  for (int i = 0; i < 20; ++i) {
    names[i] = "g" + std::to_string(i);
    t.enter(names[i].c_str());
  }
  std::string text = t.traceback(10);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
}

// Guards the fixed line and text buffers: a long name is cut, the text stays bounded.
TEST(TraceStack, LongNamesStayInsideTheBuffers) {
  TBtable t;
  std::string longname(500, 'x');
  for (int i = 0; i < 40; ++i) t.enter(longname.c_str());
  t.enter(kA);
  t.enter(longname.c_str());
  std::string text = t.traceback(100);
  EXPECT_LT(text.size(), 1024u);
  EXPECT_EQ(text.find("-----Called from xxx"), 0u);
  EXPECT_LE(text.find('\n'), 79u);
}

TEST(TraceStack, LeaveWithAnotherLiteralRaisesAndKeepsEntry) {
  TBtable t;
  t.enter(kA);
  try {
    t.leave(kB);
    FAIL() << "no error";
  } catch (const rt_exception& e) {
    std::string text = e.text();
    EXPECT_EQ(text.rfind("STACK ERROR LEAVING ", 0), 0u);
    EXPECT_NE(text.find("test::b\nTOP ENTRY IS ("), std::string::npos);
    EXPECT_NE(text.find(")test::a"), std::string::npos);
  }
  EXPECT_EQ(t.entry(0), kA);
  t.leave(kA);
}

TEST(TraceStack, PendingCodeThrowsAtNextEntry) {
  TBtable t;
  t.set_pending(255);
  try {
    t.enter(kA);
    FAIL();
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.kind, 255);
  }
  EXPECT_EQ(t.pending(), 0);
  EXPECT_EQ(t.depth(), 0);
  t.enter(kA);  // the next one passes
  t.leave(kA);
}

// Mended fault: a destructor that traces while an error unwinds (a mesh front's)
// threw the pending code out of the destructor and ended the program.
TEST(TraceStack, APendingCodeWaitsWhileAnExceptionUnwinds) {
  TBtable t;
  struct tracing_destructor {
    TBtable& t;
    ~tracing_destructor() {
      t.enter(kB);
      t.leave(kB);
    }
  };
  try {
    tracing_destructor d{t};
    t.set_pending(1);
    throw rt_exception(100);
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.kind, 100);
  }
  EXPECT_EQ(t.pending(), 1);
  EXPECT_EQ(t.depth(), 0);
  try {
    t.enter(kA);
    FAIL();
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.kind, 1);
  }
}

// A destructor's traced calls, and those it makes, leave a pending code for the
// first traced call after it; its guard also mends a mismatch without a throw.
TEST(TraceGuard, ADestructorsTracedCallsLeaveAPendingCodeForTheNextCall) {
  TBtable* t = thread_trace();
  const int before = t->depth();
  struct traced_destructor {
    ~traced_destructor() {
      TRACE_DESTRUCTOR("test::~traced_destructor");
      { TRACE("test::called_from_destructor"); }
      thread_trace()->enter(kB);  // left on the stack by mistake
    }
  };
  { traced_destructor d; t->set_pending(7); }
  EXPECT_EQ(t->pending(), 7);
  EXPECT_EQ(t->depth(), before);
  try {
    TRACE("test::next");
    FAIL();
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.kind, 7);
  }
  EXPECT_EQ(t->depth(), before);
}

TEST(TraceStack, APendingFailureCarriesItsMessageWithoutTheLineFeeds) {
  TBtable t;
  set_pending_failure(t, 1, "Frontal Mesh not Closed!\n");
  try {
    t.enter(kA);
    FAIL();
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.kind, 1);
    ASSERT_NE(e.text(), nullptr);
    EXPECT_STREQ(e.text(), "Frontal Mesh not Closed!");
  }
  // The text went with that one failure.
  t.set_pending(1);
  try {
    t.enter(kA);
    FAIL();
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.text(), nullptr);
  }
}

TEST(TraceStack, UnwindToPopsUntilName) {
  TBtable t;
  t.enter(kA);
  t.enter(kB);
  t.enter(kB);
  t.unwind_to(kA);
  EXPECT_EQ(t.entry(0), kA);
  t.unwind_to(kB);  // absent: empties the stack
  EXPECT_EQ(t.depth(), 0);
}

namespace {
void traced_thrower() {
  TRACE("test::traced_thrower");
  throw rt_exception("boom", 1);
}
int traced_depth() {
  TRACE("test::traced_depth");
  return thread_trace()->depth();
}
}  // namespace

TEST(TraceGuard, EveryWayOutLeaves) {
  TBtable* t = thread_trace();
  int before = t->depth();
  EXPECT_EQ(traced_depth(), before + 1);
  EXPECT_THROW(traced_thrower(), rt_exception);
  EXPECT_EQ(t->depth(), before);
}
