// lvector: the 1-based vector of signed 32-bit integers (index lists, small sets, permutations).
#pragma once
#include <cstdint>

#include "baselib/containers/vector_arith.h"

class lvector : public vector_arith<lvector, int32_t> {
 public:
  static constexpr const char* kName = "lvector";
  static constexpr const char* kCreateTrace = "lvector::create";

  using vector_arith::vector_arith;

  // Drops the zero elements; the count kept is the new length.
  lvector& compact() {
    vector_arith::compact();
    return *this;
  }
  // 1 when the lengths agree and every element of other occurs here (multiplicities not compared).
  int same_set(const lvector& other) const;
  // Element s = allocated KB of thread slot s, for s = 0..thread count (element 0
  // is the GUI thread's); slots without a record keep their value. Returns the total KB.
  int64_t thread_memory();
};
