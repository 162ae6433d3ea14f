// Pair lists: ordered insertion, search, copies, slot-0 checks and printing.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "baselib/containers/ldvector.h"
#include "baselib/containers/llvector.h"
#include "support/capture_file.h"
#include "support/raised.h"

namespace {
// Bytes accounted to the calling thread; for a pair list this covers the key array and the value
// array together.
int64_t counter() { return thread_record()->allocated_bytes; }

// Refills a list in the given order without sorting it. Resetting only the length reuses the
// storage, and keys without a matching value get 0.
void set_keys(ldvector& r, std::vector<int32_t> keys, std::vector<double> vals = {}) {
  r.len = 0;
  for (size_t i = 0; i < keys.size(); ++i) r.push(keys[i], i < vals.size() ? vals[i] : 0.0);
}
// Entry 1 is the first one; slot 0 is reserved for the corruption check, so the helpers start one
// past the array's beginning.
std::vector<int32_t> keys(const ldvector& r) { return std::vector<int32_t>(r.keys + 1, r.keys + 1 + r.len); }
std::vector<double> vals(const ldvector& r) { return std::vector<double>(r.values + 1, r.values + 1 + r.len); }
std::vector<std::pair<int, int>> pairs(const llvector& l) {
  std::vector<std::pair<int, int>> p;
  for (int i = 1; i <= l.len; ++i) p.emplace_back(l.first[i], l.second[i]);
  return p;
}
}  // namespace

TEST(Ldvector, StoreSortedKeepsKeysOrderedAndUnique) {
  ldvector r;
  set_keys(r, {2, 7});
  EXPECT_EQ(r.store_sorted(5, 1.0), 2);
  EXPECT_EQ(keys(r), (std::vector<int32_t>{2, 5, 7}));
  // Key 7 is already present: its value is replaced, its position is returned and the length stays
  // at 3.
  EXPECT_EQ(r.store_sorted(7, 3.0), 3);
  EXPECT_EQ(vals(r), (std::vector<double>{0, 1, 3}));
  EXPECT_EQ(r.store_sorted(9, 0.5), 4);
  EXPECT_EQ(keys(r), (std::vector<int32_t>{2, 5, 7, 9}));
  EXPECT_EQ(r.store_sorted(1, 0.25), 1);
  EXPECT_EQ(keys(r), (std::vector<int32_t>{1, 2, 5, 7, 9}));
  EXPECT_EQ(vals(r), (std::vector<double>{0.25, 0, 1, 3, 0.5}));

  // Inserting at the front of many entries keeps every pair together across growth.
  ldvector big;
  // Descending keys put every insertion at position 1, so all earlier pairs shift each time,
  // including the times when the arrays also grow.
  for (int k = 100; k >= 1; --k) big.store_sorted(k, k * 0.5);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(big.keys[i], i);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(big.values[i], i * 0.5);
}

TEST(Ldvector, FindOrAddUsesFreeSlots) {
  ldvector r;
  set_keys(r, {3, 0, 4}, {1, 1, 1});
  // Key 0 marks a free slot. The search must go past the one at position 2 to find key 4 at
  // position 3, otherwise the key would be stored twice. The stored value stays 1.0, as the new
  // one is used only for an added key.
  EXPECT_EQ(r.find_or_add(4, 2.0), 3);
  EXPECT_EQ(r.values[3], 1.0);
  set_keys(r, {3, 0, 6});
  // Key 4 is absent this time, so the free slot 2 is taken and the list does not get longer.
  EXPECT_EQ(r.find_or_add(4, 2.0), 2);
  EXPECT_EQ(keys(r), (std::vector<int32_t>{3, 4, 6}));
  EXPECT_EQ(r.values[2], 2.0);
  set_keys(r, {3});
  EXPECT_EQ(r.find_or_add(4, 2.0), 2);
  EXPECT_EQ(r.find(9), 0);
}

