// What a problem record needs of the solver thread that owns it: the run-control
// word, the run's clock, the worker count, the problem log, the plot-file stream,
// the random generator and the widgets of its run page.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

class bfilio;
class ServiceThreadVector;
class ranfgen;
class run_settings;
class SidePanel;
class Progress;
class PDEPanel;

// Run-control words: 0 run, 1 pause, 2 interrupt, 3 close, 4 stop.
enum run_control : int { run_go = 0, run_pause = 1, run_interrupt = 2, run_close = 3, run_stop = 4 };

class pdeowner {
 public:
  virtual ~pdeowner() = default;

  // The word the GUI writes without a lock; null when the thread has none.
  virtual std::atomic<int>* control_word() = 0;
  // Start of the run and the current time, in whole seconds.
  virtual int64_t start_second() const = 0;
  virtual int64_t clock_seconds() const = 0;
  // The last elapsed second shown: one writer per second wins the exchange.
  virtual std::atomic<int64_t>& last_shown() = 0;
  virtual int workers() const = 0;
  // The worker pool of the run; null when the owner has none (the caller does the work).
  virtual ServiceThreadVector* pool() const { return nullptr; }
  // Writes " +%s| " with the elapsed time, then the texts (either may be null); the
  // second text is followed by a flush. No line end is added.
  virtual void log_elapsed_time(const char* text, const char* text2) = 0;
  // Writes the text to the problem log as it is and flushes; nothing when no log is open.
  virtual void log_text(const char* text) { (void)text; }
  // The reason (an errno value) the problem log could not take what was written to it;
  // 0 when it took everything or there is none.
  virtual int log_write_error() { return 0; }
  // Report lines count their time from now on (each parse of a stage).
  virtual void restart_clock() {}
  // The plot-file stream, null when none is open.
  virtual bfilio* plot_stream() = 0;
  // A run writes its plot file under a temporary of its name until it ends, so that
  // the name holds the last run's whole file until this run's is whole.
  // The file is whole up to here: its header, or a group of plots with its end mark.
  virtual void plot_file_whole() {}
  // The run has ended and its file is closed: the temporary takes the file's place,
  // cut back to its last whole group, when the run wrote a group of plots or is done
  // (`done`); else it is removed and the last run's file stays. False with errno
  // where it cannot take its place.
  virtual bool place_plot_file(bool done) {
    (void)done;
    return true;
  }
  // Removes a temporary that never took the file's place; false when there is none.
  virtual bool discard_plot_file() { return false; }
  // The temporary that discard_plot_file could not remove (its folder made read-only),
  // which holds what the run wrote of its plot file; empty when none was left.
  virtual std::string plot_part_left() const { return std::string(); }
  // Shared by the thread and its workers; its draws are serialised.
  virtual ranfgen& random() = 0;

  // What SELECT and DELETE set on the thread; null when the owner keeps none.
  virtual run_settings* settings() { return nullptr; }

  // Outputs of this run that could not be written whole: the run does not end as done
  // while there are any.
  std::atomic<int> failed_outputs{0};
  // Stages of this run whose solution did not converge: the run writes its outputs but
  // does not end as done.
  std::atomic<int> unconverged_stages{0};

  // The run page and its widgets; the console program has none.
  virtual void* page() { return nullptr; }
  virtual PDEPanel* plot_panel() { return nullptr; }
  virtual SidePanel* side_panel() { return nullptr; }
  virtual Progress* progress() { return nullptr; }
};
