// nvector: the 1-based vector of unsigned 16-bit integers, and its nested forms.
#pragma once
#include <cstdint>

#include "baselib/containers/integer_vector.h"
#include "baselib/containers/nested_vector.h"

// Values passed in are taken as their low 16 bits; arithmetic wraps in 16 bits
// and divides unsigned.
class nvector : public integer_vector<nvector, uint16_t> {
 public:
  static constexpr const char* kName = "nvector";
  static constexpr const char* kCreateTrace = "nvector::create";
  using integer_vector::integer_vector;
  using integer_vector::same_set;
};

NESTED_VECTOR_FAMILY(nvector2, nvector);
NESTED_VECTOR_FAMILY(nvector3, nvector2);
