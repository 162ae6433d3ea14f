// BThread slot handling, the worker loop with signal recovery, and pool dispatch.
#include "baselib/runtime/bthread.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "baselib/runtime/platform.h"
#include "baselib/runtime/pool_choice.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

Mutex& bthread_lock() {
  static Mutex* m = new Mutex();  // outlives every thread
  return *m;
}

BThread::BThread(FILE* out, FILE* err) {
  MutexLock lock(&bthread_lock(), "Bthread");
  TBtable* mine = thread_trace();
  int slot = thread_table::take_slot();
  try {
    trace_ = mine ? new TBtable(*mine) : new TBtable();
    record_ = new threadrec(out, err, trace_, slot);
  } catch (...) {
    // Short of memory the thread is not made, and its slot is free for the next.
    delete trace_;
    trace_ = nullptr;
    thread_table::release(slot);
    throw;
  }
  slot_ = slot;
  thread_table::bind(slot, record_);
  trace_->set_slot(slot);
}

BThread::~BThread() {
  wait();
  MutexLock lock(&bthread_lock(), "Bthread");
  delete trace_;
  delete record_;
  thread_table::release(slot_);
}

namespace {
// Every thread gets a stack of a known size, whatever the shell's limit: under
// "ulimit -s unlimited" the system gives a new thread 2 MB, under a small limit less,
// and a script that ran with the usual 8 MB stopped at a memory fault.
void size_thread_stacks() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr size_t kLeast = size_t{8} << 20;
    size_t size = kLeast;
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > kLeast)
      size = static_cast<size_t>(limit.rlim_cur);
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0) return;
    if (pthread_attr_setstacksize(&attr, size) == 0) pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
  });
}
}  // namespace

void BThread::start() {
  if (started_) return;
  started_ = true;
  size_thread_stacks();
  thread_ = std::thread([this] { run(); });
}

void BThread::wait() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void BThread::run() {
  thread_table::set_running(slot_);
  platform::set_signals();
  try {
    xrun();
  } catch (const rt_exception& e) {
    // A thread body should handle its own failures; one that escapes is
    // recorded instead of ending the process.
    std::fprintf(thread_out(), "Thread %d ended by exception: %s\n%s\n", slot_,
                 e.text() ? e.text() : "", e.traceback() ? e.traceback() : "");
  } catch (...) {
    std::fprintf(thread_out(), "Thread %d ended by an unknown exception\n", slot_);
  }
  try {
    run_thread_exit_hooks();
  } catch (...) {
  }
  thread_table::set_ended(slot_);
  finished_.store(true);
}

ServiceThread::ServiceThread(Semaphore* d, FILE* out, FILE* err) : BThread(out, err), done(d) {}

ServiceThread::~ServiceThread() { wait(); }

namespace {
const char* const kWorkerEntry = "ServiceThread::xrun";

// A task that ran out of memory: said by the caller, since saying it here takes memory.
// Marked, and told apart, without taking any.
void set_out_of_memory(rt_exception& failure) {
  failure.clear();
  failure.kind = 2;
  failure.error_number = ENOMEM;
}

bool out_of_memory(const rt_exception& failure) {
  return failure.kind == 2 && failure.error_number == ENOMEM && !failure.text();
}
}  // namespace

// Runs the task under an armed recovery point; 0, or the number of the fatal
// signal that jumped back. Kept apart so that the jump lands in a frame that
// holds nothing but the record pointer. The point does not save the signal
// mask, which costs a system call on every task: the worker's mask, taken
// once, is put back after a jump instead, so that the signal handled is
// unblocked for the next fault.
__attribute__((noinline)) int ServiceThread::run_armed() {
  threadrec* volatile rec = record();
  platform::use_signal_stack();
  if (!mask_taken_) {
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
    mask_taken_ = true;
  }
  if (sigsetjmp(rec->recovery, 0) != 0) {
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    return rec->last_signal;
  }
  rec->recovery_armed = 1;
  task(data, first, last, index);
  rec->recovery_armed = 0;
  return 0;
}

