// The solver thread's run loop: its states, and what it does with every failure
// that reaches it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "baselib/numerics/dmworkspace.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/replaced_file.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/mrvntls.h"
#include "engine/record/pane_release.h"
#include "engine/record/pderec.h"
#include "engine/record/plot_file.h"
#include "engine/record/runpage.h"
#include "engine/solve/pdethread.h"

using namespace control;

namespace {
const char* const kLoopEntry = "PDEThread::xrun";
}  // namespace

void PDEThread::xrun() {
  TRACE(kLoopEntry);
  std::fprintf(log_stream, "START THREAD %d %s\n", slot(), base_name.c_str());
  std::fflush(log_stream);
  fp_precision();
  platform::set_signals();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  mrvnTLS::of_thread();
  // A stack overflow in a stage must still reach the recovery point.
  platform::use_signal_stack();
  while (state_.load() != state_closed) {
    int s = state_.load();
    int next;
    try {
      next = run_pass(s);
    } catch (...) {
      // A failure while a failure was handled: the run still closes, so that its
      // page (or the console program) is never left waiting for it.
      std::printf("PDEThread: failure while handling a failure\n");
      next = s == state_close ? state_closed : state_close;
    }
    // A run over, its page kept (the GUI's), lets its files go before it is seen idle.
    if (next == state_idle && s != state_idle && s != state_starting) end_run_files();
    state_.store(next);
  }
}

int PDEThread::run_pass(int s) {
  try {
    // The poll is inside the handlers: an interrupt found here is a program error
    // like any other, and the run still goes through its stop and close states.
    int word = poll_interrupt(&control_);
    if (word == run_close) {
      control_.store(run_go);
      s = state_close;
    } else if (word == run_stop) {
      control_.store(run_go);
      s = state_stopped;
    }
    int next = s;
    if (int sig = run_armed(s, next)) {
      threadrec* rec = record();
      // The jump skipped the leaving of every function in between; cut back before the
      // text is copied, which may run out of memory.
      rec->trace->unwind_to(kLoopEntry);
      std::string at_fault = rec->trace->last_text();
      throw rt_exception(signal_text(sig), at_fault.c_str(), 1);
    }
    return next;
  } catch (const rt_exception& e) {
    record()->recovery_armed = 0;
    run_completed_ = false;
    return handle(e);
  } catch (const std::bad_alloc&) {
    record()->recovery_armed = 0;
    run_completed_ = false;
    // Said once: the close frees the problem, and a close that runs short too ends at
    // once, still with the word the program waits for.
    if (s == state_close) {
      if (state_.load() != state_closed) announce_closed();
      return state_closed;
    }
    // Said without taking memory: the problem still holds all it took.
    std::fputs(kOutOfMemory, stdout);
    std::fflush(stdout);
    log_report(kOutOfMemory);
    return state_close;
  } catch (int value) {
    record()->recovery_armed = 0;
    run_completed_ = false;
    return handle_unknown(format_text("PDEThread has caught an INT=%d exception.\nProblem will terminate.", value).c_str(),
                          false);
  } catch (...) {
    record()->recovery_armed = 0;
    run_completed_ = false;
    return handle_unknown("PDEThread has caught an unknown exception.\nProblem will terminate.", true);
  }
}

// Kept apart so that a fatal signal's jump lands in a frame holding only the record.
int PDEThread::run_armed(int s, int& next) {
  threadrec* volatile rec = record();
  if (sigsetjmp(rec->recovery, 1) != 0) return rec->last_signal;
  rec->recovery_armed = 1;
  next = dispatch(s);
  rec->recovery_armed = 0;
  return 0;
}

int PDEThread::dispatch(int s) {
  switch (s) {
    case state_starting:
      state_.store(state_idle);
      started_.signal();
      idle_state();
      return state_.load();
    case state_idle:
      idle_state();
      return state_.load();
    case state_start_run:
      start_run_state();
      return state_parse;
    case state_parse:
      return parse_state();
    case state_grid:
      frontend().post_editmode(job_, mode_plot);
      if (side_panel_) side_panel_->refresh_on();
      return stages.gridgen(problem_);
    case state_analyze:
      return stages.analyze(problem_);
    case state_solve:
      return stages.runjob(problem_);
    case state_final_plots:
      return stages.finalplots(problem_);
    case state_next_stage: {
      barrier();
      int next = stages.nextstage(problem_);
      stage_number = problem_->stage;
      // A run that stopped at the user's request (or the mesher's) did not come to its end.
      if (next == state_stopped && problem_->stoplevel.load() == 0) run_completed_ = true;
      return next;
    }
    case state_stopped:
      return stopped_state();
    case state_time_stop: {
      barrier();
      int next = stages.stop(problem_, state_time_stop);
      frontend().post_editmode(job_, mode_idle);
      return next;
    }
    case state_close:
      close_state();
      return state_closed;
    case state_batch:
      return batch_state();
    default:
      return s;
  }
}

