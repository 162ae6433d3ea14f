// A trace stack, and the thread that owns one, made when the memory has run out:
// refused as a shortage of memory, never made without the text its tracebacks need.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <new>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

// A sanitizer brings its own allocator: this one stands aside there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define REFUSES_TEXTS 1
namespace {
// While set, the calling thread gets no block of a traceback text's size.
thread_local bool refuse_texts = false;
}  // namespace

extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* calloc(size_t count, size_t size) {
  if (refuse_texts && count * size == static_cast<size_t>(TBtable::kTextLimit)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}
#endif

namespace {

struct idle_thread : BThread {
  idle_thread() : BThread(stdout, stdout) {}
  void xrun() override {}
};

}  // namespace

// Mended: the text was taken unchecked, and the first traceback wrote through null.
TEST(TraceStackMemory, NoRoomForTheTextIsAShortageOfMemoryAndFreesTheSlot) {
#ifndef REFUSES_TEXTS
  GTEST_SKIP() << "allocation refused only without a sanitizer";
#else
  TBtable source;
  source.enter("test::source");
  const int free_slot = thread_table::try_take_slot();
  ASSERT_GE(free_slot, 0);
  thread_table::release(free_slot);

  refuse_texts = true;
  EXPECT_THROW(TBtable fresh, std::bad_alloc);
  EXPECT_THROW(TBtable copy(source), std::bad_alloc);
  EXPECT_THROW(idle_thread thread, std::bad_alloc);
  refuse_texts = false;

  const int next = thread_table::try_take_slot();
  EXPECT_EQ(next, free_slot);
  if (next >= 0) thread_table::release(next);
  source.leave("test::source");
#endif
}
