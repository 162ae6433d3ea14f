// SparseMx factorisations and sweeps: incomplete Cholesky and LU against direct
// references, and the forward, backward and transposed solves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "baselib/sparse/sparsemx.h"
#include "support/raised.h"
#include "support/sparse_grids.h"

namespace {

long double lower_sum(const ldvector& r, const std::vector<double>& w, int lim) {
  long double s = 0;
  for (int k = 1; k <= r.len && r.keys[k] < lim; ++k) s += static_cast<long double>(r.values[k]) * w[r.keys[k]];
  return s;
}

// The column-by-column incomplete LU that visits every row for every column.
void reference_factor(SparseMx& a, std::vector<double>& d) {
  int n = a.nrows;
  std::vector<double> w(n + 1, 0.0);
  d.assign(n + 1, 0.0);
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k <= j; ++k) {
      ldvector& r = a.row[k];
      if (r.len == 0 || r.keys[r.len] < j) {
        w[k] = 0;
        continue;
      }
      long double s = lower_sum(r, w, k);
      int at = r.find(j);
      if (at) {
        r.values[at] = static_cast<double>(r.values[at] - s);
        w[k] = r.values[at];
      } else {
        w[k] = static_cast<double>(-s);
      }
    }
    d[j] = w[j];
    for (int k = j + 1; k <= n; ++k) {
      ldvector& r = a.row[k];
      if (r.len == 0 || r.keys[1] > j) continue;
      long double s = lower_sum(r, w, j);
      int at = r.find(j);
      if (at) r.values[at] = static_cast<double>((r.values[at] - s) / d[j]);
    }
  }
}

bool same_values(const SparseMx& a, const SparseMx& b) {
  for (int i = 1; i <= a.nrows; ++i)
    if (a.row[i].len != b.row[i].len ||
        std::memcmp(a.row[i].values + 1, b.row[i].values + 1, sizeof(double) * a.row[i].len) != 0)
      return false;
  return true;
}

// Dense L (unit lower) times U from the storage of the LU factor.
std::vector<double> lu_product(const SparseMx& f, const dvector& d) {
  int n = f.nrows;
  std::vector<double> l(n * n, 0.0), u(n * n, 0.0), p(n * n, 0.0);
  for (int i = 1; i <= n; ++i) {
    l[(i - 1) * n + i - 1] = 1;
    for (int k = 1; k <= f.row[i].len; ++k) {
      int c = f.row[i].keys[k];
      (c < i ? l : u)[(i - 1) * n + c - 1] = f.row[i].values[k];
    }
    u[(i - 1) * n + i - 1] = d[i];
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) p[i * n + j] += l[i * n + k] * u[k * n + j];
  return p;
}

}  // namespace

TEST(SparseFactor, LuMatchesDenseLoopReference) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    SparseMx a, f, g;
    random_sparse(a, 60, 3, seed % 2 ? 8 : 0, seed, false);
    if (seed % 2) f.fill_pattern(a);
    else f.level_fill_pattern(a, static_cast<int>(seed % 3));
    g.copy(f);
    dvector d;
    std::vector<double> dr;
    f.factor(d);
    reference_factor(g, dr);
    EXPECT_TRUE(same_values(f, g));
    for (int i = 1; i <= 60; ++i) EXPECT_EQ(std::memcmp(&d[i], &dr[i], sizeof(double)), 0);
  }
}

TEST(SparseFactor, LuOfTridiagonalIsExactAndSolves) {
  SparseMx a, f;
  tridiagonal(a, 10, -1, 3, -2);
  f.copy(a);
  dvector d, x(10, 10), b, t, y;
  f.factor(d);
  for (int i = 1; i <= 10; ++i) x[i] = i * 0.5 - 2;
  a.mv(b, x);
  f.lu_solve(y, d, b);
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(y[i], x[i], 1e-12);
  a.mtv(t, x);
  f.lu_solvet(y, d, t);
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(y[i], x[i], 1e-12);
}