void ServiceThread::xrun() {
  TRACE(kWorkerEntry);
  threadrec* rec = record();
  for (;;) {
    start_signal.wait();
    if (task == nullptr) {
      done->signal();
      return;
    }
    try {
      if (int sig = run_armed()) {
        // The jump skipped the leaving of every function in between; cut back before
        // the text is copied, which may run out of memory.
        rec->trace->unwind_to(kWorkerEntry);
        std::string at_fault = rec->trace->last_text();
        throw rt_exception(signal_text(sig), at_fault.c_str(), 1);
      }
    } catch (const rt_exception& e) {
      rec->recovery_armed = 0;
      failure = e;
    } catch (const std::bad_alloc&) {
      rec->recovery_armed = 0;
      set_out_of_memory(failure);
    } catch (...) {
      // Anything else still fails the dispatch: it is never dropped.
      rec->recovery_armed = 0;
      try {
        std::string tb = rec->trace->traceback(10);
        std::string text = format_text("ServiceThread (%s%d) Caught Anonymous Exception", task_name ? task_name : "",
                                       number);
        failure = rt_exception(text.c_str(), tb.c_str(), 1);
      } catch (const std::bad_alloc&) {
        set_out_of_memory(failure);
      }
    }
    // Always, or the dispatch waits for this worker for good.
    done->signal();
  }
}

// The choices of share, one for each job name and size (a power of two of work):
// a kernel's time per value varies with its size, from the cache it runs in.
struct ServiceThreadVector::share_choices {
  static constexpr int kSlots = 64;
  const char* names[kSlots] = {};
  int sizes[kSlots] = {};
  pool_choice choices[kSlots];
  pool_choice spare;  // for the jobs past a full table

  pool_choice& of(const char* name, int64_t work) {
    const int size = 63 - __builtin_clzll(static_cast<unsigned long long>(work));
    const auto start = static_cast<size_t>((reinterpret_cast<std::uintptr_t>(name) >> 3) + 31 * size);
    for (int k = 0; k < kSlots; ++k) {
      const size_t s = (start + k) % kSlots;
      if (names[s] == name && sizes[s] == size) return choices[s];
      if (!names[s]) {
        names[s] = name;
        sizes[s] = size;
        return choices[s];
      }
    }
    return spare;
  }
};

ServiceThreadVector::ServiceThreadVector(int count, FILE* out, FILE* err, const char* name)
    : count_(count > 0 ? count : 1), done_(count > 25 ? count : 25) {
  choices_ = new share_choices();
  if (name) {
    size_t n = std::strlen(name);
    name_ = static_cast<char*>(std::malloc(n + 1));
    if (!name_) throw std::bad_alloc();
    std::memcpy(name_, name, n + 1);
  }
  slots_ = count_;
  workers_ = new ServiceThread*[count_ + 1]();
  logs_ = new FILE*[count_ + 1]();
  int made = 0;
  // Ends the workers already running, and the one made but never started.
  const auto end_started = [this, &made] {
    if (made < count_ && workers_[made + 1]) {
      delete workers_[made + 1];
      workers_[made + 1] = nullptr;
    }
    count_ = made;
    shutdown();
  };
  try {
    for (int i = 1; i <= count_; ++i) {
      FILE* wout = out;
      if (name_) {
        std::string path = format_text("%s_thread%d.dbg", name_, i);
        logs_[i] = std::fopen(path.c_str(), "w");
        if (logs_[i]) wout = logs_[i];  // without its own log the worker writes to the given stream
      }
      workers_[i] = new ServiceThread(&done_, wout, err);
      workers_[i]->number = i;
      workers_[i]->index = i;
      workers_[i]->start();
      made = i;
    }
  } catch (const std::system_error&) {
    // A thread the system cannot start (no room for its stack): a shortage of memory
    // like any other.
    end_started();
    throw std::bad_alloc();
  } catch (...) {
    // No slot left for a worker: end the ones already running before giving up.
    end_started();
    throw;
  }
}

