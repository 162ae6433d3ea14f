// SparseMx structure: renumbering, transposition, pattern products, zero removal
// and the fill patterns, the latter against direct dense-set references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "baselib/containers/index_heap_sort.h"
#include "baselib/sparse/sparsemx.h"
#include "support/raised.h"
#include "support/sparse_grids.h"

namespace {

using rows_t = std::vector<std::vector<std::pair<int, double>>>;

rows_t rows_of(const SparseMx& m) {
  rows_t out(m.nrows + 1);
  for (int i = 1; i <= m.nrows; ++i)
    for (int k = 1; k <= m.row[i].len; ++k) out[i].emplace_back(m.row[i].keys[k], m.row[i].values[k]);
  return out;
}

// The fill of per-row column sets of n bits, row by row as the builder is defined.
rows_t reference_fill(const SparseMx& a) {
  int n = a.nrows;
  rows_t out(n + 1);
  std::vector<std::vector<char>> bits(n + 1, std::vector<char>(n + 2, 0));
  std::vector<int> last(n + 1, 0);
  for (int j = 1; j <= n; ++j) {
    const ldvector& ar = a.row[j];
    if (ar.len == 0) continue;
    last[j] = ar.keys[ar.len];
    int c0 = ar.keys[1];
    for (int k = c0; k <= n; ++k) {
      int at = ar.find(k);
      bool taken = false;
      if (at) {
        out[j].emplace_back(k, ar.values[at]);
        bits[j][k] = 1;
        taken = true;
      } else {
        bool more = k < last[j];
        for (int l = c0; l <= j; ++l) {
          if (last[l] >= k) more = true;
          if (bits[l][k]) {
            out[j].emplace_back(k, 0.0);
            bits[j][k] = 1;
            taken = true;
            break;
          }
        }
        if (!taken && !more) break;
      }
    }
  }
  return out;
}

// The level fill with one list of n levels per row.
rows_t reference_levels(const SparseMx& a, int limit) {
  int n = a.nrows;
  rows_t out(n + 1);
  std::vector<std::vector<int>> lev(n + 1, std::vector<int>(n + 2, 32767));
  std::vector<int> reach(n + 1, 0);
  int running = 0;
  for (int i = 1; i <= n; ++i) {
    const ldvector& ar = a.row[i];
    std::vector<double> work(n + 2, 0.0);
    for (int k = 1; k <= ar.len; ++k) {
      lev[i][ar.keys[k]] = 0;
      work[ar.keys[k]] = ar.values[k];
    }
    if (ar.len > 0) running = std::max(running, ar.keys[ar.len]);
    reach[i] = running;
    if (ar.len == 0) continue;
    int c0 = ar.keys[1];
    for (int j = c0; j <= reach[i]; ++j) {
      if (lev[i][j] == 0) continue;
      for (int l = c0; l <= i; ++l)
        if (reach[l] >= j) lev[i][j] = std::min(lev[i][j], std::max(lev[i][l], lev[l][j]) + 1);
    }
    for (int j = c0; j <= reach[i]; ++j)
      if (lev[i][j] <= limit) out[i].emplace_back(j, work[j]);
  }
  return out;
}

// Patterns with empty rows, rows without a diagonal and far entries.
void odd_pattern(SparseMx& a, int n, uint32_t seed) {
  random_sparse(a, n, 3, 4, seed, false);
  a.row[n / 3].len = 0;
  a.row[n / 2].len = 0;
  a.store_element(n / 2, 1, 0.5, 0);
  a.store_element(2, n, 0.25, 0);
  ldvector& r = a.row[n - 2];
  int d = r.find(n - 2);
  if (d) r.remove_at(d);
}

class CountingMx : public SparseMx {
 public:
  using SparseMx::SparseMx;
  void idle() override { ++idles; }
  int idles = 0;
};

// The centroid renumbering pass by pass as defined: a heap sort of the
// centroids from scratch on every pass, rows moved and relabelled each time.
// Returns inv (the node at each new position); the passes' polls are counted.
std::vector<int> reference_renumber(const SparseMx& g, bool weighted, int& polls) {
  int n = g.nrows;
  std::vector<std::vector<int>> rows(n + 1);
  for (int i = 1; i <= n; ++i) rows[i].assign(g.row[i].keys + 1, g.row[i].keys + 1 + g.row[i].len);
  std::vector<int> inv(n + 1);
  for (int i = 1; i <= n; ++i) inv[i] = i;
  dvector centroid(n, n);
  lvector order;
  double previous = 1e300;
  int limit = weighted ? 50 : 20;
  polls = 0;
  for (int pass = 1;; ++pass) {
    double sum = 0;
    for (int i = 1; i <= n; ++i) {
      double num = 0, den = 0;
      for (int c : rows[i]) {
        double w = !weighted ? 1.0 : c == i ? 1.0 : 1.0 / std::abs(i - c);
        num += c * w;
        den += w;
      }
      centroid[i] = num / den;
      sum += std::abs(centroid[i] - i);
      if (i % 4096 == 0) ++polls;
    }
    ++polls;
    index_heap_sort(order, n, [&](int a, int b) { return centroid[a] < centroid[b]; });
    std::vector<int> newpos(n + 1), inv_next(n + 1);
    for (int k = 1; k <= n; ++k) newpos[order[k]] = k;
    std::vector<std::vector<int>> next(n + 1);
    for (int k = 1; k <= n; ++k) {
      next[k] = rows[order[k]];
      for (int& c : next[k]) c = c >= 1 && c <= n ? newpos[c] : c;  // links past the graph stay
      inv_next[k] = inv[order[k]];
    }
    rows.swap(next);
    inv.swap(inv_next);
    bool more = pass <= limit || sum < 0.99 * previous;
    previous = sum;
    if (!more) break;
  }
  return inv;
}

// The larger of the two bandwidths of a graph under the numbering
// position -> node given by inv (identity when empty).
int band_under(const SparseMx& g, const std::vector<int>& inv) {
  int n = g.nrows;
  std::vector<int> pos(n + 1);
  for (int p = 1; p <= n; ++p) pos[inv.empty() ? p : inv[p]] = p;
  int band = 0;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= g.row[i].len; ++k) {
      const int c = g.row[i].keys[k];
      band = std::max(band, std::abs((c <= n ? pos[c] : c) - pos[i]));
    }
  return band;
}

}  // namespace

