// SparseMx incomplete factorisations (Cholesky and LU) and their solves. The
// LU factorisation and the transposed solves visit only stored entries and the
// rows that a column's elimination really reaches.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "baselib/sparse/row_sums.h"
#include "baselib/sparse/sparsemx.h"

namespace {

// Sum of val[k] x[key[k]] for k = from..to, in that order.
inline long double span_dot(const int32_t* key, const double* val, const double* x, int from, int to) {
  long double s = 0;
  for (int k = from; k <= to; ++k) s += static_cast<long double>(val[k]) * x[key[k]];
  return s;
}

// Walk the held block row by row, handing body(i, row, key, val) with the row's
// entries at key[1..len], val[1..len]: a row takes len + 1 slots, an empty row none.
template <class Rows, class Body>
void walk_down(const Rows& rows, int n, const int32_t* key, const double* val, const Body& body) {
  for (int i = 1; i <= n; ++i) {
    const auto& r = rows[i];
    body(i, r, key, val);
    if (r.len > 0) key += r.len + 1, val += r.len + 1;
  }
}

// The same from the last row up, starting just past the block's last row.
template <class Rows, class Body>
void walk_up(const Rows& rows, int n, const int32_t* key, const double* val, const Body& body) {
  for (int i = n; i >= 1; --i) {
    const auto& r = rows[i];
    if (r.len > 0) key -= r.len + 1, val -= r.len + 1;
    body(i, r, key, val);
  }
}

// Sum of val[k] x[col[k]] for k = from..count-1, in that order.
inline long double plan_dot(const int32_t* col, const double* val, const double* x, int from, int count) {
  long double s = 0;
  for (int k = from; k < count; ++k) s += static_cast<long double>(val[k]) * x[col[k]];
  return s;
}

}  // namespace

double SparseMx::rowdot(int i, int j, int lim) const {
  const ldvector& ri = row[i];
  const ldvector& rj = row[j];
  long double s = 0;
  int p = 1, q = 1;
  for (; p <= ri.len && ri.keys[p] < lim; ++p) {
    int c = ri.keys[p];
    while (q <= rj.len && rj.keys[q] < c) ++q;
    if (q <= rj.len && rj.keys[q] == c) s += static_cast<long double>(ri.values[p]) * rj.values[q];
  }
  if (p > ri.len || ri.keys[p] != lim) {
    std::fprintf(thread_out(), "NO ROWDOT ELEMENT, LISTI=%d, COL=%d, LIM=%d\n", p, p <= ri.len ? ri.keys[p] : 0, lim);
    sparse_error("NO ROWDOT ELEMENT");
  }
  return static_cast<double>(s);
}

// While every row it reads has only finite entries left of its diagonal, row
// i's are spread by value (known[c], 0 where the row has no column c) and each
// sum adds every product of the pivot row: an absent column adds an exact zero,
// which leaves the sum as it is, and the walk takes no branch per entry. A pivot
// row holding a value that is not finite could make those zeros NaN: its sums
// skip the absent columns. Either way every sum is rowdot's to the bit: the
// common columns come in the same ascending order as its merge meets them.
bool SparseMx::ic_spread_row(int i, int firmrows, int32_t* dpos, uint8_t* finite_rows, double* known) {
  ldvector& r = row[i];
  const int32_t* keys = r.keys;
  double* v = r.values;
  bool finite = true, ok = true;
  int k = 1;
  for (; k <= r.len && keys[k] < i; ++k) {
    const int c = keys[k];
    // A row without its diagonal cannot serve as a pivot row.
    if (dpos[c] == 0) {
      ok = false;
      break;
    }
    // Sum of L_it L_ct over the columns t < c of both rows, in ascending t: those
    // of the pivot row stand before its diagonal.
    const ldvector& rc = row[c];
    const int32_t* ck = rc.keys;
    const double* cv = rc.values;
    const int last = dpos[c] - 1;
    long double sum = 0;
    if (finite_rows[c]) {
      for (int q = 1; q <= last; ++q) sum += static_cast<long double>(known[ck[q]]) * cv[q];
    } else {
      for (int q = 1; q <= last; ++q) {
        const int32_t* p = std::lower_bound(keys + 1, keys + k, ck[q]);
        if (p != keys + k && *p == ck[q]) sum += static_cast<long double>(v[p - keys]) * cv[q];
      }
    }
    v[k] = (v[k] - static_cast<double>(sum)) * rc.values[dpos[c]];
    known[c] = v[k];
    finite = finite && std::isfinite(v[k]);
  }
  if (ok && k <= r.len && keys[k] == i) {
    // The diagonal: the squares of the row's own entries before it, in order.
    long double sum = 0;
    for (int q = 1; q < k; ++q) sum += static_cast<long double>(v[q]) * v[q];
    double p = 1.2 * v[k] - static_cast<double>(sum);
    dpos[i] = k;
    if (p > 0) v[k] = 1.0 / std::sqrt(p);
    else if (p < 0 && i > firmrows) v[k] = 1.0 / std::sqrt(std::abs(p));
    else ok = false;
  } else {
    ok = false;
  }
  finite_rows[i] = finite;
  for (int q = 1; q < k; ++q) known[keys[q]] = 0;
  return ok;
}

