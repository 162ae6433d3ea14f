// SparseMx structure: renumbering of the node graph, transposition, pattern
// products, symmetrisation, zero removal and shape queries.
#include <algorithm>
#include <cmath>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "baselib/sparse/centroid_order.h"
#include "baselib/sparse/sparsemx.h"

namespace {

// Largest column stored in rows 1..n.
int max_column(const SparseMx& a) {
  int m = 0;
  for (int i = 1; i <= a.nrows; ++i) {
    const ldvector& r = a.row[i];
    for (int k = 1; k <= r.len; ++k) m = std::max(m, r.keys[k]);
  }
  return m;
}

// Sum over the columns c shared by two ascending rows of a_ic b_jc.
long double shared_dot(const ldvector& a, const ldvector& b) {
  long double s = 0;
  int p = 1, q = 1;
  while (p <= a.len && q <= b.len) {
    if (a.keys[p] < b.keys[q]) ++p;
    else if (a.keys[p] > b.keys[q]) ++q;
    else s += static_cast<long double>(a.values[p++]) * b.values[q++];
  }
  return s;
}

// The pass sum of the centroids' distances from their positions, in position
// order. A function of its own, so that the sum stays in a register: inside
// the pass it went through memory on every addition.
[[gnu::noinline]] double drift(const double* at_position, int n) {
  double s = 0;
  for (int k = 1; k <= n; ++k) s += std::abs(at_position[k] - k);
  return s;
}

// The larger of the two bandwidths, over whatever order the rows keep.
int widest_band(const SparseMx& a) {
  int band = 0;
  for (int i = 1; i <= a.nrows; ++i) {
    const ldvector& r = a.row[i];
    for (int k = 1; k <= r.len; ++k) band = std::max(band, std::abs(r.keys[k] - i));
  }
  return band;
}

}  // namespace

void SparseMx::renumber(lvector& perm, lvector& inv, bool weighted) { renumber(perm, inv, weighted, nullptr); }

// Graphs from kRenumberPooledRows nodes share each pass's centroids with the workers.
// A pass's centroids take a few milliseconds even at 2.5*10^5 nodes, less than waking
// four workers costs on a busy machine, where each waits for a processor: measured,
// four workers made the whole renumbering 5-15% slower than one from 10^4 to 2.5*10^5.
void SparseMx::renumber(lvector& perm, lvector& inv, bool weighted, ServiceThreadVector* pool, int pooled_rows) {
  TRACE("SparseMx::renumber");
  renumbering(perm, inv, weighted, pool, pooled_rows);
  const int n = nrows;
  bool moved = false;
  for (int i = 1; i <= n && !moved; ++i) moved = perm[i] != i;
  if (moved) {  // rows stay where the numbering keeps them
    std::vector<ldvector> rows(static_cast<size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) rows[k].move(row[inv[k]]);
    for (int k = 1; k <= n; ++k) {
      ldvector& r = row[k];
      r.move(rows[k]);
      for (int j = 1; j <= r.len; ++j)
        if (r.keys[j] >= 1 && r.keys[j] <= n) r.keys[j] = perm[r.keys[j]];
    }
  }
  for (int i = 1; i <= n; ++i) row[i].sort();
}

