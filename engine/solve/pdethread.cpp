// The solver thread's construction and teardown, its names, logs and list, batch
// children, and the jobs its workers run when a problem record comes and goes.
#include "engine/solve/pdethread.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "baselib/numerics/dmworkspace.h"
#include "baselib/runtime/console_out.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/mrvntls.h"
#include "engine/record/pderec.h"
#include "engine/solve/engine_seams.h"

namespace {

Mutex& list_lock() {
  static Mutex* lock = new Mutex();  // lives for the whole process
  return *lock;
}
PDEThread* list_head = nullptr;

// The beginnings of the run's own outputs, as the run writes them: the log's banner up
// to the version, which a log of another version has too.
std::string log_head() {
  std::string banner = std::string(version_banner.c_str()) + "\n";
  const size_t version = banner.find(" Version ");
  return version == std::string::npos ? banner : banner.substr(0, version + 9);
}
const char* const kTraceHead = "\n====";

}  // namespace

bool holds_other_data(const char* path, const std::string& head, size_t at) {
  // Only a regular file is read: a pipe or a device named as an output is written
  // through, and reading it could wait for ever.
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::string bytes(at + head.size(), '\0');
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // Cut short as it was written (a full disk, a killed run), an output may end anywhere.
  if (got <= at) return false;
  return bytes.compare(at, got - at, head, 0, got - at) != 0;
}

PDEThread::PDEThread(const bstring& path, void* job) : BThread(log_stream, log_stream), job_(job) {
  install_engine_seams();
  start_second_.store(static_cast<int64_t>(std::time(nullptr)));
  setpdename(path.c_str());
  // The trace log is opened by each run once it holds the script's files: a page
  // opened (or a listing written) while another run of the script goes on touches none.
  trace_name.concat(folder.c_str(), base_name.c_str(), ".dbg");
  {
    MutexLock lock(&list_lock(), "PDEThread::list");
    if (!list_head) {
      list_head = this;
    } else {
      PDEThread* last = list_head;
      while (last->next_) last = last->next_;
      last->next_ = this;
      previous_ = last;
    }
  }
  try {
    start();
  } catch (const std::system_error&) {
    // A thread the system cannot start (no room for its stack, no thread left) is a
    // shortage of memory like any other; the thread that never ran leaves no trace.
    unlist();
    close_trace_log();
    throw std::bad_alloc();
  }
  started_.wait();
}

void PDEThread::unlist() {
  MutexLock lock(&list_lock(), "PDEThread::list");
  if (previous_)
    previous_->next_ = next_;
  else if (list_head == this)
    list_head = next_;
  if (next_) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
}

void PDEThread::open_trace_log() {
  trace_name.concat(folder.c_str(), base_name.c_str(), ".dbg");
  // A file of the user's of that name is never opened for writing.
  const bool other_data = holds_other_data(trace_name.c_str(), kTraceHead);
  // A page's later runs go on in the file of its first.
  trace_ = other_data ? nullptr : std::fopen(trace_name.c_str(), traced_before_ ? "a" : "w");
  if (other_data) {
    frontend().warningmsg("Error", format_text("Trace Log %s holds no trace of a run: it was left as it was, and "
                                               "the trace goes to the start-up log", trace_name.c_str()).c_str());
  } else if (trace_) {
    traced_before_ = true;
    record()->out = trace_;
    record()->err = trace_;
  } else {
    // The thread writes to the start-up log instead.
    frontend().warningmsg("Error", format_text("Failed to open %s!", trace_name.c_str()).c_str());
  }
}

void PDEThread::end_run_files() {
  {
    MutexLock lock(&log_lock_, "PDEThread::log");
    // A run over without its close (a page that stays open) ends its log now: the next
    // run of the script, from any page or program, may replace it at once.
    if (log_ && !settings_.batch_child) {
      std::fputs(control::end_line().c_str(), log_);
      std::fflush(log_);
    }
  }
  close_logfile();
  close_trace_log();
  run_lock_.release();
}

