// rt_exception construction and the generic raisers.
#include "baselib/runtime/exception.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

// Formats into a 256-byte stack buffer first and uses the heap pass only when that is too small:
// 255 characters still fit, 256 take the second pass. That pass needs its own copy of the
// arguments, because the first vsnprintf uses up ap.
std::string format_text(const char* fmt, ...) {
  va_list ap, ap2;
  va_start(ap, fmt);
  va_copy(ap2, ap);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  std::string out;
  // A formatting error gives an empty string.
  if (n < 0) {
    va_end(ap2);
    return out;
  }
  if (n < static_cast<int>(sizeof small)) {
    out.assign(small, n);
  } else {
    out.resize(n);
    std::vsnprintf(out.data(), n + 1, fmt, ap2);
  }
  va_end(ap2);
  return out;
}

const char* errno_text() { return std::strerror(errno); }
int last_errno() { return errno; }

// Only kind 2 fills anything in, and it must be built before another call changes errno; for other
// kinds text() and traceback() stay null until set.
rt_exception::rt_exception(int k) : kind(k) {
  if (k == 2) {
    error_number = errno;
    set_text(std::strerror(error_number));
    set_traceback(thread_traceback());
  }
}

rt_exception::rt_exception(const char* message, int k) : kind(k) {
  std::string msg = message ? message : "";
  if (k == 2) {
    // Saved before the formatting below, which may itself change errno.
    error_number = errno;
    msg = format_text("%s\n%s", msg.c_str(), std::strerror(error_number));
  }
  set_text(msg);
  set_traceback(thread_traceback());
  std::fprintf(thread_out(), "RT_Exception %s\n%s\n", text(), traceback());
}

// Takes the caller's traceback as it is and never reads errno, so error_number stays 0 even for
// kind 2.
rt_exception::rt_exception(const char* message, const char* tb, int k) : kind(k) {
  set_text(message ? message : "");
  set_traceback(tb ? tb : "");
  std::fprintf(thread_out(), "RT_Exception %s\n%s\n", text(), traceback());
}

namespace {

// Reports to standard output and also to the thread's log when that is another stream, then throws
// kind 1. The exception's constructor adds its own RT_Exception entry to the log.
[[noreturn]] void raise_internal(const char* prefix, const char* message) {
  frontend().start_line();
  std::fprintf(stdout, "%s: %s\n", prefix, message);
  FILE* out = thread_out();
  if (out != stdout) std::fprintf(out, "%s: %s\n", prefix, message);
  throw rt_exception(message, 1);
}

}  // namespace

void raise_trap(const char* message) { raise_internal("TRAP", message); }
void raise_uncle(const char* message) { raise_internal("UNCLE", message); }

void length_error(int a, int b, const char* where) {
  raise_trap(format_text("Length Error %d:%d in %s", a, b, where ? where : "").c_str());
}

void index_error(int index, int bound, const char* where) {
  if (where)
    raise_trap(format_text("Index Error [%d] of %d in %s", index, bound, where).c_str());
  raise_trap(format_text("Index Error [%d] of %d", index, bound).c_str());
}

void require_gui_thread(const char* name) {
  if (current_thread_slot() != gui_thread_slot)
    raise_uncle(format_text("Call %s from wrong thread!", name ? name : "").c_str());
}

// Word 1 holds the caller here, looking again every 200 ms; 2 ends it with an exception; other
// values are returned at once.
int poll_interrupt(std::atomic<int>* word) {
  if (!word) return 0;
  int v = word->load();
  while (v == 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    v = word->load();
  }
  if (v == 2) {
    // Reset before the throw, so that one request interrupts once and the next poll does not throw
    // again.
    word->store(0);
    throw rt_exception("INTERRUPT", 1);
  }
  return v;
}
