// Building the order, entry copy and pool stages of a triangular sweep over
// held rows, and the pooled walk's start and waits.
#include "baselib/sparse/sweep_plan.h"

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/cpu_relax.h"
#include "baselib/runtime/threadrec.h"

namespace {

// Rows per window: six times the mean reach of a row's sum toward the rows it
// reads, so that a window holds about six rows of each level: enough for the
// processor to overlap, few enough that the window's share of the vectors stays
// in the nearest caches (sixteen ran slower on a grid of a million rows).
constexpr int64_t kChains = 6;
constexpr int kLeastWindow = 1024;
constexpr int kMostWindow = 1 << 18;

// A pool shares no sweep of fewer than this many rows a level on average,
// and takes about this many stages per worker.
constexpr int kLeastStageRows = 64;
constexpr int kStagesPerWorker = 16;
// The cost, counted in rows, of a share, of a wait and of waking the pool.
constexpr int64_t kShareRows = 4;
constexpr int64_t kWaitRows = 8;
constexpr int64_t kStartRows = 2048;

int64_t plan_bytes(int rows, int64_t entries) {
  return static_cast<int64_t>(rows) * 2 * sizeof(int32_t) + entries * sizeof(int32_t) +
         (entries + rows) * static_cast<int64_t>(sizeof(double));
}

int64_t stage_bytes(int64_t stages, int workers, int64_t waits) {
  return (stages * workers + 1) * static_cast<int64_t>(2 * sizeof(int32_t) + sizeof(int64_t)) + waits * 8 +
         workers * 64;
}

}  // namespace

void sweep_plan::release() {
  if (progress_) account_bytes(-stage_bytes(stages_, workers_, static_cast<int64_t>(waits_.size())));
  share_place_ = {};
  share_entry_ = {};
  wait_at_ = {};
  waits_ = {};
  progress_.reset();
  stages_ = 0;
  workers_ = 1;
  if (!order_) return;
  delete[] order_;
  delete[] count_;
  delete[] cols_;
  delete[] vals_;
  account_bytes(-plan_bytes(rows_, entries_));
  order_ = count_ = cols_ = nullptr;
  vals_ = nullptr;
  rows_ = 0;
  window_ = 1;
  entries_ = 0;
}

bool sweep_plan::build(const sweep_row* rows, int n, const int32_t* keys, const double* values, bool upper,
                       int workers) {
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
  // A pool takes the levels of the whole sweep, and then its workers' shares
  // in windows of this size.
  const int share_window = window;
  if (workers > 1) window = n;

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
  window_ = window;
  entries_ = entries;
  account_bytes(plan_bytes(rows_, entries_));

  // Window by window in sweep order: the level of each row inside its window,
  // then the rows by level (in sweep order within a level), then their entries.
  std::vector<int32_t> bucket(static_cast<size_t>(window) + 2);
  int place = 0;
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
    place += hi - lo + 1;
  }

  int stage_levels = 1;
  if (workers > 1) {
    workers_ = workers;
    bool shared = false;
    try {
      shared = order_shares(level.data(), share_window, upper, stage_levels, [&](int i, auto&& read) {
        int first, last;
        span(i, first, last);
        const int32_t* key = keys + start[i];
        for (int k = first; k <= last; ++k) read(key[k]);
      });
    } catch (const std::bad_alloc&) {
    }
    if (!shared) {
      release();
      return false;
    }
  }

  // The entries of each row's sum in the order of the places.
  int32_t* col = cols_;
  double* val = vals_;
  for (int p = 0; p < n; ++p) {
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

  if (workers > 1) {
    bool shared = false;
    try {
      shared = build_stages(level.data(), stage_levels, upper);
    } catch (const std::bad_alloc&) {
    }
    if (!shared) {
      release();
      return false;
    }
  }
  return true;
}

// The shares of a pool's plan. Every stage_levels levels make one stage, and
// worker w owns the w-th of equal runs of rows in sweep order: a row reads
// only rows earlier in the sweep, so a worker waits only for workers before
// it, and runs ahead of the workers after it instead of keeping step with
// them. A share (a worker's rows of one stage) is taken as one thread's plan
// takes its rows: in windows of consecutive rows, by level inside the window
// (the level among the share's rows of that window). Several levels a stage
// keep the waits few and the rows of a window close in memory.
template <class Reads>
bool sweep_plan::order_shares(const int32_t* level, int window, bool upper, int& stage_levels, const Reads& reads) {
  const int n = rows_, w_count = workers_;
  int levels = level[order_[n - 1]];
  if (levels > n / kLeastStageRows) return false;
  stage_levels = std::max(1, levels / (kStagesPerWorker * w_count));
  int stages = (levels + stage_levels - 1) / stage_levels;
  struct place_key {
    int32_t share, window, level, rank;
    bool operator<(const place_key& o) const {
      if (share != o.share) return share < o.share;
      if (window != o.window) return window < o.window;
      if (level != o.level) return level < o.level;
      return rank < o.rank;
    }
  };
  std::vector<place_key> keys(static_cast<size_t>(n));
  std::vector<int32_t> local(static_cast<size_t>(n) + 1);
  auto rank_of = [&](int i) { return upper ? n - i : i - 1; };
  auto share_of = [&](int i) { return ((level[i] - 1) / stage_levels) * w_count + owner_of(i, upper); };
  for (int r = 0; r < n; ++r) {
    int i = upper ? n - r : r + 1;
    int share = share_of(i), win = r / window, l = 0;
    reads(i, [&](int c) {
      if (share_of(c) == share && rank_of(c) / window == win) l = std::max(l, local[c]);
    });
    local[i] = l + 1;
    keys[r] = {share, win, l + 1, r};
  }
  std::sort(keys.begin(), keys.end());
  const int64_t shares = static_cast<int64_t>(stages) * w_count;
  share_place_.assign(shares + 1, n);
  for (int p = n - 1; p >= 0; --p) {
    order_[p] = upper ? n - keys[p].rank : keys[p].rank + 1;
    share_place_[keys[p].share] = p;
  }
  for (int64_t k = shares - 1; k >= 0; --k) share_place_[k] = std::min(share_place_[k], share_place_[k + 1]);
  return true;
}

