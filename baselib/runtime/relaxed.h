// A value shared by threads as a hint: each read and write is atomic, ordered with nothing else.
#pragma once
#include <atomic>

template <class T>
class relaxed {
 public:
  constexpr relaxed(T v = T()) : value_(v) {}  // NOLINT: reads as a plain value
  relaxed(const relaxed&) = delete;
  relaxed& operator=(const relaxed&) = delete;
  operator T() const { return value_.load(std::memory_order_relaxed); }  // NOLINT
  relaxed& operator=(T x) {
    value_.store(x, std::memory_order_relaxed);
    return *this;
  }

 private:
  std::atomic<T> value_;
};