void SparseMx::renumbering(lvector& perm, lvector& inv, bool weighted, ServiceThreadVector* pool, int pooled_rows) {
  TRACE("SparseMx::renumbering");
  const int n = nrows;
  if (perm.len != n) perm.resize(n, -1);
  if (inv.len != n) inv.resize(n, -1);
  for (int i = 1; i <= n; ++i) perm[i] = inv[i] = i;
  const int band_before = widest_band(*this);
  double previous = 1e300;
  int limit = weighted ? 50 : 20;
  // The graph packed row after row in its own node numbers, read straight
  // through on every pass: node v's links are keys[start[v] .. start[v + 1] - 1],
  // in the order its row holds them, and perm gives each one's position so far.
  // Only perm and inv change between passes; the rows move once, at the end.
  std::vector<int32_t> start(static_cast<size_t>(n) + 2), keys, order(static_cast<size_t>(n) + 1), at, at_next;
  std::vector<double> centroid(static_cast<size_t>(n) + 1);
  start[1] = 0;
  for (int i = 1; i <= n; ++i) start[i + 1] = start[i] + std::max(row[i].len, 0);
  keys.resize(static_cast<size_t>(start[n + 1]));
  for (int i = 1; i <= n; ++i)
    std::copy(row[i].keys + 1, row[i].keys + 1 + std::max(row[i].len, 0), keys.begin() + start[i]);
  // Links outside the graph's own rows keep their column; checked once.
  bool linked_inside = true;
  for (int32_t c : keys) linked_inside = linked_inside && c >= 1 && c <= n;
  const int32_t* pos = perm.buf;
  const auto label = [linked_inside, n, pos](int32_t c) { return linked_inside || (c >= 1 && c <= n) ? pos[c] : c; };
  // Centroid of node v's links at their places, place(c) for link c: their
  // own numbers on the first pass, their positions so far after it.
  const auto centre = [&](int v, const auto& place) {
    const int32_t* links = keys.data() + start[v];
    const int len = start[v + 1] - start[v];
    if (!weighted) {
      int64_t num = 0;  // whole numbers: exact, as the sum in doubles is
      for (int k = 0; k < len; ++k) num += place(links[k]);
      return static_cast<double>(num) / len;
    }
    const int i = place(v);
    double num = 0, den = 0;
    for (int k = 0; k < len; ++k) {
      const int c = place(links[k]);
      if (c != i) {
        double w = 1.0 / std::abs(i - c);
        num += c * w;
        den += w;
      } else {
        num += i;
        den += 1;
      }
    }
    return num / den;
  };
  const auto own = [](int32_t c) { return c; };
  const auto inside = [pos](int32_t c) { return pos[c]; };
  int longest = 0;  // the unweighted centroids' largest denominator
  for (int i = 1; i <= n; ++i) {
    const int len = start[i + 1] - start[i];
    if (len <= 0) raise_uncle("UNLINKED NODE");
    longest = std::max(longest, len);
    centroid[i] = centre(i, own);
    if (i % 4096 == 0) idle();
  }
  // The sums only decide past the limit, from the sum of the pass before it on;
  // the earlier ones are never compared, and not made.
  double sum = 0;
  centroid_order sorter;
  bool moved = false;
  for (int pass = 1;; ++pass) {
    bool more = pass <= limit || sum < 0.99 * previous;
    previous = sum;
    if (weighted) sorter.sort(centroid.data(), n, order.data());
    else sorter.sort_fractions(centroid.data(), n, longest, order.data());
    bool in_place = true;
    for (int k = 1; k <= n && in_place; ++k) in_place = order[k] == k;
    if (in_place) {
      // Each later pass repeats this one exactly: only its polls remain, and the
      // first pass past the limit stops.
      idle();
      int left = more ? std::max(pass + 1, limit + 1) - pass : 0;
      for (int p = 0; p < left; ++p) {
        for (int i = 4096; i <= n; i += 4096) idle();
        idle();
      }
      break;
    }
    if (!moved) {  // sized when nodes first move: an ordered graph needs none of it
      moved = true;
      at.resize(static_cast<size_t>(n) + 1);
      at_next.resize(static_cast<size_t>(n) + 1);
      for (int k = 1; k <= n; ++k) at[k] = k;
    }
    // Position k takes the node of position order[k]; inv follows at the end.
    int32_t* p = perm.buf;
    for (int k = 1; k <= n; ++k) {
      const int v = at[order[k]];
      at_next[k] = v;
      p[v] = k;
    }
    at.swap(at_next);
    if (more) {
      // Nodes are independent here, so workers may share them; the sum and the
      // polls follow in position order.
      // Each centroid goes straight to its node's new position.
      const auto centres = [&](int first, int last) {
        if (linked_inside) {
          for (int v = first; v <= last; ++v) centroid[pos[v]] = centre(v, inside);
        } else {
          for (int v = first; v <= last; ++v) centroid[pos[v]] = centre(v, label);
        }
      };
      if (n >= pooled_rows && pool && pool->count() > 1) {
        pool->for_ranges(n, "SparseMx::renumberthread", [&](int first, int last, int) { centres(first, last); });
      } else {
        centres(1, n);
      }
      if (pass >= limit - 1) sum = drift(centroid.data(), n);
      for (int k = 4096; k <= n; k += 4096) idle();
    }
    idle();
    if (!more) break;
  }
  if (moved) std::copy(at.begin() + 1, at.end(), inv.buf + 1);
  // A graph numbered well already can come out with a wider band: it keeps
  // its own numbering then.
  int band_after = 0;
  for (int v = 1; v <= n; ++v)
    for (int j = start[v]; j < start[v + 1]; ++j) band_after = std::max(band_after, std::abs(label(keys[j]) - pos[v]));
  if (band_after > band_before)
    for (int i = 1; i <= n; ++i) perm[i] = inv[i] = i;
}

