// Non-template services of the dense matrix families: their error reports, size checks and printing frame.
#pragma once
#include <cstdint>
#include <cstdio>

namespace matrix_support {

// "MATRIX DIMENSION ERROR": a shape that an operation cannot accept.
[[noreturn]] void dimension_error();
// "MATRIX OVERWRITE": the result of a product is one of its operands.
[[noreturn]] void overwrite_error();
// "Move(reference) is illegal.": either side of a move is a reference.
[[noreturn]] void move_reference_error();

// Elements wanted for cols x max(rows, reserve); 0 when that is not positive.
// A count the 32-bit size field (or the row-slot field above the flag) cannot
// hold is refused with the family's capacity error.
int32_t checked_size(const char* family, int64_t cols, int64_t rows, int64_t reserve);

// Writes elements of the rows x cols block, in blocks of perline columns (all
// columns when perline < 1): a header of "    " and the column numbers at
// header_width, then each row under the row label ("%6d|" with bar, else
// "%6d") and put(context, i, j) per element.
void print_blocks(FILE* file, const char* title, int rows, int cols, int perline, int header_width, bool bar,
                  void (*put)(const void* context, int i, int j), const void* context);
// The title, then each row as put(context, i, j) per element and a newline.
void print_rows(FILE* file, const char* title, int rows, int cols, void (*put)(const void* context, int i, int j),
                const void* context);

}  // namespace matrix_support
