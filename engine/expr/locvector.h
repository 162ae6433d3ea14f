// A growing 1-based vector of locators that owns them: one per quadrature point of an
// evaluator.
#pragma once
#include <cstdint>

#include "engine/expr/locator.h"

class locvector {
 public:
  locvector() = default;
  ~locvector() { destruct(); }
  locvector(const locvector&) = delete;
  locvector& operator=(const locvector&) = delete;

  // Sets top, first growing to max(top, capacity) locators when that is more than
  // there are; locators are only made, never destroyed, by a resize.
  void resize(int top, int capacity);
  // Destroys every locator and the array; top and capacity become 0.
  void destruct();

  locator& operator[](int i) { return *items[i]; }

  int32_t top = 0;
  int32_t capacity = 0;
  locator** items = nullptr;
};
