// SparseMx symmetry tests, dominant eigenvalue estimate, product self-checks and
// pattern pictures for trace logs.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "baselib/containers/bvector.h"
#include "baselib/numerics/bmatrix.h"
#include "baselib/numerics/ranfgen.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/sparse/pool_loans.h"
#include "baselib/sparse/sparsemx.h"

namespace {

// A cursor a row, zeroed: kept per thread, so that the check of every step's
// matrix allocates nothing.
lvector& zeroed_cursors(int rows) {
  // A second call on the same thread returns this same vector, cleared, so a caller must be done
  // with it before asking again.
  static thread_local lvector cursor_at;
  cursor_at.resize(rows);
  cursor_at.fill(0);
  return cursor_at;
}

}  // namespace

// Passing last as the column limit leaves entries in columns beyond the range uncompared, so a
// leading part of the matrix can be judged by itself.
bool SparseMx::check_symmetry(double tol, int first, int last) const {
  whole_range(first, last);
  std::atomic<bool> asymmetric{false};
  return symmetric_rows(tol, first, last, last, zeroed_cursors(nrows), asymmetric);
}

bool SparseMx::check_symmetry(double tol, ServiceThreadVector* pool) const {
  // Rows out of order may keep a mirror before a column the cursor passed: they
  // take the one walk. Ascending rows find each mirror from the row's start as
  // from the cursor, so runs of rows may be checked apart.
  if (!pool || pool->count() < 2 || nrows < pool_least_rows || unordered_rows_) return check_symmetry(tol, 0, 0);
  std::atomic<bool> asymmetric{false};
  pool->for_ranges(nrows, "SparseMx::symmetrythread", [&](int f, int l, int) {
    // The column limit is nrows here, not l, so a pair whose rows fall in two ranges is still
    // compared. Only the flag is shared; the cursors belong to the thread.
    if (f <= l) symmetric_rows(tol, f, l, nrows, zeroed_cursors(nrows), asymmetric);
  });
  return !asymmetric.load();
}

// Looks up the mirror of each entry (i, j) in row j. Since i ascends, the search resumes after the
// last match: if row 2 holds columns 1, 4, 7 and row 4 matched position 2, row 7 starts at
// position 3.
bool SparseMx::symmetric_rows(double tol, int first, int last, int cols, lvector& cursor_at,
                              std::atomic<bool>& asymmetric) const {
  for (int i = first; i <= last; ++i) {
    // A set flag means another range has already settled the answer, so the rest of this one is
    // pointless.
    if (i % 1024 == 0 && asymmetric.load(std::memory_order_relaxed)) return false;
    double threshold = std::sqrt(row_norm2(i, 0)) * tol;
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k) {
      int j = r.keys[k];
      if (j > cols || j < 1) continue;
      const ldvector& rj = row[j];
      int p = cursor_at[j] + 1;
      while (p < rj.len && rj.keys[p] < i) ++p;
      // The cursor may already stand on the last entry, which puts p past the end, so the length
      // is tested before the key is read.
      if (p <= rj.len && rj.keys[p] == i) {
        if (std::abs(r.values[k] - rj.values[p]) > threshold) {
          asymmetric.store(true, std::memory_order_relaxed);
          return false;
        }
        // Only a match moves the cursor; after a miss a later row scans the same entries again.
        cursor_at[j] = p;
      } else if (std::abs(r.values[k]) > threshold) {
        // An entry without a mirror is compared with zero, so one within the threshold still
        // passes.
        asymmetric.store(true, std::memory_order_relaxed);
        return false;
      }
    }
  }
  return true;
}

// Compares A q with A^T q for random q, which agree when A is symmetric. Four trials that pass are
// strong evidence, not a proof.
bool SparseMx::probe_symmetry(dvectorpool& vectors, double tol, int groups, const bmatrix* grouptable,
                              const bvector* blocksizes, const lvector* order, ServiceThreadVector* pool) const {
  int n = nrows;
  pool_loans loans(&vectors);
  dvector &q = *loans.take(n), &p = *loans.take(n), &r = *loans.take(n);
  int ng = std::max(groups, 1);
  dvector &s = *loans.take(ng), &t = *loans.take(ng);
  for (int trial = 0; trial < 4; ++trial) {
    q.random_fill(-1.0, 1.0);
    mv(p, q, pool);
    mtv(r, q, pool);
    r.sub(p);
    if (groups <= 1 || !grouptable || !blocksizes) {
      if (r.selfdot() > tol * tol * p.selfdot()) return false;
      continue;
    }
    s.fill(0.0);
    t.fill(0.0);
    int i = 0;
    for (int k = 1; k <= blocksizes->len; ++k) {
      // Rows are laid out block after block in the given order: with block sizes 2, 3 and order 2,
      // 1, rows 1 to 3 belong to node 2 and rows 4 and 5 to node 1.
      int node = order && order->len > 0 ? (*order)[k] : k;
      for (int u = 1; u <= (*blocksizes)[node] && i < n; ++u) {
        ++i;
        int g = (*grouptable)(node, u);
        if (g < 1 || g > groups) index_error(g, groups, "SparseMx::probe_symmetry");
        s[g] += p[i] * p[i];
        t[g] += r[i] * r[i];
      }
    }
    // Each group is held to its own scale, so large values in one cannot hide asymmetry in
    // another.
    for (int g = 1; g <= groups; ++g)
      if (t[g] > tol * tol * s[g]) return false;
  }
  return true;
}

