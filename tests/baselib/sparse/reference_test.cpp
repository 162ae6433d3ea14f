// SparseMx products and sweeps against plain double references on random rows
// (columns beyond the vector, empty rows, a row longer than 65535 entries), with
// the rows as built and packed by a solve's hold; pooled products; sums kept in
// extended precision; the life of packed rows; no allocation per iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dvectorv.h"
#include "baselib/containers/lvector2.h"
#include "baselib/numerics/bmatrix.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/sparse/sparsecg.h"
#include "baselib/sparse/sparsecg_report.h"
#include "baselib/sparse/sparsemx.h"
#include "support/counting_new.h"
#include "support/poisson_system.h"
#include "support/sparse_grids.h"

namespace {

constexpr int kRows = 70000;  // the long row holds more entries than 16 bits can count

bool same_bits(const dvector& a, const dvector& b) {
  return a.len == b.len && std::memcmp(a.buf + 1, b.buf + 1, sizeof(double) * a.len) == 0;
}

// max |a - ref| <= 1e-14 max |ref|.
void expect_close(const dvector& a, const std::vector<double>& ref, const char* what) {
  double big = 0, off = 0;
  for (int i = 1; i <= a.len; ++i) {
    big = std::max(big, std::abs(ref[i]));
    off = std::max(off, std::abs(a[i] - ref[i]));
  }
  EXPECT_LE(off, 1e-14 * big) << what;
}

// Multiples of 2^-12 in [-1, 1]: products and sums of up to 2^17 of them are
// exact in double, so the plain reference is exact for the products.
double dyadic(std::mt19937& gen) { return std::uniform_int_distribution<int>(-4096, 4096)(gen) / 4096.0; }

// Random rows over columns 1..kRows+5 (the vector has kRows): every 97th row
// empty, row 5 holding every column. For the sweeps every row holds a diagonal
// near 1 and small entries beside it, so that every substitution is well
// conditioned, and row kRows holds every column.
void random_rows(SparseMx& m, bool sweeps, uint32_t seed) {
  std::mt19937 gen(seed);
  m.resize(kRows, -1);
  for (int i = 1; i <= kRows; ++i) {
    ldvector& r = m.row[i];
    r.len = 0;
    bool full = sweeps ? i == kRows : i == 5;
    if (!sweeps && i % 97 == 0) continue;
    int lo = full ? 1 : std::max(1, i - 300), hi = full ? kRows + 5 : std::min(kRows + 5, i + 300);
    double scale = (sweeps ? 1.0 / 64 : 1.0) * (full ? 1.0 / 1024 : 1.0);
    std::vector<int> cols;
    if (full) {
      for (int c = lo; c <= hi; ++c) cols.push_back(c);
    } else {
      int count = std::uniform_int_distribution<int>(1, 8)(gen);
      for (int k = 0; k < count; ++k) cols.push_back(std::uniform_int_distribution<int>(lo, hi)(gen));
      if (sweeps) cols.push_back(i);
      std::sort(cols.begin(), cols.end());
      cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    }
    for (int c : cols) r.push(c, c == i && sweeps ? (gen() % 2 ? 1.0 : -1.0) + dyadic(gen) / 4 : scale * dyadic(gen));
  }
}

void random_vector(dvector& v, int n, uint32_t seed) {
  std::mt19937 gen(seed);
  v.resize(n, -1);
  for (int i = 1; i <= n; ++i) v[i] = dyadic(gen);
}

// ---- the references: sums in double, in column order ----

std::vector<double> ref_mv(const SparseMx& a, const dvector& x, bool skip_diagonal = false) {
  std::vector<double> y(a.nrows + 1, 0.0);
  for (int i = 1; i <= a.nrows; ++i)
    for (int k = 1; k <= a.row[i].len; ++k) {
      int c = a.row[i].keys[k];
      if (c <= x.len && !(skip_diagonal && c == i)) y[i] += a.row[i].values[k] * x[c];
    }
  return y;
}

std::vector<double> ref_mtv(const SparseMx& a, const dvector& x) {
  std::vector<double> y(a.nrows + 1, 0.0);
  for (int i = 1; i <= a.nrows; ++i)
    for (int k = 1; k <= a.row[i].len; ++k) {
      int c = a.row[i].keys[k];
      if (c <= a.nrows) y[c] += a.row[i].values[k] * x[i];
    }
  return y;
}

double diagonal(const ldvector& r, int i) {
  for (int k = 1; k <= r.len; ++k)
    if (r.keys[k] == i) return r.values[k];
  return 0;
}

// x_i = d_i (b_i - sum over the lower (upper) part of row i of a_ic x_c).
std::vector<double> ref_ic(const SparseMx& f, const std::vector<double>& b, bool upper) {
  int n = f.nrows;
  std::vector<double> x(n + 1, 0.0);
  for (int step = 0; step < n; ++step) {
    int i = upper ? n - step : step + 1;
    double s = 0;
    for (int k = 1; k <= f.row[i].len; ++k) {
      int c = f.row[i].keys[k];
      if ((upper ? c > i : c < i) && c <= n) s += f.row[i].values[k] * x[c];
    }
    x[i] = diagonal(f.row[i], i) * (b[i] - s);
  }
  return x;
}

// The incomplete LU solve (unit lower part, pivots d) and its transpose.
std::vector<double> ref_lu(const SparseMx& f, const dvector& d, const dvector& b, bool transposed) {
  int n = f.nrows;
  std::vector<double> x(n + 1, 0.0), s(n + 1, 0.0);
  if (!transposed) {
    for (int i = 1; i <= n; ++i) {
      double t = 0;
      for (int k = 1; k <= f.row[i].len && f.row[i].keys[k] < i; ++k) t += f.row[i].values[k] * x[f.row[i].keys[k]];
      x[i] = b[i] - t;
    }
    for (int i = n; i >= 1; --i) {
      double t = 0;
      for (int k = 1; k <= f.row[i].len; ++k) {
        int c = f.row[i].keys[k];
        if (c > i && c <= n) t += f.row[i].values[k] * x[c];
      }
      x[i] = (x[i] - t) / d[i];
    }
    return x;
  }
  // U^T then L^T, each column gathered from the rows that store it.
  for (int i = 1; i <= n; ++i) {
    x[i] = (b[i] - s[i]) / d[i];
    for (int k = 1; k <= f.row[i].len; ++k) {
      int c = f.row[i].keys[k];
      if (c > i && c <= n) s[c] += f.row[i].values[k] * x[i];
    }
  }
  std::fill(s.begin(), s.end(), 0.0);
  for (int i = n; i >= 1; --i) {
    x[i] -= s[i];
    for (int k = 1; k <= f.row[i].len && f.row[i].keys[k] < i; ++k) s[f.row[i].keys[k]] += f.row[i].values[k] * x[i];
  }
  return x;
}

// Symmetric Gauss-Seidel with A (or A^T): (D+U)^-1 D (D+L)^-1 b.
std::vector<double> ref_sgs(const SparseMx& a, const dvector& b, bool transposed) {
  int n = a.nrows;
  // The entries of the operator, row by row: A's rows, or its columns.
  std::vector<std::vector<std::pair<int, double>>> rows(n + 1);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= a.row[i].len; ++k) {
      int c = a.row[i].keys[k];
      if (c > n) continue;
      if (transposed) rows[c].push_back({i, a.row[i].values[k]});
      else rows[i].push_back({c, a.row[i].values[k]});
    }
  std::vector<double> x(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    double s = 0;
    for (auto [c, v] : rows[i])
      if (c < i) s += v * x[c];
    x[i] = (b[i] - s) / diagonal(a.row[i], i);
  }
  for (int i = n - 1; i >= 1; --i) {
    double s = 0;
    for (auto [c, v] : rows[i])
      if (c > i) s += v * x[c];
    x[i] -= s / diagonal(a.row[i], i);
  }
  return x;
}