int SparseMx::ic_factor_pooled(int firmrows, ServiceThreadVector& pool, int32_t* dpos) {
  if (unordered_rows_ || !block_keys_ || !rows_packed()) return -1;
  build_sweep_rows();
  const sweep_plan* plan = nullptr;
  if (sweeps_packed()) {
    if (spare_plan_.built() && spare_plan_.workers() == pool.count() &&
        spare_plan_.matches(sweep_rows_.data(), nrows, block_keys_, false)) {
      pooled_plans_[0].swap(spare_plan_);
      pooled_tried_[0] = pool.count();
      pooled_pattern_[0] = spare_pattern_;
      sweep_choices_[0].reset();
      plan = &pooled_plans_[0];
    } else {
      plan = pooled_plan_for(false, &pool, true);
    }
  }
  spare_plan_.release();
  const int n = nrows;
  std::vector<uint8_t> finite_rows;
  std::vector<std::vector<double>> known;
  if (plan) {
    try {
      finite_rows.resize(static_cast<size_t>(n) + 1);
      known.resize(plan->workers());
      for (std::vector<double>& k : known) k.resize(static_cast<size_t>(n) + 1);
    } catch (const std::bad_alloc&) {
      plan = nullptr;
    }
  }
  // The rows are held only for the plan's making: outside a hold nothing may
  // walk them.
  sweep_rows_.clear();
  row_slots_.clear();
  trail_lowest_.clear();
  if (!plan) {
    drop_plans();
    return -1;
  }
  int h = progress_start("Factoring", n);
  idle();
  // Each row waits, by the plan, for the rows it reads; once a row fails the
  // rest are left as they are.
  std::atomic<bool> failed{false};
  plan->walk_workers(pool, [&](int w, int i, int, bool, const int32_t*, const double*, double) {
    if (failed.load(std::memory_order_relaxed)) return;
    if (!ic_spread_row(i, firmrows, dpos, finite_rows.data(), known[w].data()))
      failed.store(true, std::memory_order_relaxed);
  });
  progress_end(h);
  // Each entry right of a diagonal takes its mirror, found in the finished row
  // of its column; one without a mirror may only hold a zero.
  if (!failed.load()) {
    h = progress_start("Transpose", n);
    pool.for_ranges(n, "SparseMx::ic_factor", [&](int first, int last, int) {
      for (int i = first; i <= last && !failed.load(std::memory_order_relaxed); ++i) {
        ldvector& r = row[i];
        for (int k = dpos[i] + 1; k <= r.len; ++k) {
          const ldvector& mirror = row[r.keys[k]];
          const int found = mirror.find(i);
          if (found > 0) r.values[k] = mirror.values[found];
          else if (r.values[k] != 0) failed.store(true, std::memory_order_relaxed);
        }
      }
    });
    idle();
    if (stop_requested()) failed.store(true);
    progress_end(h);
  }
  if (failed.load()) {
    drop_plans();
    return 0;
  }
  factor_plan_ = true;
  return 1;
}

bool SparseMx::ic_factor(int firmrows, ServiceThreadVector* pool) {
  TRACE("SparseMx::ic_factor");
  drop_plans();
  factor_form = no_factor;
  int n = nrows;
  lvector dpos(n, n);
  // With every row strictly ascending inside 1..n, each row's sums walk the
  // pivot rows alone (see ic_spread_row). Other patterns take rowdot.
  bool spread = true;
  for (int i = 1; i <= n && spread; ++i) {
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len && spread; ++k)
      spread = r.keys[k] >= 1 && r.keys[k] <= n && (k == 1 || r.keys[k] > r.keys[k - 1]);
  }
  // On a machine whose processors other programs share, or on rows whose levels
  // are many and short, the pool's waits (and its plan's making) can cost more
  // than one thread's factor: measured at a million rows, 1.5 s against 0.3 s. So
  // one thread takes the first factors, and the pool only once it has been quicker.
  const bool may_pool = spread && pool && pool->count() > 1;
  const auto start = std::chrono::steady_clock::now();
  const auto per_entry = [&] {
    int64_t entries = 0;
    for (int i = 1; i <= n; ++i) entries += row[i].len;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(std::max<int64_t>(entries, 1));
  };
  if (may_pool && factor_choice_.pooled()) {
    const int pooled = ic_factor_pooled(firmrows, *pool, &dpos[0]);
    if (pooled == 1) factor_choice_.took(true, per_entry());
    if (pooled >= 0) {
      factor_form = pooled == 1 ? cholesky_factor : no_factor;
      return pooled == 1;
    }
  }
  const bool factored = ic_factor_rows(firmrows, spread, dpos);
  if (factored && may_pool) factor_choice_.took(false, per_entry());
  factor_form = factored ? cholesky_factor : no_factor;
  return factored;
}

