// Console messages, questions, script errors and the Terminate question of the key poll.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/threadrec.h"
#include "console/console_frontend.h"

namespace console {

bool read_word(FILE* in, char* word, size_t size) {
  int c;
  do c = std::fgetc(in);
  while (c != EOF && std::isspace(c));
  if (c == EOF) {
    if (size) word[0] = 0;
    return false;
  }
  size_t n = 0;
  for (; c != EOF && !std::isspace(c); c = std::fgetc(in))
    if (n + 1 < size) word[n++] = static_cast<char>(c);
  // The blank after the word is left to the next read.
  if (c != EOF) std::ungetc(c, in);
  if (size) word[n] = 0;
  return true;
}

}  // namespace console

namespace {

const char* text_of(const char* s) { return s ? s : ""; }

// "%s: %s\n" into the calling thread's error stream, flushed.
void to_error_stream(const char* title, const char* message) {
  FILE* err = thread_record()->err;
  if (!err || err == stdout) return;
  std::fprintf(err, "%s: %s\n", text_of(title), text_of(message));
  std::fflush(err);
}

// An answer typed at a terminal ends the prompt's line as the terminal echoes it; one
// read from a file or a pipe shows nothing, so the line stays open.
bool answer_ends_line() { return isatty(fileno(stdin)) != 0; }

}  // namespace

void ConsoleFrontend::start_line() {
  if (line_.exchange(line_ended) != line_ended) std::putchar('\n');
}

void ConsoleFrontend::prompt(const char* title, const char* message) {
  // A prompt after another goes on the same line, as the questions of one run always have.
  if (line_.load() == line_dots) start_line();
  std::printf("%s: %s: ", text_of(title), text_of(message));
  std::fflush(stdout);
  line_.store(line_prompt);
}

void ConsoleFrontend::errormsg(const char* title, const char* message) {
  to_error_stream(title, message);
  start_line();
  std::printf("%s: %s\n", text_of(title), text_of(message));
  std::fflush(stdout);
}

void ConsoleFrontend::warningmsg(const char* title, const char* message) { errormsg(title, message); }

void ConsoleFrontend::infomsg(const char* title, const char* message) {
  to_error_stream(title, message);
  prompt(title, message);
  // Waits for a word, also in silent runs; at the end of input there is none to wait for.
  char word[kAnswerSize];
  if (console::read_word(stdin, word, sizeof word) && answer_ends_line()) line_.store(line_ended);
}

bool ConsoleFrontend::questionmsg(const char* title, const char* message, bool default_yes) {
  prompt(title, message);
  if (option_silent) return default_yes;
  char word[kAnswerSize];
  if (!console::read_word(stdin, word, sizeof word)) return default_yes;
  if (answer_ends_line()) line_.store(line_ended);
  return word[0] == 'y' || word[0] == 'Y';
}

int ConsoleFrontend::pausemsg(const char* title, const char* message) {
  if (questionmsg(title, message, true)) return 1;
  // The run ends on this message: it is what the console and the log show.
  throw rt_exception(text_of(message), "", 1);
}

int ConsoleFrontend::asyncmsg(const char* title, const char* message, const char*, const char*) {
  if (!option_silent) return 1;
  // A silent run answers with the second button, as every silent run does: an integral
  // over regions that do not exist is then refused instead of standing as 0.
  to_error_stream(title, message);
  return 0;
}

std::string ConsoleFrontend::report_parse_error(const textlocator& where, const char* message, const char* extra1,
                                                const char* extra2) {
  // The message stands as it is written, with the line feeds it carries, and with the
  // texts that complete it (the value at fault, the point without an image, the hint):
  // the console has no other place to show them.
  std::string whole = text_of(message);
  whole += text_of(extra1);
  whole += text_of(extra2);
  // An error of no script item (a failure of the program's own work) has no place to
  // name: "Line 0 Col 0" would send the user to a line that does not exist.
  std::string line = where.line < 1 ? format_text("***** %s\n", whole.c_str())
                     : where.file && where.file->named_in_errors
                         ? format_text("***** Line %d Col %d of %s: %s\n", where.line, where.column,
                                       where.file->name.c_str(), whole.c_str())
                         : format_text("***** Line %d Col %d: %s\n", where.line, where.column, whole.c_str());
  start_line();
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  threadrec* r = thread_record();
  if (r->out && r->out != stdout) std::fputs(line.c_str(), r->out);
  if (r->err && r->err != stdout && r->err != r->out) {
    std::fputs(line.c_str(), r->err);
    std::fflush(r->err);
  }
  return line;
}

bool ConsoleFrontend::key_look_due() {
  if (key_interval_ms <= 0) return true;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  int64_t last = last_look_ms_.load(std::memory_order_relaxed);
  if (last != INT64_MIN && now - last < key_interval_ms) return false;
  return last_look_ms_.compare_exchange_strong(last, now, std::memory_order_relaxed);
}

void ConsoleFrontend::poll_keys(const char* name) {
  if (!key_look_due()) return;
  // Only the main thread touches the terminal: it reads the key (task 40).
  unsigned char key = 0;
  TaskList::sync_call(40, &key);
  if (key != 'q' && key != 'Q') return;
  std::printf("\nTerminate %s (Y/N)?", text_of(name));
  std::fflush(stdout);
  for (;;) {
    int c = std::getchar();
    // At the end of input nobody can answer: the run goes on.
    if (c == EOF || c == 'n' || c == 'N') return;
    if (c == '\r' || c == '\n') continue;
    if (c == 'y' || c == 'Y') throw rt_exception(107);
    std::printf("\nTerminate %s (Y/N)?", text_of(name));
    std::fflush(stdout);
  }
}

void ConsoleFrontend::progress_dot(int count) {
  // Dots after a prompt go on a line of their own.
  if (line_.load() == line_prompt) start_line();
  std::putchar('.');
  if (count % 50 == 0) std::printf("\n(%d)", count);
  std::fflush(stdout);
  line_.store(line_dots);
}

void ConsoleFrontend::run_done(const char* line, bool) {
  // Every dot left the line open, so the open line says all that the dots flag does.
  start_line();
  std::fputs(text_of(line), stdout);
  std::fflush(stdout);
}
