// SparseMx and dense storage: the block structure of the global matrix, element
// matrices under the matrix lock or by the rows a thread owns, dense and band copies, diagonal block inverses.
#include <algorithm>

#include "baselib/containers/bvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/numerics/bmatrix.h"
#include "baselib/numerics/dbandmx.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dmworkspace.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "baselib/sparse/sparsemx.h"

void SparseMx::build_structure(lvector2& rowmap, bvector& blocksizes_out, const SparseMx& graph, const lvector& order,
                               const bmatrix& vartable, const bvector& blocksizes_in, int extra) {
  build_structure(rowmap, blocksizes_out, graph, order, lvector(), vartable, blocksizes_in, extra);
}

void SparseMx::build_structure(lvector2& rowmap, bvector& blocksizes_out, const SparseMx& graph, const lvector& order,
                               const lvector& perm, const bmatrix& vartable, const bvector& blocksizes_in, int extra) {
  TRACE("SparseMx::build_structure");
  int nodes = graph.nrows;
  // In the graph's own numbering, position p reads node order[p]'s links at
  // their positions, ascending.
  const bool own = perm.len > 0;
  const auto links_of = [&](int p) -> const ldvector& { return graph.row[own ? order[p] : p]; };
  blocksizes_out.resize(nodes, -1);
  lvector start(nodes, nodes);
  int total = 0;
  for (int p = 1; p <= nodes; ++p) {
    int d = order.len > 0 ? order[p] : p;
    blocksizes_out[p] = blocksizes_in[d];
    start[p] = total;
    total += blocksizes_out[p];
  }
  resize(total + extra, -1);
  // Each node's row length, counted once for the laying and the rows. Through a
  // numbering the graph's rows are read in their own order, each count going to
  // its node's position, as long as the numbering is the positions' inverse.
  lvector counts(nodes, nodes);
  int widest = 0;
  const auto count = [&](int p, const ldvector& links) {
    widest = std::max(widest, links.len);
    int sum = 0;
    for (int k = 1; k <= links.len; ++k) {
      int q = links.keys[k];
      if (q < 1 || q > nodes) sparse_error("COUNT MISMATCH");
      sum += blocksizes_out[own ? perm[q] : q];
    }
    counts[p] = sum;
  };
  bool counted = false;
  if (own && perm.len == nodes && order.len == nodes) {
    counted = true;
    for (int d = 1; d <= nodes && counted; ++d) {
      const int p = perm[d];
      counted = p >= 1 && p <= nodes && order[p] == d;
      if (counted) count(p, graph.row[d]);
    }
  }
  if (!counted)
    for (int p = 1; p <= nodes; ++p) count(p, links_of(p));
  std::vector<int32_t> placed(own ? static_cast<size_t>(widest) : 0);
  // Without rows to follow, every row's final length is known before any is
  // written: the rows are laid end to end in one block, as a solve packs them,
  // so neither this build nor the solve's packing moves them one by one.
  bool laid = false;
  if (extra == 0) {
    lvector lengths(total, total);
    int at = 0;
    for (int p = 1; p <= nodes; ++p)
      for (int k = 1; k <= blocksizes_out[p]; ++k) lengths[++at] = counts[p];
    laid = lay_rows(lengths);
  }
  int r = 0;
  for (int p = 1; p <= nodes; ++p) {
    int d = order.len > 0 ? order[p] : p;
    const ldvector& links = links_of(p);
    const int32_t* linked = links.keys + 1;
    if (own) {
      for (int q = 0; q < links.len; ++q) placed[q] = perm[linked[q]];
      std::sort(placed.begin(), placed.begin() + links.len);
      linked = placed.data();
    }
    int count = counts[p];
    for (int k = 1; k <= blocksizes_out[p]; ++k) {
      ++r;
      int var = vartable(d, k);
      if (var < 1 || var > rowmap.len) index_error(var, rowmap.len, "SparseMx::build_structure");
      if (d > rowmap[var].len) index_error(d, rowmap[var].len, "SparseMx::build_structure");
      rowmap[var][d] = r;
      ldvector& out = row[r];
      if (!laid) out.resize(count, count + extra);
      int written = 0;
      for (int q = 0; q < links.len; ++q) {
        int node = linked[q];
        for (int m = 1; m <= blocksizes_out[node]; ++m) {
          ++written;
          out.keys[written] = start[node] + m;
          out.values[written] = 0;
        }
      }
      if (written != count) sparse_error("COUNT MISMATCH");
    }
    if (p % 4096 == 0) idle();
  }
  for (int i = total + 1; i <= total + extra; ++i) row[i].len = 0;
}