std::vector<double> values_of(const dvector& v) { return std::vector<double>(v.buf, v.buf + v.len + 1); }

// The random rows (for the products or the sweeps) and a vector, with the rows
// as built, then packed as a solve holds them.
class BothLayouts : public testing::TestWithParam<bool> {
 protected:
  void build(bool sweeps) {
    random_rows(m, sweeps, 17);
    random_vector(v, kRows, 4);
    if (!GetParam()) return;
    m.hold_for_solve(true);
    m.hold_for_solve(false);
    for (int i = 1; i <= m.nrows; ++i) ASSERT_EQ(m.row[i].lent(), m.row[i].len > 0) << "row " << i;
  }
  SparseMx m;
  dvector v;
};

INSTANTIATE_TEST_SUITE_P(Rows, BothLayouts, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Packed" : "AsBuilt"; });

}  // namespace

// Also pooled over 1, 2, 3 and 8 workers: the product gives the very bits of the
// single-thread one, the transposed product adds the workers' sums in their order.
TEST_P(BothLayouts, ProductsMatchDoubleSums) {
  build(false);
  const SparseMx& a = m;
  const dvector& x = v;
  dvector y, z;
  std::vector<double> ax = ref_mv(a, x), atx = ref_mtv(a, x), off = ref_mv(a, x, true);
  a.mv(y, x);
  expect_close(y, ax, "mv");
  EXPECT_EQ(y[97], 0.0);  // an empty row
  for (int workers : {1, 2, 3, 8}) {
    ServiceThreadVector pool(workers, stdout, stdout);
    dvectorpool vectors(0, 0);
    a.mv(z, x, &pool);
    EXPECT_TRUE(same_bits(z, y)) << workers << " workers";
    a.mtv(z, x, &pool);
    expect_close(z, atx, "pooled mtv");
  }
  a.mvw(z, -0.5, x);
  for (int i = 1; i <= kRows; ++i) ax[i] *= -0.5;
  expect_close(z, ax, "mvw");
  a.mv_add(z, x);  // -A x / 2 + A x
  for (int i = 1; i <= kRows; ++i) ax[i] = -ax[i];
  expect_close(z, ax, "mv_add");
  a.mvw_add(z, 2.0, x);  // A x / 2 + 2 A x
  for (int i = 1; i <= kRows; ++i) ax[i] *= 5.0;
  expect_close(z, ax, "mvw_add");
  a.mv_offdiag(z, x);
  expect_close(z, off, "mv_offdiag");
  a.mtv(z, x);
  expect_close(z, atx, "mtv");
  a.mtvw(z, 0.25, x);
  a.mtv_add(z, x);  // A^T x / 4 + A^T x
  a.mtvw_add(z, -1.0, x);
  for (int i = 1; i <= kRows; ++i) atx[i] *= 0.25;
  expect_close(z, atx, "mtvw, mtv_add, mtvw_add");
}