// Mended: the transposed solve found the lower entries of a row only through a
// scan position that rows without upper entries never moved, so such rows'
// contributions were lost.
TEST(SparseFactor, TransposedSolvesHandleRowsWithoutUpperEntries) {
  SparseMx a, f;
  random_sparse(a, 25, 4, 0, 21, false);
  for (int i : {7, 12, 20}) {  // only lower entries and the diagonal
    ldvector& r = a.row[i];
    int k = r.len;
    while (r.keys[k] > i) --k;
    r.len = k;
  }
  f.level_fill_pattern(a, 1);
  dvector d, x(25, 25), y;
  f.factor(d);
  std::vector<double> p = lu_product(f, d);
  for (int i = 1; i <= 25; ++i) x[i] = std::cos(i);
  f.lu_solvet(y, d, x);
  for (int j = 0; j < 25; ++j) {  // ((LU)^T y)_j = x_j
    double s = 0;
    for (int i = 0; i < 25; ++i) s += p[i * 25 + j] * y[i + 1];
    EXPECT_NEAR(s, x[j + 1], 1e-10);
  }
  // The Gauss-Seidel pair: its transpose on a symmetric matrix is the pair itself.
  SparseMx s;
  random_sparse(s, 25, 4, 0, 4, true);
  for (int i : {7, 12}) {
    ldvector& r = s.row[i];
    for (int k = r.len; k >= 1; --k)
      if (r.keys[k] > i) s.fix_row(i, r.values[r.find(i)]);  // drop the upper couplings symmetrically
  }
  dvector u, v;
  s.sgs_solve(u, x);
  s.sgs_solvet(v, x);
  for (int i = 1; i <= 25; ++i) EXPECT_NEAR(u[i], v[i], 1e-12);
}

// A hold starts from a fresh column view, every transposed sweep under it gives
// the results of its own view, and the view is freed when the hold ends.
TEST(SparseFactor, HeldColumnViewIsReusedThenFreed) {
  SparseMx a, f, g;
  random_sparse(a, 30, 4, 0, 9, false);
  f.level_fill_pattern(a, 1);
  g.copy(a);
  dvector d, e, x(30, 30), own, held;
  f.factor(d);
  g.factor(e);
  for (int i = 1; i <= 30; ++i) x[i] = std::sin(i);
  g.lu_solvet(own, e, x);
  f.lu_solvet(held, d, x);  // leaves f's view of the filled pattern
  f.copy(g);
  f.hold_for_solve(true);
  int64_t bare = thread_record()->allocated_bytes;
  for (int k = 0; k < 2; ++k) {
    f.lu_solvet(held, e, x);
    EXPECT_EQ(std::memcmp(held.buf + 1, own.buf + 1, sizeof(double) * 30), 0);
  }
  f.hold_for_solve(false);
  EXPECT_EQ(thread_record()->allocated_bytes, bare);
}

TEST(SparseFactor, IncompleteCholesky) {
  // A diagonal matrix: 1/sqrt(1.2 a_ii); a negative entry only beyond firmrows.
  SparseMx a(3, 0);
  a.store_element(1, 1, 5.0, 0);
  a.store_element(2, 2, 3.0, 0);
  a.store_element(3, 3, -2.0, 0);
  SparseMx f;
  f.copy(a);
  EXPECT_TRUE(f.ic_factor(2));
  EXPECT_DOUBLE_EQ(f.get_element(1, 1), 1 / std::sqrt(6.0));
  EXPECT_DOUBLE_EQ(f.get_element(3, 3), 1 / std::sqrt(2.4));
  f.copy(a);
  EXPECT_FALSE(f.ic_factor(3));
  // An upper entry without its mirror: allowed only when it holds 0.
  SparseMx u(2, 0);
  u.store_element(1, 1, 4.0, 0);
  u.store_element(2, 2, 4.0, 0);
  u.store_element(1, 2, 0.0, 0);
  EXPECT_TRUE(u.ic_factor(2));
  u.store_element(1, 2, 1.0, 0);
  EXPECT_FALSE(u.ic_factor(2));
  // A tridiagonal SPD matrix takes no fill: L L^T is A with its diagonal raised by 1.2.
  SparseMx t;
  tridiagonal(t, 8, -1, 4, -1);
  SparseMx shifted;
  shifted.copy(t);
  for (int i = 1; i <= 8; ++i) shifted.store_element(i, i, 4.8, 0);
  ASSERT_TRUE(t.ic_factor(8));
  dvector x(8, 8), b, y;
  for (int i = 1; i <= 8; ++i) x[i] = i;
  shifted.mv(b, x);
  t.ic_solve(y, b);
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(y[i], x[i], 1e-12);
  dvector shortb(3, 3);
  EXPECT_EQ(raised_text([&] { t.ic_solve(y, shortb); }), "VECTOR LENGTH ERROR");
  EXPECT_EQ(raised_text([&] { t.rowdot(2, 1, 5); }), "NO ROWDOT ELEMENT");
}

