// The column view of a row-wise sparse pattern: for each column the rows that
// store it, ascending, with the entry's position in its row.
#pragma once
#include "baselib/containers/ldvector.h"
#include "baselib/containers/lvector.h"

class column_index {
 public:
  // Indexes rows 1..nrows of the row array; columns above max_column are left out.
  void build(const ldvector* rows, int nrows, int max_column);
  int columns() const { return ncols_; }
  // True from a build until the next release.
  bool built() const { return start_.len > 0; }
  void release() {
    ncols_ = 0;
    start_.release();
    row_.release();
    pos_.release();
  }
  // Entries first(c)..last(c) of row_at/pos_at belong to column c.
  int first(int c) const { return start_[c]; }
  int last(int c) const { return start_[c + 1] - 1; }
  int row_at(int k) const { return row_[k]; }
  int pos_at(int k) const { return pos_[k]; }

 private:
  int ncols_ = 0;
  lvector start_;
  lvector row_;
  lvector pos_;
};
