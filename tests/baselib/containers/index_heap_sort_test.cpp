// The shared index heap sort and its bottom-up form: the moves of the sort as
// defined, step by step, ties included.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "baselib/containers/index_heap_sort.h"
#include "baselib/containers/lvector.h"

namespace {

// The heap sort as defined for sort_index, one sift at a time from the top.
void defined_heap_sort(std::vector<int>& perm, const std::vector<int>& key) {
  const int n = static_cast<int>(perm.size()) - 1;
  if (n < 2) return;  // one item is sorted (taken literally, the steps would never stop)
  int l = n / 2 + 1, r = n;
  for (;;) {
    int t;
    if (l > 1) {
      t = perm[--l];
    } else {
      t = perm[r];
      perm[r] = perm[1];
      if (--r == 1) {
        perm[1] = t;
        return;
      }
    }
    int i = l, j = 2 * l;
    while (j <= r) {
      if (j < r && key[perm[j]] < key[perm[j + 1]]) ++j;
      if (!(key[t] < key[perm[j]])) break;
      perm[i] = perm[j];
      i = j;
      j *= 2;
    }
    perm[i] = t;
  }
}

}  // namespace

TEST(HeapSort, MakesTheDefinedMovesTiesIncluded) {
  // Lengths around powers of two (a lone last child or none) and around 64, where
  // the tops start to be taken two sifts at a time; keys from a few values (many
  // ties, and so climbs that undo the second sift) to all distinct, random and
  // nearly ascending.
  std::mt19937 gen(17);
  int checked = 0;
  for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255, 256, 1000, 4097}) {
    for (int levels : {1, 2, 3, 10, 1 << 30}) {
      for (bool near_ascending : {false, true}) {
        for (int round = 0; round < 6; ++round) {
          std::vector<int> key(n + 1, 0);
          for (int i = 1; i <= n; ++i) {
            const int spread = near_ascending ? i + static_cast<int>(gen() % 5) : static_cast<int>(gen() >> 1);
            key[i] = spread % levels;
          }
          std::vector<int> expected(n + 1, 0), got(n + 1, 0), bottom_up(n + 1, 0);
          for (int k = 1; k <= n; ++k) expected[k] = got[k] = bottom_up[k] = k;
          defined_heap_sort(expected, key);
          const auto less = [&](int a, int b) { return key[a] < key[b]; };
          heap_sort_items(got.data(), n, less);
          heap_sort_items_bottom_up(bottom_up.data(), n, less);
          ASSERT_EQ(got, expected) << "n " << n << " levels " << levels;
          ASSERT_EQ(bottom_up, expected) << "bottom-up, n " << n << " levels " << levels;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(HeapSort, KeysMovedBesideTheirIndicesGiveTheIndexSortsOrder) {
  // Double keys with many ties, signed zeros and, in some rounds, NaN (no strict
  // weak order, where only the plain sift repeats the index sort's moves).
  std::mt19937 gen(5);
  const double nan = std::nan("");
  std::vector<keyed_index> items;
  for (int n : {0, 1, 2, 7, 64, 65, 1000, 4097}) {
    for (int levels : {1, 3, 1 << 30}) {
      for (bool with_nan : {false, true}) {
        std::vector<double> key(n + 1, 0);
        for (int i = 1; i <= n; ++i) {
          const int v = static_cast<int>(gen() >> 1) % levels;
          key[i] = v == 0 && (gen() & 1) ? -0.0 : v * 0.25;
          if (with_nan && gen() % 7 == 0) key[i] = nan;
        }
        lvector expected, got;
        index_heap_sort(expected, n, [&](int a, int b) { return key[a] < key[b]; });
        index_heap_sort_by_keys(got, n, key.data(), items);
        ASSERT_EQ(got.len, n);
        for (int k = 1; k <= n; ++k) ASSERT_EQ(got[k], expected[k]) << "n " << n << " levels " << levels << " at " << k;
      }
    }
  }
}
