// SparseMx kernels: products with vectors, matrix sums, copies and scalings in
// their range, whole-matrix and worker-pool forms.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "baselib/sparse/ordered_dot.h"
#include "baselib/sparse/row_sums.h"
#include "baselib/sparse/sparsemx.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

constexpr int kInlineWorkers = 32;

bool pooled(ServiceThreadVector* pool) { return pool && pool->count() > 1; }

// y_j += w a_ij x_i over rows first..last; columns beyond y add nothing.
// Ascending rows are bounded by their last column, tested once per row.
void scatter_rows(const SparseMx& a, double* y, int n, double w, const double* x, int first, int last,
                  bool ascending) {
  for (int i = first; i <= last; ++i) {
    const ldvector& r = a.row[i];
    const int32_t* key = r.keys;
    const double* val = r.values;
    int len = r.len;
    double xi = w * x[i];
    if (ascending && (len == 0 || key[len] <= n)) {
      for (int k = 1; k <= len; ++k) y[key[k]] += val[k] * xi;
    } else {
      for (int k = 1; k <= len; ++k) {
        int c = key[k];
        if (c <= n) y[c] += val[k] * xi;
      }
    }
  }
}

// The held block read ahead of the row sums: the lines of the entries some
// pages past the rows being summed are requested once each. The addresses are
// only hints and may pass the block's end, so they are kept as integers.
class block_prefetch {
 public:
  block_prefetch(const int32_t* keys, const double* values, int64_t slot)
      : keys_(reinterpret_cast<uintptr_t>(keys)), values_(reinterpret_cast<uintptr_t>(values)),
        next_key_(key_line(slot)), next_value_(value_line(slot)) {}
  // Requests every line up to the one that lies the distance past slot.
  void to(int64_t slot) {
    for (uintptr_t end = value_line(slot); next_value_ < end; next_value_ += kLine)
      __builtin_prefetch(reinterpret_cast<const void*>(next_value_));
    for (uintptr_t end = key_line(slot); next_key_ < end; next_key_ += kLine)
      __builtin_prefetch(reinterpret_cast<const void*>(next_key_));
  }

 private:
  static constexpr uintptr_t kLine = 64;
  // Far enough ahead to cover the memory's latency at full speed, near enough
  // to stay in the first-level cache; the keys, half as wide, as many rows ahead.
  static constexpr uintptr_t kValuesAhead = 4096;
  static constexpr uintptr_t kKeysAhead = kValuesAhead / 2;
  uintptr_t key_line(int64_t slot) const { return keys_ + static_cast<uintptr_t>(slot) * sizeof(int32_t) + kKeysAhead; }
  uintptr_t value_line(int64_t slot) const {
    return values_ + static_cast<uintptr_t>(slot) * sizeof(double) + kValuesAhead;
  }
  uintptr_t keys_, values_, next_key_, next_value_;
};

// Four consecutive held rows of L entries each (L + 1 slots a row, slot 0
// unused) from row i on: four independent chains, each row summed alone in its
// column order, so each sum is the one of the plain loop.
template <int L, class Put>
void equal_rows(const int32_t* k, const double* v, const double* x, int i, const Put& put) {
  constexpr int w = L + 1;
  long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
#pragma GCC unroll 8
  for (int e = 1; e <= L; ++e) {
    s0 += static_cast<long double>(v[e]) * x[k[e]];
    s1 += static_cast<long double>(v[w + e]) * x[k[w + e]];
    s2 += static_cast<long double>(v[2 * w + e]) * x[k[2 * w + e]];
    s3 += static_cast<long double>(v[3 * w + e]) * x[k[3 * w + e]];
  }
  put(i, s0);
  put(i + 1, s1);
  put(i + 2, s2);
  put(i + 3, s3);
}

// equal_rows for four rows of length n; false for a length not unrolled.
template <class Put>
bool sum_equal_rows(int n, const int32_t* k, const double* v, const double* x, int i, const Put& put) {
  switch (n) {
    case 1: equal_rows<1>(k, v, x, i, put); return true;
    case 2: equal_rows<2>(k, v, x, i, put); return true;
    case 3: equal_rows<3>(k, v, x, i, put); return true;
    case 4: equal_rows<4>(k, v, x, i, put); return true;
    case 5: equal_rows<5>(k, v, x, i, put); return true;
    case 6: equal_rows<6>(k, v, x, i, put); return true;
    case 7: equal_rows<7>(k, v, x, i, put); return true;
    case 8: equal_rows<8>(k, v, x, i, put); return true;
    default: return false;
  }
}

}  // namespace

