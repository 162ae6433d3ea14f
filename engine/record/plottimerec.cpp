// Plot time records and the growth of their vector.
#include "engine/record/plottimerec.h"

#include <algorithm>

#include "baselib/runtime/threadrec.h"

namespace {

// The extra record is the unused element 0, so a capacity of 8 is counted as 9 records.
void account_records(int capacity, int sign) {
  account_bytes(sign * static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(plottimerec)));
}

}  // namespace

void plottimerec::take(plottimerec& o) {
  monitor = o.monitor;
  cycle = o.cycle;
  times.move(o.times);
  plots.move(o.plots);
  exports.move(o.exports);
  o.monitor = 0;
  o.cycle = 0;
}

plottimevector::~plottimevector() {
  if (!items) return;
  delete[] items;
  account_records(capacity, -1);
}

namespace plot {

// A capacity below count is raised to it: count 5 with capacity 3 makes room for 5. The array
// never shrinks; a smaller count only lowers the length.
void resize_timerecs(plottimevector& v, int count, int capacity) {
  capacity = std::max(capacity, count);
  if (capacity > v.capacity) {
    auto* grown = new plottimerec[capacity + 1];
    // Runs to the old count, which is why v.count is set last.
    for (int i = 1; i <= v.count; ++i) grown[i].take(v.items[i]);
    if (v.items) {
      delete[] v.items;
      account_records(v.capacity, -1);
    }
    account_records(capacity, 1);
    v.items = grown;
    v.capacity = capacity;
  }
  v.count = count;
}

}  // namespace plot