TEST(SparseStructure, FillPatternMatchesRowSetReference) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    SparseMx a, f;
    if (seed % 3 == 0) odd_pattern(a, 45, seed);
    else random_sparse(a, 45, 3, seed % 2 ? 6 : 0, seed, seed % 4 == 1);
    f.fill_pattern(a);
    EXPECT_EQ(rows_of(f), reference_fill(a));
  }
  // A diagonal and a tridiagonal pattern take no fill.
  SparseMx t, f;
  tridiagonal(t, 5, -1, 2, -1);
  f.fill_pattern(t);
  EXPECT_EQ(rows_of(f), rows_of(t));
}

TEST(SparseStructure, LevelFillMatchesLevelListReference) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SparseMx a, f;
    if (seed % 3 == 0) odd_pattern(a, 40, seed);
    else random_sparse(a, 40, 3, seed % 2 ? 5 : 0, seed, seed % 4 == 1);
    for (int limit : {-1, 0, 1, 2, 4, 40000}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " limit " << limit);
      f.level_fill_pattern(a, limit);
      EXPECT_EQ(rows_of(f), reference_levels(a, limit));
    }
  }
  // Level 0 is A's own pattern with A's values.
  SparseMx g, f;
  poisson5(g, 6);
  f.level_fill_pattern(g, 0);
  EXPECT_EQ(rows_of(f), rows_of(g));
}