// ---- products ----

// put(y_i, sum of row i . x) for rows first..last. A result that is also the
// operand sees each y_i stored before the next row is summed.
template <class Put>
void SparseMx::each_row_sum(dvector& y, const dvector& x, int first, int last, const Put& put) const {
  double* ys = y.buf;
  const double* xs = x.buf;
  bool ascending = !unordered_rows_;
  if (ys == xs) {
    for (int i = first; i <= last; ++i) put(ys[i], tail_dot(row[i], xs, x.len, ascending));
    return;
  }
  auto put_row = [ys, &put](int i, long double s) { put(ys[i], s); };
  // Held rows whose columns all lie in the vector are read from the block.
  if (sweeps_packed() && x.len >= nrows) held_row_sums(xs, first, last, put_row);
  else row_sums(row, xs, x.len, ascending, first, last, put_row);
}

// The sums of row_sums over held rows: each row's entries from the block at
// its slot, no column test. The block is fetched a few pages ahead of the sums,
// so that its lines are in flight while the extended adder is busy; four rows
// of one length (the common case of grid matrices) are summed fully unrolled.
template <class Put>
void SparseMx::held_row_sums(const double* x, int first, int last, const Put& put) const {
  const int32_t* keys = block_keys_;
  const double* values = block_values_;
  const int64_t* slot = row_slots_.data();
  auto length = [slot](int i) { return slot[i + 1] == slot[i] ? 0 : static_cast<int>(slot[i + 1] - slot[i] - 1); };
  auto one = [&](int i) {
    const int32_t* k = keys + slot[i];
    const double* v = values + slot[i];
    long double s = 0;
    for (int e = 1, len = length(i); e <= len; ++e) s += static_cast<long double>(v[e]) * x[k[e]];
    put(i, s);
  };
  block_prefetch ahead(keys, values, slot[first]);
  int i = first;
  for (; i + 3 <= last; i += 4) {
    ahead.to(slot[i + 4]);
    int n0 = length(i), n1 = length(i + 1), n2 = length(i + 2), n3 = length(i + 3);
    if (n0 == n1 && n1 == n2 && n2 == n3 && sum_equal_rows(n0, keys + slot[i], values + slot[i], x, i, put)) continue;
    const int32_t *k0 = keys + slot[i], *k1 = keys + slot[i + 1], *k2 = keys + slot[i + 2], *k3 = keys + slot[i + 3];
    const double *v0 = values + slot[i], *v1 = values + slot[i + 1], *v2 = values + slot[i + 2],
                 *v3 = values + slot[i + 3];
    int common = std::min(std::min(n0, n1), std::min(n2, n3));
    long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int k = 1; k <= common; ++k) {
      s0 += static_cast<long double>(v0[k]) * x[k0[k]];
      s1 += static_cast<long double>(v1[k]) * x[k1[k]];
      s2 += static_cast<long double>(v2[k]) * x[k2[k]];
      s3 += static_cast<long double>(v3[k]) * x[k3[k]];
    }
    for (int k = common + 1; k <= n0; ++k) s0 += static_cast<long double>(v0[k]) * x[k0[k]];
    for (int k = common + 1; k <= n1; ++k) s1 += static_cast<long double>(v1[k]) * x[k1[k]];
    for (int k = common + 1; k <= n2; ++k) s2 += static_cast<long double>(v2[k]) * x[k2[k]];
    for (int k = common + 1; k <= n3; ++k) s3 += static_cast<long double>(v3[k]) * x[k3[k]];
    put(i, s0);
    put(i + 1, s1);
    put(i + 2, s2);
    put(i + 3, s3);
  }
  for (; i <= last; ++i) one(i);
}

void SparseMx::mv(dvector& y, const dvector& x, int first, int last) const {
  if (last <= 0) size_and_check(y, x);
  whole_range(first, last);
  each_row_sum(y, x, first, last, [](double& yi, long double s) { yi = static_cast<double>(s); });
}

void SparseMx::mv(dvector& y, const dvector& x, ServiceThreadVector* pool) const {
  if (!pooled(pool)) {
    mv(y, x);
    return;
  }
  size_and_check(y, x);
  pool->share(nrows, product_work(), "SparseMx::mvthread", [&](int f, int l, int) {
    if (f <= l) mv(y, x, f, l);
  });
}

