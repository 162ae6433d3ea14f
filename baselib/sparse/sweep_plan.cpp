// Building the order and entry copy of a triangular sweep over held rows.
#include "baselib/sparse/sweep_plan.h"

#include <algorithm>
#include <new>
#include <vector>

#include "baselib/runtime/threadrec.h"

namespace {

// Rows per window: six times the mean reach of a row's sum toward the rows it
// reads, so that a window holds about six rows of each level: enough for the
// processor to overlap, few enough that the window's share of the vectors stays
// in the nearest caches (sixteen ran slower on a grid of a million rows).
constexpr int64_t kChains = 6;
constexpr int kLeastWindow = 1024;
constexpr int kMostWindow = 1 << 18;

int64_t plan_bytes(int rows, int64_t entries) {
  return static_cast<int64_t>(rows) * 2 * sizeof(int32_t) + entries * sizeof(int32_t) +
         (entries + rows) * static_cast<int64_t>(sizeof(double));
}

}  // namespace

void sweep_plan::release() {
  if (!order_) return;
  delete[] order_;
  delete[] count_;
  delete[] cols_;
  delete[] vals_;
  account_bytes(-plan_bytes(rows_, entries_));
  order_ = count_ = cols_ = nullptr;
  vals_ = nullptr;
  rows_ = 0;
  entries_ = 0;
}

bool sweep_plan::build(const sweep_row* rows, int n, const int32_t* keys, const double* values, bool upper) {
  release();
  if (n <= 0) return false;
  // Where each row's entries start, which of them the sum takes, and how far
  // the sum reaches.
  std::vector<int64_t> start;
  std::vector<int32_t> level;
  try {
    start.resize(static_cast<size_t>(n) + 1);
    level.resize(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto has_diagonal = [&](int i) {
    const sweep_row& r = rows[i];
    return r.lower < r.len && keys[start[i] + r.lower + 1] == i;
  };
  // The sum's entries of row i are first..last of its slots.
  auto span = [&](int i, int& first, int& last) {
    const sweep_row& r = rows[i];
    if (upper) {
      first = r.lower + 1 + (has_diagonal(i) ? 1 : 0);
      last = r.len;
    } else {
      first = 1;
      last = r.lower;
    }
  };
  int64_t at = 0, entries = 0, reach = 0, reaching = 0;
  for (int i = 1; i <= n; ++i) {
    start[i] = at;
    if (rows[i].len > 0) at += rows[i].len + 1;
  }
  for (int i = 1; i <= n; ++i) {
    int first, last;
    span(i, first, last);
    if (last < first) continue;
    entries += last - first + 1;
    const int32_t* key = keys + start[i];
    reach += upper ? key[last] - i : i - key[first];
    ++reaching;
  }
  int64_t width = reaching > 0 ? kChains * (reach / reaching + 1) : kLeastWindow;
  int window = static_cast<int>(std::clamp<int64_t>(width, kLeastWindow, kMostWindow));

  try {
    order_ = new int32_t[n];
    count_ = new int32_t[n];
    cols_ = new int32_t[std::max<int64_t>(entries, 1)];
    vals_ = new double[entries + n];
  } catch (const std::bad_alloc&) {
    delete[] order_;
    delete[] count_;
    delete[] cols_;
    order_ = count_ = cols_ = nullptr;
    return false;
  }
  rows_ = n;
  entries_ = entries;
  account_bytes(plan_bytes(rows_, entries_));

  // Window by window in sweep order: the level of each row inside its window,
  // then the rows by level (in sweep order within a level), then their entries.
  std::vector<int32_t> bucket(static_cast<size_t>(window) + 2);
  int place = 0;
  int32_t* col = cols_;
  double* val = vals_;
  for (int w0 = 0; w0 < n; w0 += window) {
    int lo = upper ? std::max(1, n - w0 - window + 1) : w0 + 1;
    int hi = upper ? n - w0 : std::min(n, w0 + window);
    int step = upper ? -1 : 1;
    int begin = upper ? hi : lo, end = upper ? lo - 1 : hi + 1;
    int top = 0;
    for (int i = begin; i != end; i += step) {
      int first, last, l = 0;
      span(i, first, last);
      const int32_t* key = keys + start[i];
      for (int k = first; k <= last; ++k) {
        int c = key[k];
        if (c >= lo && c <= hi) l = std::max(l, level[c]);
      }
      level[i] = l + 1;
      top = std::max(top, l + 1);
    }
    std::fill(bucket.begin(), bucket.begin() + top + 2, 0);
    for (int i = begin; i != end; i += step) ++bucket[level[i] + 1];
    for (int l = 1; l <= top; ++l) bucket[l + 1] += bucket[l];
    for (int i = begin; i != end; i += step) order_[place + bucket[level[i]]++] = i;
    for (int p = place; p < place + (hi - lo + 1); ++p) {
      int i = order_[p];
      int first, last;
      span(i, first, last);
      const int32_t* key = keys + start[i];
      const double* value = values + start[i];
      int count = std::max(0, last - first + 1);
      bool has = has_diagonal(i);
      count_[p] = has ? count : ~count;
      for (int k = 0; k < count; ++k) {
        col[k] = key[first + k];
        val[k] = value[first + k];
      }
      val[count] = has ? value[rows[i].lower + 1] : 0.0;
      col += count;
      val += count + 1;
    }
    place += hi - lo + 1;
  }
  return true;
}
