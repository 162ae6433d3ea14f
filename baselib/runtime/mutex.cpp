// Mutex, MutexLock and Semaphore on the standard library.
#include "baselib/runtime/mutex.h"

#include <chrono>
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

bool Semaphore::try_take() {
  int a = available_.load();
  while (a > 0)
    if (available_.compare_exchange_weak(a, a - 1)) return true;
  return false;
}

namespace {
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
constexpr int kSpins = 16;
constexpr int kYields = 20;
}  // namespace

void Semaphore::wait() {
  for (int i = 0; i < kSpins; ++i) {
    if (try_take()) return;
    cpu_relax();
  }
  for (int i = 0; i < kYields; ++i) {
    if (try_take()) return;
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lk(m_);
  sleepers_.fetch_add(1);
  cv_.wait(lk, [this] { return try_take(); });
  sleepers_.fetch_sub(1);
}

bool Semaphore::wait_for_ms(int ms) {
  if (try_take()) return true;
  std::unique_lock<std::mutex> lk(m_);
  sleepers_.fetch_add(1);
  bool got = cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return try_take(); });
  sleepers_.fetch_sub(1);
  return got;
}

void Semaphore::signal() {
  int a = available_.load();
  do {
    if (a >= capacity_) return;
  } while (!available_.compare_exchange_weak(a, a + 1));
  // A sleeper registers before it tests the count, so either it sees the new
  // unit or this sees the sleeper; the lock orders the wake-up after its wait.
  if (sleepers_.load() > 0) {
    std::lock_guard<std::mutex> lk(m_);
    cv_.notify_all();
  }
}