int64_t SparseMx::product_work() const {
  // The rows laid in one block give their entries at once; others are taken at a
  // P2 mesh's dozen a row.
  return block_entries_ > 0 ? block_entries_ : int64_t{12} * nrows;
}


void SparseMx::mv(dvector& y, const dvector& x, ServiceThreadVector* pool, product_dots& dots) const {
  size_and_check(y, x);
  if (dots.with) check_length(dots.with->len);
  // The product of rows f..l with the partial inner products of the same
  // rows, piece by piece while the piece's results are in the cache.
  auto part = [&](int f, int l, double& with_y, double& y_y) {
    range_dot with(f, l), self(f, l);
    const double* u = dots.with ? dots.with->buf : nullptr;
    const double* ys = y.buf;
    by_pieces(f, l, [&](int from, int to) {
      mv(y, x, from, to);
      if (u) with.add(from, to, [u, ys](int i) { return static_cast<long double>(u[i]) * ys[i]; });
      if (dots.self) self.add(from, to, [ys](int i) { return static_cast<long double>(ys[i]) * ys[i]; });
    });
    with_y = with.value();
    y_y = self.value();
  };
  // The rows go block by block, so that the inner products are the solver's
  // own (ordered_dot) on a pool of any size.
  double parts[2][kBlocks];
  over_blocks(pool, nrows, product_work(), "SparseMx::mvdotthread",
              [&](int k, int f, int l) { part(f, l, parts[0][k], parts[1][k]); });
  dots.with_y = block_total(parts[0]);
  dots.y_y = block_total(parts[1]);
}

void SparseMx::mtv(dvector& y, const dvector& x, int first, int last) const { mtvw(y, 1.0, x, first, last); }

// A^T x shared by the workers to the bits of one thread's scatter, whatever their
// count: each y_j must take its terms in ascending rows from 0. Worker w scatters
// its rows into the columns no earlier worker's rows reach (past lim[w], the last
// column of those rows); the columns at or before it, which an earlier worker may
// have begun, are left to a second pass that takes the workers in order. On a
// banded matrix that pass covers a strip of rows at each worker's start.
void SparseMx::mtv(dvector& y, const dvector& x, ServiceThreadVector* pool) const {
  if (!pooled(pool) || unordered_rows_) {
    mtv(y, x);
    return;
  }
  // Its two hand-overs and the second pass cost more than they save on a small
  // system or a busy machine: the way lately quicker per entry takes it.
  const bool shared = mtv_choice_.pooled();
  const auto start = std::chrono::steady_clock::now();
  if (shared) pooled_mtv(y, x, *pool);
  else mtv(y, x);
  mtv_choice_.took(shared, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                               static_cast<double>(std::max<int64_t>(product_work(), 1)));
}

void SparseMx::pooled_mtv(dvector& y, const dvector& x, ServiceThreadVector& pool) const {
  size_and_check(y, x);
  const int workers = pool.count(), n = y.len;
  int32_t inline_marks[3 * (kInlineWorkers + 1)];
  std::vector<int32_t> more;
  if (workers > kInlineWorkers) more.resize(3 * (static_cast<size_t>(workers) + 1));
  int32_t* const marks = workers > kInlineWorkers ? more.data() : inline_marks;
  int32_t* const reach = marks;                 // the last column worker w's rows hold
  int32_t* const lim = marks + workers + 1;     // the last column an earlier worker's rows hold
  int32_t* const left = marks + 2 * (workers + 1);  // worker w's last row with a column at or before lim[w]
  pool.for_ranges(nrows, "SparseMx::mtvthread", [&](int f, int l, int w) {
    int top = 0;
    for (int i = f; i <= l; ++i)
      if (row[i].len > 0) top = std::max(top, row[i].keys[row[i].len]);
    reach[w] = top;
    int cf = 0, cl = 0;
    ServiceThreadVector::range_of(n, workers, w, cf, cl);
    for (int c = cf; c <= cl; ++c) y.buf[c] = 0.0;
  });
  lim[1] = 0;
  for (int w = 2; w <= workers; ++w) lim[w] = std::max(lim[w - 1], reach[w - 1]);
  pool.for_ranges(nrows, "SparseMx::mtvthread", [&](int f, int l, int w) {
    const int32_t low = lim[w];
    int32_t last_left = f - 1;
    for (int i = f; i <= l; ++i) {
      const ldvector& r = row[i];
      const int32_t* key = r.keys;
      const double* val = r.values;
      const double xi = x.buf[i];
      int k = 1;
      for (; k <= r.len && key[k] <= low; ++k) {}
      if (k > 1) last_left = i;
      for (; k <= r.len; ++k)
        if (key[k] <= n) y.buf[key[k]] += val[k] * xi;
    }
    left[w] = last_left;
  });
  for (int w = 2; w <= workers; ++w) {
    int f = 0, l = 0;
    ServiceThreadVector::range_of(nrows, workers, w, f, l);
    const int32_t low = lim[w];
    for (int i = f; i <= left[w]; ++i) {
      const ldvector& r = row[i];
      const double xi = x.buf[i];
      for (int k = 1; k <= r.len && r.keys[k] <= low; ++k)
        if (r.keys[k] <= n) y.buf[r.keys[k]] += r.values[k] * xi;
    }
  }
}

