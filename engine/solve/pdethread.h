// The solver thread: takes one script through its run states, owns the problem
// record of the current stage, the worker pool, the plot file and the logs.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/file_lock.h"
#include "baselib/runtime/mutex.h"
#include "engine/plot/histsaves.h"
#include "engine/record/pdeowner.h"
#include "engine/record/run_settings.h"
#include "engine/solve/control.h"

class pderec;

// The stages the run loop calls; a run is driven through other ones in tests.
struct run_stages {
  int (*parse)(pderec*) = control::do_parse;
  int (*gridgen)(pderec*) = control::do_gridgen;
  int (*analyze)(pderec*) = control::do_analyze;
  int (*runjob)(pderec*) = control::do_runjob;
  int (*finalplots)(pderec*) = control::do_finalplots;
  int (*nextstage)(pderec*) = control::do_nextstage;
  int (*stop)(pderec*, int) = control::do_stop;
  void (*close)(pderec*) = control::do_close;
};

// True when the path names a file, not empty, whose bytes from `at` on do not begin
// with `head`: a file of the user's that happens to bear the name of one of the run's
// own outputs, which the run must not replace.
bool holds_other_data(const char* path, const std::string& head, size_t at = 0);

class PDEThread : public BThread, public pdeowner {
 public:
  // Edit modes of the run page.
  enum edit_mode : int { mode_edit = 1, mode_plot = 2, mode_run = 4, mode_idle = 8 };

  // On the GUI thread: names the run after the script, opens its trace log, joins
  // the list of solver threads and returns once the thread waits in its idle state.
  PDEThread(const bstring& path, void* job);
  // On the GUI thread, after the close state has ended the loop.
  ~PDEThread() override;

  // The thread that owns the record, or null when another owner does.
  static PDEThread* of(pderec* p);
  // The solver threads alive, oldest first.
  static PDEThread* first();
  static int count();
  PDEThread* next() const { return next_; }

  // On the GUI thread: makes a batch child for the script and starts its run;
  // elsewhere asks the GUI thread to do so (task 30) and waits.
  static void start_batch_slave(PDEThread* parent, const char* script);
  // On the GUI thread: makes this new thread the parent's batch child and starts its run.
  void start_as_batch_child(PDEThread* parent);

  // What the GUI asks of an idle thread: a run (or a domain review), or the close.
  void request_run(int domain_only);
  void request_close();

  // The program is being ended by the signal: each open problem log says so and stops.
  static void log_signal_stop(int signal);

  void setpdename(const char* path);
  void open_logfile();
  void log_report(const char* text);
  // The line a run that ran out of memory ends with (said without taking memory).
  static constexpr char kOutOfMemory[] =
      "***** Out of memory: the problem needs more memory than this machine can give it\n";

  // pdeowner
  std::atomic<int>* control_word() override { return &control_; }
  int64_t start_second() const override { return start_second_.load(); }
  int64_t clock_seconds() const override;
  std::atomic<int64_t>& last_shown() override { return last_shown_; }
  int workers() const override { return settings_.workers; }
  void log_elapsed_time(const char* text, const char* text2) override;
  void log_text(const char* text) override;
  int log_write_error() override;
  void restart_clock() override;
  bfilio* plot_stream() override { return plot_.state == 2 ? &plot_ : nullptr; }
  void plot_file_whole() override;
  bool place_plot_file(bool done) override;
  bool discard_plot_file() override;
  std::string plot_part_left() const override { return plot_left_; }
  ranfgen& random() override { return settings_.random; }
  run_settings* settings() override { return &settings_; }
  void* page() override { return page_; }
  PDEPanel* plot_panel() override { return plot_panel_; }
  SidePanel* side_panel() override { return side_panel_; }
  Progress* progress() override { return progress_; }

  // The run page, attached by the job that made the thread.
  void attach_page(void* page, PDEPanel* plots, SidePanel* side, Progress* progress);

  // Stage 1 of a run has been read: its wall-clock start.
  void mark_run_start();

  // Read by the GUI thread too (Stop menu, tests), so the pointer is loaded atomically;
  // the problem itself lives until the close lock lets it go.
  pderec* problem() const { return std::atomic_ref<pderec*>(const_cast<pderec*&>(problem_)).load(); }
  ServiceThreadVector* pool() const override { return pool_; }
  int state() const { return state_.load(); }
  void set_state(int s) { state_.store(s); }
  int system_errors() const { return system_errors_; }
  // Whether the last run ended as asked: "--DONE--", a script read under -P, or a batch
  // list gone through; read once the thread has finished.
  bool run_completed() const { return run_completed_; }
  // Whether every stage of the last run left a converged solution ("--NOT CONVERGED--"
  // ends one that did not).
  bool run_converged() const { return unconverged_stages.load() == 0; }
  FILE* logfile() const { return log_; }
  PDEThread* batch_parent() const { return parent_; }
  // The batch child running now, or null.
  PDEThread* current_child() const { return child_; }
  // Held by the close state; the open Stop menu holds it so the thread cannot close under it.
  Mutex& close_lock() { return close_lock_; }
  void release_command() { command_.signal(); }

