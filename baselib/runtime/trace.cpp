// Trace stack: entering, leaving, growth and the traceback texts.
#include "baselib/runtime/trace.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <exception>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace_pending.h"

namespace {
// The text every traceback is built in: a table without it could report no failure.
char* new_text() {
  auto* text = static_cast<char*>(std::calloc(TBtable::kTextLimit, 1));
  if (!text) throw std::bad_alloc();
  return text;
}
}  // namespace

TBtable::TBtable() : text_(new_text()) { line_[0] = 0; }

TBtable::TBtable(const TBtable& other) : top_(other.top_), capacity_(other.capacity_), text_(new_text()) {
  line_[0] = 0;
  if (capacity_ > 0) {
    items_ = static_cast<const char**>(std::calloc(capacity_, sizeof(const char*)));
    if (!items_) {
      std::free(text_);
      throw std::bad_alloc();
    }
    std::memcpy(items_, other.items_, sizeof(const char*) * capacity_);
  }
}

TBtable::~TBtable() {
  std::free(items_);
  std::free(text_);
}

namespace {
// Set and taken by the same thread: its trace stack is its own.
thread_local std::string pending_text;
thread_local textlocator pending_place;
}  // namespace

void set_pending_place(const textlocator& where) { pending_place = where; }

void set_pending_failure(TBtable& stack, int code, const char* text) {
  pending_text.assign(text ? text : "");
  while (!pending_text.empty() && pending_text.back() == '\n') pending_text.pop_back();
  stack.set_pending(code);
}

void TBtable::grow() {
  int ncap = capacity_ + kStep;
  if (ncap > kLimit) raise_uncle("TRACEBACK OVERFLOW.");
  auto* nitems = static_cast<const char**>(std::calloc(ncap, sizeof(const char*)));
  if (!nitems) throw std::bad_alloc();  // the stack is left as it was
  if (capacity_ > 0) std::memcpy(nitems + kStep, items_, sizeof(const char*) * capacity_);
  std::free(items_);
  items_ = nitems;
  capacity_ = ncap;
  top_ = kStep - 1;
}

void TBtable::enter_slow(const char* name) {
  // While an exception unwinds, or in a destructor, a traced call must not throw (that
  // would terminate the program): the code waits for the first call after them.
  if (pending_ > 0 && holds_ == 0 && std::uncaught_exceptions() == 0) {
    int code = pending_;
    pending_ = 0;
    std::string text;
    text.swap(pending_text);
    // The message was already written where it arose: no second traceback with it.
    if (code == 1 && !text.empty()) throw rt_exception(text.c_str(), "", code);
    rt_exception stop(code);
    const textlocator place = pending_place;
    pending_place = textlocator{};
    if (code == 255 && place.line > 0) stop.set_location(place);
    throw stop;
  }
  if (top_ == 0) {
    grow();
    items_[top_] = name;
    return;
  }
  items_[--top_] = name;
}

void TBtable::leave(const char* name) {
  if (top_ >= capacity_) stack_error(name);
  const char* found = items_[top_++];
  if (found != name) stack_error(name);
}

void TBtable::leave_mismatch(const char* name) {
  if (std::uncaught_exceptions() > 0)
    leave_unwinding(name);
  else
    leave(name);
}

void TBtable::leave_unwinding(const char* name) noexcept {
  for (int i = top_; i < capacity_; ++i) {
    if (items_[i] == name) {
      top_ = i + 1;
      return;
    }
  }
}

void TBtable::unwind_to(const char* name) noexcept {
  while (top_ < capacity_ && items_[top_] != name) ++top_;
}

void TBtable::stack_error(const char* name) {
  const char* found = nullptr;
  if (top_ > 0 && top_ <= capacity_) {
    --top_;  // the popped entry goes back on the stack
    found = items_[top_];
  }
  threadrec* rec = thread_record();
  char local[threadrec::kMessageSize];
  char* buf = rec ? rec->message : local;
  std::snprintf(buf, threadrec::kMessageSize, "STACK ERROR LEAVING %p(%p)%s\nTOP ENTRY IS (%p)%s",
                static_cast<void*>(this), static_cast<const void*>(name), name ? name : "(null)",
                static_cast<const void*>(found), found ? found : "(null)");
  raise_uncle(buf);
}

const char* TBtable::entry(int k) const {
  int i = top_ + k;
  if (k < 0 || i >= capacity_) return nullptr;
  return items_[i];
}

const char* TBtable::entry_text(int k) const {
  const char* e = entry(k);
  return e ? e : "(null)";
}

// Appends one formatted line unless the text would reach its limit.
bool TBtable::append_line(int& total, const char* fmt, int count, const char* name) {
  int n;
  if (count > 0)
    n = std::snprintf(line_, kLineSize, fmt, count, name);
  else
    n = std::snprintf(line_, kLineSize, fmt, name);
  if (n < 0) return false;
  if (n >= kLineSize) {  // a long name is cut; the line still ends with a line feed
    n = kLineSize - 1;
    line_[n - 1] = '\n';
  }
  if (total + n >= text_limit_) return false;
  std::memcpy(text_ + total, line_, n);
  total += n;
  text_[total] = 0;
  return true;
}

const char* TBtable::traceback(int n) {
  text_[0] = 0;
  if (capacity_ == 0) {
    std::snprintf(text_, kTextLimit, "*NO TRACEBACK DATA*");
    return text_;
  }
  int total = 0, lines = 0, run = 1;
  for (int i = top_; i < capacity_; ++i) {
    const char* name = items_[i];
    if (i + 1 < capacity_ && items_[i + 1] == name) {
      ++run;
      continue;
    }
    bool ok = run > 1 ? append_line(total, "(%3d)Called from %s\n", run, name)
                      : append_line(total, "-----Called from %s\n", 0, name);
    run = 1;
    if (!ok) break;
    if (++lines >= n + 1) break;
  }
  return text_;
}

void TBtable::dump(FILE* stream, int n) {
  traceback(n);
  if (stream) {
    std::fputs(text_, stream);
    std::fprintf(stream, "Table %p\n", static_cast<void*>(this));
  }
}

const char* TBtable::chain(int n) {
  text_[0] = 0;
  if (capacity_ == 0) {
    std::snprintf(text_, kTextLimit, "*NO TRACEBACK DATA*");
    return text_;
  }
  int total = 0;
  for (int i = top_, k = 0; i < capacity_ && k < n; ++i, ++k)
    if (!append_line(total, "<-%s ", 0, items_[i])) break;
  return text_;
}

void TBtable::print_chain(FILE* stream, int n) { std::fprintf(stream, "%s\n", chain(n)); }


