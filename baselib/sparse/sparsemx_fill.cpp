// SparseMx fill patterns for the incomplete factorisations. Both builders keep
// only what they store: the rows already built stand in for per-row column sets,
// so memory and time grow with the stored entries, not with the square of the
// row count.
#include <algorithm>
#include <climits>

#include "baselib/runtime/trace.h"
#include "baselib/sparse/sparsemx.h"

namespace {

// Columns grouped by the latest row whose pattern holds them, so that "some row
// l in [c0, j-1] holds column k" becomes "the latest row holding k is >= c0".
class latest_rows {
 public:
  explicit latest_rows(int n) : head_(n, n), next_(n, n), prev_(n, n), latest_(n, n) {}
  int latest(int k) const { return latest_[k]; }
  int head(int l) const { return head_[l]; }
  int next(int k) const { return next_[k]; }
  // Column k's latest row becomes l.
  void move_to(int k, int l) {
    int old = latest_[k];
    if (old == l) return;
    if (old > 0) {
      if (prev_[k]) next_[prev_[k]] = next_[k];
      else head_[old] = next_[k];
      if (next_[k]) prev_[next_[k]] = prev_[k];
    }
    latest_[k] = l;
    prev_[k] = 0;
    next_[k] = head_[l];
    if (head_[l]) prev_[head_[l]] = k;
    head_[l] = k;
  }

 private:
  lvector head_, next_, prev_, latest_;
};

}  // namespace

// Row i of a fill pattern, emptied with room for A's row; progress every 256 rows.
ldvector& SparseMx::fill_row(int handle, int i, int room) {
  if (i % 256 == 0) {
    progress_step(handle, i);
    idle();
  }
  ldvector& out = row[i];
  if (out.cap < room) out.resize(0, room);
  out.len = 0;
  return out;
}

// Row j holds A's entries of row j and every column k >= c0 (A's first column of
// row j) that a built row l in [c0, j-1] holds, up to the end of the stretch in
// which some row of that range still reaches column k in A; past it only a
// gap-free run of such columns is taken.
void SparseMx::fill_pattern(const SparseMx& a) {
  TRACE("SparseMx::fill_pattern");
  int n = a.nrows;
  int h = progress_start("Matrix Fill-in", n);
  resize(n, -1);
  lvector last(n, n);
  for (int j = 1; j <= n; ++j) last[j] = a.row[j].len > 0 ? a.row[j].keys[a.row[j].len] : 0;
  latest_rows sets(n);
  lvector mark(n, n), found(0, 64);
  for (int j = 1; j <= n; ++j) {
    const ldvector& ar = a.row[j];
    ldvector& out = fill_row(h, j, ar.len);
    if (ar.len <= 0) continue;
    int c0 = ar.keys[1];
    // Every k up to t is looked at; beyond t only while columns keep being taken.
    int t = ar.keys[ar.len] - 1;
    found.len = 0;
    for (int l = c0; l < j; ++l) {
      t = std::max(t, last[l]);
      for (int k = sets.head(l); k; k = sets.next(k))
        if (k >= c0 && mark[k] != j) {
          mark[k] = j;
          found.push(k);
        }
    }
    if (c0 <= j) t = std::max(t, last[j]);
    for (int p = 1; p <= ar.len; ++p) {
      int k = ar.keys[p];
      if (k >= c0 && k <= n && mark[k] != j) {
        mark[k] = j;
        found.push(k);
      }
    }
    std::sort(found.buf + 1, found.buf + 1 + found.len);
    int expected = t + 1;
    int q = 1;  // position in A's row
    for (int p = 1; p <= found.len; ++p) {
      int k = found[p];
      if (k > t) {
        if (k != expected) break;
        ++expected;
      }
      while (q <= ar.len && ar.keys[q] < k) ++q;
      out.push(k, q <= ar.len && ar.keys[q] == k ? ar.values[q] : 0.0);
    }
    for (int p = 1; p <= out.len; ++p) sets.move_to(out.keys[p], j);
  }
  progress_end(h);
}

