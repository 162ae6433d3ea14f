// Mutex, MutexLock and Semaphore on the standard library.
#include "baselib/runtime/mutex.h"

#include <chrono>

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

void Semaphore::wait() {
  std::unique_lock<std::mutex> lk(m_);
  cv_.wait(lk, [this] { return available_ > 0; });
  --available_;
}

bool Semaphore::wait_for_ms(int ms) {
  std::unique_lock<std::mutex> lk(m_);
  if (!cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return available_ > 0; })) return false;
  --available_;
  return true;
}

void Semaphore::signal() {
  {
    std::lock_guard<std::mutex> lk(m_);
    if (available_ >= capacity_) return;
    ++available_;
  }
  cv_.notify_all();
}

int Semaphore::available() {
  std::lock_guard<std::mutex> lk(m_);
  return available_;
}
