// bvector: the 1-based vector of unsigned bytes (marks, flags, small codes), and bvector2.
#pragma once
#include <cstdint>

#include "baselib/containers/integer_vector.h"
#include "baselib/containers/nested_vector.h"

// Values passed in are taken as their low 8 bits; arithmetic wraps modulo 256
// and divides unsigned.
class bvector : public integer_vector<bvector, uint8_t> {
 public:
  static constexpr const char* kName = "bvector";
  static constexpr const char* kCreateTrace = "bvector::create";
  using integer_vector::integer_vector;

  // Keeps in every element only the bits set in m.
  bvector& and_mask(uint8_t m) {
    return each(kBase, len, [m](uint8_t& e, int) { e &= m; });
  }
  // Clears in every element the bits set in m.
  bvector& clear_mask(uint8_t m) {
    return each(kBase, len, [m](uint8_t& e, int) { e &= static_cast<uint8_t>(~m); });
  }
};

NESTED_VECTOR_FAMILY(bvector2, bvector);
