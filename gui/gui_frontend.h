// The GUI program's front end: the engine's messages, questions and job calls reach
// the widgets through it, and the GUI thread runs the engine's tasks here.
#pragma once
#include <atomic>
#include <string>

#include <QObject>

#include "baselib/runtime/frontend.h"

// Its events end the GUI thread's wait for events; inside a menu's or dialog's own event
// loop, where the main loop does not come round, they serve the engine's tasks themselves.
class TaskTrigger : public QObject {
  Q_OBJECT
 protected:
  void customEvent(QEvent*) override;
  void timerEvent(QTimerEvent*) override;

 private:
  void serve_nested();
  bool serving_ = false;
  int timer_ = 0;
};

class GuiFrontend : public Frontend {
 public:
  void errormsg(const char* title, const char* message) override;
  void warningmsg(const char* title, const char* message) override;
  void infomsg(const char* title, const char* message) override;
  int pausemsg(const char* title, const char* message) override;
  bool getdouble(const char* caption, const char* label, double initial, double lowest, double highest, int decimals,
                 double& value) override;
  bool questionmsg(const char* title, const char* message, bool default_yes) override;
  int asyncmsg(const char* title, const char* message, const char* first, const char* second) override;
  char question_break() const override { return '\n'; }

  std::string report_parse_error(const textlocator& where, const char* message, const char* extra1,
                                 const char* extra2) override;
  void poll_keys(const char*) override {}
  void progress_dot(int) override {}
  void run_done(const char*, bool) override {}

  void post_editmode(void* job, int mode) override;
  void post_settabicon(void* job, int icon) override;
  void hidetab(void* job) override;
  void post_closeall() override;
  void post_closejob(void* job, void* thread) override;
  bool post_catch_parserror(void* page, const rt_exception& error) override;
  void post_show_place(void* page, const textlocator& where) override;
  bool post_batchjob(const char* script, void* parent_thread) override;

  bool run_task(taskrec& task) override;
  void process_events(int max_ms) override;
  void wake() override;
  void create_job(const char* path, int kind, void* parent, int flag) override;
  void flushscript(const char* path) override;

  bool has_fonts() const override { return true; }
  void set_statusfont(const char* family, int size, int weight, int italic) override;
  void get_statusfont(std::string& family, int& size, int& weight, int& italic) override;
  void set_editfont(const char* family, int size, int weight, int italic) override;
  void get_editfont(std::string& family, int& size, int& weight, int& italic) override;

  // Set while the main loop runs; cleared once every job agreed to close.
  std::atomic<bool> running{false};
};

GuiFrontend& gui_frontend();
TaskTrigger& task_trigger();
