// Named recursive locks, scoped locking and the counting semaphore of hand-overs.
//
// Platform decision: these sit on the C++ standard library. Mutex is recursive
// and records the holder's name, owner slot and a contention count. Semaphore is
// our own (mutex, condition variable, counter capped at its capacity, starting
// fully taken), because std::counting_semaphore leaves a release past its
// maximum undefined, while here such a release must simply be lost.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "baselib/runtime/spin_budget.h"

class Mutex {
 public:
  Mutex() = default;
  virtual ~Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  int lock(const char* name);
  void unlock();
  int trylock(const char* name);
  void report(FILE* stream);

  const char* holder() const { return holder_.load(); }
  int contention() const { return contention_.load(); }
  int owner() const { return owner_.load(); }

 private:
  std::recursive_mutex base_;
  std::atomic<const char*> holder_{nullptr};
  std::atomic<int32_t> contention_{0};
  std::atomic<int32_t> owner_{-1};
};

class MutexLock {
 public:
  MutexLock(Mutex* m, const char* name);
  ~MutexLock();
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* mutex_;
};

class Semaphore {
 public:
  explicit Semaphore(int capacity = 25);
  virtual ~Semaphore() = default;
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Blocks while every unit is taken, then takes one.
  void wait();
  // Frees one unit; when none is taken the signal is lost.
  void signal();
  // Waits at most the given time; true when a unit was taken.
  bool wait_for_ms(int ms);
  int capacity() const { return capacity_; }
  int available() const { return available_.load(); }
  // How long the next wait spins before it sleeps, in microseconds (it adapts).
  int spin_micros() const { return spin_.micros(); }

  uint32_t tag = 0x53454d;  // "SEM"

 private:
  bool try_take();

  // The count lives in an atomic so that a hand-over between running threads
  // (the worker pool's dispatch) costs no sleep: a waiter spins briefly before
  // it blocks, and a signal takes the lock only when someone sleeps.
  std::atomic<int> available_{0};
  std::atomic<int> sleepers_{0};
  spin_budget spin_;
  std::mutex m_;
  std::condition_variable cv_;
  int capacity_;
};