TEST(SparseStructure, RenumberKeepsPermutationsInverse) {
  // A path graph numbered out of order.
  int n = 30;
  for (bool weighted : {false, true}) {
    CountingMx g(n, 0);
    for (int p = 1; p <= n; ++p) {
      int node = (p * 7) % n + 1;  // 7 and 30 are coprime: a permutation
      int prev = ((p - 1) * 7) % n + 1, next = ((p + 1) * 7) % n + 1;
      g.store_element(node, node, 1, 0);
      if (p > 1) g.store_element(node, prev, 1, 0);
      if (p < n) g.store_element(node, next, 1, 0);
    }
    SparseMx before;
    before.copy(g);
    lvector perm, inv;
    g.renumber(perm, inv, weighted);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(inv[perm[i]], i);
    // The graph is the same graph under the new numbering.
    for (int u = 1; u <= n; ++u)
      for (int v = 1; v <= n; ++v) EXPECT_EQ(g.get_element(perm[u], perm[v]), before.get_element(u, v));
    for (int i = 1; i <= n; ++i)
      for (int k = 2; k <= g.row[i].len; ++k) EXPECT_LT(g.row[i].keys[k - 1], g.row[i].keys[k]);
  }
  // An ordered graph still runs the full count of passes (one idle per pass here).
  CountingMx ordered(5, 0);
  for (int i = 1; i <= 5; ++i) ordered.store_element(i, i, 1, 0);
  lvector perm, inv;
  ordered.renumber(perm, inv, false);
  EXPECT_EQ(ordered.idles, 21);
  ordered.idles = 0;
  ordered.renumber(perm, inv, true);
  EXPECT_EQ(ordered.idles, 51);
  ordered.row[3].len = 0;
  EXPECT_EQ(raised_text([&] { ordered.renumber(perm, inv, false); }), "UNLINKED NODE");
}

// The node graph of a side x side grid of squares cut into triangles (each
// node linked to itself and up to six neighbours), its nodes labelled by
// label[grid index] (0-based grid index, 1-based labels).
void triangle_grid_graph(SparseMx& g, int side, const std::vector<int>& label) {
  int n = side * side;
  g.resize(n, -1);
  for (int i = 1; i <= n; ++i) g.row[i].len = 0;
  const int dx[] = {0, 1, -1, 0, 0, 1, -1}, dy[] = {0, 0, 0, 1, -1, 1, -1};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      for (int d = 0; d < 7; ++d) {
        int u = x + dx[d], v = y + dy[d];
        if (u < 0 || v < 0 || u >= side || v >= side) continue;
        g.store_element(label[y * side + x], label[v * side + u], 1, 0);
      }
}

std::vector<int> shuffled_labels(int n, uint32_t seed) {
  std::vector<int> label(n);
  for (int i = 0; i < n; ++i) label[i] = i + 1;
  if (seed == 0) return label;
  std::mt19937 gen(seed);
  for (int i = n - 1; i > 0; --i) std::swap(label[i], label[std::uniform_int_distribution<int>(0, i)(gen)]);
  return label;
}

