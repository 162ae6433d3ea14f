// uvector: the 1-based vector of unsigned 32-bit integers (codes and masks that order and divide unsigned).
#pragma once
#include <cstdint>

#include "baselib/containers/integer_vector.h"

class uvector : public integer_vector<uvector, uint32_t> {
 public:
  static constexpr const char* kName = "uvector";
  static constexpr const char* kCreateTrace = "uvector::create";
  using integer_vector::integer_vector;
};