// Power iteration: lambda is the quotient q.Aq / q.q. With normal set it runs on A^T A, whose
// eigenvalues are squares, hence the roots taken at the end.
double SparseMx::big_eigen(dvectorpool& vectors, double scale, double offset, double tol, bool normal,
                           dvector* ratios) const {
  int n = nrows;
  pool_loans loans(&vectors);
  dvector &q = *loans.take(n), &r = *loans.take(n), &s = *loans.take(n);
  for (int i = 1; i <= n; ++i) q[i] = scale != 0 ? ranf() * scale + offset : (i % 2 ? offset : -offset);
  double lambda = 0;
  try {
    double previous = 1.0;
    auto apply = [&](dvector& out, const dvector& in) {
      if (normal) {
        mv(s, in);
        mtv(out, s);
      } else {
        mv(out, in);
      }
    };
    for (int count = 1;; ++count) {
      double g = q.dot(q);
      // A zero vector has no direction to follow; this return leaves ratios unfilled.
      if (g == 0) return 0;
      apply(r, q);
      double h = q.dot(r);
      q.copy(r);
      // Dividing by the old length keeps q bounded: with |q| = 2 and a growth of 3, r has length 6
      // and q becomes 3, then stays at 3.
      q.divc(std::sqrt(g));
      lambda = h / g;
      // The negated comparison also ends the loop when lambda is NaN.
      if (!(std::abs(lambda - previous) > std::abs(lambda) * tol) || count >= 101) break;
      previous = lambda;
    }
    if (normal) {
      lambda = std::sqrt(lambda);
      // The root lost the sign. Here s is A q and r is close to a positive multiple of q, so r.s
      // has the sign of q.Aq. This must come before the next apply overwrites both.
      if (r.dot(s) < 0) lambda = -lambda;
    }
    if (ratios) {
      apply(r, q);
      // Once q is an eigenvector all these quotients agree, so their spread shows how far the
      // iteration has settled.
      ratios->quot(r, q);
      if (normal)
        for (int i = 1; i <= ratios->len; ++i) (*ratios)[i] = std::sqrt((*ratios)[i]);
    }
  } catch (const rt_exception&) {
    std::fprintf(thread_out(), "CAUGHT EXCEPTION IN BIG_EIGEN. RETURN R1=%g\n", lambda);
  }
  return lambda;
}

namespace {

bool check_product(const SparseMx& a, const dvector& y, const dvector& z, const char* label) {
  double ny = std::sqrt(y.selfdot()), nz = std::sqrt(z.selfdot());
  // This is 1e-10 of the RMS entry of y: for 100 entries of 2, ny is 20 and the tolerance 2e-10.
  double tol = ny * 1e-10 / std::sqrt(static_cast<double>(std::max(a.nrows, 1)));
  bool bad = false;
  for (int i = 1; i <= y.len && !bad; ++i) bad = std::abs(y[i] - z[i]) > tol;
  if (!bad) return true;
  FILE* out = thread_out();
  std::fprintf(out, "%s Mismatch RMS %g::%g\n", label, ny, nz);
  for (int i = 1; i <= y.len; ++i)
    std::fprintf(out, " %d %18.12g :: %18.12g%s\n", i, y[i], z[i], std::abs(y[i] - z[i]) > tol ? " *" : "");
  return false;
}

}  // namespace

bool SparseMx::check_mv(const dvector& y, const dvector& x) const {
  check_length(x.len);
  check_length(y.len);
  dvector z;
  mv(z, x);
  return check_product(*this, y, z, "MV");
}

bool SparseMx::check_mtv(const dvector& y, const dvector& x) const {
  check_length(x.len);
  check_length(y.len);
  dvector z;
  mtv(z, x);
  return check_product(*this, y, z, "MTV");
}