// Level of entry (i,j): 0 for A's pattern, else the least over rows l in
// [c0, i] of max(level(i,l), level(l,j)) + 1, where level(i,l) is final for
// l < j and A's own (0 or none) for l > j. A level above the limit can only
// produce levels above the limit, so such entries are dropped at once and each
// row keeps the levels of its stored entries only.
void SparseMx::level_fill_pattern(const SparseMx& a, int limit) {
  TRACE("SparseMx::level_fill_pattern");
  constexpr int kUnset = 32767;  // the level of an entry that no rule reaches
  constexpr int kNone = INT_MAX;
  int n = a.nrows;
  int h = progress_start("Matrix Fill-in", n);
  resize(n, -1);
  int width = n;
  for (int i = 1; i <= n; ++i)
    if (a.row[i].len > 0) width = std::max(width, a.row[i].keys[a.row[i].len]);
  lvector lev(width, width), start(n + 1, n + 1), levels(0, 64), touched(0, 64), heap(0, 64);
  dvector work(width, width);
  lev.fill(kNone);
  int reach = 0;
  start[1] = 1;
  for (int i = 1; i <= n; ++i) {
    const ldvector& ar = a.row[i];
    ldvector& out = fill_row(h, i, ar.len);
    if (ar.len > 0) reach = std::max(reach, ar.keys[ar.len]);
    if (ar.len > 0 && limit >= kUnset) {
      // Every column of the range has a level of at most 32767.
      int q = 1;
      for (int j = ar.keys[1]; j <= reach; ++j) {
        while (q <= ar.len && ar.keys[q] < j) ++q;
        out.push(j, q <= ar.len && ar.keys[q] == j ? ar.values[q] : 0.0);
        levels.push(q <= ar.len && ar.keys[q] == j ? 0 : kUnset);
      }
    } else if (ar.len > 0) {
      int c0 = ar.keys[1];
      touched.len = 0;
      auto lower = [&](int j, int level) {
        if (level > limit || j < c0 || j > reach || level >= lev[j]) return false;
        if (lev[j] == kNone) touched.push(j);
        lev[j] = level;
        return true;
      };
      for (int p = 1; p <= ar.len; ++p) {
        lev[ar.keys[p]] = 0;
        work[ar.keys[p]] = ar.values[p];
        touched.push(ar.keys[p]);
      }
      // Rows l of A's pattern after column j reach back into row i at level(l,j) + 1.
      for (int p = 1; p <= ar.len && ar.keys[p] < i; ++p) {
        int l = ar.keys[p];
        const ldvector& rl = row[l];
        for (int q = 1; q <= rl.len && rl.keys[q] < l; ++q) lower(rl.keys[q], levels[start[l] + q - 1] + 1);
      }
      // Then the rows before each column, in ascending order of the pivot column.
      heap.len = 0;
      auto greater = [](int x, int y) { return x > y; };
      for (int p = 1; p <= touched.len; ++p)
        if (touched[p] < i) {
          heap.push(touched[p]);
          std::push_heap(heap.buf + 1, heap.buf + 1 + heap.len, greater);
        }
      while (heap.len > 0) {
        std::pop_heap(heap.buf + 1, heap.buf + 1 + heap.len, greater);
        int l = heap[heap.len--];
        const ldvector& rl = row[l];
        int ll = lev[l];
        for (int q = 1; q <= rl.len; ++q) {
          int j = rl.keys[q];
          if (j <= l) continue;
          bool fresh = lev[j] == kNone;
          if (lower(j, std::max(ll, levels[start[l] + q - 1]) + 1) && fresh && j < i) {
            heap.push(j);
            std::push_heap(heap.buf + 1, heap.buf + 1 + heap.len, greater);
          }
        }
      }
      std::sort(touched.buf + 1, touched.buf + 1 + touched.len);
      for (int p = 1; p <= touched.len; ++p) {
        int j = touched[p];
        if (lev[j] <= limit) {
          out.push(j, lev[j] == 0 ? work[j] : 0.0);
          levels.push(lev[j]);
        }
        lev[j] = kNone;
        work[j] = 0;
      }
    }
    start[i + 1] = start[i] + out.len;
  }
  progress_end(h);
}
