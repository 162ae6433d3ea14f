// Growable 1-based arrays of plain geometric records, counted on the thread's byte account.
#pragma once
#include <algorithm>
#include <utility>
#include <cstdint>

#include "baselib/runtime/threadrec.h"

// {length, capacity, element array of capacity + 1 slots}; slot 0 is unused.
// New records are value-initialised (zero) and storage never shrinks before
// release. Growing moves the records into the new array, so records that own
// storage (a work matrix) take it along.
template <class T>
class recordvector {
 public:
  recordvector() = default;
  recordvector(const recordvector&) = delete;
  recordvector& operator=(const recordvector&) = delete;
  ~recordvector() { release(); }

  // Length n; grows the array to max(n, reserve) when that exceeds the capacity.
  void resize(int n, int reserve = 0) {
    int want = std::max(n, reserve);
    if (want > cap) {
      T* grown = new T[want + 1]();
      if (buf) std::move(buf, buf + cap + 1, grown);
      account_bytes(static_cast<int64_t>(want + 1) * static_cast<int64_t>(sizeof(T)));
      drop_storage();
      buf = grown;
      cap = want;
    }
    len = n;
  }

  void release() {
    drop_storage();
    len = 0;
    cap = 0;
  }

  T& operator[](int i) { return buf[i]; }
  const T& operator[](int i) const { return buf[i]; }

  int32_t len = 0;
  int32_t cap = 0;
  T* buf = nullptr;

 private:
  void drop_storage() {
    if (!buf) return;
    account_bytes(-static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(T)));
    delete[] buf;
    buf = nullptr;
  }
};
