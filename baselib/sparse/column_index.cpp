// Column view of a sparse pattern, built by counting sort so that it costs one
// pass over the stored entries.
#include "baselib/sparse/column_index.h"

void column_index::build(const ldvector* rows, int nrows, int max_column) {
  ncols_ = max_column;
  start_.resize(ncols_ + 2, -1);
  start_.fill(0);
  int total = 0;
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = rows[i];
    for (int k = 1; k <= r.len; ++k) {
      int c = r.keys[k];
      if (c >= 1 && c <= ncols_) {
        ++start_[c + 1];
        ++total;
      }
    }
  }
  start_[1] = 1;
  for (int c = 1; c <= ncols_; ++c) start_[c + 1] += start_[c];
  row_.resize(total, -1);
  pos_.resize(total, -1);
  // start_[c] walks forward while filling and is restored afterwards.
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = rows[i];
    for (int k = 1; k <= r.len; ++k) {
      int c = r.keys[k];
      if (c >= 1 && c <= ncols_) {
        int at = start_[c]++;
        row_[at] = i;
        pos_[at] = k;
      }
    }
  }
  for (int c = ncols_; c >= 1; --c) start_[c + 1] = start_[c];
  start_[1] = 1;
}
