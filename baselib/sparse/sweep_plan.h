// The order and entries of one triangular sweep over held rows, so that the
// sweep overlaps independent rows instead of waiting on each row's sum, and
// the stages in which the workers of a pool share it.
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
//
// A plan for a pool splits the rows of each level of the whole sweep among
// the workers, each taking an equal run of them in sweep order, and groups a
// few levels into a stage where a worker's rows read only its own rows of
// that stage (see share_levels). A worker waits only for the workers whose
// rows its next share reads, on their count of finished stages: no lock per
// row, no barrier for all, and a worker that falls behind holds up only the
// workers that read its rows.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "baselib/runtime/stage_count.h"

class ServiceThreadVector;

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
  // when the row stores none). With two or more workers the plan is built for
  // a pool of that many, and only where sharing the sweep pays for the
  // workers' waits; the ways of sharing it are weighed on the given pool's
  // workers. Any plan's windows and entry copy are shared on the given pool:
  // the plan is the same either way. False without memory for it, or when
  // sharing does not pay.
  bool build(const sweep_row* rows, int n, const int32_t* keys, const double* values, bool upper,
             int workers = 1, ServiceThreadVector* pool = nullptr);
  // Takes the values of the same held rows anew (after they changed in place),
  // keeping the order and stages; false, the plan untouched, when the rows'
  // entries are not those the plan was built from. The copy is shared on the
  // pool when one is given.
  bool refill(const sweep_row* rows, int n, const int32_t* keys, const double* values, bool upper,
              ServiceThreadVector* pool = nullptr);
  // True when the held rows' entries are those the plan was built from.
  bool matches(const sweep_row* rows, int n, const int32_t* keys, bool upper);
  // Exchanges the two plans whole.
  void swap(sweep_plan& other) noexcept;
  void release();
  bool built() const { return order_ != nullptr; }
  // The pool size the plan was built for (1 for one thread).
  int workers() const { return workers_; }
  // Rows per window of a one-thread plan (all rows for a pool's).
  int window() const { return window_; }

  // Walks the rows in the plan's order: body(i, count, has_diagonal, cols,
  // vals, diagonal) with the sum's entries at cols[0..count-1], vals[0..count-1].
  template <class Body>
  void walk(const Body& body) const {
    const int32_t* col = cols_;
    const double* val = vals_;
    walk_places(0, rows_, col, val, body);
  }

  // The same, calling done(places) after each window of a one-thread plan
  // with the count of places walked so far: the sweep has then finished every
  // row of its first places rows in sweep order (1..places for the lower part,
  // the last places rows for the upper part).
  template <class Body, class Done>
  void walk(const Body& body, const Done& done) const {
    const int32_t* col = cols_;
    const double* val = vals_;
    for (int first = 0; first < rows_; first += window_) {
      int end = first + window_ < rows_ ? first + window_ : rows_;
      walk_places(first, end, col, val, body);
      done(end);
    }
  }

  // The same on the pool the plan was built for: each worker takes its share
  // of each stage once the rows it reads are done. Body is called from the
  // workers at once, for distinct rows.
  template <class Body>
  void walk(ServiceThreadVector& pool, const Body& body) const {
    walk_workers(pool, [&body](int, int i, int count, bool has, const int32_t* col, const double* val,
                               double diag) { body(i, count, has, col, val, diag); });
  }
  // The same with the worker (0 to workers - 1) first: body(worker, i, count,
  // has_diagonal, cols, vals, diagonal); worker 0 alone on a pool of another size.
  template <class Body>
  void walk_workers(ServiceThreadVector& pool, const Body& body) const;

  // Worker w's part of a pooled walk (used by the dispatch).
  template <class Body>
  void run_share(int w, const Body& body) const {
    // The stage counts last seen of the first kSeen workers: a wait that they
    // already cover reads no other worker's cache line.
    constexpr int kSeen = 64;
    int32_t seen[kSeen] = {};
    for (int s = 0; s < stages_; ++s) {
      int64_t k = static_cast<int64_t>(s) * workers_ + w;
      int first = share_place_[k], end = share_place_[k + 1];
      if (first == end) continue;
      for (int32_t q = wait_at_[k]; q < wait_at_[k + 1]; ++q) {
        const stage_wait& at = waits_[q];
        if (at.worker >= kSeen) {
          progress_[at.worker].done.wait_for(at.stages);
        } else if (seen[at.worker] < at.stages) {
          seen[at.worker] = progress_[at.worker].done.wait_for(at.stages);
        }
      }
      const int32_t* col = cols_ + share_entry_[k];
      const double* val = vals_ + share_entry_[k] + first;
      walk_places(first, end, col, val,
                  [w, &body](int i, int count, bool has, const int32_t* cols, const double* vals, double diag) {
                    body(w, i, count, has, cols, vals, diag);
                  });
      progress_[w].done.raise(s + 1);
    }
  }

 private:
  template <class Body>
  void walk_places(int first, int end, const int32_t*& col, const double*& val, const Body& body) const {
    for (int p = first; p < end; ++p) {
      int32_t c = count_[p];
      bool has = c >= 0;
      int count = has ? c : ~c;
      body(order_[p], count, has, col, val, val[count]);
      col += count;
      val += count + 1;
    }
  }
  template <class Reads>
  bool share_levels(const int32_t* level, const Reads& reads, ServiceThreadVector* pool);
  void finish_shares();
  // One pass over each place's sum entries and diagonal in the held rows (row
  // i's slots from start[i] on): `take` copies them, `retake` first checks the
  // rows' entries are the plan's and then copies their values, `compare` only
  // checks; false, nothing copied, when they differ. Shared on the pool when given.
  enum entry_pass { take, retake, compare };
  bool pass_entries(const sweep_row* rows, const int32_t* keys, const int64_t* start, const double* values,
                    bool upper, entry_pass pass, ServiceThreadVector* pool);
  // Dispatches share to every worker of the pool; false when the pool's size
  // is not the plan's.
  bool start_workers(ServiceThreadVector& pool, void (*share)(const sweep_plan&, const void*, int),
                     const void* body) const;

  int rows_ = 0;
  int window_ = 1;  // rows per window of a one-thread plan
  int64_t entries_ = 0;
  int32_t* order_ = nullptr;  // row of each place
  int32_t* count_ = nullptr;  // entries of the sum; ~count for a row without a diagonal
  int32_t* cols_ = nullptr;
  double* vals_ = nullptr;  // each row's entries, then its diagonal

  // ---- stages of a plan for a pool ----
  // Share (stage s, worker w) is places share_place_[k]..share_place_[k+1]-1
  // with k = s * workers_ + w, its entries from share_entry_[k] on; before it
  // the worker waits for each (worker, stages finished) of
  // waits_[wait_at_[k]..wait_at_[k+1]-1].
  struct stage_wait {
    int32_t worker;
    int32_t stages;
  };
  // Each worker's count of finished stages, on a cache line of its own.
  struct alignas(64) progress {
    stage_count done;
  };
  int workers_ = 1;
  int stages_ = 0;
  std::vector<int32_t> share_place_;
  std::vector<int64_t> share_entry_;
  std::vector<int32_t> wait_at_;
  std::vector<stage_wait> waits_;
  std::unique_ptr<progress[]> progress_;
};

template <class Body>
void sweep_plan::walk_workers(ServiceThreadVector& pool, const Body& body) const {
  auto share = [](const sweep_plan& plan, const void* b, int w) { plan.run_share(w, *static_cast<const Body*>(b)); };
  if (!start_workers(pool, share, &body))
    walk([&body](int i, int count, bool has, const int32_t* col, const double* val, double diag) {
      body(0, i, count, has, col, val, diag);
    });
}
