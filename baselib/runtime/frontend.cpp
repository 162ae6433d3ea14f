// The plain front end used until a program installs its own.
#include "baselib/runtime/frontend.h"

#include <atomic>
#include <cstdio>

#include "baselib/runtime/threadrec.h"

namespace {
Frontend plain_frontend;
std::atomic<Frontend*> installed{nullptr};
}  // namespace

void Frontend::log_message(const char* title, const char* message) {
  FILE* out = thread_out();
  std::fprintf(out, "%s: %s\n", title ? title : "", message ? message : "");
  std::fflush(out);
}

void Frontend::errormsg(const char* title, const char* message) { log_message(title, message); }
void Frontend::warningmsg(const char* title, const char* message) { log_message(title, message); }
void Frontend::infomsg(const char* title, const char* message) { log_message(title, message); }
int Frontend::pausemsg(const char* title, const char* message) {
  log_message(title, message);
  return 1;
}
bool Frontend::getdouble(const char*, const char*, double, double, double, int, double&) { return false; }
bool Frontend::run_task(taskrec&) { return false; }
void Frontend::process_events(int) {}
void Frontend::wake() {}
void Frontend::create_job(const char*, int, void*, int) {}
void Frontend::flushscript(const char*) {}
bool Frontend::has_fonts() const { return false; }
void Frontend::set_statusfont(const char*, int, int, int) {}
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

Frontend& frontend() {
  Frontend* f = installed.load();
  return f ? *f : plain_frontend;
}

Frontend* set_frontend(Frontend* f) {
  Frontend* prev = installed.exchange(f);
  return prev ? prev : &plain_frontend;
}
