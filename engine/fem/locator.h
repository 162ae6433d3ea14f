// One point inside a cell, with its basis values and derivatives.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/numerics/dpoint.h"

class locator {
 public:
  // A zero point with empty work vectors.
  locator();
  ~locator();
  locator(const locator&) = delete;
  locator& operator=(const locator&) = delete;

  dpoint3 point{};
  dvector values;
  dvector derivatives;
};