TEST(SparseStructure, RenumberGivesTheHeapSortOrderOrKeepsANarrowerBand) {
  // Grids labelled in order (ties in every pass) and at random, both forms.
  struct graph_case {
    int side;
    uint32_t seed;
    bool weighted;
  };
  const graph_case cases[] = {{12, 0, false}, {12, 0, true},  {23, 5, false}, {23, 5, true},
                              {40, 9, false}, {40, 9, true},  {70, 3, false}, {70, 3, true},
                              {1, 0, false},  {2, 7, true},   {100, 4, false}, {100, 4, true}};
  // And irregular graphs, as an unstructured mesh gives: random symmetric links,
  // anywhere (side 0) or within a band (side -1), rows of uneven length.
  const graph_case irregular[] = {{0, 11, false}, {0, 11, true}, {-1, 12, false}, {-1, 12, true}};
  // And a band graph whose rows also link past its own rows (columns of further
  // unknowns): those links keep their columns.
  const graph_case beyond[] = {{-2, 13, false}, {-2, 13, true}};
  // And a hub linked to every node, with more links than the centroid sums take
  // in one run of nodes.
  const graph_case hub[] = {{-3, 14, false}, {-3, 14, true}};
  std::vector<graph_case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(irregular), std::end(irregular));
  all.insert(all.end(), std::begin(beyond), std::end(beyond));
  all.insert(all.end(), std::begin(hub), std::end(hub));
  ServiceThreadVector pool(3, stdout, stdout);
  for (const graph_case& c : all) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " seed " << c.seed << " weighted " << c.weighted);
    CountingMx g(0, 0);
    if (c.side > 0) triangle_grid_graph(g, c.side, shuffled_labels(c.side * c.side, c.seed));
    else random_sparse(g, c.side == -3 ? 700 : 400, 3, c.side == 0 ? 0 : 25, c.seed, true);
    if (c.side == -2)
      for (int i = 1; i <= g.nrows; i += 7) g.store_element(i, g.nrows + 1 + i % 3, 1, 0);
    if (c.side == -3)
      for (int i = 1; i <= g.nrows; ++i) {
        g.store_element(350, i, 1, 0);
        g.store_element(i, 350, 1, 0);
      }
    SparseMx before;
    before.copy(g);
    int polls = 0;
    std::vector<int> expected = reference_renumber(before, c.weighted, polls);
    if (band_under(before, expected) > band_under(before, {})) {
      for (int p = 1; p < static_cast<int>(expected.size()); ++p) expected[p] = p;
    }
    lvector perm, inv;
    g.renumber(perm, inv, c.weighted);
    std::vector<int> got(inv.buf, inv.buf + 1 + inv.len);
    got[0] = 0;
    expected[0] = 0;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(g.idles, polls);
    // The numbering alone: the same, its polls too, the rows as they were.
    CountingMx kept(0, 0);
    kept.copy(before);
    lvector kept_perm, kept_inv;
    kept.renumbering(kept_perm, kept_inv, c.weighted, nullptr);
    EXPECT_EQ(std::vector<int>(kept_perm.buf + 1, kept_perm.buf + 1 + kept_perm.len),
              std::vector<int>(perm.buf + 1, perm.buf + 1 + perm.len));
    EXPECT_EQ(std::vector<int>(kept_inv.buf + 1, kept_inv.buf + 1 + kept_inv.len),
              std::vector<int>(inv.buf + 1, inv.buf + 1 + inv.len));
    EXPECT_EQ(kept.idles, polls);
    EXPECT_EQ(rows_of(kept), rows_of(before));
    // Workers sharing the passes change nothing, polls included (shared here from
    // any size, so that these small graphs take the pooled path).
    CountingMx shared(0, 0);
    shared.copy(before);
    lvector shared_perm, shared_inv;
    shared.renumber(shared_perm, shared_inv, c.weighted, &pool, 1);
    std::vector<int> got_shared(shared_inv.buf, shared_inv.buf + 1 + shared_inv.len);
    got_shared[0] = 0;
    EXPECT_EQ(got_shared, expected);
    EXPECT_EQ(shared.idles, polls);
    EXPECT_EQ(rows_of(shared), rows_of(g));
    for (int u = 1; u <= g.nrows; ++u) {
      EXPECT_EQ(inv[perm[u]], u);
      for (int k = 1; k <= before.row[u].len; ++k) {
        const int c = before.row[u].keys[k];
        EXPECT_EQ(g.get_element(perm[u], c <= g.nrows ? perm[c] : c), before.row[u].values[k]);
      }
      EXPECT_EQ(g.row[perm[u]].len, before.row[u].len);
    }
  }
}