// The factor as its description reads: each sum by rowdot's merge, each mirror
// found by a scan from the row's start.
bool reference_ic(SparseMx& a, int firmrows) {
  int n = a.nrows;
  std::vector<int> dpos(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    ldvector& r = a.row[i];
    for (int k = 1; k <= r.len && r.keys[k] <= i; ++k) {
      int c = r.keys[k];
      double s = a.rowdot(i, c, c);
      if (c < i) {
        if (dpos[c] == 0) return false;
        r.values[k] = (r.values[k] - s) * a.row[c].values[dpos[c]];
        continue;
      }
      double p = 1.2 * r.values[k] - s;
      dpos[i] = k;
      if (p > 0) r.values[k] = 1.0 / std::sqrt(p);
      else if (p < 0 && i > firmrows) r.values[k] = 1.0 / std::sqrt(std::abs(p));
      else return false;
    }
    if (dpos[i] == 0) return false;
  }
  for (int i = 1; i <= n; ++i) {
    ldvector& r = a.row[i];
    for (int k = dpos[i] + 1; k <= r.len; ++k) {
      int at = a.row[r.keys[k]].find(i);
      if (at > 0) r.values[k] = a.row[r.keys[k]].values[at];
      else if (r.values[k] != 0) return false;
    }
  }
  return true;
}

// Irregular patterns (ragged rows, a lone upper zero, indefinite rows after the
// firm ones, an unsorted row, a lone upper entry that is not zero, an infinite
// entry among the soft rows) factor to the very bits of the plain form.
TEST(SparseFactor, IncompleteCholeskyMatchesThePlainFormToTheBit) {
  struct ic_case {
    const char* what;
    int n, per_row, band, firm;
    uint32_t seed;
  };
  const std::vector<ic_case> cases = {
      {"banded", 60, 4, 6, 60, 3}, {"wide", 80, 7, 0, 80, 5}, {"ragged, soft tail", 50, 3, 20, 40, 9}};
  int infinite_factors = 0;
  for (const ic_case& c : cases) {
    for (int variant = 0; variant < 5; ++variant) {
      SCOPED_TRACE(std::string(c.what) + " variant " + std::to_string(variant));
      SparseMx a;
      random_sparse(a, c.n, c.per_row, c.band, c.seed, true);
      if (variant >= 1) {
        // An upper entry without its mirror, holding 0, and an indefinite tail.
        a.store_element(3, c.n, 0.0, 0);
        for (int i = c.firm + 1; i <= c.n; ++i) a.store_element(i, i, -50.0, 0);
      }
      if (variant == 2) std::swap(a.row[c.n / 2].keys[1], a.row[c.n / 2].keys[2]);  // unsorted
      if (variant == 3) {
        // Row 5 gets an entry right of its diagonal whose mirror row lacks column 5.
        int q = c.n;
        while (q > 6 && a.row[q].find(5) > 0) --q;
        a.store_element(5, q, 0.5, 0);
      }
      if (variant == 4) {
        // A factor entry that is not finite, and rows past it that lack its column.
        const int m = c.n - 3;
        a.store_element(m, m - 1, INFINITY, 0);
        a.store_element(m - 1, m, INFINITY, 0);
      }
      SparseMx fast, plain;
      fast.copy(a);
      plain.copy(a);
      bool ok = false, plain_ok = false;
      std::string fast_raised = raised_text([&] { ok = fast.ic_factor(c.firm); });
      std::string plain_raised = raised_text([&] { plain_ok = reference_ic(plain, c.firm); });
      ASSERT_EQ(fast_raised, plain_raised);
      ASSERT_EQ(ok, plain_ok);
      if (variant == 3) {
        EXPECT_FALSE(ok);
      }
      if (!ok) continue;
      if (variant == 4) ++infinite_factors;
      for (int i = 1; i <= c.n; ++i) {
        ASSERT_EQ(fast.row[i].len, plain.row[i].len);
        EXPECT_EQ(std::memcmp(fast.row[i].values + 1, plain.row[i].values + 1, sizeof(double) * plain.row[i].len), 0)
            << "row " << i;
      }
    }
  }
  EXPECT_GT(infinite_factors, 0);  // the infinite entry is factored, not refused
}

