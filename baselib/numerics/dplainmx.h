// dplainmx: a minimal dense matrix of doubles beside the band matrices: no reference flag, no trace, no accounting.
#pragma once
#include <cstdio>

#include "baselib/containers/matrix_model.h"
#include "baselib/numerics/dmatrix.h"

class dplainmx : public matrix_model<dplainmx, double> {
 public:
  static constexpr const char* kName = "dplainmx";
  static constexpr const char* kCreateTrace = nullptr;
  static constexpr const char* kResizeTrace = nullptr;
  static constexpr const char* kReleaseTrace = nullptr;
  static constexpr bool kTraced = false;
  static constexpr bool kCounted = false;
  using matrix_model::matrix_model;

  void create(int rows, int cols, int reserve) { Create(rows, cols, reserve); }
  void resize(int rows, int cols, int reserve) { Resize(rows, cols, reserve); }
  void release() { Release(); }
  // The block layout of dmatrix::print with "%6d" row labels and no bar.
  void print(FILE* file, const char* title, int digits, int columns) const {
    print_blocks(file, title, digits, columns, digits + 1, false);
  }
  void print_rows(FILE* file, const char* title, int digits) const { print_each_row(file, title, digits); }
  static void put_element(FILE* file, const double& x, int digits) { dmatrix::put_element(file, x, digits); }
};