TEST(Ldvector, InsertRemoveAndSort) {
  ldvector r;
  set_keys(r, {8, 9}, {0.5, 0.25});
  r.insert_at(1, 3, 1.5);
  EXPECT_EQ(keys(r), (std::vector<int32_t>{3, 8, 9}));
  EXPECT_EQ(vals(r), (std::vector<double>{1.5, 0.5, 0.25}));
  // Position 5 lies beyond the end of a three-entry list, so the pair is appended at position 4
  // and leaves no gap.
  r.insert_at(5, 4, 4.0);
  EXPECT_EQ(keys(r), (std::vector<int32_t>{3, 8, 9, 4}));
  // The result is the new length, not the position of the removed key.
  EXPECT_EQ(r.remove(8), 3);
  // Position 0 is no entry, so nothing is removed.
  r.remove_at(0);
  EXPECT_EQ(keys(r), (std::vector<int32_t>{3, 9, 4}));

  set_keys(r, {4, 1, 4, 2}, {10, 11, 12, 13});
  r.sort();
  EXPECT_EQ(keys(r), (std::vector<int32_t>{1, 2, 4, 4}));
  // The two entries with key 4 come out as 12 then 10, the reverse of their input order: sorting
  // by key does not preserve the order of equal keys.
  EXPECT_EQ(vals(r), (std::vector<double>{11, 13, 12, 10}));
  r.sort_by_value();
  EXPECT_EQ(vals(r), (std::vector<double>{10, 11, 12, 13}));
  EXPECT_EQ(keys(r), (std::vector<int32_t>{4, 1, 4, 2}));

  lvector perm;
  set_keys(r, {1, 2, 3}, {5, -1, 2});
  // The permutation orders by value, not key: -1 is entry 2, 2 is entry 3 and 5 is entry 1, giving
  // 2, 3, 1.
  r.sort_index(perm);
  EXPECT_EQ(std::vector<int32_t>(perm.buf + 1, perm.buf + 4), (std::vector<int32_t>{2, 3, 1}));
}

