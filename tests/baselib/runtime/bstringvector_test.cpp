// bstringvector: growth and accounting, removal, ordering, searching and release modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "support/capture_file.h"

namespace {

// Copies elements 1 to length, so a test can compare the whole list at once; slots above the
// length are not seen.
std::vector<std::string> texts(const bstringvector& v) {
  std::vector<std::string> out;
  for (int i = 1; i <= v.length(); ++i) out.emplace_back(v[i].c_str());
  return out;
}

// The count covers the whole thread, so tests compare it only with a value taken earlier.
int64_t counted() { return thread_record()->allocated_bytes; }

}  // namespace

// Capacity goes 0, 10, 22, 37: 10 * 5 / 4 + 10 is 22 and 22 * 5 / 4 + 10 is 37, rounded down. The
// array has one element more than the capacity, for the unused element 0. The count matches the
// array alone, so the texts' buffers are not in it, and outgrown arrays have been taken off again.
TEST(BStringVector, AppendGrowsByFiveQuartersPlusTenAndCountsTheArray) {
  int64_t before = counted();
  {
    bstringvector v;
    v.append("a");
    EXPECT_EQ(v.capacity(), 10);
    EXPECT_EQ(v[0].buf, nullptr);  // element 0 unused
    EXPECT_EQ(counted() - before, 11 * static_cast<int64_t>(sizeof(bstring)));
    for (int i = 2; i <= 11; ++i) v.append(bstring("x"));
    EXPECT_EQ(v.capacity(), 22);
    for (int i = 12; i <= 23; ++i) v.append("y");
    EXPECT_EQ(v.capacity(), 37);
    EXPECT_EQ(v.length(), 23);
    EXPECT_STREQ(v[1].c_str(), "a");
    EXPECT_EQ(counted() - before, 38 * static_cast<int64_t>(sizeof(bstring)));
  }
  EXPECT_EQ(counted(), before);
}

TEST(BStringVector, AppendOfOwnElementSurvivesGrowth) {
  bstringvector v;
  v.resize(10);
  // The text makes a wrong copy visible: it must arrive in slot 11 although its source was in the
  // old array.
  v[1] = "first";
  v.append(v[1]);  // the array moves while the source is read
  EXPECT_STREQ(v[11].c_str(), "first");
}