void PDEThread::barrier() { TaskList::barrier(); }

void PDEThread::idle_state() {
  drop_unplaced_plot_file();
  frontend().post_editmode(job_, mode_idle);
  frontend().post_settabicon(job_, 0);
  if (side_panel_) side_panel_->refresh_off();
  command_.wait();
  if (side_panel_) side_panel_->refresh_on();
}

void PDEThread::start_run_state() {
  stage_number = 1;
  run_completed_ = false;
  // Curves saved for a stage the last run never reached are not this run's.
  plot::drop_histories(histories);
  if (plot_panel_) plot_panel_->post_clearplotpanel();
  // The last run's figures and its "--DONE--" go now: a rerun stopped by a script error
  // builds no panel of its own, and the old one said done.
  if (side_panel_) side_panel_->clear_from(0);
  if (names_script())
    throw rt_exception(format_text("%s is named like an output of its own run: it would be overwritten",
                                   full_path.c_str()).c_str(), 1);
  take_run_files();
  open_trace_log();
  open_logfile();
  failed_outputs.store(0);
  unconverged_stages.store(0);
  // A viewer may hold the last run's plot file open: this run's is a new file.
  open_plot_file();
  write_banner();
}

int PDEThread::parse_state() {
  frontend().post_editmode(job_, mode_run);
  frontend().post_settabicon(job_, 1);
  replace_problem(nullptr);
  replace_problem(new pderec(this, base_name, folder, stage_number, settings_.batch_child != 0));
  problem_->domain_only = domain_only.load();
  problem_->stage = stage_number;
  // A later stage gridded anew comes here with the dots of the stages before it printed.
  problem_->progress_dots = stage_number > 1 ? 1 : 0;
  stage_cpu_start_ = clock_ms(0);
  problem_->pg_stream = plot_stream();
  int next = stages.parse(problem_);
  if (next == state_stopped && option_parse_only) run_completed_ = true;
  // A script that could not be opened (gone from the disk, say) ends the run, not its page:
  // the editor's text may be the only copy left, and the page waits for it to be saved.
  if (next == state_close && page_ && !settings_.batch_child && !option_exit_when_done) next = state_idle;
  // Only a run that goes on needs workers, and only then is their count capped.
  if (next == state_grid) {
    if (!pool_) {
      pool_ = new ServiceThreadVector(settings_.workers, record()->out, log_ ? log_ : record()->err);
      run_pool_job("servicestartup", 0);
    } else {
      run_pool_job("servicestartup", 100);
    }
  }
  return next;
}

int PDEThread::stopped_state() {
  barrier();
  if (problem_ && problem_->ended_second.load() == 0) problem_->ended_second.store(clock_seconds());
  frontend().post_editmode(job_, mode_idle);
  // A run stopped in a counted step (a mesh, a review's features) counts no more: its
  // box went on showing the step at work.
  if (problem_ && problem_->progress) problem_->progress->idle();
  if (!settings_.batch_child && problem_ && problem_->stoplevel.load() > 0) log_report(" User Interrupt\n");
  // The request belongs to the run it was given in: a later run does not write over its file.
  if (restart_dump.exchange(0) && problem_) control::restart_dump(problem_);
  // The run is over: its plot file is whole and takes its name now, not at the close
  // of the page or the next run.
  if (problem_) plot_file::finish(problem_, false);
  // Runs of this script that were killed left their temporaries: no one else takes them.
  // A run refused at its start holds none of the script's files, and touches none.
  if (run_lock_.held()) replaced_file::remove_stale(folder.c_str(), base_name.c_str());
  if (pool_) {
    run_pool_job("PDEThread::pdedone", 0);
    delete_pool();
  }
  std::fflush(record()->out);
  return option_exit_when_done || settings_.batch_child ? state_close : state_idle;
}

void PDEThread::ask_end_of_batch() {
  settings_.batch_stop = 1;
  std::string question = format_text("Do you want to terminate BATCH run%c%s?", frontend().question_break(),
                                     parent_ ? parent_->base_name.c_str() : "");
  if (frontend().questionmsg("Interrupt", question.c_str(), true) && parent_) parent_->settings_.batch_stop = 1;
}

