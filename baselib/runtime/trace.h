// Per-thread trace stack of function names and the RAII guard of traced functions.
#pragma once
#include <cstdint>
#include <cstdio>

// Stack of name literals that grows toward index 0. Names are compared as
// pointers: a function's literal is its identity.
class TBtable {
 public:
  static constexpr int kStep = 64;
  static constexpr int kLimit = 8192;
  static constexpr int kTextLimit = 1024;
  static constexpr int kLineSize = 80;

  TBtable();
  TBtable(const TBtable& other);
  TBtable& operator=(const TBtable&) = delete;
  ~TBtable();

  void enter(const char* name) {
    if (pending_ > 0 || top_ == 0) {
      enter_slow(name);
      return;
    }
    items_[--top_] = name;
  }
  void leave(const char* name);
  // The guard's leave: the common case inline, the rest out of line.
  void leave_checked(const char* name) {
    if (top_ < capacity_ && items_[top_] == name) {
      ++top_;
      return;
    }
    leave_mismatch(name);
  }
  // Leaving while an exception unwinds: never throws, pops down to the name.
  void leave_unwinding(const char* name) noexcept;
  const char* traceback(int n = 10);
  void dump(FILE* stream, int n);
  void print_traceback(FILE* stream) { dump(stream, 10); }
  const char* chain(int n);
  void print_chain(FILE* stream, int n);
  void unwind_to(const char* name) noexcept;
  [[noreturn]] void stack_error(const char* name);
  const char* entry(int k) const;
  // The text last built by traceback or chain (the signal handlers build it at the fault).
  const char* last_text() const { return text_; }
  const char* entry_text(int k) const;

  int top() const { return top_; }
  int capacity() const { return capacity_; }
  int depth() const { return capacity_ - top_; }
  int pending() const { return pending_; }
  void set_pending(int code) { pending_ = code; }
  // While held (the traced calls of a destructor and those it makes), a pending
  // failure waits for the first traced call after the hold: a throw out of a
  // destructor would end the program.
  void hold_pending(bool on) { holds_ += on ? 1 : -1; }
  int slot() const { return slot_; }
  void set_slot(int s) { slot_ = s; }

 private:
  void enter_slow(const char* name);
  void leave_mismatch(const char* name);
  void grow();
  bool append_line(int& total, const char* fmt, int count, const char* name);

  const char** items_ = nullptr;
  int32_t top_ = 0;
  int32_t capacity_ = 0;
  int32_t text_limit_ = kTextLimit;
  char line_[kLineSize];
  char* text_ = nullptr;
  volatile int32_t pending_ = 0;
  int32_t holds_ = 0;
  int32_t slot_ = 0;
};

#include "baselib/runtime/threadrec.h"

// The calling thread's trace stack, or null when its record has none.
inline TBtable* thread_trace() {
  threadrec* rec = thread_record();
  return rec ? rec->trace : nullptr;
}

// The calling thread's traceback text of 10 lines; "" when it has no trace stack.
inline const char* thread_traceback() {
  TBtable* t = thread_trace();
  return t ? t->traceback(10) : "";
}

// Enters a name on construction and leaves it on every way out. While an
// exception unwinds, a mismatch is not raised (that would terminate): the
// stack is popped down to the name instead.
class TraceGuard {
 public:
  explicit TraceGuard(const char* name) : table_(thread_trace()), name_(name) {
    if (table_) table_->enter(name);
  }
  ~TraceGuard() noexcept(false) {
    if (table_) table_->leave_checked(name_);
  }
  TraceGuard(const TraceGuard&) = delete;
  TraceGuard& operator=(const TraceGuard&) = delete;

 private:
  TBtable* table_;
  const char* name_;
};

// The guard of a destructor: it never throws, and while it is entered no traced call
// raises a pending failure (that waits for the next traced call after it).
class DestructorTraceGuard {
 public:
  explicit DestructorTraceGuard(const char* name) noexcept : table_(thread_trace()), name_(name) {
    if (!table_) return;
    table_->hold_pending(true);
    try {
      table_->enter(name);
      entered_ = true;
    } catch (...) {
      // No room on the stack: the destructor runs untraced.
    }
  }
  ~DestructorTraceGuard() {
    if (!table_) return;
    if (entered_) table_->leave_unwinding(name_);
    table_->hold_pending(false);
  }
  DestructorTraceGuard(const DestructorTraceGuard&) = delete;
  DestructorTraceGuard& operator=(const DestructorTraceGuard&) = delete;

 private:
  TBtable* table_;
  const char* name_;
  bool entered_ = false;
};

#define MRVN_TRACE_CAT2(a, b) a##b
#define MRVN_TRACE_CAT(a, b) MRVN_TRACE_CAT2(a, b)
// Marks the enclosing function as traced under the given literal.
#define TRACE(name) TraceGuard MRVN_TRACE_CAT(trace_guard_, __LINE__)(name)
// The same in a destructor.
#define TRACE_DESTRUCTOR(name) DestructorTraceGuard MRVN_TRACE_CAT(trace_guard_, __LINE__)(name)