// A removal returns the new length, here 2, 1 and 0. A text not found, or index 4, gives 4, one
// above the length, and index 0 gives 1; these change nothing. The result 1 can therefore mean
// either, so a caller has to know whether the index was valid.
TEST(BStringVector, RemoveByIndexAndByText) {
  bstringvector v;
  for (const char* t : {"a", "b", "c"}) v.append(t);
  EXPECT_EQ(v.remove(0), 1);
  EXPECT_EQ(v.remove(4), 4);
  EXPECT_EQ(v.length(), 3);
  EXPECT_EQ(v.remove(bstring("zz")), 4);
  EXPECT_EQ(v.remove(1), 2);
  EXPECT_EQ(texts(v), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(v[3].buf, nullptr);  // vacated slot left without a buffer
  EXPECT_EQ(v.remove(2), 1);
  EXPECT_EQ(v[2].buf, nullptr);  // the removed last text is freed
  EXPECT_EQ(v.remove(bstring("b")), 0);
}

TEST(BStringVector, InsertSortedOrdersShorterTextsFirst) {
  bstringvector v;
  v.append("a");
  v.append("bb");
  // "c" goes before "bb" because length is compared before characters.
  v.insert_sorted(bstring("c"));
  EXPECT_EQ(texts(v), (std::vector<std::string>{"a", "c", "bb"}));
  // A text already present is not inserted again, so the list stays free of duplicates.
  v.insert_sorted(bstring("a"));
  v.insert_sorted(bstring("zzz"));
  EXPECT_EQ(texts(v), (std::vector<std::string>{"a", "c", "bb", "zzz"}));
  v.insert_sorted(v[2]);  // an element of itself
  EXPECT_EQ(v.length(), 4);
}

TEST(BStringVector, SearchingSortingAndFilling) {
  bstringvector v;
  for (const char* t : {"abcd", "abc", "", "b"}) v.append(t);
  // Whole elements are compared, not parts of them: "abcd" in slot 1 is passed over and "abc" in
  // slot 2 matches. No match gives 0.
  EXPECT_EQ(v.casefind(bstring("ABC")), 2);
  EXPECT_EQ(v.casefind(bstring("ABCDE")), 0);
  EXPECT_EQ(v.find(bstring("b")), 4);
  EXPECT_EQ(v.find_or_add(bstring("abc")), 2);
  EXPECT_EQ(v.find_or_add(bstring("new")), 3);  // the empty element is reused
  EXPECT_EQ(v.find_or_add(bstring("more")), 5);
  // Sorting uses the same order as insert_sorted: by length first, then by characters among
  // equals.
  v.sort();
  EXPECT_EQ(texts(v), (std::vector<std::string>{"b", "abc", "new", "abcd", "more"}));
  v.swap(1, 5);
  v.swap(1, 9);  // out of range: nothing
  EXPECT_EQ(texts(v), (std::vector<std::string>{"more", "abc", "new", "abcd", "b"}));
  // The pointer is kept to show that blank empties the matching element without giving up its
  // buffer.
  char* kept = v[2].buf;
  v.blank(bstring("abc"));
  EXPECT_EQ(v[2].length(), 0);
  EXPECT_EQ(v[2].buf, kept);
  // The source is one of the elements being overwritten, and its text must survive that.
  v.fill(v[1]);
  EXPECT_EQ(texts(v), std::vector<std::string>(5, "more"));
}

TEST(BStringVector, ShrinkAndRegrowWithinCapacityKeepsTexts) {
  bstringvector v;
  for (const char* t : {"a", "b", "c", "d"}) v.append(t);
  // Shrinking lowers only the length. "c" and "d" stay in their slots and come back when the
  // length grows again within the capacity.
  v.resize(1);
  v.resize(4);
  EXPECT_EQ(texts(v), (std::vector<std::string>{"a", "b", "c", "d"}));
  v.resize(2);
  v.resize(3, 40);  // a new array moves only elements 1..len
  EXPECT_EQ(v.capacity(), 40);
  EXPECT_EQ(texts(v), (std::vector<std::string>{"a", "b", ""}));
}

TEST(BStringVector, AssignAndMove) {
  bstringvector a, b, c;
  for (const char* t : {"x", "y"}) a.append(t);
  b.append("old1");
  b.append("old2");
  b.append("old3");
  b.assign(a);
  EXPECT_EQ(texts(b), (std::vector<std::string>{"x", "y"}));
  EXPECT_STREQ(b[3].c_str(), "old3");  // elements above the length are untouched
  c.move(a);
  EXPECT_EQ(a.buf, nullptr);
  EXPECT_EQ(a.length(), 0);
  EXPECT_EQ(texts(c), (std::vector<std::string>{"x", "y"}));
}

TEST(BStringVector, ReleaseWithoutFreeingLeavesTextsToTheirTaker) {
  bstringvector v;
  v.append("one");
  v.append("two");
  // The pointers are taken before the release, because the array holding them is gone afterwards.
  char* taken[2] = {v[1].buf, v[2].buf};
  v.release(false);
  EXPECT_EQ(v.buf, nullptr);
  EXPECT_EQ(v.capacity(), 0);
  EXPECT_STREQ(taken[0], "one");  // still alive: the release did not free them
  EXPECT_STREQ(taken[1], "two");
  // The texts now belong to the test, which has to free them itself; std::free fits because the
  // buffers come from the C heap.
  std::free(taken[0]);
  std::free(taken[1]);
}

TEST(BStringVector, CreateTwiceIsRefused) {
  bstringvector v;
  // The arguments are the length and the capacity, in that order. A second create on a vector that
  // has its array throws instead of replacing it.
  v.create(2, 5);
  EXPECT_EQ(v.length(), 2);
  EXPECT_EQ(v.capacity(), 5);
  EXPECT_THROW(v.create(1, 1), rt_exception);
}

TEST(BStringVector, PrintAndDump) {
  bstringvector v;
  v.resize(2);
  v[1] = "hello";
  std::string out = capture_file([&](FILE* f) {
    v.print(f, "Names");
    v.dump(f, "V", nullptr);
  });
  std::string expect = "\n        Names\n    1 | hello\n    2 | \nV(2,2,";
  // Only the start is compared, up to the second comma of the dump line; of the rest, just the
  // closing newline is checked.
  EXPECT_EQ(out.substr(0, expect.size()), expect);
  EXPECT_EQ(out.back(), '\n');
}
