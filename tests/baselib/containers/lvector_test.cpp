// lvector: set operations, ordering, ramps, wrapping arithmetic and its own members.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "baselib/containers/lvector.h"
#include "support/vector_values.h"

namespace {
using ints = std::vector<int32_t>;
}  // namespace

TEST(Lvector, PushUniqueMergeAndIntersect) {
  lvector v;
  set_values(v, {3, 7});
  // Zero is never stored by push_unique, and 0 is also no valid position, as elements count from
  // 1.
  EXPECT_EQ(v.push_unique(0), 0);
  EXPECT_EQ(v.push_unique(7), 2);
  set_values(v, {3});
  // The position of a newly added value comes back just as that of one found above, so the result
  // alone does not tell the two apart.
  EXPECT_EQ(v.push_unique(7), 2);
  EXPECT_EQ(values_of(v), (ints{3, 7}));

  lvector a, b;
  set_values(v, {2});
  set_values(a, {0, 5, 5, 2});
  // The 0 is skipped, the first 5 is appended, the second 5 and the 2 are already there.
  v.merge_unique(a);
  EXPECT_EQ(values_of(v), (ints{2, 5}));
  v.merge_unique(v);  // appending itself changes nothing
  EXPECT_EQ(values_of(v), (ints{2, 5}));

  set_values(a, {4, 0, 4, 9, 1});
  set_values(b, {1, 4, 0});
  // The result follows the order of a, not b: 4 is taken once, the 0 found in both is left out,
  // and the count is returned. The old contents of v are replaced.
  EXPECT_EQ(v.intersect(a, b), 2);
  EXPECT_EQ(values_of(v), (ints{4, 1}));
}

TEST(Lvector, InsertSortedKeepsOrderAndSkipsEquals) {
  struct row {
    ints start;
    int32_t x;
    ints result;
  };
  // The unsorted rows pin how the place is found: at the first element not less than x, which
  // blocks the insertion only if it equals x. In {9, 5, 1} the 9 already stops the search for 5,
  // so a second 5 goes in front.
  const row rows[] = {
      {{1, 4, 8}, 5, {1, 4, 5, 8}}, {{1, 4, 8}, 4, {1, 4, 8}},    {{1, 4, 8}, 9, {1, 4, 8, 9}},
      {{1, 5, 0}, 5, {1, 5, 0}},    {{9, 5, 1}, 5, {5, 9, 5, 1}},    {{9, 5, 1}, 4, {4, 9, 5, 1}},
      {{}, 3, {3}},
  };
  for (const row& r : rows) {
    lvector v;
    // push keeps zeros, which the row {1, 5, 0} needs; push_unique would drop them.
    for (int32_t x : r.start) v.push(x);
    v.insert_sorted(r.x);
    EXPECT_EQ(values_of(v), r.result) << "inserting " << r.x;
  }
}

TEST(Lvector, RemovingAndKeeping) {
  lvector v;
  set_values(v, {10, 20, 30, 40});
  EXPECT_EQ(v.keep_from(3), 2);
  EXPECT_EQ(values_of(v), (ints{30, 40}));
  // Positions 0 and 5 lie outside 1 to len, so nothing is dropped and the length stays 2.
  EXPECT_EQ(v.keep_from(0), 2);
  EXPECT_EQ(v.keep_from(5), 2);

  set_values(v, {1, 2, 3, 2});
  // Only the first 2 goes; the one at the end stays.
  v.remove(2);
  EXPECT_EQ(values_of(v), (ints{1, 3, 2}));
  v.remove_at(0);
  v.remove_at(4);
  EXPECT_EQ(values_of(v), (ints{1, 3, 2}));
  // The last element fills the gap, so order is not kept: {1, 3, 2} becomes {2, 3}.
  v.remove_swap(1);
  EXPECT_EQ(values_of(v), (ints{2, 3}));
  v.insert_at(1, 7);
  // A position past the end appends.
  v.insert_at(9, 8);
  EXPECT_EQ(values_of(v), (ints{7, 2, 3, 8}));

  set_values(v, {0, 3, 0, 2});
  EXPECT_EQ(&v.compact(), &v);
  EXPECT_EQ(values_of(v), (ints{3, 2}));

  lvector empty;
  EXPECT_EQ(empty.find(1), 0);
  set_values(v, {5, -3});
  EXPECT_EQ(v.find_abs(3), 2);
  EXPECT_EQ(v.find_abs(-5), 1);
}

