// tfvector: a 1-based vector of byte flags (0 false, anything else true).
#pragma once
#include <cstdint>

#include "baselib/containers/vector_model.h"

class tfvector : public vector_model<tfvector, uint8_t> {
 public:
  static constexpr const char* kName = "tfvector";
  static constexpr const char* kCreateTrace = "tfvector::create";
  using vector_model::vector_model;
};
