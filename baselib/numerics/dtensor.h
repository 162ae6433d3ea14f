// dtensor: a stack of equally shaped dense matrices (slices) held in one dmatrix.
#pragma once
#include <cstdio>

#include "baselib/numerics/dmatrix.h"

// Slice k occupies rows (k-1)*rows + 1 .. k*rows of the underlying matrix. The
// slice number is not compared with the slice count.
class dtensor {
 public:
  dmatrix m;
  int slices = 0;
  int stride = 0;  // rows * cols, values per slice
  int rows = 0;    // rows of one slice; the columns are m's

  dtensor() = default;

  // Resizes m (values kept where they overlap) when its shape differs or it
  // holds fewer than rows * reserve rows, then sets the counts.
  void resize(int n, int rows, int cols, int reserve);
  // m made afresh, all zero.
  void create(int n, int rows, int cols, int reserve);
  // A view of slice k over m's storage.
  dmatrixref slice(int k) { return dmatrixref(m.row((k - 1) * rows + 1), rows, m.cols); }
  // Every slice the identity; slices must be square.
  void identity();
  // Copies M into slice k ("Size Mismatch in dtensor::set" unless M has the slice's shape).
  void set(int k, const dmatrix& M);
  // Copies slice k into M, which must already have the slice's shape.
  void get(dmatrix& M, int k);
  void print(FILE* file, const char* title, int digits, int perline) const;
};