void SparseMx::mv_offdiag(dvector& y, const dvector& x, int first, int last) const {
  if (last <= 0) size_and_check(y, x);
  whole_range(first, last);
  for (int i = first; i <= last; ++i) {
    const ldvector& r = row[i];
    long double s = 0;
    for (int k = 1; k <= r.len; ++k) {
      int c = r.keys[k];
      if (c != i && c <= x.len) s += static_cast<long double>(r.values[k]) * x[c];
    }
    y[i] = static_cast<double>(s);
  }
}

void SparseMx::mvw(dvector& y, double w, const dvector& x, int first, int last) const {
  if (last <= 0) size_and_check(y, x);
  whole_range(first, last);
  each_row_sum(y, x, first, last, [w](double& yi, long double s) { yi = static_cast<double>(w * s); });
}

void SparseMx::mv_add(dvector& y, const dvector& x) const { mvw_add(y, 1.0, x); }

void SparseMx::mvw_add(dvector& y, double w, const dvector& x) const {
  size_and_check(y, x);
  each_row_sum(y, x, 1, nrows, [w](double& yi, long double s) { yi += static_cast<double>(w * s); });
}

void SparseMx::mtvw(dvector& y, double w, const dvector& x, int first, int last) const {
  if (last <= 0) size_and_check(y, x);
  whole_range(first, last);
  y.fill(0.0);
  scatter_rows(*this, y.buf, y.len, w, x.buf, first, last, !unordered_rows_);
}

void SparseMx::mtv_add(dvector& y, const dvector& x) const { mtvw_add(y, 1.0, x); }

void SparseMx::mtvw_add(dvector& y, double w, const dvector& x) const {
  size_and_check(y, x);
  scatter_rows(*this, y.buf, y.len, w, x.buf, 1, nrows, !unordered_rows_);
}

// ---- matrix sums and copies ----

void SparseMx::check_rows(const SparseMx& b, const char* label) const {
  if (nrows == b.nrows) return;
  std::fprintf(thread_out(), "%s SparseMx DEST.LENGTH=%d SRC.LENGTH=%d\n", label, nrows, b.nrows);
  sparse_error("MATRIX SIZE MISMATCH");
}

// Row i of this matrix absorbs row i of b (both ascending): matching columns take
// op(b) added, missing ones are inserted in order, so a row that already holds
// every column of b is updated without allocation.
template <class Op>
void SparseMx::merge_rows(const SparseMx& b, int first, int last, const char* label, Op op) {
  if (last <= 0) check_rows(b, label);
  whole_range(first, last);
  for (int i = first; i <= last; ++i) {
    ldvector& a = row[i];
    const ldvector& r = b.row[i];
    int p = 1;
    for (int k = 1; k <= r.len; ++k) {
      int c = r.keys[k];
      double v = op(r.values[k]);
      if (p > a.len) {
        a.push(c, v);
        p = a.len + 1;
        continue;
      }
      if (a.keys[p] == c) {
        a.values[p] += v;
        ++p;
        continue;
      }
      while (p <= a.len && a.keys[p] < c) ++p;
      if (p <= a.len && a.keys[p] == c) a.values[p] += v;
      else a.insert_at(p, c, v);
      ++p;
    }
  }
}

void SparseMx::add(const SparseMx& b, int first, int last) {
  merge_rows(b, first, last, "ADD", [](double v) { return v; });
}