bool SparseMx::ic_factor_rows(int firmrows, bool spread, lvector& dpos) {
  const int n = nrows;
  int h = progress_start("Factoring", n);
  std::vector<double> known(spread ? static_cast<size_t>(n) + 1 : 0, 0.0);
  std::vector<uint8_t> finite_rows(spread ? static_cast<size_t>(n) + 1 : 0, 0);
  // Each row's first entry right of its diagonal whose mirror is still to come: row
  // c's mirrors come in ascending rows i, as the rows factor, so each is put in its
  // place while the pivot row is at hand, not found again afterwards.
  lvector mirror(spread ? n : 0, spread ? n : 0);
  auto take_mirrors = [&](int i) {
    const ldvector& r = row[i];
    for (int k = 1; k < dpos[i]; ++k) {
      // The mirror (c, i); entries of row c passed over have none, and only a
      // zero may stand without one.
      ldvector& rc = row[r.keys[k]];
      int& u = mirror[r.keys[k]];
      for (; u <= rc.len && rc.keys[u] < i; ++u)
        if (rc.values[u] != 0) return false;
      if (u <= rc.len && rc.keys[u] == i) rc.values[u++] = r.values[k];
    }
    mirror[i] = dpos[i] + 1;
    return true;
  };
  for (int i = 1; i <= n; ++i) {
    if (i % 16384 == 0) progress_step(h, i);
    if (spread) {
      if (!ic_spread_row(i, firmrows, &dpos[0], finite_rows.data(), known.data()) || !take_mirrors(i)) {
        progress_end(h);
        return false;
      }
      if (i % 100 == 0) idle();
      continue;
    }
    ldvector& r = row[i];
    for (int k = 1; k <= r.len && r.keys[k] <= i; ++k) {
      int c = r.keys[k];
      double s = rowdot(i, c, c);
      if (c < i) {
        // A row without its diagonal cannot serve as a pivot row.
        if (c < 1 || dpos[c] == 0) {
          progress_end(h);
          return false;
        }
        r.values[k] = (r.values[k] - s) * row[c].values[dpos[c]];
        continue;
      }
      double p = 1.2 * r.values[k] - s;
      dpos[i] = k;
      if (p > 0) r.values[k] = 1.0 / std::sqrt(p);
      else if (p < 0 && i > firmrows) r.values[k] = 1.0 / std::sqrt(std::abs(p));
      else {
        progress_end(h);
        return false;
      }
    }
    if (dpos[i] == 0) {
      progress_end(h);
      return false;
    }
    if (i % 100 == 0) idle();
  }
  progress_end(h);
  int h2 = progress_start("Transpose", n);
  // Spread rows took their mirrors as they factored: what is left right of a
  // diagonal has none. Other rows look each mirror up.
  for (int i = 1; i <= n; ++i) {
    if (i % 256 == 0) progress_step(h2, i);
    ldvector& r = row[i];
    for (int k = spread ? mirror[i] : dpos[i] + 1; k <= r.len; ++k) {
      const int q = r.keys[k];
      const int found = !spread && q <= n ? row[q].find(i) : 0;
      if (found > 0) r.values[k] = row[q].values[found];
      else if (r.values[k] != 0) {
        progress_end(h2);
        return false;
      }
    }
    if (i % 100 == 0) {
      idle();
      if (stop_requested()) {
        progress_end(h2);
        return false;
      }
    }
  }
  progress_end(h2);
  return true;
}

namespace {

// The row of an incomplete Cholesky sweep of a plan: x_i = d (b_i - sum).
struct ic_row {
  double* x;
  const double* b;
  void operator()(int i, int count, bool, const int32_t* col, const double* val, double diag) const {
    long double s = plan_dot(col, val, x, 0, count);
    x[i] = diag * static_cast<double>(b[i] - s);
  }
};

// Rows of the product per piece that a worker takes behind the sweep.
constexpr int kTrailRows = 2048;

}  // namespace