void SparseMx::to_dense(dmatrix& m, int parts) const {
  int n = nrows;
  if (m.rows != n || m.cols != n) m.Resize(n, n, -1);
  m.fill(0.0);
  for (int i = 1; i <= n; ++i) {
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k) {
      int j = r.keys[k];
      if (j < 1 || j > n) continue;
      int part = j > i ? 1 : j == i ? 2 : 4;
      if (parts == 0 || (parts & part)) m(i, j) = r.values[k];
    }
  }
}

namespace {

// An element's columns in ascending order, sorted once for all its rows; too long
// a list (or a column that is no column) leaves it unsorted, and the rows then go
// entry by entry.
struct sorted_columns {
  static constexpr int kMax = 64;
  int col[kMax + 1];    // col[b]: column of entry b
  int order[kMax];      // entries by ascending column, equal columns by entry
  int pos[kMax + 1];    // pos[b]: entry b's position in the current row
  int n = 0;
  bool usable = false;

  template <class ColOf>
  void take(int count, const ColOf& col_of) {
    n = count;
    usable = n <= kMax;
    if (!usable) return;
    for (int b = 1; b <= n; ++b) {
      col[b] = col_of(b);
      if (col[b] <= 0) usable = false;
      // Insertion keeps equal columns in entry order.
      int t = b - 1;
      for (; t > 0 && col[order[t - 1]] > col[b]; --t) order[t] = order[t - 1];
      order[t] = b;
    }
  }

  // One walk along the ascending row finds every column; false when one is not stored.
  bool locate(const ldvector& r) {
    int p = 1;
    for (int t = 0; t < n; ++t) {
      int c = col[order[t]];
      while (p <= r.len && r.keys[p] < c) ++p;
      if (p > r.len || r.keys[p] != c) return false;
      pos[order[t]] = p;
    }
    return true;
  }
};

}  // namespace

// Each entry gets exactly the addition add_element would make, in the same order;
// only the search for its place is shared by the row. A row `elsewhere` takes is left.
template <class RowOf, class ColOf, class Elsewhere>
void SparseMx::add_submatrix(int nr, int nc, const RowOf& row_of, const ColOf& col_of, const dmatrix& m,
                             const Elsewhere& elsewhere) {
  sorted_columns cols;
  cols.take(nc, col_of);
  for (int a = 1; a <= nr; ++a) {
    int r = row_of(a);
    if (elsewhere(a, r)) continue;
    if (cols.usable && r >= 1 && r <= nrows && cols.locate(row[r])) {
      double* values = row[r].values;
      for (int b = 1; b <= nc; ++b) values[cols.pos[b]] += m(a, b);
      continue;
    }
    for (int b = 1; b <= nc; ++b) add_element(r, col_of(b), m(a, b), 0);
  }
}

namespace {

constexpr auto here = [](int, int) { return false; };

}  // namespace

void SparseMx::load_submatrix(const lvector& list, const dmatrix& m, const lvector& rowmap, const lvector& colmap) {
  MutexLock hold(&mutex, "SparseMx::load_submatrix");
  add_submatrix(
      list.len, list.len, [&](int a) { return rowmap[list[a]]; }, [&](int b) { return colmap[list[b]]; }, m, here);
}

void SparseMx::load_submatrix(const lvector& rows, const lvector& cols, const dmatrix& m) {
  MutexLock hold(&mutex, "SparseMx::load_submatrix");
  add_submatrix(
      rows.len, cols.len, [&](int a) { return rows[a]; }, [&](int b) { return cols[b]; }, m, here);
}

void SparseMx::load_submatrix(const lvector& list, const dmatrix& m, const lvector& rowmap, const lvector& colmap,
                              const row_owners& owners, kept_adds& rest) {
  auto col_of = [&](int b) { return colmap[list[b]]; };
  add_submatrix(
      list.len, list.len, [&](int a) { return rowmap[list[a]]; }, col_of, m, [&](int a, int r) {
        if (owners.mine(r)) return false;
        for (int b = 1; b <= list.len; ++b) rest.push_back({r, col_of(b), m(a, b)});
        return true;
      });
}

