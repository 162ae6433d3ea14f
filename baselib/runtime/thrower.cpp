// Thrower: raisers of the engine that record the failure before throwing.
#include "baselib/runtime/thrower.h"

#include <cstdio>
#include <string>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace Thrower {

namespace {

tree_services installed_services;

// Every failure composed here goes to standard output first, then to the thread's own log when
// that is a different stream, so one shared stream gets the text once. The exception carries kind
// 1 and the traceback as it stands at the throw.
[[noreturn]] void raise_composed(const std::string& text) {
  frontend().start_line();
  std::fprintf(stdout, "%s\n", text.c_str());
  FILE* out = thread_out();
  if (out != stdout) std::fprintf(out, "%s\n", text.c_str());
  throw rt_exception(text.c_str(), thread_traceback(), 1);
}

}  // namespace

void set_tree_services(const tree_services& services) { installed_services = services; }

void print_tree(tree* t, FILE* stream, const char* title) {
  if (installed_services.print_tree) installed_services.print_tree(t, stream, title);
}

void internal_error(const char* message) {
  raise_composed(format_text("Error: %s\n%s", message ? message : "",
                             "An internal processing error has occurred.\n       Please contact Brenmoor Inc."));
}

void run_halted(const char* message) {
  raise_composed(format_text("Error: \n%s\n%s", message ? message : "", "Run Halted."));
}

void stop() { throw rt_exception(101); }
void stop(const char* message) { throw rt_exception(message, 101); }
void interrupt() { throw rt_exception(107); }

void parse_error(const textlocator& where, const char* message, const char* extra1, const char* extra2) {
  TRACE("Thrower::parse_error");
  // The traceback is built in the thread's one text buffer, which the next traceback or chain
  // overwrites, so it is copied before the front end runs.
  std::string tb = thread_traceback();
  // The program shows the error in its own form and decides the exception's text.
  std::string text = frontend().report_parse_error(where, message, extra1, extra2);
  rt_exception e;
  e.kind = 100;
  e.set_text(text);
  e.set_traceback(tb);
  e.set_location(where);
  throw e;
}

void error(const char* message, const char* extra1, const char* extra2) {
  parse_error(textlocator{}, message, extra1, extra2);
}

void error_at(const textlocator& where, const char* message) {
  // parse_error does not return, so the throw below is reached only when the place names no file.
  if (where.file) parse_error(where, message);
  throw rt_exception(message, "", 1);
}

void tree_error(tree* t, const char* message, const char* extra1, const char* extra2) {
  // error never returns, so t is non-null from here on.
  if (!t) error(message, extra1, extra2);
  if (installed_services.print_tree) installed_services.print_tree(t, thread_out(), "Parse_Error");
  textlocator where;
  if (installed_services.locate) where = installed_services.locate(t);
  // Without an installed locate, or when it gives no file, the failure becomes an internal error
  // and the two extra texts are dropped.
  if (where.file) parse_error(where, message, extra1, extra2);
  internal_error(message);
}

}  // namespace Thrower
