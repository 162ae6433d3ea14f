// The boundary trace record: which old and new cell sides a split beside a periodic
// boundary left on that boundary, so that the image side's split can be matched.
#pragma once
#include <cstdint>
#include <cstdio>

struct btrace {
  static constexpr int kEntries = 4;

  // Entry i (1-based) of the current or previous lists.
  int32_t count;
  int32_t previous_count;
  int32_t legs[2];
  int32_t previous_legs[2];
  int32_t a_cells[kEntries];
  int32_t b_cells[kEntries];
  int32_t previous_a_cells[kEntries];
  int32_t previous_b_cells[kEntries];
  int32_t a_sides[kEntries];
  int32_t b_sides[kEntries];
  int32_t previous_a_sides[kEntries];
  int32_t previous_b_sides[kEntries];
};

namespace corerefine {

// The current lists hold this one entry.
void btrace_start(btrace& t, int a_cell, int a_side, int b_cell, int b_side);
// Appends an entry; a fifth raises an internal error after the "BAD BTRACE" dump.
void btrace_add(btrace& t, int a_cell, int a_side, int b_cell, int b_side);
void btrace_legs(btrace& t, int left, int right);
// The current lists become the previous ones.
void btrace_shift(btrace& t);
void btrace_print(const btrace& t, FILE* file, const char* title);
[[noreturn]] void btrace_fail(const btrace& t);

}  // namespace corerefine
