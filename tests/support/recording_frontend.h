// Test double of the front end: records every message and task it is given.
#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/tasklist.h"

// Takes the place of the current front end for its own lifetime and turns the calls it receives
// into entries in lists, answering them from public fields. Messages pass through record() and
// page steps through event(); the other calls append to their own lists. One mutex guards these
// appends, so calls from several threads do not corrupt the lists. The answer fields should be set
// before the code under test starts asking.
class RecordingFrontend : public Frontend {
 public:
  struct Message {
    std::string kind, title, text;
  };

  // The front end replaced here is put back by the destructor, so nested recorders must be
  // destroyed in reverse order of creation.
  RecordingFrontend() { previous_ = set_frontend(this); }
  ~RecordingFrontend() override { set_frontend(previous_); }

  void errormsg(const char* title, const char* message) override { record("error", title, message); }
  void warningmsg(const char* title, const char* message) override { record("warning", title, message); }
  void infomsg(const char* title, const char* message) override { record("info", title, message); }
  int pausemsg(const char* title, const char* message) override {
    record("pause", title, message);
    return pause_answer;
  }
  // The question is recorded even when it is then cancelled. Without number_answer the result is
  // false and value stays untouched; an answer is passed on as it is, without being held to lowest
  // and highest.
  bool getdouble(const char* caption, const char* label, double initial, double lowest, double highest,
                 int decimals, double& value) override {
    std::lock_guard<std::mutex> lk(mutex_);
    questions.push_back({caption ? caption : "", label ? label : "", initial, lowest, highest, decimals});
    if (!number_answer) return false;
    value = *number_answer;
    return true;
  }
  // Notes the code and runs nothing. The result is true for codes 1 to 44 except the five listed,
  // so 14 gives true while 15 and 45 give false, though all three are recorded.
  bool run_task(taskrec& task) override {
    std::lock_guard<std::mutex> lk(mutex_);
    tasks.push_back(task.code);
    return task.code >= 1 && task.code <= 44 && task.code != 15 && task.code != 26 && task.code != 27 &&
           task.code != 32 && task.code != 37;
  }
  void wake() override {
    std::lock_guard<std::mutex> lk(mutex_);
    ++wakes;
  }
  // A null path is kept as an empty string; the two unnamed arguments are not recorded.
  void create_job(const char* path, int kind, void*, int) override {
    std::lock_guard<std::mutex> lk(mutex_);
    jobs.emplace_back(std::string(path ? path : ""), kind);
  }

  void flushscript(const char* path) override {
    std::lock_guard<std::mutex> lk(mutex_);
    flushed.emplace_back(path ? path : "");
  }

  // A set answer of false differs from no answer: with default_yes true, the first returns false
  // and the second true.
  bool questionmsg(const char* title, const char* message, bool default_yes) override {
    record("question", title, message);
    return question_answer.value_or(default_yes);
  }
  // Only the title and message are kept; the last two texts are dropped.
  int asyncmsg(const char* title, const char* message, const char*, const char*) override {
    record("async", title, message);
    return async_answer;
  }
  // The steps of run pages, in the order they come: "editmode 8", "tabicon 1", "hidetab",
  // "closeall", "closejob", "parserror", "batchjob <script>".
  void post_editmode(void*, int mode) override { event("editmode " + std::to_string(mode)); }
  void post_settabicon(void*, int icon) override { event("tabicon " + std::to_string(icon)); }
  void hidetab(void*) override { event("hidetab"); }
  void post_closeall() override { event("closeall"); }
  void post_closejob(void*, void*) override { event("closejob"); }
  // The exception's content is not recorded, only that the call came; has_editor decides the
  // result.
  bool post_catch_parserror(void*, const rt_exception&) override {
    event("parserror");
    return has_editor;
  }
  // Returns false even though the script is recorded.
  bool post_batchjob(const char* script, void*) override {
    event(std::string("batchjob ") + (script ? script : ""));
    return false;
  }
  // Takes the mutex itself, which is not recursive, so a caller must not already hold it.
  void event(const std::string& e) {
    std::lock_guard<std::mutex> lk(mutex_);
    events.push_back(e);
  }
  // The copy is made under the lock, so a test can look through it while other threads still add
  // events. Reading the public list directly is only sound once they have stopped.
  std::vector<std::string> events_copy() {
    std::lock_guard<std::mutex> lk(mutex_);
    return events;
  }
  std::vector<Message> messages_copy() {
    std::lock_guard<std::mutex> lk(mutex_);
    return messages;
  }

  struct Question {
    std::string caption, label;
    double initial, lowest, highest;
    int decimals;
  };

  std::vector<Message> messages;
  std::vector<Question> questions;
  // The answer to number questions; none cancels them.
  std::optional<double> number_answer;
  std::vector<int> tasks;
  std::vector<std::pair<std::string, int>> jobs;
  std::vector<std::string> flushed;
  int wakes = 0;
  int pause_answer = 1;
  // Answers of questions; none takes each question's default.
  std::optional<bool> question_answer;
  int async_answer = 0;
  std::vector<std::string> events;
  bool has_editor = false;

 private:
  // Null titles and texts become empty strings, since a std::string cannot be built from a null
  // pointer. Locks on its own, so its callers read their answer fields after the lock is released.
  void record(const char* kind, const char* title, const char* text) {
    std::lock_guard<std::mutex> lk(mutex_);
    messages.push_back({kind, title ? title : "", text ? text : ""});
  }
  std::mutex mutex_;
  Frontend* previous_;
};