void SparseMx::prefetch_rows(const lvector& list, const lvector& rowmap) const {
  constexpr int kLine = 64;
  for (int a = 1; a <= list.len; ++a) {
    const int r = rowmap[list[a]];
    if (r < 1 || r > nrows) continue;
    const ldvector& x = row[r];
    if (x.len <= 0) continue;
    const char* keys = reinterpret_cast<const char*>(x.keys + 1);
    const char* values = reinterpret_cast<const char*>(x.values + 1);
    const int kb = x.len * static_cast<int>(sizeof(int32_t)), vb = x.len * static_cast<int>(sizeof(double));
    for (int o = 0; o < kb; o += kLine) __builtin_prefetch(keys + o);
    __builtin_prefetch(keys + kb - 1);
    for (int o = 0; o < vb; o += kLine) __builtin_prefetch(values + o, 1);
    __builtin_prefetch(values + vb - 1, 1);
  }
}

void SparseMx::add_kept(const kept_adds& adds) {
  for (const kept_add& k : adds) add_element(k.row, k.col, k.value, 0);
}

void SparseMx::Load_Mapped_Block(const lvector& list, const dmatrix& m) {
  for (int i = 1; i <= m.rows; ++i) {
    int r = list[i];
    for (int j = 1; j <= m.cols; ++j)
      row[r].values[mapped_position(r, list[j], "MISSING ELEMENT in Load_Mapped_Block")] += m(i, j);
  }
}

void SparseMx::to_band(dbandmxp& band, int w) {
  TRACE("SparseMx::to_band");
  int n = nrows;
  int h = progress_start("Banding Matrix", n);
  // No entry lies further than n - 1 from the diagonal: a wider band asked for
  // (BANDLU=n of a script) keeps everything in the band the matrix needs.
  int hw = std::min(w / 2, std::max(n - 1, 0));
  band.resize(n, hw, hw);
  band.fill(0.0);
  for (int i = 1; i <= n; ++i) {
    if (i % 256 == 0) progress_step(h, i);
    const ldvector& r = row[i];
    int lo = std::max(1, i - hw), hi = std::min(n, i + hw);
    for (int k = 1; k <= r.len; ++k)
      if (r.keys[k] >= lo && r.keys[k] <= hi) band.at(i, r.keys[k]) = r.values[k];
  }
  progress_end(h);
}

// The dense block t (rows and columns c+1..c+bs) inverted, or its inverse square
// root; a singular block is logged and raised with its block number.
void SparseMx::diagonal_block(dmatrix& block, dmatrix& scratch, int t, int bs, bool root, bool flush) const {
  int c = (t - 1) * bs;
  dmatrix& d = root ? scratch : block;
  if (d.rows != bs || d.cols != bs) d.Resize(bs, bs, -1);
  d.fill(0.0);
  for (int k = 1; k <= bs; ++k) {
    const ldvector& r = row[c + k];
    for (int q = 1; q <= r.len; ++q)
      if (r.keys[q] > c && r.keys[q] <= c + bs) d(k, r.keys[q] - c) = r.values[q];
  }
  dmworkspace& ws = *dmworkspace_get();
  if (root) {
    block.inverse_root(scratch, 1, ws);
    return;
  }
  if (!block.invert(ws)) {
    FILE* out = thread_out();
    std::fprintf(out, "SINGULAR DIAGONAL AT BLOCK ROW %d (%d-%d)!\n", t, c + 1, c + bs);
    if (flush) std::fflush(out);
    throw_singular_block(t);
  }
}

void throw_singular_block(int node) {
  std::string text = format_text(
      "The Linear System Solver has encountered\n a Singular Diagonal Block at Node Row %d.\nAn equation has "
      "collapsed to 0=0\n",
      node);
  sparse_error(text.c_str());
}

void SparseMx::block_inverse(SparseMx& out, int bs, bool root) const {
  if (bs < 1 || nrows % bs != 0) raise_uncle("Size Mismatch");
  int nb = nrows / bs;
  out.resize(nrows, -1);
  dmatrix block, scratch;
  for (int t = 1; t <= nb; ++t) {
    diagonal_block(block, scratch, t, bs, root, true);
    int c = (t - 1) * bs;
    for (int k = 1; k <= bs; ++k) {
      ldvector& r = out.row[c + k];
      r.resize(bs, -1);
      for (int m = 1; m <= bs; ++m) {
        r.keys[m] = c + m;
        r.values[m] = block(k, m);
      }
    }
  }
}