void PDEThread::close_trace_log() {
  if (!trace_) return;
  // A trace log that nothing was written to is not kept.
  if (std::fflush(trace_) == 0) {
    long written = std::ftell(trace_);
    std::fclose(trace_);
    if (written == 0) std::remove(trace_name.c_str());
  } else {
    std::fclose(trace_);
  }
  trace_ = nullptr;
  record()->out = log_stream;
  record()->err = log_stream;
}

void PDEThread::replace_problem(pderec* next) {
  pderec* old = nullptr;
  {
    MutexLock lock(&close_lock_, "PdeProblem");
    old = problem_;
    std::atomic_ref<pderec*>(problem_).store(next);
  }
  delete old;
}

PDEThread::~PDEThread() {
  require_gui_thread("PDEThread::Destruct");
  wait();
  delete_pool();
  delete problem_;
  problem_ = nullptr;
  discard_plot_file();
  plot::drop_histories(histories);
  close_logfile();
  close_trace_log();
  run_lock_.release();
  settings_.remove_deleted(folder.c_str(), base_name.c_str());
  unlist();
  MutexLock lock(&list_lock(), "PDEThread::list");
  if (parent_ && parent_->child_ == this) parent_->child_ = nullptr;
}

PDEThread* PDEThread::of(pderec* p) { return p ? dynamic_cast<PDEThread*>(p->owner) : nullptr; }

PDEThread* PDEThread::first() {
  MutexLock lock(&list_lock(), "PDEThread::list");
  return list_head;
}

int PDEThread::count() {
  MutexLock lock(&list_lock(), "PDEThread::list");
  int n = 0;
  for (PDEThread* t = list_head; t; t = t->next_) ++n;
  return n;
}

void PDEThread::setpdename(const char* path) {
  TRACE("PDEThread::setpdename");
  bstring trimmed(path ? path : "");
  trimmed.trim();
  split_path(trimmed.c_str(), folder, base_name, extension, '/');
  if (folder.empty()) {
    char here[4096];
    platform::current_dir(here, sizeof here);
    folder.assign(here);
  }
  full_path.concat(folder.c_str(), base_name.c_str(), extension.c_str());
  plot_name.concat(folder.c_str(), base_name.c_str(), ".pg6");
  log_name.concat(folder.c_str(), base_name.c_str(), ".log");
}

bool PDEThread::names_script() const {
  for (const bstring* output : {&log_name, &plot_name, &trace_name})
    if (std::strcmp(output->c_str(), full_path.c_str()) == 0) return true;
  return false;
}

void PDEThread::open_logfile() {
  TRACE("PDEThread::open_logfile");
  MutexLock lock(&log_lock_, "PDEThread::log");
  if (settings_.batch_child) {
    log_ = parent_ ? parent_->log_ : nullptr;
  } else {
    // A page run again starts a new log; the last run's is not left open.
    if (log_) std::fclose(log_);
    log_ = nullptr;
    record()->err = record()->out;
    if (holds_other_data(log_name.c_str(), log_head())) {
      std::string text = format_text("Can't Open Log File %s\nThe file holds no log of a run: it was left as it was."
                                     " Rename it or the script", log_name.c_str());
      std::snprintf(record()->message, threadrec::kMessageSize, "%s", text.c_str());
      throw rt_exception(text.c_str(), "", 1);
    }
    // Emptied, then written from its end on: no line goes in at an offset of an older file.
    log_ = std::fopen(log_name.c_str(), "w");
    if (log_ && std::fclose(log_) == 0)
      log_ = std::fopen(log_name.c_str(), "a");
    else
      log_ = nullptr;
    if (!log_) {
      // The user's folder or file, not the program, is at fault: say which and why.
      const int error = errno;
      std::string text = format_text("Can't Open Log File %s\n%s", log_name.c_str(), std::strerror(error));
      if (error == EACCES || error == EROFS)
        text += format_text("\nProblem folder %s is not writable\n Use Save_As to move to a writable folder",
                            folder.c_str());
      std::snprintf(record()->message, threadrec::kMessageSize, "%s", text.c_str());
      throw rt_exception(text.c_str(), "", 1);
    }
    console_noted_.store(false);
    log_stopped_ = false;
    std::fprintf(log_, "%s\n", version_banner.c_str());
    std::fputs("(Times listed are wall-clock times, not charged CPU).\n", log_);
  }
  if (log_) {
    record()->err = log_;
    std::fflush(log_);
  }
}