// While a solve holds the rows, the products read them from the packed block,
// four rows at a time: runs of rows of one length (empty, short and longer
// than the unrolled sums), rows of mixed lengths and a row of every column give
// the very bits of the rows as built, whole, from a row that splits the fours
// and over 1, 2, 3 and 8 workers, and the double sums to 1e-14.
TEST(SparseReference, HeldProductGivesTheBitsOfRowsAsBuilt) {
  SparseMx held, built;
  random_rows(held, false, 29);
  std::mt19937 gen(31);
  for (int i = 1; i <= kRows; ++i) {
    ldvector& r = held.row[i];
    while (r.len > 0 && r.keys[r.len] > kRows) --r.len;  // a held walk needs every column in the rows
    if (i <= 20000 || i > 40000) continue;
    r.len = 0;
    for (int e = 0, len = (i - 1) / 4 % 11; e < len; ++e) r.push(i - len + 2 * e, dyadic(gen));
  }
  ASSERT_GT(held.row[5].len, 65535);
  built.copy(held);
  held.hold_for_solve(true);
  dvector x, y, z;
  random_vector(x, kRows, 6);
  built.mv(y, x);
  expect_close(y, ref_mv(built, x), "mv as built");
  held.mv(z, x);
  EXPECT_TRUE(same_bits(z, y)) << "held mv";
  z.fill(0.0);
  y.fill(0.0);
  held.mv(z, x, 20003, kRows - 2);
  built.mv(y, x, 20003, kRows - 2);
  EXPECT_TRUE(same_bits(z, y)) << "held mv from row 20003";
  built.mv(y, x);
  for (int workers : {1, 2, 3, 8}) {
    ServiceThreadVector pool(workers, stdout, stdout);
    held.mv(z, x, &pool);
    EXPECT_TRUE(same_bits(z, y)) << workers << " workers";
  }
  held.mvw(z, -0.375, x);
  built.mvw(y, -0.375, x);
  EXPECT_TRUE(same_bits(z, y)) << "held mvw";
  held.hold_for_solve(false);
}