template <class Pause, class Body>
bool SparseMx::held_sweep(bool upper, ServiceThreadVector* pool, const Pause& pause, const Body& body) const {
  const sweep_plan* shared = pooled_plan_for(upper, pool);
  sweep_choice& choice = sweep_choices_[upper];
  const sweep_plan* plan = shared && choice.pooled() ? nullptr : plan_for(upper, pool);
  if (!plan && !shared) return false;
  auto start = std::chrono::steady_clock::now();
  if (plan) {
    int place = 0;
    plan->walk([&](int i, int count, bool has, const int32_t* col, const double* val, double diag) {
      body(i, count, has, col, val, diag);
      if (++place % 256 == 0) pause();
    });
  } else {
    pause();
    shared->walk(*pool, body);
  }
  if (shared) choice.took(!plan, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return true;
}

void SparseMx::ic_lower_solve(dvector& x, const dvector& b, ServiceThreadVector* pool) const {
  size_result(x);
  if (held_sweep(false, pool, [] {}, ic_row{x.buf, b.buf})) return;
  if (sweeps_packed()) {
    walk_down(sweep_rows_, nrows, block_keys_, block_values_,
              [&](int i, const sweep_row& sr, const int32_t* key, const double* val) {
                long double s = span_dot(key, val, x.buf, 1, sr.lower);
                double diag = sr.lower < sr.len && key[sr.lower + 1] == i ? val[sr.lower + 1] : 0.0;
                x.buf[i] = diag * static_cast<double>(b.buf[i] - s);
              });
    return;
  }
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    int k;
    long double s = lower_dot(r, x.buf, i, k);
    double diag = k <= r.len && r.keys[k] == i ? r.values[k] : 0.0;
    x[i] = diag * static_cast<double>(b[i] - s);
  }
}

void SparseMx::ic_upper_solve(dvector& x, const dvector& b, ServiceThreadVector* pool) const {
  size_result(x);
  if (held_sweep(true, pool, [] {}, ic_row{x.buf, b.buf})) return;
  if (sweeps_packed()) {
    walk_up(sweep_rows_, nrows, block_keys_ + sweep_end_, block_values_ + sweep_end_,
            [&](int i, const sweep_row& sr, const int32_t* key, const double* val) {
              bool has = sr.lower < sr.len && key[sr.lower + 1] == i;
              double diag = has ? val[sr.lower + 1] : 0.0;
              long double s = span_dot(key, val, x.buf, sr.lower + 1 + has, sr.len);
              x.buf[i] = diag * static_cast<double>(b.buf[i] - s);
            });
    return;
  }
  for (int i = nrows; i >= 1; --i) {
    const ldvector& r = row[i];
    int k = r.len;
    for (; k >= 1 && r.keys[k] > i; --k) {}
    double diag = k >= 1 && r.keys[k] == i ? r.values[k] : 0.0;
    long double s = tail_dot(r, x.buf, x.len, !unordered_rows_, k + 1);
    x[i] = diag * static_cast<double>(b[i] - s);
  }
}