void SparseMx::print_columns(FILE* file, const char* title) const {
  std::fprintf(file, "\n%s\n", title);
  for (int i = 1; i <= nrows; ++i) {
    std::fprintf(file, "ROW %u\n", static_cast<unsigned>(i));
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k) {
      std::fprintf(file, "%5d ", r.keys[k]);
      if (k % 10 == 0 || k == r.len) std::fputc('\n', file);
    }
  }
}

void SparseMx::print_profile(FILE* file, const char* title) const {
  std::fprintf(file, "\n%s\n", title);
  int w = 0;
  for (int i = 1; i <= nrows; ++i)
    for (int k = 1; k <= row[i].len; ++k) w = std::max(w, std::abs(row[i].keys[k] - i));
  // Offsets -w..w are squeezed into at most 120 characters: w = 100 gives 201 offsets, e = 2 and
  // width = 100.
  int e = (2 * w + 1) / 120 + 1;
  int width = (2 * w + 1) / e;
  std::fprintf(file, "(%d elements per column)\n", e);
  std::string line;
  for (int i = 1; i <= nrows; ++i) {
    line.assign(width, ' ');
    int below = 0, above = 0;
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k) {
      int d = r.keys[k] - i;
      below = std::max(below, -d);
      above = std::max(above, d);
      int at = (d + w) / e;
      // The rounded-down width can leave the last offset without a cell, as 200 / 2 = 100 does for
      // w = 100; above has counted it already.
      if (at >= width) continue;
      // The diagonal wins a cell it shares with neighbours, whichever comes first.
      if (d == 0) line[at] = 'O';
      else if (line[at] != 'O') line[at] = 'X';
    }
    std::fprintf(file, "%5d|%5d %s +%d\n", i, -below, line.c_str(), above);
  }
}

void SparseMx::print_pattern(FILE* file, const char* title) const {
  std::fprintf(file, "\n%s\n", title);
  int e = (nrows + 119) / 120;
  // An empty matrix would give e = 0 and a division by zero below.
  if (e < 1) e = 1;
  int width = (nrows + e - 1) / e;
  std::fprintf(file, "(Each X represents %d elements)\n", e);
  std::string line(width, ' ');
  for (int i = 1; i <= nrows; ++i) {
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k) {
      int at = (r.keys[k] + e - 1) / e;
      if (at >= 1 && at <= width) line[at - 1] = 'X';
    }
    // One printed line merges e rows, as one character merges e columns: 240 rows give e = 2 and
    // 120 characters.
    if (i % e == 0) {
      std::fprintf(file, "%s\n", line.c_str());
      line.assign(width, ' ');
    }
  }
}

void SparseMx::print_blocks(FILE* file, const char* title, const bvector& blocksizes) const {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto digit = [&](int i) {
    int b = i >= 1 && i <= blocksizes.len ? blocksizes[i] : 0;
    // Sizes above 61 all show as the last digit, Z.
    return digits[std::min(b, 61)];
  };
  std::fprintf(file, "\n%s\n", title);
  std::fprintf(file, "(Entries represent block size)\n");
  std::string line;
  for (int i = 1; i <= nrows; ++i) {
    // The two extra places hold the parentheses. In row 3, column 2 lands at index 1, the diagonal
    // fills 2 to 4 and column 4 lands at 5.
    line.assign(nrows + 2, ' ');
    const ldvector& r = row[i];
    for (int k = 1; k <= r.len; ++k) {
      int c = r.keys[k];
      if (c < i && c >= 1) {
        line[c - 1] = digit(i);
      } else if (c == i) {
        line[c - 1] = '(';
        line[c] = digit(i);
        line[c + 1] = ')';
      } else if (c + 1 < nrows + 2) {
        // Either side of the diagonal shows the block size of the larger index, so mirrored
        // entries carry the same digit.
        line[c + 1] = digit(c);
      }
    }
    std::fprintf(file, "%s\n", line.c_str());
  }
}

void SparseMx::print_dense(FILE* file, int first, int last, const char* title) const {
  std::fprintf(file, "\n%s\n            ", title);
  for (int j = first; j <= last; ++j) std::fprintf(file, "%6d    ", j);
  std::fputc('\n', file);
  for (int j = first; j <= last + 1; ++j) std::fputs("----------", file);
  std::fputc('\n', file);
  // Without a row table only the heading is printed.
  if (!row) return;
  bstring text;
  for (int i = 1; i <= nrows; ++i) {
    std::fprintf(file, "%6d | ", i);
    for (int j = first; j <= last; ++j) {
      text.from_double(get_element(i, j));
      std::fprintf(file, "%10s ", text.c_str());
    }
    std::fputc('\n', file);
  }
}
