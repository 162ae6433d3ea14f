// bmatrix: the dense 1-based matrix of unsigned bytes (flags and small codes per pair of items).
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/matrix_model.h"

class bmatrix : public matrix_model<bmatrix, uint8_t> {
 public:
  MATRIX_FAMILY_TEXTS(bmatrix);
  using matrix_model::matrix_model;

  // Square only: a off the diagonal, b on it.
  bmatrix& identity(uint8_t a, uint8_t b) { return set_diagonal(a, b); }
  // Blocks of columns; every byte " %*d" at width.
  void print(FILE* file, const char* title, int width, int columns) const {
    print_blocks(file, title, width, columns, width + 1);
  }
  void print_rows(FILE* file, const char* title, int width) const { print_each_row(file, title, width); }

  static void put_element(FILE* file, const uint8_t& x, int width) { std::fprintf(file, " %*d", width, x); }
};