void SparseMx::transpose(const SparseMx& a) {
  TRACE("SparseMx::transpose");
  int n = a.nrows;
  resize(n, -1);
  // Each row gets room for its column's count first, so the appends never grow.
  lvector count(n, n);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= a.row[i].len; ++k)
      if (a.row[i].keys[k] <= n) ++count[a.row[i].keys[k]];
  for (int j = 1; j <= n; ++j) {
    if (row[j].cap < count[j]) row[j].resize(0, count[j]);
    row[j].len = 0;
  }
  for (int i = 1; i <= n; ++i) {
    const ldvector& r = a.row[i];
    for (int k = 1; k <= r.len; ++k)
      if (r.keys[k] <= n) row[r.keys[k]].push(i, r.values[k]);
  }
}

void SparseMx::copy_pattern(const SparseMx& a) {
  copy_shape(a);
  for (int i = 1; i <= a.nrows; ++i) {
    std::copy(a.row[i].keys + 1, a.row[i].keys + 1 + a.row[i].len, row[i].keys + 1);
    std::fill(row[i].values + 1, row[i].values + 1 + a.row[i].len, 0.0);
  }
}

void SparseMx::copy_shape(const SparseMx& a) {
  resize(a.nrows, a.maxrows);
  for (int i = 1; i <= a.nrows; ++i) row[i].resize(a.row[i].len, a.row[i].cap);
}

void SparseMx::symmetric_part(const SparseMx& a) {
  copy_shape(a);
  for (int i = 1; i <= a.nrows; ++i) {
    const ldvector& r = a.row[i];
    for (int k = 1; k <= r.len; ++k) {
      int j = r.keys[k];
      double aji = j <= a.nrows ? a.get_element(j, i) : 0.0;
      row[i].keys[k] = j;
      row[i].values[k] = (r.values[k] + aji) / 2;
    }
  }
}

void SparseMx::symmetrize() {
  for (int i = 1; i <= nrows; ++i) {
    for (int k = 1; k <= row[i].len; ++k) {
      int j = row[i].keys[k];
      if (j > i) continue;
      double m = (row[i].values[k] + get_element(j, i)) / 2;
      row[i].values[k] = m;
      store_element(j, i, m, 0);
    }
  }
}

void SparseMx::mirror_lower() {
  unordered_rows_ = true;
  for (int i = 1; i <= nrows; ++i) {
    for (int k = 1; k <= row[i].len; ++k) {
      int c = row[i].keys[k];
      if (c < i && c >= 1) row[c].push(i, row[i].values[k]);
    }
  }
}

void SparseMx::drop_zeros() { compress(); }

void SparseMx::compress() {
  for (int i = 1; i <= nrows; ++i) {
    ldvector& r = row[i];
    int kept = 0;
    for (int k = 1; k <= r.len; ++k) {
      if (r.values[k] == 0.0) continue;  // NaN compares unequal, so it stays
      if (++kept != k) {
        r.keys[kept] = r.keys[k];
        r.values[kept] = r.values[k];
      }
    }
    r.len = kept;
  }
}

