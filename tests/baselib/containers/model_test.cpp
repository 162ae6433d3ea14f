// The shared vector model: storage, growth, references, accounting and printing.
#include <gtest/gtest.h>

#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "support/capture_file.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {

// Bytes currently accounted to the calling thread. The tests compare it with a starting value, so
// earlier allocations by the same thread do not matter.
int64_t counter() { return thread_record()->allocated_bytes; }

}  // namespace

TEST(VectorModel, CreateCountsCapacityPlusOneElements) {
  int64_t start = counter();
  {
    // A request for no elements takes no storage at all, not even slot 0, so the counter stays
    // put.
    lvector empty;
    empty.create(0, 0);
    EXPECT_EQ(empty.buf, nullptr);
    EXPECT_EQ(counter(), start);

    // Length 5 with a requested capacity of 2: the capacity is raised to the length.
    dvector v(5, 2);
    EXPECT_EQ(v.capacity(), 5);
    EXPECT_EQ(v.len, 5);
    // Elements are numbered from 1 and slot 0 is allocated in front of them, so a capacity of 5
    // costs 6 doubles.
    EXPECT_EQ(counter() - start, int64_t(6 * sizeof(double)));
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(v.buf[i], 0.0);
  }
  EXPECT_EQ(counter(), start);
}

TEST(VectorModel, PushGrowsByAQuarterPlusEight) {
  int64_t start = counter();
  lvector v;
  std::vector<int> caps;
  for (int i = 1; i <= 88; ++i) {
    int before = v.capacity();
    EXPECT_EQ(v.push(i), i);
    if (v.capacity() != before) caps.push_back(v.capacity());
  }
  // Each step is c + c/4 + 8 in integer division: 0 gives 8, 8 gives 8+2+8 = 18, 18 gives 18+4+8 =
  // 30, and so on to 64+16+8 = 88.
  EXPECT_EQ(caps, (std::vector<int>{8, 18, 30, 45, 64, 88}));
  // Only the last block is still counted, 88 elements and slot 0; each smaller block was given
  // back when its contents moved.
  EXPECT_EQ(counter() - start, int64_t(89 * sizeof(int32_t)));
  for (int i = 1; i <= 88; ++i) ASSERT_EQ(v[i], i);
  v.release();
  EXPECT_EQ(counter(), start);
}

TEST(VectorModel, ResizeNeverShrinksAndKeepsValuesBeyondTheLength) {
  int64_t start = counter();
  lvector v(10, 0);
  for (int i = 1; i <= 10; ++i) v[i] = i * 11;
  // Only the length drops to 3. The values 44 to 110 in slots 4 to 10 stay in storage and reappear
  // when the length goes back up.
  EXPECT_EQ(v.resize(3, 0), 3);
  EXPECT_EQ(v.capacity(), 10);
  v.resize(10, 0);
  for (int i = 4; i <= 10; ++i) EXPECT_EQ(v[i], i * 11);
  // Growth is exact (no growth rule) and zero-fills the new slots.
  v.resize(12, -1);
  EXPECT_EQ(v.capacity(), 12);
  EXPECT_EQ(v[11], 0);
  EXPECT_EQ(v[12], 0);
  EXPECT_EQ(v[10], 110);
  v.release();
  EXPECT_EQ(counter(), start);
}

TEST(VectorModel, ReferenceMayBeWrittenButNotResizedOrReleased) {
  double storage[4] = {1, 2, 3, 4};
  // The view numbers from 1 over a plain zero-based array, so r[1] is storage[0] and r[2] is
  // storage[1].
  dvectorref r(storage, 3);
  EXPECT_EQ(r[1], 1.0);
  EXPECT_EQ(r.ref_flag(), 1);
  r[2] = 20;
  EXPECT_EQ(storage[1], 20.0);

  EXPECT_EQ(raised_text([&] { r.release(); }), "Illegal dvector Reference Release");
  EXPECT_EQ(r.len, 3);  // the view is intact
  {
    CaptureLog out;
    // Refused even though no growth is needed, after the header line.
    EXPECT_EQ(raised_text([&] { r.resize(2, 0); }), "Illegal dvector Reference Resize");
    EXPECT_NE(out.text().find("(3,3,"), std::string::npos);
    EXPECT_NE(out.text().find(") REF=1\n"), std::string::npos);
  }
  // A push that fits works; one that must grow fails the same way.
  lvector owner(2, 2);
  EXPECT_EQ(raised_text([&] { owner.push(1); }), "<none>");
  // Length and capacity of this view are both 4, so a fifth element would need new storage, which
  // a reference may not take.
  EXPECT_EQ(raised_text([&] { dvectorref(storage, 4).push(5); }), "Illegal dvector Reference Resize");
}

