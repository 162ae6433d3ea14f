// The plain front end used until a program installs its own.
#include "baselib/runtime/frontend.h"

#include <atomic>
#include <cstdio>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"

namespace {
// Stands in whenever `installed` is null, so callers of frontend() need no null check.
Frontend plain_frontend;
std::atomic<Frontend*> installed{nullptr};
}  // namespace

// Flushed at once, so the message has left the stream's buffer even if the run ends abruptly; null
// texts print as empty.
void Frontend::log_message(const char* title, const char* message) {
  FILE* out = thread_out();
  std::fprintf(out, "%s: %s\n", title ? title : "", message ? message : "");
  std::fflush(out);
}

void Frontend::errormsg(const char* title, const char* message) { log_message(title, message); }
void Frontend::warningmsg(const char* title, const char* message) { log_message(title, message); }
void Frontend::infomsg(const char* title, const char* message) { log_message(title, message); }
// Answers Continue, so a run with nobody watching goes on after the message is logged.
int Frontend::pausemsg(const char* title, const char* message) {
  log_message(title, message);
  return 1;
}
// Cancels without touching value, so the caller's variable keeps what it held.
bool Frontend::getdouble(const char*, const char*, double, double, double, int, double&) { return false; }
bool Frontend::questionmsg(const char* title, const char* message, bool default_yes) {
  log_message(title, message);
  return default_yes;
}
int Frontend::asyncmsg(const char* title, const char* message, const char*, const char*) {
  log_message(title, message);
  return 0;
}
char Frontend::question_break() const { return '\n'; }

std::string Frontend::report_parse_error(const textlocator& where, const char* message, const char* extra1,
                                         const char* extra2) {
  std::string text = message ? message : "";
  if (extra1) text += extra1;
  if (extra2) text += extra2;
  // The logs get the whole text: in a silent run they are all there is to read, and
  // the value or the hint that completes a message is as much the error as its start.
  // An error without a place says what failed without a line that does not exist.
  std::string head = where.line < 1
                         ? format_text("*****\n%s\n", text.c_str())
                         : format_text("***** Line %d Col %d:\n%s\n", where.line, where.column, text.c_str());
  // A thread may have no record; its error stream gets a second copy only when it is not the log
  // stream itself, which would show the report twice.
  threadrec* r = thread_record();
  FILE* out = thread_out();
  std::fputs(head.c_str(), out);
  std::fflush(out);
  if (r && r->err && r->err != out) {
    std::fputs(head.c_str(), r->err);
    std::fflush(r->err);
  }
  return text;
}

void Frontend::post_show_place(void*, const textlocator&) {}
void Frontend::poll_keys(const char*) {}
void Frontend::progress_dot(int) {}
void Frontend::run_done(const char*, bool) {}
void Frontend::start_line() {}
void Frontend::post_editmode(void*, int) {}
void Frontend::post_settabicon(void*, int) {}
void Frontend::hidetab(void*) {}
void Frontend::post_closeall() {}
void Frontend::post_closejob(void*, void*) {}
bool Frontend::post_catch_parserror(void*, const rt_exception&) { return false; }
// False tells the parent thread that no child was started, so it has nothing to wait for.
bool Frontend::post_batchjob(const char*, void*) { return false; }

bool Frontend::run_task(taskrec&) { return false; }
void Frontend::process_events(int) {}
void Frontend::wake() {}
void Frontend::create_job(const char*, int, void*, int) {}
void Frontend::flushscript(const char*) {}
bool Frontend::has_fonts() const { return false; }
void Frontend::set_statusfont(const char*, int, int, int) {}
// Every output is set, so a caller never reads stale values; the empty family names no font.
void Frontend::get_statusfont(std::string& family, int& size, int& weight, int& italic) {
  family.clear();
  size = 12;
  weight = 0;
  italic = 0;
}
void Frontend::set_editfont(const char*, int, int, int) {}
void Frontend::get_editfont(std::string& family, int& size, int& weight, int& italic) {
  family.clear();
  size = 0;
  weight = 0;
  italic = 0;
}

// The pointer is loaded once into a local, so a set_frontend on another thread cannot change it
// between the test and the use.
Frontend& frontend() {
  Frontend* f = installed.load();
  return f ? *f : plain_frontend;
}

// Never returns null: with nothing installed before, the plain front end comes back, and passing
// that pointer in again later restores it. Nothing here deletes a front end, so the caller keeps
// it alive while it is installed.
Frontend* set_frontend(Frontend* f) {
  Frontend* prev = installed.exchange(f);
  return prev ? prev : &plain_frontend;
}