TEST(Ldvector, CopyScaleAndStatistics) {
  ldvector a, b;
  set_keys(a, {2, 5}, {-1, 3});
  b.copy(a);
  EXPECT_EQ(keys(b), keys(a));
  EXPECT_EQ(b.cap, a.cap);
  b.copy_scaled(a, 2);
  EXPECT_EQ(vals(b), (std::vector<double>{-2, 6}));
  // Source and destination are the same list, so scaling must work in place.
  b.copy_scaled(b, 0.5);
  EXPECT_EQ(vals(b), (std::vector<double>{-1, 3}));
  // The values are -1 and 3: the mean magnitude is 4/2, the mean square 10/2 and the signed total
  // 2.
  EXPECT_EQ(a.mean_abs(), 2.0);
  EXPECT_EQ(a.mean_square(), 5.0);
  EXPECT_EQ(a.total(), 2.0);
  set_keys(b, {1}, {0.0});
  b.negate();
  // The sign bit is tested because -0.0 compares equal to 0.0, so an ordinary comparison could not
  // tell whether the value was negated.
  EXPECT_TRUE(std::signbit(b.values[1]));

  ldvector shape(a);  // same shape, nothing copied
  EXPECT_EQ(shape.len, 2);
  EXPECT_EQ(shape.keys[1], 0);

  ldvector m;
  m.move(a);
  EXPECT_EQ(keys(m), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(a.keys, nullptr);
  m.move(m);
  EXPECT_EQ(m.len, 2);
}

TEST(PairLists, CorruptSlotZeroIsReportedOnce) {
  int64_t start = counter();
  {
    ldvector r;
    r.push(1, 1.0);
    r.values[0] = 2.5;
    EXPECT_EQ(raised_text([&] { r.release(); }), "ldvector[0] corrupt!");
    EXPECT_EQ(r.len, 1);  // not freed, header unchanged
    // The failed release does not leave the list stuck: a second attempt succeeds and frees the
    // storage.
    EXPECT_EQ(raised_text([&] { r.release(); }), "<none>");
    r.push(1, 1.0);
    r.values[0] = -0.0;  // counts as zero
    EXPECT_EQ(raised_text([&] { r.release(); }), "<none>");

    // Fault mended: the pair list kept its corrupt slot, so every later release
    // (its destructor's too) raised again.
    llvector l;
    l.push(1, 2);
    // 0x100 has a zero lowest byte, so this slot passes the check although the whole number is not
    // zero.
    l.second[0] = 0x100;  // only the lowest byte is examined
    EXPECT_EQ(raised_text([&] { l.release(); }), "<none>");
    l.push(1, 2);
    l.first[0] = 7;
    EXPECT_EQ(raised_text([&] { l.release(); }), "llvector zero store!");
    EXPECT_EQ(raised_text([&] { l.release(); }), "<none>");

    ldvector dying;
    dying.push(3, 3.0);
    dying.keys[0] = 9;  // its destructor reports and still frees
  }
  // All three lists are gone here, including the one destroyed with a bad slot 0, and every byte
  // is accounted for.
  EXPECT_EQ(counter(), start);
}

// A list on storage lent by its owner frees and counts nothing (here the
// storage is on the stack); growing moves it to storage of its own and leaves
// the owner's entries as they were.
TEST(PairLists, LentStorageIsNeverFreed) {
  int64_t start = counter();
  int32_t block_keys[6] = {0, 1, 4, 6, 0, 8};
  double block_values[6] = {0, 1.5, 4.5, 6.5, 0, 8.5};
  {
    ldvector r, q;
    // One block serves two lists, each with its own slot 0: indices 0 to 3 belong to the first, 4
    // and 5 to the second.
    r.lend(block_keys, block_values, 3);
    q.lend(block_keys + 4, block_values + 4, 1);
    EXPECT_TRUE(r.lent());
    EXPECT_EQ(counter(), start);
    EXPECT_EQ(raised_text([&] { q.release(); }), "<none>");
    EXPECT_EQ(q.keys, nullptr);
    EXPECT_EQ(r.store_sorted(5, 5.5), 3);  // no room: the list moves out
    EXPECT_FALSE(r.lent());
    EXPECT_EQ(keys(r), (std::vector<int32_t>{1, 4, 5, 6}));
    EXPECT_EQ(vals(r), (std::vector<double>{1.5, 4.5, 5.5, 6.5}));
    EXPECT_EQ(r.keys[0], 0);
    // Only the new storage is counted, 12 bytes for each slot including slot 0; the lent block was
    // never added to the counter.
    EXPECT_EQ(counter() - start, int64_t(r.cap + 1) * int64_t(sizeof(int32_t) + sizeof(double)));
    EXPECT_EQ(block_keys[3], 6);
    EXPECT_EQ(block_values[2], 4.5);
    // This entry belongs to the neighbouring list, and would be overwritten if the insertion
    // shifted pairs inside the full lent block.
    EXPECT_EQ(block_keys[5], 8);
  }
  EXPECT_EQ(counter(), start);
}

TEST(PairLists, AccountingCountsBothArrays) {
  int64_t start = counter();
  {
    ldvector r(3, 0);
    EXPECT_EQ(counter() - start, int64_t(4 * (sizeof(int32_t) + sizeof(double))));
    llvector l;
    for (int i = 1; i <= 9; ++i) l.push(i, -i);
    // The ninth push exceeds the first capacity of 8, and the growth rule gives 8 + 2 + 8 = 18.
    EXPECT_EQ(l.cap, 18);
    ldvector2 rows(2, 4);
    rows[1].store_sorted(5, 1.0);
    // Growing the outer vector relocates the row headers, and the pair stored before must still be
    // reachable through its row.
    rows.resize(6, 0);
    EXPECT_EQ(rows[1].keys[1], 5);
  }
  EXPECT_EQ(counter(), start);
}

TEST(Llvector, SearchAndOrderedInsertion) {
  llvector l, m;
  l.push(1, 1);
  l.push(3, 4);
  // The first number alone decides whether a pair is present: 3 is there, so the pair (3, 4) stays
  // and 9 is dropped.
  l.insert_sorted(3, 9);
  EXPECT_EQ(pairs(l), (std::vector<std::pair<int, int>>{{1, 1}, {3, 4}}));
  m.push(1, 1);
  m.push(5, 0);
  m.insert_sorted(3, 9);
  EXPECT_EQ(pairs(m), (std::vector<std::pair<int, int>>{{1, 1}, {3, 9}, {5, 0}}));
  EXPECT_EQ(m.find(3, 9), 2);
  EXPECT_EQ(m.find(3, 4), 0);
  EXPECT_EQ(m.find_first(5), 3);
  EXPECT_EQ(m.find_second(9), 2);
  // Unlike the sorted insertion, this compares both numbers; an existing pair returns its
  // position, a new one is appended.
  EXPECT_EQ(m.push_unique(5, 0), 3);
  EXPECT_EQ(m.push_unique(0, 0), 4);
  // Appending returns the new length, 4 + 2 = 6, and does not filter the second (1, 1).
  EXPECT_EQ(m.append(l), 6);
  EXPECT_EQ(m.remove(0, 0), 5);
  m.sort();
  // Pairs are ordered by their first number only: (3, 9) still stands before (3, 4).
  EXPECT_EQ(pairs(m), (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {3, 9}, {3, 4}, {5, 0}}));
}

TEST(PairLists, Printing) {
  CaptureFile f;
  ldvector empty;
  // An empty pair list still prints its title and the first line label.
  empty.print(f.get(), "r", 4, 3);
  EXPECT_EQ(f.text(), "\n        r\n    1 | \n");

  CaptureFile g;
  ldvector r;
  r.push(12, 0.5);
  r.push(3, -2);
  r.print(g.get(), "row", 4, 1);
  EXPECT_EQ(g.text(), "\n        row\n    1 |  (    12) 0.50\n    2 |  (     3)-2.00\n");

  CaptureFile h;
  llvector l;
  l.push(1, 22);
  l.print(h.get(), "p", 3, 4);
  EXPECT_EQ(h.text(), "\n        p\n    1 |  (  1) 22\n");

  CaptureFile k;
  ldvector2 rows(2, 0);
  rows[2].push(4, 1);
  // Each row is printed as a list of its own, titled with the outer name and the row's subscript.
  rows.print(k.get(), "m", 2, 4);
  EXPECT_EQ(k.text(), "\n        m[1]\n    1 | \n\n        m[2]\n    1 |  (     4) 1.\n");
}