TEST_P(BothLayouts, SweepsMatchDoubleSubstitution) {
  build(true);
  SparseMx& f = m;
  const dvector& b = v;
  dvector x, d;
  std::vector<double> bv = values_of(b);
  d.resize(kRows, -1);
  for (int i = 1; i <= kRows; ++i) d[i] = diagonal(f.row[i], i);
  f.ic_lower_solve(x, b);
  std::vector<double> lower = ref_ic(f, bv, false);
  expect_close(x, lower, "ic_lower_solve");
  f.ic_upper_solve(x, b);
  expect_close(x, ref_ic(f, bv, true), "ic_upper_solve");
  f.ic_solve(x, b);
  expect_close(x, ref_ic(f, lower, true), "ic_solve");
  f.lu_solve(x, d, b);
  expect_close(x, ref_lu(f, d, b, false), "lu_solve");
  f.lu_solvet(x, d, b);
  expect_close(x, ref_lu(f, d, b, true), "lu_solvet");
  f.sgs_solve(x, b);
  expect_close(x, ref_sgs(f, b, false), "sgs_solve");
  f.sgs_solvet(x, b);
  expect_close(x, ref_sgs(f, b, true), "sgs_solvet");
}

// While a solve holds the rows, the sweeps walk the packed block: they give the
// very bits of the sweeps over rows as built, with empty rows and rows without a
// diagonal among them. A column beyond the rows keeps them on the row records.
TEST(SparseReference, HeldSweepsGiveTheBitsOfRowsAsBuilt) {
  for (bool beyond : {false, true}) {
    SparseMx held, built;
    random_rows(held, true, 23);
    for (int i = 1; i <= kRows; ++i) {
      ldvector& r = held.row[i];
      while (!beyond && r.len > 0 && r.keys[r.len] > kRows) --r.len;
      if (i % 97 == 0) r.len = 0;
      else if (i % 89 == 0) r.remove(i);
    }
    built.copy(held);
    held.hold_for_solve(true);
    dvector b, d, x, y;
    random_vector(b, kRows, 5);
    d.resize(kRows, -1);
    for (int i = 1; i <= kRows; ++i) d[i] = i % 97 == 0 || i % 89 == 0 ? 1.0 : diagonal(built.row[i], i);
    std::string label = beyond ? " (columns beyond the rows)" : "";
    held.ic_lower_solve(x, b);
    built.ic_lower_solve(y, b);
    EXPECT_TRUE(same_bits(x, y)) << "ic_lower_solve" << label;
    held.ic_upper_solve(x, b);
    built.ic_upper_solve(y, b);
    EXPECT_TRUE(same_bits(x, y)) << "ic_upper_solve" << label;
    held.ic_solve(x, b);
    built.ic_solve(y, b);
    EXPECT_TRUE(same_bits(x, y)) << "ic_solve" << label;
    held.lu_lower_solve(x, b);
    built.lu_lower_solve(y, b);
    EXPECT_TRUE(same_bits(x, y)) << "lu_lower_solve" << label;
    held.lu_upper_solve(x, d, b);
    built.lu_upper_solve(y, d, b);
    EXPECT_TRUE(same_bits(x, y)) << "lu_upper_solve" << label;
    held.lu_solve(x, d, b);
    built.lu_solve(y, d, b);
    EXPECT_TRUE(same_bits(x, y)) << "lu_solve" << label;
    held.hold_for_solve(false);
  }
}

// Held sweeps take the rows of a window level by level: on grid factors, whose
// rows each wait on the row before, in windows of several grid lines, and on a
// grid of one line (one long chain), the results are still the bits of the
// sweeps over rows as built, also in place; the sweeps stay right after the
// factor is rebuilt while held.
TEST(SparseReference, HeldSweepsInLevelOrderGiveTheBitsOfRowSweeps) {
  for (int side : {1, 7, 150}) {
    SCOPED_TRACE(testing::Message() << "grid side " << side);
    SparseMx a, ic, lu, ic_built, lu_built;
    if (side == 1) tridiagonal(a, 9000, -1.0, 3.0, -1.5);
    else poisson5(a, side);
    ic.copy(a);
    ASSERT_TRUE(ic.ic_factor(ic.nrows));
    lu.level_fill_pattern(a, 1);
    dvector d, d_built;
    lu.factor(d);
    ic_built.copy(ic);
    lu_built.copy(lu);
    d_built.copy(d);
    ic.hold_for_solve(true);
    lu.hold_for_solve(true);
    dvector b, x, y;
    random_vector(b, a.nrows, 11);
    for (int twice = 0; twice < 2; ++twice) {
      ic.ic_solve(x, b);
      ic_built.ic_solve(y, b);
      EXPECT_TRUE(same_bits(x, y)) << "ic_solve";
      x.copy(b);
      y.copy(b);
      ic.ic_upper_solve(x, x);
      ic_built.ic_upper_solve(y, y);
      EXPECT_TRUE(same_bits(x, y)) << "ic_upper_solve in place";
      lu.lu_solve(x, d, b);
      lu_built.lu_solve(y, d_built, b);
      EXPECT_TRUE(same_bits(x, y)) << "lu_solve";
      EXPECT_EQ(std::memcmp(lu.diagpos.buf + 1, lu_built.diagpos.buf + 1, 4 * a.nrows), 0) << "diagonal positions";
      // Values changed under a hold by a new factorisation.
      ic.copy(a);
      ic.ic_factor(ic.nrows);
      ic.hold_for_solve(true);
    }
  }
}