TEST(Lvector, SortAndIndexHeapSort) {
  lvector v, perm;
  set_values(v, {3, -1, 3, 1});
  v.sort();
  EXPECT_EQ(values_of(v), (ints{-1, 1, 3, 3}));

  // Every length up to 40 of pseudo-random data: the permutation orders the values.
  for (int n = 0; n <= 40; ++n) {
    lvector data;
    uint32_t seed = 12345u + n;
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The shift leaves 0 to 4095, and the remainder less 8 gives -8 to 8. With only 17 possible
      // values, ties are certain from 18 elements on.
      data.push(int32_t(seed >> 20) % 17 - 8);
    }
    data.sort_index(perm);
    ASSERT_EQ(perm.len, n);
    std::vector<bool> seen(n + 1, false);
    for (int k = 1; k <= n; ++k) {
      // The range is tested first, so seen is not indexed outside its bounds. With the length
      // check, this proves that each position occurs exactly once.
      ASSERT_TRUE(perm[k] >= 1 && perm[k] <= n && !seen[perm[k]]);
      seen[perm[k]] = true;
      if (k > 1) {
        // Equal values may come in either order; only a descent fails.
        ASSERT_LE(data[perm[k - 1]], data[perm[k]]);
      }
    }
  }
}

TEST(Lvector, SameSetIgnoresMultiplicity) {
  lvector a, b;
  set_values(a, {1, 1, 2});
  set_values(b, {2, 1, 1});
  EXPECT_EQ(a.same_set(b), 1);
  set_values(b, {1, 2, 2});
  // Equal lengths and the same distinct values are enough, though 1 and 2 occur a different number
  // of times.
  EXPECT_EQ(a.same_set(b), 1);
  set_values(b, {1, 2});
  EXPECT_EQ(a.same_set(b), 0);
}

TEST(Lvector, RampEndsExactlyAtLast) {
  lvector v;
  EXPECT_EQ(v.ramp(1, 2, 6), 4);
  EXPECT_EQ(values_of(v), (ints{1, 3, 5, 6}));
  v.ramp(1, 1, 5);
  EXPECT_EQ(values_of(v), (ints{1, 2, 3, 4, 5}));
  // The step leads away from the end, so only the last value is written.
  v.ramp(5, 1, 1);
  EXPECT_EQ(values_of(v), (ints{1}));
}

TEST(Lvector, ArithmeticWrapsAndSwapsBytes) {
  lvector v, w;
  set_values(v, {INT_MAX, INT_MIN, -7});
  v.addc(1);
  EXPECT_EQ(values_of(v), (ints{INT_MIN, INT_MIN + 1, -6}));
  set_values(v, {INT_MIN, 7, -7});
  v.divc(-1);  // the most negative value wraps instead of trapping
  EXPECT_EQ(values_of(v), (ints{INT_MIN, -7, 7}));
  v.divc(2);
  EXPECT_EQ(values_of(v), (ints{INT_MIN / 2, -3, 3}));
  set_values(v, {INT_MIN, -4});
  v.abs();
  EXPECT_EQ(values_of(v), (ints{INT_MIN, 4}));

  set_values(v, {1, 2, 3});
  set_values(w, {10, 20, 30});
  lvector r;
  r.sum(v, w);
  EXPECT_EQ(values_of(r), (ints{11, 22, 33}));
  // diff gives {9, 18, 27} and returns r itself, which mulc then doubles in place.
  r.diff(w, v).mulc(2);
  EXPECT_EQ(values_of(r), (ints{18, 36, 54}));
  // Adding 2 * v gives {20, 40, 60}; rsubc then takes each element from 100.
  r.addw(2, v).rsubc(100);
  EXPECT_EQ(values_of(r), (ints{80, 60, 40}));
  set_values(w, {-1, 2});
  r.abs_of(w);
  EXPECT_EQ(values_of(r), (ints{1, 2}));

  set_values(v, {1});
  // Reversing the four bytes moves the 1 from the lowest to the highest: 1 << 24.
  r.copy_swapped(v);
  EXPECT_EQ(values_of(r), (ints{16777216}));
}

TEST(Lvector, ThreadMemoryReportsEverySlotInKilobytes) {
  lvector v;
  int64_t total = v.thread_memory();
  ASSERT_EQ(v.len, thread_count());
  // Slot 0 lies below the counted elements, which run from 1 to len, yet it is filled too; the
  // shift by 10 turns bytes into kilobytes.
  EXPECT_EQ(v[0], int32_t(thread_record()->allocated_bytes >> 10));
  EXPECT_GE(total, v[0]);
}
