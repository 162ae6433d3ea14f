// The boundary trace record of splits beside periodic boundaries.
#include "engine/mesh/btrace.h"

#include <algorithm>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"

namespace corerefine {

// Only the count is reset before the append: the previous lists and both pairs of legs keep their
// values, and old slots past the count stay in memory unread.
void btrace_start(btrace& t, int a_cell, int a_side, int b_cell, int b_side) {
  t.count = 0;
  btrace_add(t, a_cell, a_side, b_cell, b_side);
}

// The count is also the next free slot: with three entries the new one goes to index 3 and the
// count becomes 4, so the next call fails the check.
void btrace_add(btrace& t, int a_cell, int a_side, int b_cell, int b_side) {
  // The lists hold four entries; a fifth would be written past them.
  if (t.count < 0 || t.count >= btrace::kEntries) {
    // The dump comes first because internal_error does not return.
    btrace_print(t, thread_out(), "BAD BTRACE");
    Thrower::internal_error("Too Many Boundary Trace Entries");
  }
  int i = t.count++;
  t.a_cells[i] = a_cell;
  t.a_sides[i] = a_side;
  t.b_cells[i] = b_cell;
  t.b_sides[i] = b_side;
}

void btrace_legs(btrace& t, int left, int right) {
  t.legs[0] = left;
  t.legs[1] = right;
}

// Run this before recording the next split, since it overwrites the previous lists. The current
// legs are copied but not cleared, so they stand until btrace_legs sets new ones.
void btrace_shift(btrace& t) {
  // A damaged count is brought into 0..4 so that the copy stays inside the arrays.
  int n = std::clamp(t.count, 0, static_cast<int>(btrace::kEntries));
  for (int i = 0; i < n; ++i) {
    t.previous_a_cells[i] = t.a_cells[i];
    t.previous_a_sides[i] = t.a_sides[i];
    t.previous_b_cells[i] = t.b_cells[i];
    t.previous_b_sides[i] = t.b_sides[i];
  }
  t.previous_count = n;
  t.count = 0;
  t.previous_legs[0] = t.legs[0];
  t.previous_legs[1] = t.legs[1];
}

namespace {

void print_entries(FILE* file, int count, const int32_t* a, const int32_t* as, const int32_t* b, const int32_t* bs) {
  int n = std::clamp(count, 0, static_cast<int>(btrace::kEntries));
  for (int i = 0; i < n; ++i) std::fprintf(file, " A(%d,%d) B(%d,%d)\n", a[i], as[i], b[i], bs[i]);
}

}  // namespace

// Current data is labelled LEFT and previous data RIGHT, so a btrace_shift moves the same entries
// from one heading to the other.
void btrace_print(const btrace& t, FILE* file, const char* title) {
  std::fprintf(file, "%s LEFT LEG (%d,%d) RIGHT LEG (%d,%d)\n", title, t.legs[0], t.legs[1], t.previous_legs[0],
               t.previous_legs[1]);
  if (t.count > 0) {
    std::fprintf(file, "LEFT CELLS");
    print_entries(file, t.count, t.a_cells, t.a_sides, t.b_cells, t.b_sides);
  }
  if (t.previous_count > 0) {
    std::fprintf(file, "RIGHT CELLS");
    print_entries(file, t.previous_count, t.previous_a_cells, t.previous_a_sides, t.previous_b_cells,
                  t.previous_b_sides);
  }
}

void btrace_fail(const btrace& t) {
  btrace_print(t, thread_out(), "BAD BTRACE");
  Thrower::internal_error("Special Boundaries don't Match");
}

}  // namespace corerefine