// Rows whose sums reach 2000 to 4000 rows back and forth, so that their levels
// are wide and a pool shares their sweeps: every 97th row empty, every 89th
// without its diagonal, the first and the last row holding every column.
void wide_level_rows(SparseMx& m, uint32_t seed) {
  std::mt19937 gen(seed);
  m.resize(kRows, -1);
  for (int i = 1; i <= kRows; ++i) {
    ldvector& r = m.row[i];
    r.len = 0;
    if (i % 97 == 0) continue;
    std::vector<int> cols;
    if (i == 1 || i == kRows) {
      for (int c = 1; c <= kRows; ++c) cols.push_back(c);
    } else {
      int count = std::uniform_int_distribution<int>(1, 4)(gen);
      for (int k = 0; k < count; ++k) {
        int c = i + (k % 2 ? 1 : -1) * std::uniform_int_distribution<int>(2000, 4000)(gen);
        if (c >= 1 && c <= kRows) cols.push_back(c);
      }
      if (i % 89 != 0) cols.push_back(i);
      std::sort(cols.begin(), cols.end());
      cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    }
    double scale = cols.size() > 10 ? 1.0 / 65536 : 1.0 / 64;
    for (int c : cols) r.push(c, c == i ? (gen() % 2 ? 1.0 : -1.0) + dyadic(gen) / 4 : scale * dyadic(gen));
  }
}

// Held sweeps shared by a pool of 1, 2, 3, 4 or 8 workers give the bits of
// the sweeps over rows as built, also in place: on the incomplete factors of a
// five-point and a seven-point grid (and again after the Cholesky factor is
// rebuilt under the hold), of a band-ordered quadratic mesh and of a random
// pattern, and on wide-level random rows with empty rows, rows without a
// diagonal and rows longer than 65535 entries.
TEST(SparseReference, PooledSweepsGiveTheBitsOfOneThread) {
  struct grid_case {
    const char* name;
    void (*make)(SparseMx&);
    bool large;  // two and four workers only, on its own rows: kept short under a sanitizer
  };
  const grid_case cases[] = {
      {"wide-level rows", [](SparseMx& a) { wide_level_rows(a, 29); }, false},
      {"five-point grid", [](SparseMx& a) { poisson5(a, 400); }, false},
      {"seven-point grid", [](SparseMx& a) { poisson7(a, 40); }, false},
      {"band-ordered quadratic mesh", [](SparseMx& a) { quadratic_mesh(a, 90); }, true},
      {"random pattern", [](SparseMx& a) { random_sparse(a, 40000, 3, 0, 5, true); }, true}};
  for (const grid_case& c : cases) {
    SCOPED_TRACE(c.name);
    SparseMx a, ic, lu, ic_built, lu_built;
    c.make(a);
    // The large systems sweep their own rows: factoring them would be most of the
    // test, and the sweeps give the bits of one thread whatever the values.
    bool grid = !c.large && c.make != cases[0].make;
    dvector d;
    if (grid) {
      ic.copy(a);
      ASSERT_TRUE(ic.ic_factor(ic.nrows));
      lu.level_fill_pattern(a, 1);
      lu.factor(d);
    } else {
      ic.copy(a);
      lu.copy(a);
      d.resize(a.nrows, -1);
      for (int i = 1; i <= a.nrows; ++i) d[i] = i % 97 == 0 || i % 89 == 0 ? 1.0 : diagonal(a.row[i], i);
    }
    ic_built.copy(ic);
    lu_built.copy(lu);
    ic.hold_for_solve(true);
    lu.hold_for_solve(true);
    dvector b, x, y;
    random_vector(b, a.nrows, 13);
    const std::vector<int> pools = c.large ? std::vector<int>{2, 4} : std::vector<int>{1, 2, 3, 4, 8};
    for (int workers : pools) {
      SCOPED_TRACE(testing::Message() << workers << " workers");
      ServiceThreadVector pool(workers, stdout, stdout);
      for (int twice = 0; twice < 2; ++twice) {
        ic.ic_lower_solve(x, b, &pool);
        ic_built.ic_lower_solve(y, b);
        EXPECT_TRUE(same_bits(x, y)) << "ic_lower_solve";
        ic.ic_solve(x, b, &pool);
        ic_built.ic_solve(y, b);
        EXPECT_TRUE(same_bits(x, y)) << "ic_solve";
        x.copy(b);
        y.copy(b);
        ic.ic_upper_solve(x, x, &pool);
        ic_built.ic_upper_solve(y, y);
        EXPECT_TRUE(same_bits(x, y)) << "ic_upper_solve in place";
        lu.diagpos.fill(0);
        lu.lu_lower_solve(x, b, &pool);
        lu_built.lu_lower_solve(y, b);
        EXPECT_TRUE(same_bits(x, y)) << "lu_lower_solve";
        EXPECT_EQ(std::memcmp(lu.diagpos.buf + 1, lu_built.diagpos.buf + 1, 4 * a.nrows), 0) << "diagonal positions";
        lu.lu_upper_solve(x, d, b, &pool);
        lu_built.lu_upper_solve(y, d, b);
        EXPECT_TRUE(same_bits(x, y)) << "lu_upper_solve";
        lu.lu_solve(x, d, b, &pool);
        lu_built.lu_solve(y, d, b);
        EXPECT_TRUE(same_bits(x, y)) << "lu_solve";
        if (!grid || workers != 3) continue;
        // Values changed under a hold by a new factorisation.
        ic.copy(a);
        ASSERT_TRUE(ic.ic_factor(ic.nrows));
        ic.hold_for_solve(true);
      }
    }
  }
}