// Per share, where its entries start and the waits it needs: for each earlier
// worker the stages it must have finished for the rows the share reads,
// unless an earlier wait already covers them. Sharing pays when the longest
// path through the shares and waits, as the stages would run them, takes at
// most 80% of the rows one thread takes.
bool sweep_plan::build_stages(const int32_t* level, int stage_levels, bool upper) {
  const int w_count = workers_;
  const int64_t shares = static_cast<int64_t>(share_place_.size()) - 1;
  const int stages = static_cast<int>(shares / w_count);
  auto stage_of = [&](int i) { return (level[i] - 1) / stage_levels; };
  share_entry_.resize(shares + 1);
  wait_at_.resize(shares + 1);
  int64_t entry = 0;
  for (int64_t k = 0; k < shares; ++k) {
    share_entry_[k] = entry;
    for (int p = share_place_[k]; p < share_place_[k + 1]; ++p) entry += count_[p] >= 0 ? count_[p] : ~count_[p];
  }
  share_entry_[shares] = entry;

  // The waits, and each share's finishing time (in rows) as the stages would run.
  std::vector<int32_t> need(w_count), known(static_cast<size_t>(w_count) * w_count, 0);
  std::vector<int64_t> clock(w_count, 0), finished(shares, 0);
  for (int64_t k = 0; k < shares; ++k) {
    int w = static_cast<int>(k % w_count);
    wait_at_[k] = static_cast<int32_t>(waits_.size());
    int first = share_place_[k], end = share_place_[k + 1];
    if (first < end) {
      std::fill(need.begin(), need.end(), 0);
      const int32_t* col = cols_ + share_entry_[k];
      for (int r = first; r < end; ++r) {
        int count = count_[r] >= 0 ? count_[r] : ~count_[r];
        for (int e = 0; e < count; ++e) {
          int v = owner_of(col[e], upper);
          if (v != w) need[v] = std::max(need[v], stage_of(col[e]) + 1);
        }
        col += count;
      }
      for (int v = 0; v < w_count; ++v) {
        int32_t& seen = known[static_cast<size_t>(w) * w_count + v];
        if (need[v] <= seen) continue;
        waits_.push_back({v, need[v]});
        seen = need[v];
        clock[w] = std::max(clock[w], finished[static_cast<int64_t>(need[v] - 1) * w_count + v]) + kWaitRows;
      }
      clock[w] += end - first + kShareRows;
    }
    finished[k] = clock[w];
  }
  wait_at_[shares] = static_cast<int32_t>(waits_.size());
  int64_t longest = kStartRows + *std::max_element(clock.begin(), clock.end());
  if (longest * 10 > static_cast<int64_t>(rows_) * 8) return false;
  progress_.reset(new progress[w_count]);
  stages_ = stages;
  account_bytes(stage_bytes(stages_, workers_, static_cast<int64_t>(waits_.size())));
  return true;
}

bool sweep_plan::start_workers(ServiceThreadVector& pool, void (*share)(const sweep_plan&, const void*, int),
                               const void* body) const {
  if (!progress_ || pool.count() != workers_) return false;
  for (int w = 0; w < workers_; ++w) progress_[w].done.store(0, std::memory_order_relaxed);
  struct job {
    const sweep_plan* plan;
    void (*share)(const sweep_plan&, const void*, int);
    const void* body;
  } run{this, share, body};
  pool.dispatch(
      [](void* data, int, int, int worker) {
        const job& j = *static_cast<const job*>(data);
        j.share(*j.plan, j.body, worker - 1);
      },
      &run, workers_, "Sweep");
  return true;
}

// Spins briefly, as a share usually waits for a fraction of a microsecond,
// then yields, so that a loaded machine runs the worker being waited for.
void sweep_plan::wait_for(int w, int32_t stages) const {
  const std::atomic<int32_t>& done = progress_[w].done;
  for (int spin = 0; done.load(std::memory_order_acquire) < stages; ++spin) {
    if (spin < 64) {
      cpu_relax();
    } else {
      std::this_thread::yield();
    }
  }
}
