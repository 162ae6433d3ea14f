// Growth and accounting of the range-record vector, and the diagnostic print of a range record.
#include "drawing/rangeinfovector.h"

#include <algorithm>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

// Keeps range records in one array of cap + 1 slots, slot 0 being spare so that indices run from
// 1. Each array is booked with account_bytes and unbooked at that same size, here or when resize
// replaces it.
rangeinfovector::~rangeinfovector() {
  if (buf) account_bytes(-static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(rangeinfo)));
  delete[] buf;
}

void rangeinfovector::resize(int length, int capacity) {
  TRACE("rangeinfovector::resize");
  int want = std::max(capacity, length);
  // Testing buf makes even resize(0) allocate slot 0. Within cap nothing is cleared, so a
  // shortened vector shows its old records when lengthened again.
  if (want > cap || !buf) {
    auto* grown = new rangeinfo[want + 1]();
    if (buf) std::copy(buf, buf + cap + 1, grown);
    account_bytes(static_cast<int64_t>(want + 1) * static_cast<int64_t>(sizeof(rangeinfo)));
    if (buf) account_bytes(-static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(rangeinfo)));
    delete[] buf;
    buf = grown;
    cap = want;
  }
  len = length;
}

void print_range(FILE* file, const rangeinfo& r, const char* title, const char* suffix) {
  if (title) std::fprintf(file, "%s ", title);
  std::fprintf(file, "R(%g,%g) U(%g,%g)", r.xmin, r.xmax, r.ymin, r.ymax);
  if (suffix) std::fputs(suffix, file);
}
