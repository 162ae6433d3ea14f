// The order and entries of one triangular sweep over held rows, so that the
// sweep overlaps independent rows instead of waiting on each row's sum.
//
// A plain sweep takes row i after row i-1, and each row's extended sum waits on
// the row before it: the sweep runs at the adder's latency. Here the rows are
// taken in windows of consecutive rows (ascending for the lower part,
// descending for the upper part) and inside a window by their level: one more
// than the highest level of the rows of the same window they read. Rows of one
// level read none of each other, so the processor overlaps them. The entries
// each row's sum reads are copied in that order, so that the sweep streams
// through memory. Every row still sums its own entries in column order from
// the values of the rows it reads: the results are the very bits of the plain
// sweep.
#pragma once
#include <cstdint>

// A held row: its count of entries left of the diagonal and its length.
struct sweep_row {
  int32_t lower;
  int32_t len;
};

class sweep_plan {
 public:
  sweep_plan() = default;
  ~sweep_plan() { release(); }
  sweep_plan(const sweep_plan&) = delete;
  sweep_plan& operator=(const sweep_plan&) = delete;

  // Builds the plan of the lower part (entries left of the diagonal) or the
  // upper part (entries right of it) of rows 1..n, whose entries lie packed at
  // keys/values, each row taking len + 1 slots (slot 0 unused), an empty row
  // none. Per row it keeps the entries of the sum and the diagonal value (0
  // when the row stores none). False without memory for it.
  bool build(const sweep_row* rows, int n, const int32_t* keys, const double* values, bool upper);
  void release();
  bool built() const { return order_ != nullptr; }

  // Walks the rows in the plan's order: body(i, count, has_diagonal, cols,
  // vals, diagonal) with the sum's entries at cols[0..count-1], vals[0..count-1].
  template <class Body>
  void walk(const Body& body) const {
    const int32_t* col = cols_;
    const double* val = vals_;
    for (int p = 0; p < rows_; ++p) {
      int32_t c = count_[p];
      bool has = c >= 0;
      int count = has ? c : ~c;
      body(order_[p], count, has, col, val, val[count]);
      col += count;
      val += count + 1;
    }
  }

 private:
  int rows_ = 0;
  int64_t entries_ = 0;
  int32_t* order_ = nullptr;  // row of each place
  int32_t* count_ = nullptr;  // entries of the sum; ~count for a row without a diagonal
  int32_t* cols_ = nullptr;
  double* vals_ = nullptr;  // each row's entries, then its diagonal
};
