// lvector: the 1-based vector of signed 32-bit integers (index lists, small sets, permutations).
#pragma once
#include <cstdint>

#include "baselib/containers/integer_vector.h"

class lvector : public integer_vector<lvector, int32_t> {
 public:
  static constexpr const char* kName = "lvector";
  static constexpr const char* kCreateTrace = "lvector::create";

  using integer_vector::integer_vector;
  using integer_vector::same_set;

  // Element s = allocated KB of thread slot s, for s = 0..thread count (element 0
  // is the GUI thread's); slots without a record keep their value. Returns the total KB.
  int64_t thread_memory();
};
