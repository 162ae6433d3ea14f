// What the pooled cell passes of a problem keep from pass to pass: the worker that
// adds to each system row itself, planned once per structure and pool size, and each
// worker's additions to rows an earlier worker owns, kept for the calling thread.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/sparse/sparsemx.h"

// The owners of the rows for one kind of pass (all cells, or the jump cells).
struct pass_rows {
  // owner[row]: the first worker whose cells reach the row; 0 for none (all keep).
  std::vector<uint8_t> owner;
  // What the plan was made for.
  uint32_t stamp = 0;
  int32_t items = -1;
  int32_t workers = -1;
};

// One worker's kept additions, in its cell order.
struct worker_keeps {
  kept_adds matrix[2];  // the system matrix, the time matrix
  kept_adds sums;       // vector sums: (row, slot of the sum, value)
};

struct pass_shares {
  // Advanced whenever the row map or the boundary tables are made anew.
  uint32_t stamp = 1;
  pass_rows cells;
  pass_rows jumps;
  std::vector<worker_keeps> keeps;  // [worker], 0 the calling thread
};
