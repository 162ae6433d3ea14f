// SparseMx row edits and block loading: fixed-value rows, merged rows, lumping,
// node-block stores and additions through a node map, mapped row additions.
#include <cmath>

#include "baselib/containers/lvector2.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "baselib/sparse/sparsemx.h"

// A lookup of a column that must already be stored; a missing one is logged with
// the row's columns and the traceback, then raised.
int SparseMx::mapped_position(int r, int c, const char* message) const {
  const ldvector& row_r = row[r];
  // Keys must ascend: the scan stops at the first key not below c, or at the last entry. With keys
  // 2 5 9 and c = 6 it stops at k = 3, where 9 differs from 6, so the column counts as missing. An
  // empty row leaves k = 1 above len, hence the length test before the key is read.
  int k = 1;
  while (k < row_r.len && row_r.keys[k] < c) ++k;
  if (k <= row_r.len && row_r.keys[k] == c) return k;
  FILE* out = thread_out();
  std::fprintf(out, "LIST=%d, JROW[LIST]=%d  JROW:\n", k, k <= row_r.len ? row_r.keys[k] : 0);
  for (int q = 1; q <= row_r.len; ++q) std::fprintf(out, " %d", row_r.keys[q]);
  std::fputc('\n', out);
  if (TBtable* t = thread_trace()) t->print_traceback(out);
  sparse_error(message);
}

// A column listed twice in cols receives both values. Additions made before a missing column is
// met stay in the row.
void SparseMx::Load_Mapped_Row(int i, const lvector& cols, const dvector& values) {
  for (int k = 1; k <= values.len; ++k)
    row[i].values[mapped_position(i, cols[k], "MISSING ELEMENT in Load_Mapped_Row")] += values[k];
}

// Row k and column m of b are numbers within a node; the map turns them into matrix numbers. If
// rownode maps to 4 5 and colnode to 8 9, entry (2,1) of b lands at (5,8).
template <bool Add>
void SparseMx::put_block(const lvector2& nodemap, int rownode, int colnode, const SparseMx& b) {
  if (rownode < 1 || rownode > nodemap.len) sparse_error("BLOCK ROW RANGE");
  if (colnode < 1 || colnode > nodemap.len) sparse_error("BLOCK COLUMN RANGE");
  const lvector& rows_of = nodemap[rownode];
  const lvector& cols_of = nodemap[colnode];
  for (int k = 1; k <= b.nrows; ++k) {
    const ldvector& r = b.row[k];
    // Rows of b beyond the node's own list pass as long as they are empty.
    if (r.len > 0 && k > rows_of.len) sparse_error("NODE ROW RANGE");
    for (int q = 1; q <= r.len; ++q) {
      int m = r.keys[q];
      if (m < 1 || m > cols_of.len) sparse_error("NODE COLUMN RANGE");
      if (Add) add_element(rows_of[k], cols_of[m], r.values[q], 0);
      else store_element(rows_of[k], cols_of[m], r.values[q], 0);
    }
  }
}

void SparseMx::store_block(const lvector2& nodemap, int rownode, int colnode, const SparseMx& b) {
  put_block<false>(nodemap, rownode, colnode, b);
}

void SparseMx::add_block(const lvector2& nodemap, int rownode, int colnode, const SparseMx& b) {
  put_block<true>(nodemap, rownode, colnode, b);
}

void SparseMx::fix_row(int i, double value) {
  if (i < 1 || i > nrows) return;
  for (int k = 1; k <= row[i].len; ++k) {
    int c = row[i].keys[k];
    if (c == i) {
      row[i].values[k] = value;
    } else {
      row[i].values[k] = 0;
      // The mirror (c, i) becomes 0, stored when absent so the pattern stays symmetric.
      if (c >= 1 && c <= nrows) store_element(c, i, 0.0, 0);
    }
  }
}

// An entry on the source's diagonal moves to the target's: with source 5 and target 2, (5,5) goes
// to (2,2) but (5,7) to (2,7). Zeros are skipped, so they neither add entries nor overwrite the
// target's.
template <bool Merge>
void SparseMx::move_row(int target, int source) {
  if (target < 1 || source < 1 || target > nrows || source > nrows) return;
  for (int k = 1; k <= row[source].len; ++k) {
    double v = row[source].values[k];
    if (v == 0) continue;  // a NaN is not 0 and moves
    int c = row[source].keys[k] == source ? target : row[source].keys[k];
    if (Merge) add_element(target, c, v, 0);
    else store_element(target, c, v, 0);
  }
  // Cleared only after the loop, which still reads the source row.
  if (Merge) clear_row(source);
}

void SparseMx::merge_row(int target, int source) { move_row<true>(target, source); }
void SparseMx::store_row(int target, int source) { move_row<false>(target, source); }

// With count = 2, a row 1 holding 4 -1 7 in columns 1 2 3 becomes 3 0 7, or 5 0 7 when absolute.
// Ascending keys let the loop stop at the first column past count.
void SparseMx::lump(int count, bool absolute) {
  for (int i = 1; i <= count && i <= nrows; ++i) {
    ldvector& r = row[i];
    double s = 0;
    int diag = 0;
    for (int k = 1; k <= r.len && r.keys[k] <= count; ++k) {
      s += absolute ? std::abs(r.values[k]) : r.values[k];
      r.values[k] = 0;
      if (r.keys[k] == i) diag = k;
    }
    // Written last because the loop zeroes the diagonal too.
    if (diag) r.values[diag] = s;
  }
}
