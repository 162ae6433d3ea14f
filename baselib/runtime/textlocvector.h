// 1-based growable vector of source positions.
#pragma once
#include <cstdint>

#include "baselib/runtime/textlocator.h"

// Element 0 is allocated but unused; the array is counted on the thread's byte counter.
class textlocvector {
 public:
  textlocvector() = default;
  textlocvector(const textlocvector&) = delete;
  textlocvector& operator=(const textlocvector&) = delete;
  ~textlocvector() { release(); }

  void create(int len, int cap);
  void resize(int len, int cap);
  int push(const textlocator& location);
  void release();

  textlocator& operator[](int i) { return items[i]; }
  const textlocator& operator[](int i) const { return items[i]; }

  int32_t count = 0;
  int32_t cap = 0;
  textlocator* items = nullptr;
};