TEST(VectorModel, ViewsFreeNothingAndMoveCarriesTheFlag) {
  int64_t start = counter();
  dvector owner(4, 0);
  for (int i = 1; i <= 4; ++i) owner[i] = i;
  // Second baseline: the bytes held by the owner alone. Views that come and go must leave the
  // counter exactly here.
  int64_t with_owner = counter();
  {
    dvectorref view(owner, 2);
    EXPECT_EQ(view[2], 2.0);
    dvector taken;
    taken.move(view);  // the destination becomes a view, the source is cleared
    EXPECT_TRUE(taken.is_reference());
    EXPECT_EQ(view.capflag, 0);
    EXPECT_EQ(view.buf, nullptr);
    EXPECT_EQ(taken[1], 1.0);
  }
  // Both the emptied view and the vector that took over its flag have been destroyed by now, and
  // neither released the owner's block.
  EXPECT_EQ(counter(), with_owner);
  EXPECT_EQ(owner[4], 4.0);

  // A view object given storage of its own frees it like any vector
  // (fault mended: its destructor used to drop the storage uncounted).
  {
    // Built on no storage, the object does not carry the reference flag, which is why the push
    // below may allocate.
    dvectorref empty(0, 0);
    EXPECT_FALSE(empty.is_reference());
    empty.push(1.5);
  }
  EXPECT_EQ(counter(), with_owner);
  owner.release();
  EXPECT_EQ(counter(), start);
}

TEST(VectorModel, MoveAndCopy) {
  lvector a, b;
  a.push3(1, 2, 3);
  a.move(a);  // fault mended: moving onto itself used to empty the vector
  EXPECT_EQ(values_of(a), (std::vector<int32_t>{1, 2, 3}));
  b.move(a);
  EXPECT_EQ(values_of(b), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(a.buf, nullptr);
  EXPECT_EQ(a.capacity(), 0);

  a.copy(b);
  EXPECT_EQ(values_of(a), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(a.capacity(), b.capacity());  // exact growth to the source's capacity
  a.copy(a);
  EXPECT_EQ(values_of(a), (std::vector<int32_t>{1, 2, 3}));

  double storage[3] = {0, 0, 0};
  dvectorref r(storage, 3);
  dvector src;
  src.push2(7, 8);
  // Two values fit into the view's three slots, so the copy writes through to the caller's array
  // and needs no growth, which a reference would refuse.
  r.copy(src);
  EXPECT_EQ(r.len, 2);
  EXPECT_EQ(storage[1], 8.0);
}

TEST(VectorModel, PopAndFill) {
  lvector v;
  // Popping an empty vector yields zero instead of failing.
  EXPECT_EQ(v.pop(), 0);
  v.push2(4, 5);
  v.fill(9);
  EXPECT_EQ(v.pop(), 9);
  EXPECT_EQ(v.len, 1);
}

TEST(VectorModel, CapacityBeyondTheHeaderIsRefused) {
  lvector v;
  // The limit is 2^27 - 1 elements. The refusal comes before the header changes, so the vector
  // remains empty and usable.
  EXPECT_EQ(raised_text([&] { v.create(1, vector_support::kMaxCapacity + 1); }),
            "lvector capacity 134217728 exceeds the limit of 134217727 elements");
  EXPECT_EQ(v.capacity(), 0);
}

TEST(VectorModel, PrintFormats) {
  lvector v;
  for (int i = 1; i <= 5; ++i) v.push(i * 10);
  CaptureFile f;
  // The arguments after the title are the field width and the number of values per line; each line
  // is labelled with the index of its first value.
  v.print(f.get(), "list", 4, 2);
  EXPECT_EQ(f.text(), "\n        list\n    1 |   10  20\n    3 |   30  40\n    5 |   50\n");

  CaptureFile g;
  // Here the name stands in front of the first line, and a continuation line has blanks and a bar
  // in its place.
  v.print_labelled(g.get(), "ab", 3, 3);
  EXPECT_EQ(g.text(), "ab 10 20 30\n  |  40 50\n");

  CaptureFile h;
  lvector empty;
  // An empty vector whose label ends in a subscript prints nothing, while the plain label on the
  // next line still gets a line of its own.
  empty.print_labelled(h.get(), "a[3]", 3, 3);
  empty.print_labelled(h.get(), "a", 3, 3);
  empty.print(h.get(), "e", 3, 3);
  EXPECT_EQ(h.text(), "a\n\n        e\n");

  CaptureFile x;
  lvector m;
  m.push2(-1, 255);
  // Negative numbers appear as their 32-bit pattern, so -1 is ffffffff.
  m.print_hex(x.get(), "h", 9, 8);
  empty.print_hex(x.get(), "z", 2, 8);
  EXPECT_EQ(x.text(), "h ffffffff       ff\nz\n");

  CaptureFile d;
  dvector r;
  r.push2(1.5, -2);
  // The sign takes the column that otherwise separates values, so -2.00 follows 1.50 without a
  // gap.
  r.print(d.get(), "r", 4, 5);
  EXPECT_EQ(d.text(), "\n        r\n    1 |  1.50-2.00\n");
}
