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

 private:
  void shutdown();

  int32_t count_;
  int32_t slots_ = 0;  // places in workers_ and logs_
  ServiceThread** workers_;
  Semaphore done_;
  char* name_ = nullptr;
  FILE** logs_ = nullptr;
  rt_exception failure_;
};