void SparseMx::addw(const SparseMx& b, double w, int first, int last) {
  merge_rows(b, first, last, "ADDW", [w](double v) { return w * v; });
}

void SparseMx::sub(const SparseMx& b, int first, int last) {
  merge_rows(b, first, last, "SUB", [](double v) { return -v; });
}

void SparseMx::add(const SparseMx& b, ServiceThreadVector* pool) {
  if (!pooled(pool) || nrows < pool_least_rows) return add(b);
  check_rows(b, "ADD");
  pool->for_ranges(nrows, "SparseMx::addthread", [&](int f, int l, int) {
    if (f <= l) add(b, f, l);
  });
}

void SparseMx::addw(const SparseMx& b, double w, ServiceThreadVector* pool) {
  if (!pooled(pool) || nrows < pool_least_rows) return addw(b, w);
  check_rows(b, "ADDW");
  pool->for_ranges(nrows, "SparseMx::addwthread", [&](int f, int l, int) {
    if (f <= l) addw(b, w, f, l);
  });
}

void SparseMx::copy(const SparseMx& b, int first, int last) { copyw(b, 1.0, first, last); }

void SparseMx::copyw(const SparseMx& b, double w, int first, int last) {
  if (&b == this && w == 1.0) return;
  if (last <= 0) {
    resize(b.nrows, b.maxrows);
    unordered_rows_ = unordered_rows_ || b.unordered_rows_;
  }
  whole_range(first, last);
  for (int i = first; i <= last; ++i) {
    if (w == 1.0) row[i].copy(b.row[i]);
    else row[i].copy_scaled(b.row[i], w);
  }
}

void SparseMx::copy(const SparseMx& b, ServiceThreadVector* pool) { copyw(b, 1.0, pool); }

void SparseMx::copyw(const SparseMx& b, double w, ServiceThreadVector* pool) {
  if (!pooled(pool) || b.nrows < pool_least_rows) return copyw(b, w);
  if (&b == this && w == 1.0) return;
  resize(b.nrows, b.maxrows);
  unordered_rows_ = unordered_rows_ || b.unordered_rows_;
  pool->for_ranges(nrows, w == 1.0 ? "SparseMx::copythread" : "SparseMx::copywthread", [&](int f, int l, int) {
    if (f <= l) copyw(b, w, f, l);
  });
}

void SparseMx::rowscale(const dvector& v, int first, int last) {
  whole_range(first, last);
  for (int i = first; i <= last; ++i) {
    ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k) r.values[k] *= v[i];
  }
}

void SparseMx::rowscale(const dvector& v, ServiceThreadVector* pool) {
  if (!pooled(pool) || nrows < pool_least_rows) return rowscale(v);
  pool->for_ranges(nrows, "SparseMx::rowscalethread", [&](int f, int l, int) {
    if (f <= l) rowscale(v, f, l);
  });
}

void SparseMx::columnscale(const dvector& v, int first, int last) {
  whole_range(first, last);
  for (int i = first; i <= last; ++i) {
    ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k)
      if (r.keys[k] <= v.len) r.values[k] *= v[r.keys[k]];
  }
}

void SparseMx::columnscale(const dvector& v, ServiceThreadVector* pool) {
  if (!pooled(pool) || nrows < pool_least_rows) return columnscale(v);
  pool->for_ranges(nrows, "SparseMx::columnscalethread", [&](int f, int l, int) {
    if (f <= l) columnscale(v, f, l);
  });
}

// ---- row measures ----

double SparseMx::row_norm2(int i, int limit) const {
  const ldvector& r = row[i];
  long double s = 0;
  for (int k = 1; k <= r.len; ++k) {
    int c = r.keys[k];
    if (limit == 0 ? c > nrows : c >= limit) continue;
    s += static_cast<long double>(r.values[k]) * r.values[k];
  }
  return static_cast<double>(s);
}

void SparseMx::column_norm2(dvector& v) const {
  size_result(v);
  v.fill(0.0);
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k)
      if (r.keys[k] <= v.len) v[r.keys[k]] += r.values[k] * r.values[k];
  }
}

void SparseMx::get_diagonal(dvector& v) const {
  size_result(v);
  v.fill(0.0);
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k)
      if (r.keys[k] == i) {
        v[i] = r.values[k];
        break;
      }
  }
}
