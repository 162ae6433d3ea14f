// ivector: the 1-based vector of signed 16-bit integers (plot cell and histogram bookkeeping).
#pragma once
#include <cstdint>

#include "baselib/containers/integer_vector.h"

// Values passed in are taken as their low 16 bits; arithmetic wraps in 16 bits.
class ivector : public integer_vector<ivector, int16_t> {
 public:
  static constexpr const char* kName = "ivector";
  static constexpr const char* kCreateTrace = "ivector::create";
  using integer_vector::integer_vector;
};