void PDEThread::take_run_files() {
  // A batch child writes into its parent's log but owns its own trace log and plot file.
  if (run_lock_.take(log_name.c_str()) != file_lock::held_elsewhere) return;
  std::string text = format_text("Log File %s is in use by another run of %s%s\nLet that run end, or stop it, first",
                                 log_name.c_str(), base_name.c_str(), extension.c_str());
  std::snprintf(record()->message, threadrec::kMessageSize, "%s", text.c_str());
  throw rt_exception(text.c_str(), "", 1);
}

void PDEThread::close_logfile() {
  MutexLock lock(&log_lock_, "PDEThread::log");
  if (log_ && !settings_.batch_child) std::fclose(log_);
  log_ = nullptr;
  // Whatever is still reported goes to the trace log, never to a closed stream.
  record()->err = record()->out;
}

int64_t PDEThread::clock_seconds() const { return static_cast<int64_t>(std::time(nullptr)); }

void PDEThread::restart_clock() { start_second_.store(clock_seconds()); }

void PDEThread::mark_run_start() {
  run_companion_ = 0;
  run_wall_start_ = clock_seconds();
}

void PDEThread::write_log_prefix() {
  long elapsed = static_cast<long>(clock_seconds() - start_second_.load());
  if (elapsed < 0) elapsed = 0;
  // Nothing allocated: the line that says memory ran out goes this way too.
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, " +%02ld:%02ld:%02ld| ", elapsed / 3600, (elapsed / 60) % 60, elapsed % 60);
  std::fputs(prefix, log_);
}

void PDEThread::note_lost_console() {
  const int error = console_out::lost();
  if (!error) return;
  // Said once in each log: a batch child writes into the log of its first parent.
  PDEThread* owner = this;
  while (owner->settings_.batch_child && owner->parent_) owner = owner->parent_;
  if (owner->console_noted_.exchange(true)) return;
  write_log_prefix();
  std::fprintf(log_, "Console lost (%s): the run goes on without console output\n", std::strerror(error));
}

void PDEThread::log_elapsed_time(const char* text, const char* text2) {
  MutexLock lock(&log_lock_, "PDEThread::log");
  if (!log_ || log_stopped_) return;
  note_lost_console();
  write_log_prefix();
  if (text) std::fputs(text, log_);
  if (text2) std::fputs(text2, log_);
  if (text2) std::fflush(log_);
}

void PDEThread::log_signal_stop(int signal) {
  const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : nullptr;
  const std::string stopped = name ? format_text("Stopped by %s\n", name) : format_text("Stopped by signal %d\n", signal);
  MutexLock list(&list_lock(), "PDEThread::list");
  for (PDEThread* t = list_head; t; t = t->next_) {
    // A batch child writes into its parent's log, which says it once.
    if (t->settings_.batch_child) continue;
    MutexLock lock(&t->log_lock_, "PDEThread::log");
    if (!t->log_) continue;
    t->write_log_prefix();
    std::fputs(stopped.c_str(), t->log_);
    t->write_log_prefix();
    std::fputs("--STOP--\n", t->log_);
    std::fflush(t->log_);
    t->log_stopped_ = true;
  }
}

void PDEThread::log_report(const char* text) {
  log_elapsed_time(text, nullptr);
  MutexLock lock(&log_lock_, "PDEThread::log");
  if (log_) std::fflush(log_);
}

void PDEThread::log_text(const char* text) {
  MutexLock lock(&log_lock_, "PDEThread::log");
  if (!log_ || log_stopped_) return;
  note_lost_console();
  if (text) std::fputs(text, log_);
  std::fflush(log_);
}