void SparseMx::keep_diagonal(int count) {
  for (int i = 1; i <= count && i <= nrows; ++i) {
    double d = get_element(i, i);
    row[i].resize(1, -1);
    row[i].keys[1] = i;
    row[i].values[1] = d;
  }
}

void SparseMx::bandwidth(int& lower, int& upper) const {
  lower = upper = 0;
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    if (r.len <= 0) continue;
    lower = std::max(lower, i - r.keys[1]);
    upper = std::max(upper, r.keys[r.len] - i);
  }
}

// (i,j) for rows i of a and j of b sharing a column, found through b's column
// view so that only rows meeting in some column are paired.
namespace {

void shared_pattern(SparseMx& out, const SparseMx& a, const SparseMx& b, const SparseMx* values) {
  int n = a.nrows;
  column_index cols;
  cols.build(b.row, b.nrows, max_column(a));
  out.resize(n, -1);
  lvector mark(b.nrows, b.nrows);
  lvector found(0, b.nrows);
  for (int i = 1; i <= n; ++i) {
    found.len = 0;
    const ldvector& r = a.row[i];
    for (int k = 1; k <= r.len; ++k) {
      int c = r.keys[k];
      if (c < 1 || c > cols.columns()) continue;
      for (int p = cols.first(c); p <= cols.last(c); ++p) {
        int j = cols.row_at(p);
        if (mark[j] != i) {
          mark[j] = i;
          found.push(j);
        }
      }
    }
    std::sort(found.buf + 1, found.buf + 1 + found.len);
    ldvector& o = out.row[i];
    o.resize(found.len, -1);
    for (int k = 1; k <= found.len; ++k) {
      o.keys[k] = found[k];
      o.values[k] = values ? values->get_element(i, found[k]) : 0.0;
    }
  }
}

}  // namespace

void SparseMx::aat_pattern(const SparseMx& a, bool with_values) {
  TRACE("SparseMx::aat_pattern");
  shared_pattern(*this, a, a, with_values ? &a : nullptr);
}

void SparseMx::aat(const SparseMx& a) {
  aat_pattern(a, false);
  for (int i = 1; i <= nrows; ++i)
    for (int k = 1; k <= row[i].len; ++k)
      row[i].values[k] = static_cast<double>(shared_dot(a.row[i], a.row[row[i].keys[k]]));
}

void SparseMx::abt_pattern(const SparseMx& a, const SparseMx& b) {
  TRACE("SparseMx::abt_pattern");
  if (max_column(a) > b.nrows || max_column(b) > a.nrows) sparse_error("MATRIX SIZE MISMATCH");
  shared_pattern(*this, a, b, nullptr);
}

void SparseMx::abt(const SparseMx& a, const SparseMx& b) {
  abt_pattern(a, b);
  for (int i = 1; i <= nrows; ++i)
    for (int k = 1; k <= row[i].len; ++k)
      row[i].values[k] = static_cast<double>(shared_dot(a.row[i], b.row[row[i].keys[k]]));
}

void SparseMx::dense_product(const SparseMx& a, const SparseMx& b) {
  abt_pattern(a, b);
  int n = a.nrows;
  // Row i of a times b, summed over k ascending: the terms the lookups find.
  std::vector<long double> acc(n + 1);
  for (int i = 1; i <= n; ++i) {
    std::fill(acc.begin(), acc.end(), 0.0L);
    const ldvector& r = a.row[i];
    for (int k = 1; k <= r.len; ++k) {
      int m = r.keys[k];
      if (m > n || m > b.nrows) continue;
      const ldvector& br = b.row[m];
      for (int q = 1; q <= br.len; ++q)
        if (br.keys[q] <= n) acc[br.keys[q]] += static_cast<long double>(r.values[k]) * br.values[q];
    }
    int hint = 0;
    for (int j = 1; j <= n; ++j) hint = store_element(i, j, static_cast<double>(acc[j]), hint);
  }
}