void PDEThread::close_state() {
  // Short of memory, the run still closes: what follows frees it, and the program
  // waits for the run's last word (the closed job) before it ends.
  try {
    barrier();
    frontend().post_editmode(job_, mode_idle);
    if (side_panel_) side_panel_->refresh_off();
  } catch (const std::bad_alloc&) {
  }
  // Before the close lock: the record's end waits for the GUI thread, which may be waiting
  // for that lock in the Stop menu.
  if (problem_) release_panes(*problem_);
  MutexLock lock(&close_lock_, "PdeClose");
  try {
    if (pool_) {
      run_pool_job("serviceshutdown", 0);
      delete_pool();
    }
    dmworkspace_release();
    if (settings_.batch_child) {
      if (problem_ && problem_->stoplevel.load() > 0) {
        frontend().warningmsg("Interrupt", "Program Stopped by User!");
        log_report(" User Interrupt\n");
        ask_end_of_batch();
      }
      // A run page counts the delay down in its box before the list's next entry; the
      // console program has no box and starts the next entry at once.
      if (progress_ && !settings_.batch_stop) {
        progress_->start("Delay", settings_.delay, 0);
        for (int i = 0; i < settings_.delay; ++i) {
          if (!settings_.batch_stop) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
          progress_->increment(1);
        }
      }
    }
    // The END line goes into the log before the log is closed.
    if (problem_) stages.close(problem_);
  } catch (const rt_exception& e) {
    std::fprintf(record()->out, "Close: %s\n", e.text() ? e.text() : "");
  } catch (const std::bad_alloc&) {
  }
  delete_pool();
  replace_problem(nullptr);
  // Closed after its END line: nothing more is said in it.
  close_logfile();
  end_run_files();
  announce_closed();
}

void PDEThread::announce_closed() {
  state_.store(state_closed);
  frontend().hidetab(job_);
  if (option_exit_when_done && !settings_.batch_child) frontend().post_closeall();
  frontend().post_closejob(job_, this);
}

int PDEThread::batch_state() {
  if (option_parse_only) settings_.delay = 0;
  if (settings_.batch_list.length() == 0 || settings_.batch_stop) {
    run_completed_ = !settings_.batch_stop;
    if (option_exit_when_done) return state_close;
    frontend().infomsg(product_name.c_str(), "Batch Done.");
    frontend().post_editmode(job_, mode_edit);
    return state_idle;
  }
  bstring script(settings_.batch_list[1]);
  if (frontend().post_batchjob(script.c_str(), this)) command_.wait();
  child_ = nullptr;
  settings_.batch_list.remove(1);
  return state_batch;
}

int PDEThread::handle(const rt_exception& e) {
  switch (e.kind) {
    case 2:
      return handle_system_error(e);
    case 100:
      // The run is over before its first plot: its temporary goes before the box is up.
      drop_unplaced_plot_file();
      // Without an editor to show it in, the run ends.
      return frontend().post_catch_parserror(page_, e) ? state_idle : state_close;
    case 101:
      return state_close;
    case 107:
      frontend().warningmsg("Interrupt", "Program Stopped by User!");
      return handle_user_abort(false);
    case 255:
      // Edit in a pause box: the user goes to the script, at the place the pause named.
      if (e.location()) frontend().post_show_place(page_, *e.location());
      return handle_user_abort(true);
    default:
      // Kind 1, and any kind the system does not raise, is a program error.
      return handle_program_error(e);
  }
}

int PDEThread::handle_program_error(const rt_exception& e) {
  std::string text = std::string("***** ") + (e.text() ? e.text() : "") + "\n";
  log_report(text.c_str());
  if (e.traceback()) text += e.traceback();
  frontend().start_line();
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  std::fprintf(record()->out, "%s\n", text.c_str());
  std::fflush(record()->out);
  if (settings_.batch_child || option_silent) return state_close;
  frontend().errormsg(base_name.c_str(), text.c_str());
  frontend().post_editmode(job_, mode_edit);
  return state_stopped;
}

int PDEThread::handle_system_error(const rt_exception& e) {
  ++system_errors_;
  std::string text = std::string(e.text() ? e.text() : "") + "\n";
  log_report(text.c_str());
  if (e.traceback()) text += e.traceback();
  // The file and the reason come first, on the console as in the log.
  frontend().start_line();
  std::printf("***** %s\nCatch System Error %d\n", e.text() ? e.text() : "", e.error_number);
  std::fflush(stdout);
  if (settings_.batch_child || option_silent || system_errors_ > 1) return state_close;
  frontend().errormsg(base_name.c_str(), text.c_str());
  frontend().post_editmode(job_, mode_edit);
  return state_stopped;
}

int PDEThread::handle_user_abort(bool to_editor) {
  // A stop keeps the page as it was: the plots of the stopped run are what the user looks
  // at next. Edit in a pause asked for the script.
  frontend().post_editmode(job_, to_editor ? mode_edit | mode_idle : mode_idle);
  log_report(" User Interrupt\n");
  if (!settings_.batch_child) return state_stopped;
  ask_end_of_batch();
  return state_close;
}

int PDEThread::handle_unknown(const char* text, bool to_log) {
  frontend().start_line();
  std::printf("%s\n", text);
  std::fflush(stdout);
  frontend().errormsg(nullptr, text);
  if (to_log && problem_) pdedat::log_message(problem_, text, "\n");
  return state_stopped;
}