void ServiceThreadVector::shutdown() {
  try {
    dispatch(nullptr, nullptr, 0, "NoName");
  } catch (...) {
  }
  for (int i = 1; i <= count_; ++i) {
    workers_[i]->wait();
    delete workers_[i];
  }
  for (int i = 1; i <= slots_; ++i)
    if (logs_[i]) std::fclose(logs_[i]);
  delete[] workers_;
  delete[] logs_;
  workers_ = nullptr;
  logs_ = nullptr;
  std::free(name_);
  name_ = nullptr;
  delete choices_;
  choices_ = nullptr;
}

ServiceThreadVector::~ServiceThreadVector() { shutdown(); }

void ServiceThreadVector::range_of(int n, int count, int i, int& first, int& last) {
  // 64-bit, so that first + chunk cannot overflow for n near the top of the int range.
  const int64_t chunk = count > 0 ? n / count : n;
  const int64_t from = 1 + (i - 1) * (chunk + 1);
  const int64_t to = from + chunk < n ? from + chunk : n;
  first = static_cast<int>(from > n ? n + 1 : from);
  last = static_cast<int>(to < first - 1 ? first - 1 : to);
}

void ServiceThreadVector::hand_out(service_task task, void* data, int n, const char* job_name, int from) {
  failure_.clear();
  ++jobs_;
  for (int i = from; i <= count_; ++i) {
    ServiceThread* w = workers_[i];
    int first = 0, last = 0;
    range_of(n, count_, i, first, last);
    w->number = i;
    w->index = i;
    w->task_name = job_name;
    w->task = task;
    w->data = data;
    w->first = first;
    w->last = last;
    w->start_signal.signal();
  }
}

void ServiceThreadVector::take_back(int from) {
  for (int i = from; i <= count_; ++i) done_.wait();
  for (int i = from; i <= count_; ++i) {
    if (workers_[i]->failure.kind > 0) {
      failure_ = workers_[i]->failure;
      workers_[i]->failure.clear();
    }
  }
}

void ServiceThreadVector::dispatch(service_task task, void* data, int n, const char* job_name) {
  failure_.clear();
  if (count_ <= 0) return;
  hand_out(task, data, n, job_name, 1);
  take_back(1);
  raise_failure();
}

void ServiceThreadVector::run_shared(service_task task, void* data, int n, const char* job_name) {
  hand_out(task, data, n, job_name, 2);
  int first = 0, last = 0;
  range_of(n, count_, 1, first, last);
  // The caller's own failure waits for the workers, who still read the job's data.
  std::exception_ptr own;
  try {
    task(data, first, last, 1);
  } catch (...) {
    own = std::current_exception();
  }
  take_back(2);
  // As in dispatch, the highest-numbered failure wins: a worker's over the caller's.
  if (own && failure_.kind == 0) std::rethrow_exception(own);
  raise_failure();
}

void ServiceThreadVector::share_job(service_task task, void* data, int n, int64_t work, const char* job_name) {
  if (count_ < 2 || work < kLeastShare || n < count_) {
    task(data, 1, n, 1);
    return;
  }
  pool_choice& choice = choices_->of(job_name, work);
  const bool pooled = choice.pooled();
  const auto start = std::chrono::steady_clock::now();
  if (pooled) run_shared(task, data, n, job_name);
  else task(data, 1, n, 1);
  choice.took(pooled, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(work));
}

void ServiceThreadVector::raise_failure() {
  if (failure_.kind > 0 && out_of_memory(failure_)) {
    failure_.clear();
    throw std::bad_alloc();
  }
  if (failure_.kind > 0) {
    rt_exception copy = failure_;
    throw copy;
  }
}

int64_t ServiceThreadVector::memory_kb() const {
  int64_t total = 0;
  for (int i = 1; i <= count_; ++i) total += workers_[i]->record()->allocated_bytes;
  return total >> 10;
}
