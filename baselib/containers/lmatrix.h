// lmatrix and nmatrix: dense 1-based matrices of signed 32-bit and unsigned 16-bit integers (cell tables, index tables).
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/matrix_model.h"

class lmatrix : public matrix_model<lmatrix, int32_t> {
 public:
  static constexpr const char* kName = "lmatrix";
  static constexpr const char* kCreateTrace = "lmatrix::Create";
  static constexpr const char* kResizeTrace = "lmatrix::Resize";
  static constexpr const char* kReleaseTrace = "lmatrix::Release";
  using matrix_model::matrix_model;

  void move(lmatrix& other) { Move(other); }
  // Blocks of perline columns; every element " %*d" at width.
  void print(FILE* file, const char* label, int width, int perline) const {
    print_blocks(file, label, width, perline, width + 1);
  }
  void print_plain(FILE* file, const char* label, int width) const { print_each_row(file, label, width); }

  static void put_element(FILE* file, const int32_t& x, int width) { std::fprintf(file, " %*d", width, x); }
};

class nmatrix : public matrix_model<nmatrix, uint16_t> {
 public:
  static constexpr const char* kName = "nmatrix";
  static constexpr const char* kCreateTrace = "nmatrix::Create";
  static constexpr const char* kResizeTrace = "nmatrix::Resize";
  static constexpr const char* kReleaseTrace = "nmatrix::Release";
  using matrix_model::matrix_model;

  void move(nmatrix& other) { Move(other); }
  // Stores the low 16 bits of x in every allocated element.
  nmatrix& fill(int32_t x) { return matrix_model::fill(static_cast<uint16_t>(x)); }
  void print(FILE* file, const char* label, int width, int perline) const {
    print_blocks(file, label, width, perline, width + 1);
  }
  void print_plain(FILE* file, const char* label, int width) const { print_each_row(file, label, width); }

  // Unsigned: zero-extended before formatting.
  static void put_element(FILE* file, const uint16_t& x, int width) {
    std::fprintf(file, " %*d", width, static_cast<int>(x));
  }
};
