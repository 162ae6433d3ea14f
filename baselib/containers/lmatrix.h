// lmatrix and nmatrix: dense 1-based matrices of signed 32-bit and unsigned 16-bit integers (cell tables, index tables).
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/matrix_model.h"

template <class Derived, class T>
class integer_matrix : public matrix_model<Derived, T> {
  using model = matrix_model<Derived, T>;

 public:
  using model::model;

  void move(Derived& other) { model::Move(other); }
  // Blocks of perline columns; every element " %*d" at width.
  void print(FILE* file, const char* label, int width, int perline) const {
    model::print_blocks(file, label, width, perline, width + 1);
  }
  void print_plain(FILE* file, const char* label, int width) const { model::print_each_row(file, label, width); }

  // Unsigned elements are zero-extended before formatting.
  static void put_element(FILE* file, const T& x, int width) { std::fprintf(file, " %*d", width, static_cast<int>(x)); }
};

class lmatrix : public integer_matrix<lmatrix, int32_t> {
 public:
  MATRIX_FAMILY_TEXTS(lmatrix);
  using integer_matrix::integer_matrix;
};

class nmatrix : public integer_matrix<nmatrix, uint16_t> {
 public:
  MATRIX_FAMILY_TEXTS(nmatrix);
  using integer_matrix::integer_matrix;

  // Stores the low 16 bits of x in every allocated element.
  nmatrix& fill(int32_t x) { return integer_matrix::fill(static_cast<uint16_t>(x)); }
};
