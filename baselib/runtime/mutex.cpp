// Mutex, MutexLock and Semaphore on the standard library.
#include "baselib/runtime/mutex.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "baselib/runtime/threadrec.h"

int Mutex::lock(const char* name) {
  if (holder_.load() != nullptr) contention_.fetch_add(1);
  int slot = current_thread_slot();
  base_.lock();
  holder_.store(name);
  owner_.store(slot);
  return 1;
}

void Mutex::unlock() {
  int c = contention_.load();
  while (c > 0 && !contention_.compare_exchange_weak(c, c - 1)) {
  }
  holder_.store(nullptr);
  owner_.store(-1);
  base_.unlock();
}

int Mutex::trylock(const char* name) {
  if (!base_.try_lock()) return 0;
  holder_.store(name);
  return 1;
}

void Mutex::report(FILE* stream) {
  std::fprintf(stream, "TryLock %p is ", static_cast<void*>(this));
  if (trylock("Anon")) {
    std::fprintf(stream, "Free\n");
    unlock();
  } else {
    const char* h = holder_.load();
    std::fprintf(stream, "Held by %s\n", h ? h : "(null)");
  }
}

MutexLock::MutexLock(Mutex* m, const char* name) : mutex_(m) {
  if (mutex_) mutex_->lock(name);
}

MutexLock::~MutexLock() {
  if (mutex_) mutex_->unlock();
}

Semaphore::Semaphore(int capacity) : capacity_(capacity > 0 ? capacity : 1) {}

namespace {

// Signals under way, counted outside the semaphores in stripes chosen by
// address: a waiter may end its semaphore (a hand-over one on its stack) as
// soon as its wait returns, while the signal that freed its unit may still be
// testing for sleepers. A stripe shared by two semaphores only makes a waiter
// wait for a signal that is nearly done anyway.
struct alignas(64) signal_stripe {
  std::atomic<int> count{0};
};
signal_stripe signal_stripes[64];

signal_stripe& stripe_of(const Semaphore* s) {
  auto a = reinterpret_cast<std::uintptr_t>(s);
  return signal_stripes[(a >> 6 ^ a >> 12) & 63];
}

// A signal announces itself before it frees a unit, so a waiter that took that
// unit sees it here; called with no lock held, as the signal may need one.
void wait_for_signals(const Semaphore* s) {
  std::atomic<int>& under_way = stripe_of(s).count;
  while (under_way.load() > 0) std::this_thread::yield();
}

}  // namespace

bool Semaphore::try_take() {
  int a = available_.load();
  while (a > 0)
    if (available_.compare_exchange_weak(a, a - 1)) return true;
  return false;
}

void Semaphore::wait() {
  // The spin catches a hand-over between running threads, so that the pool's
  // workers, handed one kernel after another by the solver, are caught running
  // instead of woken each time.
  bool taken = try_take() || spin_.spin([this] { return try_take(); });
  if (!taken) {
    std::unique_lock<std::mutex> lk(m_);
    sleepers_.fetch_add(1);
    cv_.wait(lk, [this] { return try_take(); });
    sleepers_.fetch_sub(1);
  }
  wait_for_signals(this);
}

bool Semaphore::wait_for_ms(int ms) {
  bool got = try_take();
  if (!got) {
    std::unique_lock<std::mutex> lk(m_);
    sleepers_.fetch_add(1);
    got = cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return try_take(); });
    sleepers_.fetch_sub(1);
  }
  if (got) wait_for_signals(this);
  return got;
}

void Semaphore::signal() {
  std::atomic<int>& under_way = stripe_of(this).count;
  under_way.fetch_add(1);
  int a = available_.load();
  do {
    if (a >= capacity_) {
      under_way.fetch_sub(1);
      return;
    }
  } while (!available_.compare_exchange_weak(a, a + 1));
  // A sleeper registers before it tests the count, so either it sees the new
  // unit or this sees the sleeper; the lock orders the wake-up after its wait.
  if (sleepers_.load() > 0) {
    std::lock_guard<std::mutex> lk(m_);
    cv_.notify_all();
  }
  // Past this the waiter may end the semaphore.
  under_way.fetch_sub(1);
}