void SparseMx::ic_upper_solve_mv(dvector& x, const dvector& b, const SparseMx& a, dvector& y,
                                 ServiceThreadVector* pool) const {
  size_result(x);
  // The product trails the plan of one thread over rows that a held product
  // reads without a column test; anything else takes the two steps.
  const int n = nrows;
  const bool trails = pool && pool->count() > 1 && a.nrows == n && a.sweeps_packed() &&
                      a.trail_lowest_.size() == static_cast<size_t>((n + kTrailRows - 1) / kTrailRows);
  const sweep_plan* plan = trails ? plan_for(true, pool) : nullptr;
  if (!plan || y.buf == x.buf || y.buf == b.buf) {
    ic_upper_solve(x, b, pool);
    a.mv(y, x, pool);
    return;
  }
  a.size_and_check(y, x);
  // The two steps apart (the sweep by the plan of one thread, the product as the
  // pool's share decides) against the product trailing the sweep, whichever has
  // lately been the quicker: on a machine whose processors other programs share,
  // a worker of the trailing product that waits for a processor holds up the
  // whole step. Both give the same bits.
  const bool trailing = trail_choice_.pooled();
  const auto start = std::chrono::steady_clock::now();
  if (trailing) trail_upper_solve_mv(*plan, x, b, a, y, *pool);
  else {
    ic_upper_solve(x, b);
    a.mv(y, x, pool);
  }
  trail_choice_.took(trailing, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void SparseMx::trail_upper_solve_mv(const sweep_plan& plan, dvector& x, const dvector& b, const SparseMx& a,
                                    dvector& y, ServiceThreadVector& pool) const {
  const int n = nrows;
  // The sweep's count of places done, published at the end of each window:
  // the last `swept` rows are then final. Pieces of the product are handed out
  // from the last row down, as the sweep finishes them.
  struct alignas(64) counter {
    std::atomic<int> value{0};
  };
  stage_count swept;  // a cache line of its own
  counter taken;
  const int pieces = (n + kTrailRows - 1) / kTrailRows;
  const int32_t* lowest = a.trail_lowest_.data();
  auto trail = [&] {
    for (int k; (k = taken.value.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
      int last = n - k * kTrailRows, first = std::max(1, last - kTrailRows + 1);
      swept.wait_for(n - lowest[k] + 1);
      a.mv(y, x, first, last);
    }
  };
  // The caller sweeps: it is running already, and needs no wake-up at the end.
  pool.with_caller(pool.count(), "SparseMx::sweepmvthread", [&](int, int, int worker) {
    if (worker == 1) {
      plan.walk(ic_row{x.buf, b.buf}, [&](int places) {
        swept.raise(places);
      });
    }
    trail();
  });
}

void SparseMx::ic_solve(dvector& x, const dvector& b, ServiceThreadVector* pool) const {
  if (b.len != nrows) {
    std::fprintf(thread_out(), "%s %d :: %d\n", kVectorLengthError, nrows, b.len);
    sparse_error(kVectorLengthError);
  }
  if (x.len != b.len) x.resize(b.len, -1);
  ic_lower_solve(x, b, pool);
  ic_upper_solve(x, x, pool);
}

// Left-looking incomplete LU by columns. Column j of the work column w is the
// solution of L w = A(1..j, j) on the stored L, with w_k = 0 for a row k whose
// last column lies before j; only the rows that some nonzero w_c reaches through
// a stored L entry (k, c) can be nonzero, so only those are visited.
void SparseMx::factor(dvector& d) {
  TRACE("SparseMx::factor");
  drop_plans();
  factor_form = lu_factor;
  int n = nrows;
  if (d.len != n) d.resize(n, -1);
  if (workcol.len != n) workcol.resize(n, -1);
  if (diagpos.len != n) diagpos.resize(n, -1);
  if (cursor.len != n) cursor.resize(n, -1);
  workcol.fill(0.0);
  int h = progress_start("Factoring", n);
  columns_.build(row, n, n);
  lvector lastcol(n, n), seen(n, n), next(n, n), at_j(n, n), reach(0, 64), stack(0, 64);
  for (int k = 1; k <= n; ++k) lastcol[k] = row[k].len > 0 ? row[k].keys[row[k].len] : 0;
  double* w = workcol.buf;
  int64_t counter = 0;
  for (int j = 1; j <= n; ++j) {
    if (counter > n) {
      idle();
      progress_step(h, j);
      counter = 0;
    }
    // The reached rows in an order where every row follows the rows it reads
    // (the reverse of a depth-first finishing order), and the position of
    // column j in the rows that store it.
    reach.len = 0;
    auto search = [&](int start) {
      if (seen[start] == j) return;
      seen[start] = j;
      stack.len = 0;
      stack.push(start);
      next[start] = columns_.first(start);
      while (stack.len > 0) {
        int c = stack[stack.len];
        int k = 0;
        while (next[c] <= columns_.last(c)) {
          int r = columns_.row_at(next[c]++);
          if (r > j) {
            next[c] = columns_.last(c) + 1;
            break;
          }
          if (r > c && lastcol[r] >= j && seen[r] != j) {
            k = r;
            break;
          }
        }
        if (k == 0) {
          reach.push(c);
          --stack.len;
          continue;
        }
        seen[k] = j;
        next[k] = columns_.first(k);
        stack.push(k);
      }
    };
    for (int p = columns_.first(j); p <= columns_.last(j) && columns_.row_at(p) <= j; ++p) {
      at_j[columns_.row_at(p)] = columns_.pos_at(p);
      search(columns_.row_at(p));
    }
    if (lastcol[j] >= j) search(j);
    for (int p = reach.len; p >= 1; --p) {
      int k = reach[p];
      ldvector& r = row[k];
      long double s = lower_dot(r, w, k);
      int at = at_j[k];
      if (at > 0) {
        r.values[at] = static_cast<double>(r.values[at] - s);
        w[k] = r.values[at];
        at_j[k] = 0;
      } else {
        w[k] = static_cast<double>(-s);
      }
    }
    counter += reach.len;
    d[j] = w[j];
    for (int p = columns_.first(j); p <= columns_.last(j); ++p) {
      int k = columns_.row_at(p);
      if (k <= j) continue;
      ldvector& r = row[k];
      long double s = lower_dot(r, w, j);
      int at = columns_.pos_at(p);
      r.values[at] = static_cast<double>((r.values[at] - s) / d[j]);
      ++counter;
    }
    for (int p = 1; p <= reach.len; ++p) w[reach[p]] = 0;
  }
  columns_.release();  // the factor keeps no column view of its own
  progress_end(h);
}

void SparseMx::lu_solve(dvector& x, const dvector& d, const dvector& b, ServiceThreadVector* pool) {
  lu_lower_solve(x, b, pool);
  lu_upper_solve(x, d, x, pool);
}

void SparseMx::lu_lower_solve(dvector& x, const dvector& b, ServiceThreadVector* pool) {
  check_length(b.len);
  size_result(x);
  if (diagpos.len != nrows) diagpos.resize(nrows, -1);
  int32_t* dpos = diagpos.buf;
  if (held_sweep(false, pool, [&] { idle(); },
                 [&](int i, int count, bool, const int32_t* col, const double* val, double) {
                   long double s = plan_dot(col, val, x.buf, 0, count);
                   dpos[i] = count + 1;
                   x.buf[i] = static_cast<double>(b.buf[i] - s);
                 }))
    return;
  if (sweeps_packed()) {
    walk_down(sweep_rows_, nrows, block_keys_, block_values_,
              [&](int i, const sweep_row& sr, const int32_t* key, const double* val) {
                long double s = span_dot(key, val, x.buf, 1, sr.lower);
                diagpos.buf[i] = sr.lower + 1;
                x.buf[i] = static_cast<double>(b.buf[i] - s);
                if (i % 256 == 0) idle();
              });
    return;
  }
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    int k;
    long double s = lower_dot(r, x.buf, i, k);
    diagpos[i] = k;
    x[i] = static_cast<double>(b[i] - s);
    if (i % 256 == 0) idle();
  }
}

// The entries after the first one at or right of the diagonal: the diagonal
// itself in every row of a factor.
void SparseMx::lu_upper_solve(dvector& x, const dvector& d, const dvector& b, ServiceThreadVector* pool) {
  check_length(b.len);
  size_result(x);
  // The first entry at or right of the diagonal is the diagonal itself in a
  // factor; a row that stores none skips its first upper entry all the same.
  if (held_sweep(true, pool, [&] { idle(); },
                 [&](int i, int count, bool has, const int32_t* col, const double* val, double) {
                   long double s = plan_dot(col, val, x.buf, has ? 0 : 1, count);
                   x.buf[i] = static_cast<double>((b.buf[i] - s) / d.buf[i]);
                 }))
    return;
  if (sweeps_packed()) {
    walk_up(sweep_rows_, nrows, block_keys_ + sweep_end_, block_values_ + sweep_end_,
            [&](int i, const sweep_row& sr, const int32_t* key, const double* val) {
              long double s = span_dot(key, val, x.buf, sr.lower + 2, sr.len);
              x.buf[i] = static_cast<double>((b.buf[i] - s) / d.buf[i]);
              if (i % 256 == 0) idle();
            });
    return;
  }
  for (int i = nrows; i >= 1; --i) {
    const ldvector& r = row[i];
    int k = 1;
    while (k <= r.len && r.keys[k] < i) ++k;
    long double s = tail_dot(r, x.buf, x.len, !unordered_rows_, k + 1);
    x[i] = static_cast<double>((b[i] - s) / d[i]);
    if (i % 256 == 0) idle();
  }
}

// The transposed sweeps gather column i over the rows that store it, in
// ascending row order, from the column view of the pattern.
void SparseMx::build_column_index() {
  if (hold_columns_ && columns_.built()) return;
  columns_.build(row, nrows, nrows);
}

void SparseMx::hold_for_solve(bool hold) {
  hold_columns_ = hold;
  columns_.release();
  // Emptied, not freed: the next hold refills them without allocating.
  sweep_rows_.clear();
  row_slots_.clear();
  trail_lowest_.clear();
  // The factor's pooled lower plan serves this hold once it has taken the
  // values of the same rows as they stand now.
  const bool keep = hold && factor_plan_;
  if (!keep) drop_plans();
  factor_plan_ = false;
  if (hold) {
    pack_rows();
    build_sweep_rows();
    if (keep && !(sweeps_packed() &&
                  pooled_plans_[0].refill(sweep_rows_.data(), nrows, block_keys_, block_values_, false)))
      drop_plans();
  }
}

const sweep_plan* SparseMx::plan_for(bool upper, ServiceThreadVector* pool) const {
  if (!sweeps_packed()) return nullptr;
  sweep_plan& plan = plans_[upper];
  if (!plan.built() && !plan_tried_[upper]) {
    plan_tried_[upper] = true;
    plan.build(sweep_rows_.data(), nrows, block_keys_, block_values_, upper, 1, pool);
  }
  return plan.built() ? &plan : nullptr;
}

const sweep_plan* SparseMx::pooled_plan_for(bool upper, ServiceThreadVector* pool, bool even_lost) const {
  if (!pool || pool->count() < 2 || !sweeps_packed()) return nullptr;
  int workers = pool->count();
  sweep_plan& plan = pooled_plans_[upper];
  if (plan.workers() != workers && pooled_tried_[upper] != workers) {
    pooled_tried_[upper] = workers;
    sweep_choices_[upper].reset();
    const uint64_t pattern = held_pattern();
    const bool declined = pattern == pooled_declined_[upper].pattern && workers == pooled_declined_[upper].workers;
    if (declined) return nullptr;
    pooled_pattern_[upper] = pattern;
    // The lower plan an earlier hold dropped serves rows of its very entries
    // (a solve's second factor): it takes their values, its shares unweighed,
    // and the choice goes on from the times of that hold. Needing no weighing,
    // it is taken even where one thread was the quicker when that hold ended:
    // on a near tie, or a slow spell of the machine, that verdict would keep
    // the pool from the sweeps of every later hold.
    if (!upper && spare_plan_.built()) {
      if (spare_plan_.workers() == workers && spare_pattern_ == pattern &&
          spare_plan_.refill(sweep_rows_.data(), nrows, block_keys_, block_values_, false, pool)) {
        plan.swap(spare_plan_);
        sweep_choices_[0] = spare_choice_;
      }
      spare_plan_.release();
      if (plan.built()) return &plan;
    }
    if (pattern == pooled_lost_[upper] && !even_lost) return nullptr;
    // A plan declined (sharing would not pay) is not tried again on the pattern.
    if (!plan.build(sweep_rows_.data(), nrows, block_keys_, block_values_, upper, workers, pool))
      pooled_lost_[upper] = pattern, pooled_declined_[upper] = {pattern, workers};
  }
  return plan.built() && plan.workers() == workers ? &plan : nullptr;
}

uint64_t SparseMx::held_pattern() const {
  // FNV-1a over the row count, each row's lengths and its columns.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(nrows));
  const int32_t* key = block_keys_;
  for (int i = 1; i <= nrows; ++i) {
    const sweep_row& r = sweep_rows_[i];
    mix(static_cast<uint64_t>(static_cast<uint32_t>(r.len)) << 32 | static_cast<uint32_t>(r.lower));
    if (r.len <= 0) continue;
    for (int k = 1; k <= r.len; ++k) mix(static_cast<uint32_t>(key[k]));
    key += r.len + 1;
  }
  return h == 0 ? 1 : h;
}

void SparseMx::drop_plans() {
  factor_plan_ = false;
  for (int k = 0; k < 2; ++k) {
    if (pooled_plans_[k].built()) pooled_lost_[k] = sweep_choices_[k].one_thread_won() ? pooled_pattern_[k] : 0;
    if (k == 0 && pooled_plans_[0].built()) {
      spare_plan_.swap(pooled_plans_[0]);
      spare_pattern_ = pooled_pattern_[0];
      spare_choice_ = sweep_choices_[0];
    }
    plans_[k].release();
    plan_tried_[k] = false;
    trail_choice_.reset();
    pooled_plans_[k].release();
    pooled_tried_[k] = 0;
    sweep_choices_[k].reset();
  }
}

void SparseMx::build_sweep_rows() {
  if (unordered_rows_ || !block_keys_ || !rows_packed()) return;
  // Made in the members' own storage, kept from hold to hold; emptied again when a row
  // cannot be walked.
  std::vector<sweep_row>& rows = sweep_rows_;
  rows.assign(static_cast<size_t>(nrows) + 1, sweep_row{});
  int64_t at = 0;
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    // A packed row that has shrunk keeps its slots: the walk could not step over it.
    if (r.lent() && r.cap != r.len) {
      rows.clear();
      return;
    }
    int lower = 0;
    for (int k = 1; k <= r.len; ++k) {
      int c = r.keys[k];
      if (c < 1 || c > nrows || (k > 1 && c <= r.keys[k - 1])) {
        rows.clear();
        return;
      }
      if (c < i) lower = k;
    }
    rows[i] = {lower, r.len};
    if (r.len > 0) at += r.len + 1;
  }
  std::vector<int64_t>& slots = row_slots_;
  slots.assign(static_cast<size_t>(nrows) + 2, 0);
  at = 0;
  for (int i = 1; i <= nrows; ++i) {
    slots[i] = at;
    if (row[i].len > 0) at += row[i].len + 1;
  }
  slots[nrows + 1] = at;
  sweep_end_ = at;
  // The lowest column each piece of a trailing product reads (pieces from the
  // last row down; each held row ascends), found once a hold rather than by
  // every product behind a sweep: a pass over the rows' first keys that cost a
  // quarter of the sweep's own time.
  const int pieces = (nrows + kTrailRows - 1) / kTrailRows;
  trail_lowest_.assign(static_cast<size_t>(pieces), nrows + 1);
  for (int k = 0; k < pieces; ++k) {
    const int last = nrows - k * kTrailRows, first = std::max(1, last - kTrailRows + 1);
    int& lowest = trail_lowest_[k];
    for (int i = first; i <= last; ++i)
      if (slots[i + 1] > slots[i]) lowest = std::min(lowest, block_keys_[slots[i] + 1]);
  }
}

long double SparseMx::column_dot(int i, const dvector& x, bool above) const {
  long double s = 0;
  for (int p = columns_.first(i); p <= columns_.last(i); ++p) {
    int r = columns_.row_at(p);
    if (above ? r >= i : r <= i) {
      if (above) break;
      continue;
    }
    s += static_cast<long double>(row[r].values[columns_.pos_at(p)]) * x[r];
  }
  return s;
}

void SparseMx::lu_solvet(dvector& x, const dvector& d, const dvector& b) {
  check_length(b.len);
  size_result(x);
  build_column_index();
  int n = nrows;
  for (int i = 1; i <= n; ++i) {
    long double s = column_dot(i, x, true);
    x[i] = static_cast<double>((b[i] - s) / d[i]);
    if (i % 256 == 0) idle();
  }
  for (int i = n - 1; i >= 1; --i) {
    long double s = column_dot(i, x, false);
    x[i] = static_cast<double>(x[i] - s);
    if (i % 256 == 0) idle();
  }
}

void SparseMx::sgs_solve(dvector& x, const dvector& b) {
  check_length(b.len);
  size_result(x);
  if (diagpos.len != nrows) diagpos.resize(nrows, -1);
  int n = nrows;
  for (int i = 1; i <= n; ++i) {
    const ldvector& r = row[i];
    int k;
    long double s = lower_dot(r, x.buf, i, k);
    diagpos[i] = k;
    double a = k <= r.len ? r.values[k] : 0.0;
    x[i] = static_cast<double>((b[i] - s) / a);
  }
  for (int i = n - 1; i >= 1; --i) {
    const ldvector& r = row[i];
    long double s = tail_dot(r, x.buf, x.len, !unordered_rows_, diagpos[i] + 1);
    double a = diagpos[i] <= r.len ? r.values[diagpos[i]] : 0.0;
    x[i] = static_cast<double>(x[i] - s / a);
  }
}

void SparseMx::sgs_solvet(dvector& x, const dvector& b) {
  check_length(b.len);
  size_result(x);
  int n = nrows;
  // The diagonal positions of the last forward sweep, found again when stale.
  bool stale = diagpos.len != n;
  for (int i = 1; i <= n && !stale; ++i)
    stale = diagpos[i] < 1 || diagpos[i] > row[i].len || row[i].keys[diagpos[i]] != i;
  if (stale) find_diagonals();
  build_column_index();
  for (int i = 1; i <= n; ++i) {
    long double s = column_dot(i, x, true);
    x[i] = static_cast<double>((b[i] - s) / row[i].values[diagpos[i]]);
  }
  for (int i = n - 1; i >= 1; --i) {
    long double s = column_dot(i, x, false);
    x[i] = static_cast<double>(x[i] - s / row[i].values[diagpos[i]]);
  }
}

void SparseMx::find_diagonals() {
  if (diagpos.len != nrows) diagpos.resize(nrows, -1);
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    int k = 1;
    while (k <= r.len && r.keys[k] < i) ++k;
    if (k > r.len || r.keys[k] != i) raise_uncle("No Diagonal Element");
    diagpos[i] = k;
  }
}

void SparseMx::diag_inverse(dvector& v, bool root) const {
  size_result(v);
  v.fill(0.0);
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    long double sq = 0;
    double a = 0;
    for (int k = 1; k <= r.len; ++k) {
      sq += static_cast<long double>(r.values[k]) * r.values[k];
      if (r.keys[k] == i && a == 0) a = r.values[k];
    }
    // An empty row has no mean square: it is taken as 0, not 0/0.
    double rms = r.len > 0 ? std::sqrt(static_cast<double>(sq / r.len)) : 0.0;
    double value;
    if (std::abs(a) > 1e-9 * rms) value = 1.0 / a;
    else if (rms != 0) value = 1.0 / rms;
    else value = 1.0;
    v[i] = root ? std::sqrt(std::abs(value)) : value;
  }
}

void SparseMx::column_scale_factors(dvector& v, int times) const {
  column_norm2(v);
  for (int j = 1; j <= v.len; ++j) v[j] = v[j] != 0 ? 1.0 / v[j] : 1.0;
  for (int t = 0; t < times; ++t)
    for (int j = 1; j <= v.len; ++j) v[j] = std::sqrt(v[j]);
}
