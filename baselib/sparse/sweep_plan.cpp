// Building the order, entry copy and pool stages of a triangular sweep over
// held rows, and the pooled walk's start and waits.
#include "baselib/sparse/sweep_plan.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>
#include <utility>
#include <thread>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/threadrec.h"

namespace {

// Rows per window: the least, from kLeastWindow doubling up to kMostWindow, whose
// windows hold kLevelRows rows a level on average: enough independent sums for
// the processor to overlap, few enough that the window's share of the vectors
// stays in the nearest caches. How wide that is depends on the ordering, not
// on how far the rows reach: on a grid numbered line by line each row reads
// the row before, and windows of four thousand rows were the quickest; on a
// mesh of a million rows numbered by centroids a thousand rows already hold
// thirty a level, and windows of six times the rows' reach (twenty-four
// thousand) took half as long again.
constexpr int kLevelRows = 4;
constexpr int kLeastWindow = 1024;
constexpr int kMostWindow = 1 << 18;

// A pool shares no sweep of fewer than this many rows a level on average; it
// tries stages of this many levels each.
constexpr int kLeastLevelRows = 16;
constexpr int kGroupings[] = {1, 2, 4, 8, 16, 32};
// The cost, counted in rows, of a share, of a wait and of waking the pool.
constexpr int64_t kShareRows = 4;
constexpr int64_t kWaitRows = 16;
constexpr int64_t kStartRows = 2048;

// With a pool, the places' entries are taken in up to kPieces runs of at least
// kLeastPiece places, each from its own first entry on.
constexpr int kPieces = 64;
constexpr int kLeastPiece = 4096;

int64_t plan_bytes(int rows, int64_t entries) {
  return static_cast<int64_t>(rows) * 2 * sizeof(int32_t) + entries * sizeof(int32_t) +
         (entries + rows) * static_cast<int64_t>(sizeof(double));
}

int64_t stage_bytes(int64_t stages, int workers, int64_t waits) {
  return (stages * workers + 1) * static_cast<int64_t>(2 * sizeof(int32_t) + sizeof(int64_t)) + waits * 8 +
         workers * 64;
}

// Where the sum's entries of held row i lie among its slots (first..last), and
// whether the row stores its diagonal; row i's slots start at start[i].
struct held_span {
  const sweep_row* rows;
  const int32_t* keys;
  const int64_t* start;
  bool upper;
  bool has_diagonal(int i) const {
    const sweep_row& r = rows[i];
    return r.lower < r.len && keys[start[i] + r.lower + 1] == i;
  }
  void span(int i, int& first, int& last) const {
    const sweep_row& r = rows[i];
    if (upper) {
      first = r.lower + 1 + (has_diagonal(i) ? 1 : 0);
      last = r.len;
    } else {
      first = 1;
      last = r.lower;
    }
  }
};

// Where each row's slots start in the block: rows 1..n, an empty row taking none.
bool row_starts(const sweep_row* rows, int n, std::vector<int64_t>& start) {
  try {
    start.resize(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  int64_t at = 0;
  for (int i = 1; i <= n; ++i) {
    start[i] = at;
    if (rows[i].len > 0) at += rows[i].len + 1;
  }
  return true;
}

int piece_count(int n, ServiceThreadVector* pool) {
  return pool && pool->count() > 1 ? std::clamp(n / kLeastPiece, 1, kPieces) : 1;
}

int piece_begin(int n, int pieces, int k) { return static_cast<int>(static_cast<int64_t>(n) * k / pieces); }

// f(k) for the pieces k = 0..pieces-1, shared on the pool when there is more
// than one: each piece touches only its own places.
template <class F>
void each_piece(ServiceThreadVector* pool, int pieces, int64_t work, const F& f) {
  if (pieces > 1 && pool) {
    pool->share(pieces, work, "sweep_plan::entries", [&f](int first, int last, int) {
      for (int k = first; k <= last; ++k) f(k - 1);
    });
  } else {
    for (int k = 0; k < pieces; ++k) f(k);
  }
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
                       int workers, ServiceThreadVector* pool) {
  release();
  if (n <= 0) return false;
  // Where each row's entries start and which of them the sum takes.
  std::vector<int64_t> start;
  std::vector<int32_t> level;
  if (!row_starts(rows, n, start)) return false;
  try {
    level.resize(static_cast<size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const held_span held{rows, keys, start.data(), upper};
  auto span = [&held](int i, int& first, int& last) { held.span(i, first, last); };
  int64_t entries = 0;
  for (int i = 1; i <= n; ++i) {
    int first, last;
    span(i, first, last);
    if (last >= first) entries += last - first + 1;
  }

  // The level of each row of the window of `width` rows from place w0 on,
  // inside that window (rows it reads outside it count as done), and the
  // window's rows lo..hi; returns its count of levels.
  auto window_levels = [&](int w0, int width, int& lo, int& hi) {
    lo = upper ? std::max(1, n - w0 - width + 1) : w0 + 1;
    hi = upper ? n - w0 : std::min(n, w0 + width);
    const int step = upper ? -1 : 1;
    const int begin = upper ? hi : lo, end = upper ? lo - 1 : hi + 1;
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
    return top;
  };
  // Calls each(k, work) for the windows k = 0.. of `width` rows, on the pool's
  // workers when there is more than one window, with per-worker work space.
  auto each_window = [&](int width, const auto& each) {
    const int windows = static_cast<int>((static_cast<int64_t>(n) + width - 1) / width);
    if (windows > 1 && pool && pool->count() > 1) {
      std::atomic<bool> short_of_memory{false};
      pool->share(windows, n + entries, "sweep_plan::windows", [&](int first, int last, int) {
        if (first > last) return;
        try {
          std::vector<int32_t> work(static_cast<size_t>(width) + 2);
          for (int k = first; k <= last; ++k) each(k - 1, work);
        } catch (const std::bad_alloc&) {
          short_of_memory = true;
        }
      });
      if (short_of_memory) throw std::bad_alloc();
    } else {
      std::vector<int32_t> work(static_cast<size_t>(width) + 2);
      for (int k = 0; k < windows; ++k) each(k, work);
    }
  };
  // A pool takes the levels of the whole sweep.
  int window = workers > 1 ? n : kLeastWindow;
  try {
    for (; window < kMostWindow && window < n; window *= 2) {
      std::atomic<int64_t> levels{0};
      each_window(window, [&](int k, std::vector<int32_t>&) {
        int lo, hi;
        levels.fetch_add(window_levels(k * window, window, lo, hi), std::memory_order_relaxed);
      });
      if (levels.load() * kLevelRows <= n) break;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }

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
  // then the rows by level (in sweep order within a level). A window reads
  // levels of its own rows alone and fills its own places (window k the places
  // from k * window on), so windows may be laid on the pool's workers at once.
  try {
    each_window(window, [&](int k, std::vector<int32_t>& bucket) {
      const int w0 = k * window;
      int lo, hi;
      const int top = window_levels(w0, window, lo, hi);
      std::fill(bucket.begin(), bucket.begin() + top + 2, 0);
      for (int i = lo; i <= hi; ++i) ++bucket[level[i] + 1];
      for (int l = 1; l <= top; ++l) bucket[l + 1] += bucket[l];
      if (upper)
        for (int i = hi; i >= lo; --i) order_[w0 + bucket[level[i]]++] = i;
      else
        for (int i = lo; i <= hi; ++i) order_[w0 + bucket[level[i]]++] = i;
    });
  } catch (const std::bad_alloc&) {
    release();
    return false;
  }

  if (workers > 1) {
    workers_ = workers;
    bool shared = false;
    try {
      shared = share_levels(
          level.data(),
          [&](int i, auto&& read) {
            int first, last;
            span(i, first, last);
            const int32_t* key = keys + start[i];
            for (int k = first; k <= last; ++k) read(key[k]);
          },
          pool);
    } catch (const std::bad_alloc&) {
    }
    if (!shared) {
      release();
      return false;
    }
  }

  pass_entries(rows, keys, start.data(), values, upper, take, pool);

  if (workers > 1) {
    try {
      finish_shares();
    } catch (const std::bad_alloc&) {
      release();
      return false;
    }
  }
  return true;
}

bool sweep_plan::refill(const sweep_row* rows, int n, const int32_t* keys, const double* values, bool upper,
                        ServiceThreadVector* pool) {
  std::vector<int64_t> start;
  if (!order_ || n != rows_ || !row_starts(rows, n, start)) return false;
  return pass_entries(rows, keys, start.data(), values, upper, retake, pool);
}

bool sweep_plan::matches(const sweep_row* rows, int n, const int32_t* keys, bool upper) {
  std::vector<int64_t> start;
  if (!order_ || n != rows_ || !row_starts(rows, n, start)) return false;
  return pass_entries(rows, keys, start.data(), nullptr, upper, compare, nullptr);
}

void sweep_plan::swap(sweep_plan& other) noexcept {
  std::swap(rows_, other.rows_);
  std::swap(window_, other.window_);
  std::swap(entries_, other.entries_);
  std::swap(order_, other.order_);
  std::swap(count_, other.count_);
  std::swap(cols_, other.cols_);
  std::swap(vals_, other.vals_);
  std::swap(workers_, other.workers_);
  std::swap(stages_, other.stages_);
  share_place_.swap(other.share_place_);
  share_entry_.swap(other.share_entry_);
  wait_at_.swap(other.wait_at_);
  waits_.swap(other.waits_);
  progress_.swap(other.progress_);
}

bool sweep_plan::pass_entries(const sweep_row* rows, const int32_t* keys, const int64_t* start,
                              const double* values, bool upper, entry_pass pass, ServiceThreadVector* pool) {
  const held_span held{rows, keys, start, upper};
  const int n = rows_;
  const int pieces = piece_count(n, pool);
  // at[k]: the entries of the places before piece k.
  std::vector<int64_t> at(static_cast<size_t>(pieces) + 1, 0);
  std::atomic<bool> same{true};
  // Each place's count of sum entries (and whether its row holds a diagonal),
  // taken or checked against the plan's, and each piece's entries.
  each_piece(pool, pieces, n, [&](int k) {
    int64_t sum = 0;
    bool agree = true;
    for (int p = piece_begin(n, pieces, k), end = piece_begin(n, pieces, k + 1); p < end; ++p) {
      const int i = order_[p];
      int first, last;
      held.span(i, first, last);
      const int count = std::max(0, last - first + 1);
      const int32_t coded = held.has_diagonal(i) ? count : ~count;
      if (pass == take) count_[p] = coded;
      else agree = agree && count_[p] == coded;
      sum += count;
    }
    at[k + 1] = sum;
    if (!agree) same.store(false, std::memory_order_relaxed);
  });
  if (!same.load()) return false;
  for (int k = 0; k < pieces; ++k) at[k + 1] += at[k];
  // The columns, checked before a value is taken: a refill that fails leaves
  // the plan as it was.
  if (pass != take) {
    each_piece(pool, pieces, entries_, [&](int k) {
      const int32_t* col = cols_ + at[k];
      bool agree = true;
      for (int p = piece_begin(n, pieces, k), end = piece_begin(n, pieces, k + 1); p < end && agree; ++p) {
        const int i = order_[p];
        int first, last;
        held.span(i, first, last);
        const int count = std::max(0, last - first + 1);
        agree = std::equal(col, col + count, keys + start[i] + first);
        col += count;
      }
      if (!agree) same.store(false, std::memory_order_relaxed);
    });
    if (!same.load() || pass == compare) return same.load();
  }
  // Each place's entries and then its diagonal value (0 when the row has none).
  each_piece(pool, pieces, entries_, [&](int k) {
    const int begin = piece_begin(n, pieces, k);
    int32_t* col = cols_ + at[k];
    double* val = vals_ + at[k] + begin;
    for (int p = begin, end = piece_begin(n, pieces, k + 1); p < end; ++p) {
      const int i = order_[p];
      int first, last;
      held.span(i, first, last);
      const int32_t* key = keys + start[i];
      const double* value = values + start[i];
      const int count = count_[p] >= 0 ? count_[p] : ~count_[p];
      if (pass == take) std::copy(key + first, key + first + count, col);
      std::copy(value + first, value + first + count, val);
      val[count] = count_[p] >= 0 ? value[rows[i].lower + 1] : 0.0;
      col += count;
      val += count + 1;
    }
  });
  return true;
}

// The shares of a pool's plan. The rows of each level are split among the
// workers in equal runs in sweep order: on a band-ordered mesh a level runs
// across the band, so each worker keeps to one strip of it and reads mostly
// its own rows of the levels before. Levels are taken in groups: inside a
// group a row joins the share of the rows of the group it reads when these
// are all one worker's in one stage, and starts the group's next stage
// otherwise (in its level's run), so that a stage holds several levels where
// the strips allow and a worker waits once per stage, not once per level;
// every group starts afresh from the levels' runs. Each grouping in
// kGroupings is laid out and timed as the stages would run it (rows, shares
// and waits on the longest path), and the quickest is kept; none is kept
// when even it takes more than 80% of one thread's time. The groupings are
// laid out side by side on the given pool's workers, each in storage of its own.
template <class Reads>
bool sweep_plan::share_levels(const int32_t* level, const Reads& reads, ServiceThreadVector* pool) {
  const int n = rows_, w_count = workers_;
  const int levels = level[order_[n - 1]];
  if (static_cast<int64_t>(levels) * kLeastLevelRows > n) return false;
  // order_ holds the rows by level, in sweep order inside a level; level l
  // takes places level_at[l]..level_at[l+1]-1.
  std::vector<int32_t> level_at(static_cast<size_t>(levels) + 2, 0);
  for (int p = 0; p < n; ++p) ++level_at[level[order_[p]] + 1];
  for (int l = 1; l <= levels + 1; ++l) level_at[l] += level_at[l - 1];
  // The rows each place's row reads, as places. The layouts keep their records
  // by place: a level's rows lie side by side and read rows of the levels just
  // before, so the records read lie near each other, not across the matrix.
  std::vector<int32_t> place_of(static_cast<size_t>(n) + 1), read_at(static_cast<size_t>(n) + 1), read_place;
  read_place.reserve(static_cast<size_t>(entries_));
  for (int p = 0; p < n; ++p) place_of[order_[p]] = p;
  for (int p = 0; p < n; ++p) {
    read_at[p] = static_cast<int32_t>(read_place.size());
    reads(order_[p], [&](int c) { read_place.push_back(place_of[c]); });
  }
  read_at[n] = static_cast<int32_t>(read_place.size());
  // One grouping's layout: each place's worker and stage, the places by share
  // (share_at[k] the first place of share k), and the work of its timing.
  struct layout {
    std::vector<int32_t> owner, stage, placed, group_at, share_at, need, known;
    std::vector<int64_t> clock, finished;
    std::vector<int32_t> wait_at;
    std::vector<stage_wait> waits;
    int stages = 0;
    int64_t took = 0;
  };
  // Lays out the grouping of `group` levels into a; the stage count. A place
  // read lies in the reader's group when it is not before the group's first
  // place, as the places run by level.
  auto lay_out = [&](layout& a, int group) {
    a.owner.resize(static_cast<size_t>(n));
    a.stage.resize(static_cast<size_t>(n));
    a.placed.resize(static_cast<size_t>(n));
    std::vector<int32_t> &owner = a.owner, &stage = a.stage, &group_at = a.group_at, &share_at = a.share_at;
    const int groups = (levels + group - 1) / group;
    group_at.assign(static_cast<size_t>(groups) + 1, 0);
    for (int l = 1; l <= levels; ++l) {
      const int g = (l - 1) / group, size = level_at[l + 1] - level_at[l];
      const int group_first = level_at[g * group + 1];
      for (int p = level_at[l]; p < level_at[l + 1]; ++p) {
        int top = -1, by = -1;
        bool mixed = false;
        for (int32_t r = read_at[p]; r < read_at[p + 1]; ++r) {
          const int c = read_place[r];
          if (c < group_first) continue;
          if (stage[c] > top) top = stage[c], by = owner[c], mixed = false;
          else if (stage[c] == top && owner[c] != by) mixed = true;
        }
        if (top >= 0 && !mixed) {
          stage[p] = top;  // the group's stage, until the groups are laid end to end
          owner[p] = by;
        } else {
          stage[p] = top + 1;
          owner[p] = static_cast<int>(static_cast<int64_t>(p - level_at[l]) * w_count / size);
        }
        group_at[g + 1] = std::max(group_at[g + 1], stage[p] + 1);
      }
    }
    for (int g = 0; g < groups; ++g) group_at[g + 1] += group_at[g];
    const int stages = group_at[groups];
    const int64_t shares = static_cast<int64_t>(stages) * w_count;
    share_at.assign(shares + 1, 0);
    for (int l = 1; l <= levels; ++l) {
      const int before = group_at[(l - 1) / group];
      for (int p = level_at[l]; p < level_at[l + 1]; ++p) {
        stage[p] += before;
        ++share_at[static_cast<int64_t>(stage[p]) * w_count + owner[p] + 1];
      }
    }
    for (int64_t k = 0; k < shares; ++k) share_at[k + 1] += share_at[k];
    std::vector<int32_t>& next = group_at;  // no longer needed: the places filled per share
    next.assign(share_at.begin(), share_at.end() - 1);
    for (int p = 0; p < n; ++p) a.placed[next[static_cast<int64_t>(stage[p]) * w_count + owner[p]]++] = p;
    return a.stages = stages;
  };
  // The waits of each share of a in turn, kept in a: for each other worker the
  // stages it must have finished for the rows the share reads, unless an
  // earlier wait of the same worker covers them. Returns the time (in rows) of
  // the longest path through shares and waits.
  auto time_shares = [&](layout& a) {
    const int64_t shares = static_cast<int64_t>(a.stages) * w_count;
    std::vector<int32_t> &need = a.need, &known = a.known;
    std::vector<int64_t> &clock = a.clock, &finished = a.finished;
    need.assign(w_count, 0);
    known.assign(static_cast<size_t>(w_count) * w_count, 0);
    clock.assign(w_count, 0);
    finished.assign(shares, 0);
    a.waits.clear();
    a.wait_at.assign(shares + 1, 0);
    for (int64_t k = 0; k < shares; ++k) {
      const int w = static_cast<int>(k % w_count);
      a.wait_at[k] = static_cast<int32_t>(a.waits.size());
      const int first = a.share_at[k], end = a.share_at[k + 1];
      if (first < end) {
        std::fill(need.begin(), need.end(), 0);
        for (int p = first; p < end; ++p) {
          const int q = a.placed[p];
          for (int32_t r = read_at[q]; r < read_at[q + 1]; ++r) {
            const int c = read_place[r];
            if (a.owner[c] != w) need[a.owner[c]] = std::max(need[a.owner[c]], a.stage[c] + 1);
          }
        }
        for (int v = 0; v < w_count; ++v) {
          int32_t& seen = known[static_cast<size_t>(w) * w_count + v];
          if (need[v] <= seen) continue;
          a.waits.push_back({v, need[v]});
          seen = need[v];
          clock[w] = std::max(clock[w], finished[static_cast<int64_t>(need[v] - 1) * w_count + v]) + kWaitRows;
        }
        clock[w] += end - first + kShareRows;
      }
      finished[k] = clock[w];
    }
    a.wait_at[shares] = static_cast<int32_t>(a.waits.size());
    return a.took = kStartRows + *std::max_element(clock.begin(), clock.end());
  };
  int tried = 0;
  while (tried < static_cast<int>(std::size(kGroupings)) && kGroupings[tried] <= levels) ++tried;
  std::vector<layout> layouts(tried);
  std::atomic<bool> short_of_memory{false};
  auto try_groupings = [&](int first, int last) {
    for (int g = first; g <= last; ++g) {
      try {
        lay_out(layouts[g], kGroupings[g]);
        time_shares(layouts[g]);
      } catch (const std::bad_alloc&) {
        short_of_memory = true;
        layouts[g] = layout{};
      }
    }
  };
  if (pool && pool->count() > 1 && tried > 1) {
    pool->for_ranges(tried, "sweep_plan::share_levels", [&](int f, int l, int) {
      if (f <= l) try_groupings(f - 1, l - 1);
    });
  } else {
    try_groupings(0, tried - 1);
  }
  if (short_of_memory) return false;
  // The first of the quickest, as the groupings were tried one after another.
  int best = -1;
  for (int g = 0; g < tried; ++g)
    if (best < 0 || layouts[g].took < layouts[best].took) best = g;
  if (best < 0 || layouts[best].took * 10 > static_cast<int64_t>(n) * 8) return false;
  layout& kept = layouts[best];
  stages_ = kept.stages;
  waits_ = std::move(kept.waits);
  wait_at_ = std::move(kept.wait_at);
  // The kept places name places of the level order: take their rows.
  std::vector<int32_t>& row_at = place_of;
  row_at.assign(order_, order_ + n);
  for (int p = 0; p < n; ++p) order_[p] = row_at[kept.placed[p]];
  share_place_.assign(kept.share_at.begin(), kept.share_at.end());
  return true;
}

// Where each share's entries start, and the workers' stage counts.
void sweep_plan::finish_shares() {
  const int64_t shares = static_cast<int64_t>(share_place_.size()) - 1;
  share_entry_.resize(shares + 1);
  int64_t entry = 0;
  for (int64_t k = 0; k < shares; ++k) {
    share_entry_[k] = entry;
    for (int p = share_place_[k]; p < share_place_[k + 1]; ++p) entry += count_[p] >= 0 ? count_[p] : ~count_[p];
  }
  share_entry_[shares] = entry;
  progress_.reset(new progress[workers_]);
  account_bytes(stage_bytes(stages_, workers_, static_cast<int64_t>(waits_.size())));
}

bool sweep_plan::start_workers(ServiceThreadVector& pool, void (*share)(const sweep_plan&, const void*, int),
                               const void* body) const {
  if (!progress_ || pool.count() != workers_) return false;
  for (int w = 0; w < workers_; ++w) progress_[w].done.reset(0);
  struct job {
    const sweep_plan* plan;
    void (*share)(const sweep_plan&, const void*, int);
    const void* body;
  } run{this, share, body};
  // The caller takes the first share: a sweep runs many times a solve, and a
  // caller that slept through it wakes late once the workers are done.
  pool.with_caller(workers_, "Sweep", [&run](int, int, int worker) { run.share(*run.plan, run.body, worker - 1); });
  return true;
}
