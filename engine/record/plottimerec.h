// Plot time records: when the items of a time-dependent problem are produced (at
// listed times or every n time steps), and the problem's vector of them.
#pragma once
#include <cstdint>

#include "baselib/containers/dvector.h"
#include "baselib/containers/nvector.h"

class plottimerec {
 public:
  plottimerec() = default;
  plottimerec(const plottimerec&) = delete;
  plottimerec& operator=(const plottimerec&) = delete;

  // Takes over every field of the other record and leaves it empty.
  void take(plottimerec& other);

  uint8_t monitor = 0;
  // Every n time steps; 0 for a list of times.
  int32_t cycle = 0;
  dvector times;
  // Plot records attached (monitors, plots, histories) and export records attached.
  nvector plots;
  nvector exports;
};

// 1-based; element 0 is not used.
class plottimevector {
 public:
  plottimevector() = default;
  ~plottimevector();
  plottimevector(const plottimevector&) = delete;
  plottimevector& operator=(const plottimevector&) = delete;

  plottimerec& operator[](int i) { return items[i]; }
  const plottimerec& operator[](int i) const { return items[i]; }
  int length() const { return count; }

  int32_t count = 0;
  int32_t capacity = 0;
  plottimerec* items = nullptr;
};

namespace plot {

// Grows the vector to the capacity, keeping its records, and sets the count.
void resize_timerecs(plottimevector& v, int count, int capacity);

}  // namespace plot