int PDEThread::log_write_error() {
  MutexLock lock(&log_lock_, "PDEThread::log");
  // A batch child writes into its parent's log, which the parent answers for.
  if (!log_ || settings_.batch_child) return 0;
  errno = 0;
  if (std::fflush(log_) == 0 && !std::ferror(log_)) return 0;
  if (errno == 0) {
    // An earlier write failed, its reason gone: one more byte gives it again.
    std::clearerr(log_);
    std::fputc('\n', log_);
    if (std::fflush(log_) == 0) return 0;
  }
  return errno ? errno : EIO;
}

void PDEThread::attach_page(void* page, PDEPanel* plots, SidePanel* side, Progress* box) {
  page_ = page;
  plot_panel_ = plots;
  side_panel_ = side;
  progress_ = box;
}

void PDEThread::request_run(int domain_review) {
  domain_only.store(static_cast<uint8_t>(domain_review ? 1 : 0));
  state_.store(control::state_start_run);
  control_.store(run_go);
  command_.signal();
}

void PDEThread::request_close() {
  control_.store(run_close);
  if (state_.load() == control::state_idle) command_.signal();
}

void PDEThread::start_batch_slave(PDEThread* parent, const char* script) {
  TRACE("PDEThread::start_batch_slave");
  if (!is_current_thread(gui_thread_slot)) {
    TaskList::sync_call(30, const_cast<char*>(script), 0, parent);
    return;
  }
  PDEThread* child = nullptr;
  try {
    child = new PDEThread(bstring(script), nullptr);
  } catch (const std::bad_alloc&) {
    // No child: the batch ends here, and its parent, waiting for the child's end, goes on.
    std::fputs(kOutOfMemory, stdout);
    std::fflush(stdout);
    parent->log_report(kOutOfMemory);
    parent->settings_.batch_stop = 1;
    parent->release_command();
    return;
  }
  child->start_as_batch_child(parent);
}

void PDEThread::start_as_batch_child(PDEThread* parent) {
  settings_.batch_child = 1;
  settings_.delay = parent->settings_.delay;
  parent_ = parent;
  parent->child_ = this;
  state_.store(control::state_start_run);
  while (!running()) {
    std::printf("Batch slave is not running!\n");
    std::this_thread::yield();
  }
  command_.signal();
}

void PDEThread::write_banner() {
  FILE* out = record()->out;
  std::string rule(64, '=');
  timerec now;
  bstring date;
  now.stamp_text(date);
  std::fprintf(out, "\n%s\n", rule.c_str());
  std::fprintf(out, "===  %s  %s\n", product_title.c_str(), platform_text.c_str());
  std::fprintf(out, "===  %s%s%s %s\n", folder.c_str(), base_name.c_str(), extension.c_str(), date.c_str());
  std::fprintf(out, "%s\n", rule.c_str());
  std::fflush(out);
}

namespace {

// Each worker binds its engine record (made when it has none) to the new problem.
void service_startup(void* data, int, int, int) {
  TRACE("PDEThread::servicestartup");
  auto* p = static_cast<pderec*>(data);
  mrvnTLS* engine = mrvnTLS::of_thread();
  engine->bind(p);
  for (evaluator& e : engine->evaluators) e.set_quadrature(p->dimension, p->ORDER);
}

// Each worker lets go of what it made for the run.
void service_done(void*, int, int, int) {
  TRACE("PDEThread::pdedone");
  threadrec* r = thread_record();
  delete r->engine;
  r->engine = nullptr;
  dmworkspace_release();
}

}  // namespace

void PDEThread::run_pool_job(const char* name, int count) {
  if (!pool_) return;
  bool startup = std::string(name) == "servicestartup";
  pool_->dispatch(startup ? service_startup : service_done, problem_, count, name);
}

void PDEThread::delete_pool() {
  delete pool_;
  pool_ = nullptr;
}