// The upper sweep with the product summed behind it gives the bits of the
// sweep and then the product, on pools of 1, 2, 3 and 8 workers: on grid
// factors of many windows, and on wide-level rows whose first and last rows
// read every column (the last piece waits for the whole sweep), with empty
// rows and rows without a diagonal; also with the system not held, where the
// two steps run one after the other.
TEST(SparseReference, SweepWithTrailingProductGivesTheBitsOfBoth) {
  struct grid_case {
    const char* name;
    void (*make)(SparseMx&);
  };
  const grid_case cases[] = {{"five-point grid", [](SparseMx& a) { poisson5(a, 150); }},
                             {"seven-point grid", [](SparseMx& a) { poisson7(a, 30); }},
                             {"wide-level rows", [](SparseMx& a) { wide_level_rows(a, 31); }}};
  for (const grid_case& c : cases) {
    SCOPED_TRACE(c.name);
    SparseMx a, ic, a_built, ic_built;
    c.make(a);
    ic.copy(a);
    if (c.make != cases[2].make) {
      ASSERT_TRUE(ic.ic_factor(ic.nrows));
    }
    a_built.copy(a);
    ic_built.copy(ic);
    dvector b, x, y, swept, product;
    random_vector(b, a.nrows, 17);
    ic_built.ic_upper_solve(swept, b);
    a_built.mv(product, swept);
    ic.hold_for_solve(true);
    for (bool held : {true, false}) {
      a.hold_for_solve(held);
      for (int workers : {1, 2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << workers << " workers, system " << (held ? "held" : "not held"));
        ServiceThreadVector pool(workers, stdout, stdout);
        for (int twice = 0; twice < 2; ++twice) {
          x.fill(0.0);
          y.fill(0.0);
          ic.ic_upper_solve_mv(x, b, a, y, &pool);
          EXPECT_TRUE(same_bits(x, swept)) << "sweep";
          EXPECT_TRUE(same_bits(y, product)) << "product";
        }
      }
    }
  }
}

// Row sums stay in extended precision until they are rounded once: 2^60 + 1
// survives, where a double sum would lose the 1.
TEST(SparseReference, SumsKeepTheirLowBitsUntilRounded) {
  const double big = std::ldexp(1.0, 60);
  SparseMx a(3, 0), l(3, 0);
  a.store_element(1, 1, big, 0);
  a.store_element(1, 2, 1.0, 0);
  a.store_element(1, 3, -big, 0);
  l.store_element(1, 1, 1.0, 0);
  l.store_element(2, 2, 1.0, 0);
  l.store_element(3, 1, big, 0);
  l.store_element(3, 2, 1.0, 0);
  l.store_element(3, 3, 1.0, 0);
  dvector x(3, 3), b(3, 3), y;
  x.fill(1.0);
  b[1] = 1.0;
  b[2] = 1.0;
  b[3] = big;
  ServiceThreadVector pool(2, stdout, stdout);
  for (bool packed : {false, true}) {
    if (packed) {
      a.hold_for_solve(true);
      l.hold_for_solve(true);
    }
    a.mv(y, x);
    EXPECT_EQ(y[1], 1.0);
    a.mv(y, x, &pool);
    EXPECT_EQ(y[1], 1.0);
    l.ic_lower_solve(y, b);  // row 3: 2^60 - (2^60 y_1 + y_2) with y_1 = y_2 = 1
    EXPECT_EQ(y[3], -1.0);
  }
}