TEST(SparseStructure, RenumberKeepsAWellNumberedGraphWhoseBandWouldWiden) {
  // A triangle grid numbered row by row: band 13, which centroid sorting
  // widens to 19 here. The graph keeps its own numbering.
  CountingMx g(0, 0);
  triangle_grid_graph(g, 12, shuffled_labels(144, 0));
  SparseMx before;
  before.copy(g);
  int polls = 0;
  ASSERT_GT(band_under(before, reference_renumber(before, false, polls)), band_under(before, {}));
  lvector perm, inv;
  g.renumber(perm, inv, false);
  for (int i = 1; i <= 144; ++i) {
    EXPECT_EQ(perm[i], i);
    EXPECT_EQ(inv[i], i);
  }
  EXPECT_EQ(rows_of(g), rows_of(before));
  int lower = 0, upper = 0;
  g.bandwidth(lower, upper);
  EXPECT_EQ(std::max(lower, upper), 13);
}

TEST(SparseStructure, TransposeAndPatternProducts) {
  SparseMx a, t;
  random_sparse(a, 20, 3, 0, 9, false);
  a.row[4].len = 0;
  t.transpose(a);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(t.get_element(i, 4), 0.0);
    for (int j = 1; j <= 20; ++j) EXPECT_EQ(t.get_element(j, i), a.get_element(i, j));
  }
  SparseMx p, q;
  p.aat(a);
  q.abt(a, a);
  EXPECT_EQ(rows_of(p), rows_of(q));
  for (int i = 1; i <= 20; ++i) {
    for (int j = 1; j <= 20; ++j) {
      double s = 0;
      bool shared = false;
      for (int c = 1; c <= 20; ++c) {
        s += a.get_element(i, c) * a.get_element(j, c);
        shared |= a.row[i].find(c) && a.row[j].find(c);
      }
      EXPECT_EQ(p.row[i].find(j) != 0, shared);
      EXPECT_NEAR(p.get_element(i, j), s, 1e-12);
    }
  }
  SparseMx d;
  d.dense_product(a, a);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(d.row[i].len, 20);
    for (int j = 1; j <= 20; ++j) {
      double s = 0;
      for (int k = 1; k <= 20; ++k) s += a.get_element(i, k) * a.get_element(k, j);
      EXPECT_NEAR(d.get_element(i, j), s, 1e-12);
    }
  }
  SparseMx wide(2, 0);
  wide.store_element(1, 5, 1.0, 0);
  EXPECT_EQ(raised_text([&] { p.abt_pattern(wide, a); }), "MATRIX SIZE MISMATCH");
}

TEST(SparseStructure, ZerosSymmetryAndShape) {
  SparseMx a(3, 0);
  a.store_element(1, 1, 0.0, 0);
  a.store_element(1, 2, -0.0, 0);
  a.store_element(1, 3, std::numeric_limits<double>::quiet_NaN(), 0);
  a.store_element(2, 1, 4.0, 0);
  a.store_element(3, 3, 6.0, 0);
  a.drop_zeros();
  ASSERT_EQ(a.row[1].len, 1);
  EXPECT_EQ(a.row[1].keys[1], 3);
  int lower, upper;
  a.bandwidth(lower, upper);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 2);
  SparseMx s;
  s.symmetric_part(a);
  EXPECT_EQ(s.get_element(2, 1), 2.0);
  a.symmetrize();
  EXPECT_EQ(a.get_element(2, 1), 2.0);
  EXPECT_EQ(a.get_element(1, 2), 2.0);
  SparseMx l(3, 0);
  l.store_element(2, 1, 1.0, 0);
  l.store_element(3, 1, 2.0, 0);
  l.store_element(3, 2, 3.0, 0);
  for (int i = 1; i <= 3; ++i) l.store_element(i, i, 9.0, 0);
  l.mirror_lower();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(l.get_element(i, j), l.get_element(j, i));
  l.keep_diagonal(2);
  EXPECT_EQ(l.row[1].len, 1);
  EXPECT_EQ(l.row[3].len, 3);
}
