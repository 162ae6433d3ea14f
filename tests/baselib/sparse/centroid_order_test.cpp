// Rows by ascending centroid: the order the index heap sort gives, ties
// included, from keys of every shape a node graph's centroids take.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "baselib/containers/index_heap_sort.h"
#include "baselib/sparse/centroid_order.h"

namespace {

std::vector<int32_t> heap_order(const std::vector<double>& key) {
  int n = static_cast<int>(key.size()) - 1;
  std::vector<int32_t> order(n + 1);
  for (int k = 1; k <= n; ++k) order[k] = k;
  heap_sort_items(order.data(), n, [&](int32_t a, int32_t b) { return key[a] < key[b]; });
  order[0] = 0;
  return order;
}

struct keys_case {
  const char* name;
  int n;
  double spread;  // noise around the row number; 0 for none
  int levels;     // keys rounded to 1/levels (ties), 0 for none
  double scale;   // keys multiplied by this
  double far = 0;  // the last key, far above the rest, when not 0: fuller buckets
};

std::vector<double> make_keys(const keys_case& c, uint32_t seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> key(c.n + 1, 0);
  for (int i = 1; i <= c.n; ++i) {
    double k = i + c.spread * noise(gen);
    if (c.levels) k = std::round(k * c.levels) / c.levels;
    key[i] = k * c.scale;
  }
  if (c.far != 0) key[c.n] = c.far;
  return key;
}

}  // namespace

TEST(CentroidOrder, GivesTheHeapSortOrder) {
  const keys_case cases[] = {
      {"ascending", 500, 0, 0, 1},           {"near ascending", 3000, 20, 0, 1},
      {"near ascending, ties", 3000, 20, 4, 1}, {"quarters, wide", 2000, 400, 4, 1},
      {"whole numbers", 4000, 1000, 1, 1},   {"few levels", 1500, 0.3, 1, 1},
      {"descending", 700, 0, 2, -1},         {"huge keys", 600, 50, 2, 1e300},
      {"tiny spread", 800, 0, 0, 1e-310},    {"one row", 1, 0, 0, 1},
      {"two equal", 2, 0, 0, 0},
      // Buckets around and well above the size sorted on their own.
      {"buckets near 16", 3000, 3, 2, 1, 48000}, {"full buckets", 3000, 5, 2, 1, 1e6},
  };
  for (const keys_case& c : cases) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
      std::vector<double> key = make_keys(c, seed);
      std::vector<int32_t> order(c.n + 1, 0);
      centroid_order sorter;
      bool ties = sorter.sort(key.data(), c.n, order.data());
      EXPECT_EQ(order, heap_order(key));
      bool expect_ties = false;
      std::vector<double> sorted(key.begin() + 1, key.end());
      std::sort(sorted.begin(), sorted.end());
      for (size_t k = 1; k < sorted.size(); ++k) expect_ties |= sorted[k] == sorted[k - 1];
      EXPECT_EQ(ties, expect_ties);
      // Again with the same work space: the same answer.
      std::vector<int32_t> again(c.n + 1, 0);
      sorter.sort(key.data(), c.n, again.data());
      EXPECT_EQ(again, order);
    }
  }
}

TEST(CentroidOrder, WideTiesAndUnorderedKeysStillTakeTheHeapSort) {
  // Every key equal: one group too wide for the short codes.
  std::vector<double> key(70001, 3.5);
  key[0] = 0;
  std::vector<int32_t> order(key.size(), 0);
  centroid_order sorter;
  EXPECT_TRUE(sorter.sort(key.data(), 70000, order.data()));
  EXPECT_EQ(order, heap_order(key));
  // A NaN key orders nothing by value: the heap sort decides as it would.
  std::vector<double> odd = {0, 3, 1, std::numeric_limits<double>::quiet_NaN(), 2, 1, 5};
  std::vector<int32_t> odd_order(odd.size(), 0);
  sorter.sort(odd.data(), 6, odd_order.data());
  EXPECT_EQ(odd_order, heap_order(odd));
}

TEST(CentroidOrder, FractionsGiveTheHeapSortOrder) {
  // Keys num/den as the unweighted centroids are: positions summed over a row of
  // den links, near the row's own number, so that many tie; denominators from a
  // few to a hub's, and sums so large that the codes do not fit.
  struct fraction_case {
    const char* name;
    int n;
    int max_den;
    int spread;          // links this far from the row
    double offset = 0;   // added to every link position
  };
  const fraction_case cases[] = {
      {"short rows", 3000, 7, 30},          {"quadratic cells", 5000, 19, 200},
      {"long rows, wide", 2000, 40, 2000},  {"hub rows", 700, 700, 700},
      {"one link", 1000, 1, 50},            {"one row", 1, 3, 0},
      {"two rows", 2, 2, 1},                {"codes too large", 500, 50, 20, 1e12},
  };
  for (const fraction_case& c : cases) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
      std::mt19937 gen(seed);
      std::vector<double> key(c.n + 1, 0);
      for (int i = 1; i <= c.n; ++i) {
        const int den = 1 + static_cast<int>(gen() % c.max_den);
        double num = 0;
        for (int k = 0; k < den; ++k) num += std::max(1, i + static_cast<int>(gen() % (2 * c.spread + 1)) - c.spread);
        key[i] = (num + c.offset * den) / den;
      }
      std::vector<int32_t> order(c.n + 1, 0);
      centroid_order sorter;
      sorter.sort_fractions(key.data(), c.n, c.max_den, order.data());
      EXPECT_EQ(order, heap_order(key));
    }
  }
}
