// A 1-based vector of range records with the container conventions (grow-only, accounted).
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/numerics/dbox.h"

class rangeinfovector {
 public:
  rangeinfovector() = default;
  ~rangeinfovector();
  rangeinfovector(const rangeinfovector&) = delete;
  rangeinfovector& operator=(const rangeinfovector&) = delete;

  // Grows to max(capacity, length) keeping the records; always sets the length.
  void resize(int length, int capacity = 0);
  rangeinfo& operator[](int i) { return buf[i]; }
  const rangeinfo& operator[](int i) const { return buf[i]; }

  rangeinfo* buf = nullptr;
  int32_t len = 0;
  int32_t cap = 0;
};

// "<title> R(xmin,xmax) U(ymin,ymax)<suffix>" of a range record (title and suffix when given).
void print_range(FILE* file, const rangeinfo& r, const char* title, const char* suffix);