TEST(SparseFactor, DiagonalScalesAndSweeps) {
  SparseMx a(3, 0);
  a.store_element(1, 1, 1e-12, 0);
  a.store_element(1, 2, 1.0, 0);  // row rms about 0.7: the tiny diagonal is not used
  a.store_element(2, 2, -4.0, 0);
  a.store_element(3, 1, 0.0, 0);
  dvector v;
  a.diag_inverse(v, false);
  EXPECT_DOUBLE_EQ(v[1], 1 / std::sqrt(0.5 * (1e-24 + 1.0)));
  EXPECT_EQ(v[2], -0.25);
  EXPECT_EQ(v[3], 1.0);
  a.diag_inverse(v, true);
  EXPECT_EQ(v[2], 0.5);
  a.column_scale_factors(v, 2);
  EXPECT_DOUBLE_EQ(v[2], std::pow(17.0, -0.25));
  EXPECT_EQ(v[3], 1.0);
  // Gauss-Seidel on a diagonal matrix divides by the diagonal.
  SparseMx g(2, 0);
  g.store_element(1, 1, 2.0, 0);
  g.store_element(2, 2, 8.0, 0);
  dvector b(2, 2), x;
  b[1] = 1;
  b[2] = 2;
  g.sgs_solve(x, b);
  EXPECT_EQ(x[1], 0.5);
  EXPECT_EQ(x[2], 0.25);
  g.row[2].keys[1] = 1;
  EXPECT_EQ(raised_text([&] { g.find_diagonals(); }), "No Diagonal Element");
}

// Mended: row positions held in 16 bits wrapped for rows of more than 65535 entries.
TEST(SparseFactor, RowsLongerThanSixteenBitPositions) {
  int n = 70000;
  SparseMx a(n, 0);
  for (int i = 1; i < n; ++i) a.row[i].push(i, 2.0);
  ldvector& last = a.row[n];
  last.resize(0, n);
  for (int c = 1; c <= n; ++c) last.push(c, c == n ? 2.0 : 1.0);
  dvector b(n, n), d(n, n), x, y;
  b.fill(1.0);
  d.fill(2.0);
  a.sgs_solve(x, b);
  EXPECT_EQ(a.diagpos[n], n);
  EXPECT_DOUBLE_EQ(x[n], (1.0 - 0.5 * (n - 1)) / 2.0);
  a.sgs_solvet(y, b);  // A^T: row n's entries feed the columns below it
  EXPECT_DOUBLE_EQ(y[n], 0.5);
  EXPECT_DOUBLE_EQ(y[1], 0.5 - 0.5 / 2.0);
  a.lu_solve(x, d, b);  // unit lower part, pivots 2
  EXPECT_DOUBLE_EQ(x[n], (1.0 - (n - 1)) / 2.0);
  EXPECT_EQ(x[1], 0.5);
  a.find_diagonals();
  EXPECT_EQ(a.diagpos[n], n);
}