// A product into its own operand sums each row with the results of the rows
// before it, as one row at a time does.
TEST(SparseReference, ProductIntoItsOperand) {
  SparseMx a;
  random_sparse(a, 50, 4, 5, 37, false);
  dvector x;
  random_vector(x, 50, 9);
  std::vector<double> ref = values_of(x);
  for (int i = 1; i <= 50; ++i) {
    long double s = 0;
    for (int k = 1; k <= a.row[i].len; ++k) s += static_cast<long double>(a.row[i].values[k]) * ref[a.row[i].keys[k]];
    ref[i] = static_cast<double>(s);
  }
  a.mv(x, x);
  EXPECT_EQ(values_of(x), ref);
}

// Packing moves entries, never changes them; a packed row that grows takes
// storage of its own; rows beyond the row count keep their entries; the next
// hold packs again; releasing returns every byte.
TEST(SparseReference, PackedRowsLiveLikeOtherRows) {
  int64_t before = thread_record()->allocated_bytes;
  {
    SparseMx a, copy;
    random_sparse(a, 200, 5, 10, 31, false);
    copy.copy(a);
    a.hold_for_solve(true);
    for (int i = 1; i <= 200; ++i) {
      ASSERT_TRUE(a.row[i].lent());
      ASSERT_EQ(a.row[i].len, copy.row[i].len);
      EXPECT_EQ(std::memcmp(a.row[i].keys + 1, copy.row[i].keys + 1, 4 * a.row[i].len), 0);
      EXPECT_EQ(std::memcmp(a.row[i].values + 1, copy.row[i].values + 1, 8 * a.row[i].len), 0);
    }
    a.hold_for_solve(false);
    a.store_element(50, 199, 3.5, 0);  // surely outside row 50's band: inserted
    copy.store_element(50, 199, 3.5, 0);
    EXPECT_FALSE(a.row[50].lent());
    EXPECT_TRUE(a.row[49].lent());
    EXPECT_TRUE(a.row[51].lent());
    a.resize(100, -1);
    a.resize(200, -1);  // rows 101-200 come back with their entries
    dvector x, y, z;
    random_vector(x, 200, 3);
    a.mv(y, x);
    copy.mv(z, x);
    EXPECT_TRUE(same_bits(y, z));
    a.hold_for_solve(true);
    for (int i = 1; i <= 200; ++i) ASSERT_TRUE(a.row[i].lent()) << "row " << i;
    a.mv(y, x);
    EXPECT_TRUE(same_bits(y, z));
    a.resize(150, -1);
    a.hold_for_solve(true);  // rows beyond the row count are packed with the others
    EXPECT_TRUE(a.row[180].lent());
    a.resize(200, -1);
    a.mv(y, x);
    EXPECT_TRUE(same_bits(y, z));
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

// A structure with no trailing rows is built the way a solve packs it: the
// solve's hold then moves no row, and the rows are those built one by one.
TEST(SparseReference, StructureIsBuiltPackedForTheSolve) {
  int64_t before = thread_record()->allocated_bytes;
  {
    SparseMx graph;
    poisson5(graph, 12);
    int nodes = graph.nrows;
    bmatrix vars(nodes, 2, 0);
    bvector sizes(nodes, nodes), out;
    lvector order;
    for (int grid = 1; grid <= 2; ++grid) {
      for (int k = 1; k <= nodes; ++k) {
        sizes[k] = static_cast<uint8_t>(k % (grid + 2) == 0 ? 2 : 1);
        vars(k, 1) = 1;
        vars(k, 2) = 2;
      }
      lvector2 map_a(2, 2), map_b(2, 2);
      for (int v = 1; v <= 2; ++v) {
        map_a[v].resize(nodes, nodes);
        map_b[v].resize(nodes, nodes);
      }
      SparseMx a, b;
      a.build_structure(map_a, out, graph, order, vars, sizes, 0);
      b.build_structure(map_b, out, graph, order, vars, sizes, 1);  // rows one by one
      ASSERT_EQ(a.nrows + 1, b.nrows);
      std::vector<const int32_t*> place(a.nrows + 1);
      for (int i = 1; i <= a.nrows; ++i) {
        ASSERT_TRUE(a.row[i].lent()) << "row " << i;
        ASSERT_EQ(a.row[i].len, b.row[i].len);
        EXPECT_EQ(std::memcmp(a.row[i].keys + 1, b.row[i].keys + 1, 4 * a.row[i].len), 0);
        EXPECT_EQ(std::memcmp(a.row[i].values + 1, b.row[i].values + 1, 8 * a.row[i].len), 0);
        place[i] = a.row[i].keys;
      }
      for (int v = 1; v <= 2; ++v)
        EXPECT_EQ(std::memcmp(map_a[v].buf + 1, map_b[v].buf + 1, 4 * nodes), 0);
      a.hold_for_solve(true);
      for (int i = 1; i <= a.nrows; ++i) ASSERT_EQ(a.row[i].keys, place[i]) << "row " << i;
      a.hold_for_solve(false);
      // A copy into rows laid to its lengths allocates nothing, and its hold moves nothing.
      SparseMx c;
      c.resize(b.nrows, b.maxrows);
      lvector lengths(b.nrows, b.nrows);
      for (int i = 1; i <= b.nrows; ++i) lengths[i] = b.row[i].len;
      ASSERT_TRUE(c.lay_rows(lengths));
      counting_new::news = 0;
      counting_new::counting = true;
      c.copy(b);
      counting_new::counting = false;
      EXPECT_EQ(counting_new::news, 0);
      std::vector<const int32_t*> laid(b.nrows + 1);
      for (int i = 1; i <= b.nrows; ++i) {
        ASSERT_EQ(c.row[i].len, b.row[i].len);
        EXPECT_EQ(std::memcmp(c.row[i].keys + 1, b.row[i].keys + 1, 4 * b.row[i].len), 0);
        EXPECT_EQ(std::memcmp(c.row[i].values + 1, b.row[i].values + 1, 8 * b.row[i].len), 0);
        laid[i] = c.row[i].keys;
      }
      c.hold_for_solve(true);
      for (int i = 1; i <= b.nrows; ++i) ASSERT_EQ(c.row[i].keys, laid[i]) << "row " << i;
      c.hold_for_solve(false);
      // A second grid on the same matrix lays its rows anew.
      a.build_structure(map_a, out, graph, order, vars, sizes, 0);
      for (int i = 1; i <= a.nrows; ++i) ASSERT_TRUE(a.row[i].lent());
    }
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

// Once a solve has taken its work vectors, an iteration allocates nothing: a
// solve of twice the iterations makes as many allocations.
TEST(SparseReference, IterationsAllocateNothing) {
  const pair_case pairs[] = {{sparsecg::kPCG, sparsecg::kILU},      {sparsecg::kBicgstab, sparsecg::kILU},
                             {sparsecg::kLanczos, sparsecg::kILU},  {sparsecg::kOrthomin, sparsecg::kILU},
                             {sparsecg::kBicgstab, sparsecg::kSGS}, {sparsecg::kVandenberg, sparsecg::kDInv}};
  for (pair_case c : pairs) {
    for (int workers : {1, 3}) {
      SCOPED_TRACE(testing::Message() << method_name(c.method) << "/" << preconditioner_name(c.code) << ", "
                                      << workers << " workers");
      poisson_system<> pc(30);
      ServiceThreadVector pool(workers, stdout, stdout);
      long made[3];
      // The first solve fills the vector pool and packs the rows; then 12 and 24 iterations.
      for (int run = 0; run < 3; ++run) {
        sparsecg cg;
        ASSERT_TRUE(pc.prepare(cg, c.method, c.code));
        cg.pool = &pool;
        cg.pool_least_rows = cg.pool_least_length = 0;  // a short system on the pool all the same
        cg.rel_tol = 0;
        cg.max_iterations = run < 2 ? 3 : 6;  // the driver ends at four times the limit
        dvector x(pc.b.len, pc.b.len);
        counting_new::news = 0;
        counting_new::counting = true;
        cg.cg(pc.a, x, pc.b);
        counting_new::counting = false;
        ASSERT_EQ(cg.iteration, 4 * cg.max_iterations);
        made[run] = counting_new::news;
      }
      EXPECT_EQ(made[1], made[2]);
    }
  }
}