  bstring full_path;
  bstring folder;
  bstring base_name;
  bstring extension;
  bstring plot_name;
  bstring log_name;
  // The trace log's name, folder + base name + ".dbg"; each run opens it anew.
  bstring trace_name;
  std::atomic<uint8_t> domain_only{0};
  std::atomic<uint8_t> restart_dump{0};
  int32_t stage_number = 0;
  run_stages stages;
  // HISTORY tables carried to the next stage when its grid is built anew.
  histsaves histories;

 protected:
  void xrun() override;

 private:
  int run_pass(int state);
  __attribute__((noinline)) int run_armed(int state, int& next);
  int dispatch(int state);
  int handle(const rt_exception& e);
  int handle_program_error(const rt_exception& e);
  int handle_system_error(const rt_exception& e);
  // The run stopped at the user's word; with to_editor the job shows its script.
  int handle_user_abort(bool to_editor);
  int handle_unknown(const char* text, bool to_log);
  void barrier();
  void idle_state();
  void start_run_state();
  // True when the script's own name is that of its log, plot file or trace log.
  bool names_script() const;
  int parse_state();
  int stopped_state();
  void close_state();
  // The run has closed: said to the program, which then deletes the thread.
  void announce_closed();
  // Out of the list of solver threads.
  void unlist();
  void close_trace_log();
  int batch_state();
  void run_pool_job(const char* name, int count);
  void delete_pool();
  void close_logfile();
  void ask_end_of_batch();
  void write_banner();
  // Closes the last run's plot file and opens this run's, under its temporary where the
  // name is a file a rename can replace.
  void open_plot_file();
  // A run over before its first plot (a script error, a stop): its temporary goes now,
  // not at the next run, and the last run's file stays.
  void drop_unplaced_plot_file();

  PDEThread* next_ = nullptr;
  PDEThread* previous_ = nullptr;
  PDEThread* parent_ = nullptr;
  PDEThread* child_ = nullptr;
  void* job_ = nullptr;
  void* page_ = nullptr;
  PDEPanel* plot_panel_ = nullptr;
  SidePanel* side_panel_ = nullptr;
  Progress* progress_ = nullptr;
  std::atomic<int> control_{0};
  std::atomic<int> state_{control::state_starting};
  // Replaces the problem record under the close lock, so that a holder of the lock
  // never sees it freed.
  void replace_problem(pderec* next);
  pderec* problem_ = nullptr;
  std::atomic<int64_t> start_second_{0};
  std::atomic<int64_t> last_shown_{0};
  uint32_t stage_cpu_start_ = 0;
  int64_t run_wall_start_ = 0;
  int32_t run_companion_ = 0;
  bfilio plot_;
  // The temporary the plot file is written under until it takes its name; else empty.
  std::string plot_part_;
  // A temporary that could not be removed, which holds what the run plotted.
  std::string plot_left_;
  // Bytes of the plot file that are whole (its header and the groups with their end
  // marks), -1 before its header; and whether a group of plots is among them.
  int64_t plot_whole_ = -1;
  bool plot_groups_ = false;
  FILE* trace_ = nullptr;
  FILE* log_ = nullptr;
  // Held by a run on its log against every other run of the script, in any program:
  // the run's log, trace log and plot file are its own while it holds it.
  file_lock run_lock_;
  // Takes the lock as the run starts; refused (a program error) while another run holds it.
  void take_run_files();
  // Opens the trace log for the run; a page's later runs go on in the same file.
  void open_trace_log();
  bool traced_before_ = false;
  // The run is over: its log (ended by its END line), trace log and lock are let go.
  void end_run_files();
  // With the log lock held and the log open: the elapsed-time prefix of a report line;
  // the line that says the console was lost, once, before the first line after it.
  void write_log_prefix();
  void note_lost_console();
  std::atomic<bool> console_noted_{false};
  Mutex log_lock_;
  // Under the log lock: a signal has ended the log with --STOP--, and the solver, still
  // going until the process ends, writes no line after it.
  bool log_stopped_ = false;
  Semaphore started_{25};
  Semaphore command_{25};
  Semaphore barrier_{1};
  ServiceThreadVector* pool_ = nullptr;
  run_settings settings_;
  Mutex close_lock_;
  int32_t system_errors_ = 0;
  bool run_completed_ = false;
};
