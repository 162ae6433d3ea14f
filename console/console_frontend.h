// The console program's front end: messages and questions on standard output and
// input, the key poll of running problems, progress dots, and the tasks the main
// thread runs for the solver threads.
#pragma once
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <string>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/mutex.h"

class PDEThread;

class ConsoleFrontend : public Frontend {
 public:
  // Longest answer word kept; a longer one is read whole and cut.
  static constexpr int kAnswerSize = 64;

  void errormsg(const char* title, const char* message) override;
  void warningmsg(const char* title, const char* message) override;
  void infomsg(const char* title, const char* message) override;
  // Continue (yes) returns 1; any other answer throws a program error with the message.
  int pausemsg(const char* title, const char* message) override;
  bool questionmsg(const char* title, const char* message, bool default_yes) override;
  // The console asks no such question: it takes the first button, or in a silent run
  // says the question and takes the second.
  int asyncmsg(const char* title, const char* message, const char* first, const char* second) override;
  char question_break() const override { return ' '; }

  std::string report_parse_error(const textlocator& where, const char* message, const char* extra1,
                                 const char* extra2) override;
  // Looks for a key at most once every key_interval_ms: each look is a hand-over to
  // the main thread and several terminal calls, too dear for every polling point.
  void poll_keys(const char* name) override;
  void progress_dot(int count) override;
  void run_done(const char* line, bool after_dots) override;
  void start_line() override;
  void post_closejob(void* job, void* thread) override;
  bool post_batchjob(const char* script, void* parent_thread) override;

  bool run_task(taskrec& task) override;
  void wake() override { wake_.signal(); }

  // The main loop sleeps here until a task is queued.
  void wait_for_task() { wake_.wait(); }

  // Set while the main loop runs; cleared when the last solver thread is gone.
  std::atomic<bool> running{false};

  // Runs (batch entries among them) that ended short of what was asked; main thread only.
  int failed_runs = 0;
  // Runs that came to their end with a solution that did not converge.
  int unconverged_runs = 0;

  // A key press is seen within this time; 0 looks at every poll.
  int key_interval_ms = 100;

 private:
  void close_thread(PDEThread* thread);

  // Whether the interval since the last look has passed; the caller that finds it so
  // takes the look, so that threads polling together look once.
  bool key_look_due();

  // How the last line on standard output stands: ended, or left open by progress dots
  // or by a question's prompt with no answer typed after it.
  enum line_state { line_ended, line_dots, line_prompt };
  std::atomic<int> line_{line_ended};
  // The prompt of a message or question, on a line of its own after progress dots.
  void prompt(const char* title, const char* message);

  Semaphore wake_{25};
  // Steady-clock milliseconds of the last look; never looked yet: the lowest value.
  std::atomic<int64_t> last_look_ms_{INT64_MIN};
};

namespace console {
// Reads one blank-delimited word from the stream into the buffer, cut to its size;
// false at the end of input before any word.
bool read_word(FILE* in, char* word, size_t size);
}  // namespace console
