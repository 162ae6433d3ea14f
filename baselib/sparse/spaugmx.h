// SpaugMx: a sparse matrix bordered by dense blocks for m extra global unknowns,
// of order n + m with the block rows (A, C) and (R, D).
#pragma once
#include "baselib/numerics/dmatrix.h"
#include "baselib/runtime/mutex.h"
#include "baselib/sparse/sparsemx.h"

class SpaugMx : public SparseMx {
 public:
  SpaugMx();
  SpaugMx(int n, int m);
  ~SpaugMx() override;

  void resize(int n, int m);
  void resize_like(const SpaugMx& other) { resize(other.nsparse, other.naug); }
  void release();

  double get_element(int i, int j) const;
  // The position in the sparse part, 0 for a block element or one outside the matrix.
  int store_element(int i, int j, double value);
  // v of length n scales the sparse rows (or columns); of length n + m the whole matrix.
  void rowscale(const dvector& v);
  void columnscale(const dvector& v);
  // x of length n: the sparse part alone; of length n + m: the whole matrix.
  void mv(dvector& y, const dvector& x) const;
  void mtv(dvector& y, const dvector& x) const;
  // This becomes other's transpose; the counts must already be other's.
  void transpose(const SpaugMx& other);
  void print(FILE* file, const char* title) const;

  Mutex lock;
  int32_t naug = 0;
  int32_t nsparse = 0;
  int32_t ntotal = 0;
  dmatrix row_augment;     // R, m x n
  dmatrix column_augment;  // C, n x m
  dmatrix diag_augment;    // D, m x m

 private:
  struct parts;
  void shape_blocks(bool clear);
};
