// Error reports, size checks and the printing frame shared by every dense matrix family.
#include "baselib/containers/matrix_support.h"

#include <algorithm>

#include "baselib/containers/vector_support.h"
#include "baselib/runtime/exception.h"

namespace matrix_support {

void dimension_error() { raise_uncle("MATRIX DIMENSION ERROR"); }
void overwrite_error() { raise_uncle("MATRIX OVERWRITE"); }
void move_reference_error() { raise_uncle("Move(reference) is illegal."); }

int32_t checked_size(const char* family, int64_t cols, int64_t rows, int64_t reserve) {
  // The 64-bit product can pass the 32-bit limit and still be tested below. With 4 columns, 3 rows
  // and a reserve of 10 it is 40 elements, leaving 7 spare rows.
  int64_t want = cols * std::max(rows, reserve);
  // The separate cols test matters because two negative factors give a positive product; it also
  // keeps zero out of the division below.
  if (want <= 0 || cols <= 0) return 0;
  // The row slots (size / cols + 1) sit above a 4-bit flag in a 32-bit word.
  if (want > INT32_MAX || want / cols + 1 > vector_support::kMaxCapacity)
    vector_support::capacity_error(family, static_cast<double>(want));
  return static_cast<int32_t>(want);
}

void print_blocks(FILE* file, const char* title, int rows, int cols, int perline, int header_width, bool bar,
                  void (*put)(const void* context, int i, int j), const void* context) {
  std::fprintf(file, "%s\n", title ? title : "");
  // The step is at least 1, so the block loop advances even when perline is zero or negative.
  int step = perline < 1 ? std::max(cols, 1) : perline;
  for (int first = 1; first <= cols; first += step) {
    // The last block may be narrower: 7 columns at 3 per block print as 1-3, 4-6 and 7.
    int last = std::min(cols, first + step - 1);
    std::fputs("    ", file);
    for (int j = first; j <= last; ++j) std::fprintf(file, "%*d", header_width, j);
    std::fputc('\n', file);
    for (int i = 1; i <= rows; ++i) {
      std::fprintf(file, bar ? "%6d|" : "%6d", i);
      // The context is handed on untouched; only the callback knows its type.
      for (int j = first; j <= last; ++j) put(context, i, j);
      std::fputc('\n', file);
    }
  }
}

void print_rows(FILE* file, const char* title, int rows, int cols, void (*put)(const void* context, int i, int j),
                const void* context) {
  std::fprintf(file, "%s\n", title ? title : "");
  // With no columns, each row still prints an empty line.
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= cols; ++j) put(context, i, j);
    std::fputc('\n', file);
  }
}

}  // namespace matrix_support
