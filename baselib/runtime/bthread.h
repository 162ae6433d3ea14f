// Threads of the system (BThread), pool workers (ServiceThread) and the worker pool.
//
// Platform decision: BThread runs on std::thread. Each thread gets a slot of the
// thread table, its own record and a trace stack that starts as a copy of its
// creator's. Words written by another thread without a lock are std::atomic.
#pragma once
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/mutex.h"

struct threadrec;
class TBtable;

// The lock of the thread table.
Mutex& bthread_lock();

class BThread {
 public:
  BThread(FILE* out, FILE* err);
  virtual ~BThread();
  BThread(const BThread&) = delete;
  BThread& operator=(const BThread&) = delete;

  void start();
  // Waits until the thread body has returned.
  void wait();
  bool finished() const { return finished_.load(); }
  bool running() const { return started_ && !finished_.load(); }

  int slot() const { return slot_; }
  threadrec* record() const { return record_; }

 protected:
  virtual void xrun() = 0;

 private:
  void run();

  int32_t slot_ = 0;
  threadrec* record_ = nullptr;
  TBtable* trace_ = nullptr;
  std::thread thread_;
  bool started_ = false;
  std::atomic<bool> finished_{false};
};

// Task function of the pool: (data, first index, last index, worker index).
using service_task = void (*)(void* data, int first, int last, int worker);

class ServiceThread : public BThread {
 public:
  ServiceThread(Semaphore* done, FILE* out, FILE* err);
  ~ServiceThread() override;

  service_task task = nullptr;
  void* data = nullptr;
  int32_t first = 0;
  int32_t last = 0;
  int32_t index = 0;
  Semaphore start_signal{25};
  Semaphore* done;
  int32_t number = 0;
  rt_exception failure;
  const char* task_name = nullptr;

 protected:
  void xrun() override;

 private:
  int run_armed();

  sigset_t mask_;  // the worker's signal mask, restored after a fatal signal
  bool mask_taken_ = false;
};

class ServiceThreadVector {
 public:
  // A count of 0 or less is taken as 1, so that no job is ever skipped.
  ServiceThreadVector(int count, FILE* out, FILE* err, const char* name = nullptr);
  ~ServiceThreadVector();
  ServiceThreadVector(const ServiceThreadVector&) = delete;
  ServiceThreadVector& operator=(const ServiceThreadVector&) = delete;

  void dispatch(service_task task, void* data, int n, const char* job_name);
  int64_t memory_kb() const;
  int count() const { return count_; }
  ServiceThread* worker(int i) const { return workers_[i]; }

  // The items dispatch gives worker i (1..count) of a job over 1..n: a fixed
  // ascending run, empty (last < first) past the end.
  static void range_of(int n, int count, int i, int& first, int& last);

  // Runs a callable over 1..n split across the workers.
  template <class F>
  void for_ranges(int n, const char* job_name, F&& f) {
    dispatch(
        [](void* d, int first, int last, int worker) { (*static_cast<F*>(d))(first, last, worker); },
        &f, n, job_name);
  }

  // Below this much work (the elements a kernel runs over: a vector's values, a
  // matrix's entries) a job costs less on the calling thread than the hand-over to
  // the workers and back. bench/dvector_kernels_bench (BM_ShareBreakEven): a pass
  // takes about 1 ns a value on one thread, 33 us at 2^15 values; handing it to
  // four workers and back took 140-190 us on a machine loaded three times over, and
  // a worker's wake-up alone takes tens of microseconds. Above it the timing of
  // both ways decides.
  static constexpr int64_t kLeastShare = int64_t{1} << 15;

  // Runs f(first, last, worker) over 1..n in the ranges for_ranges gives, for a
  // kernel that touches nothing but its own operands and gives the same bits in
  // any ranges: the calling thread takes worker 1's range itself while the others
  // take theirs. A job of less work than kLeastShare, or one that one thread has
  // lately done quicker per value than the pool (jobs of a name and size timed
  // both ways, see pool_choice), runs whole on the calling thread as worker 1.
  template <class F>
  void share(int n, int64_t work, const char* job_name, F&& f) {
    share_job([](void* d, int first, int last, int worker) { (*static_cast<F*>(d))(first, last, worker); }, &f, n,
              work, job_name);
  }
  void share_job(service_task task, void* data, int n, int64_t work, const char* job_name);
  // Runs f(first, last, worker) over 1..n on every worker as for_ranges does, the
  // calling thread taking worker 1's range itself: for a job whose workers wait on
  // each other, which must always run on the pool; it wakes one worker fewer, and
  // the caller, already running, needs no wake-up at the end.
  template <class F>
  void with_caller(int n, const char* job_name, F&& f) {
    auto task = [](void* d, int first, int last, int worker) { (*static_cast<F*>(d))(first, last, worker); };
    if (count_ < 2) task(&f, 1, n, 1);
    else run_shared(task, &f, n, job_name);
  }
  // The jobs handed to the workers so far (dispatch, and share where it shared).
  int64_t jobs() const { return jobs_; }

 private:
  void shutdown();
  // Workers from..count take their ranges of the job; take_back waits for them
  // and keeps the last failure, raise_failure throws it.
  void hand_out(service_task task, void* data, int n, const char* job_name, int from);
  void take_back(int from);
  void raise_failure();
  // share's hand-over: workers 2..count take their ranges, the caller range 1.
  void run_shared(service_task task, void* data, int n, const char* job_name);
  struct share_choices;

  int32_t count_;
  int32_t slots_ = 0;  // places in workers_ and logs_
  ServiceThread** workers_;
  Semaphore done_;
  char* name_ = nullptr;
  FILE** logs_ = nullptr;
  rt_exception failure_;
  int64_t jobs_ = 0;
  share_choices* choices_ = nullptr;
};
