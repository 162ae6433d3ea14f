// Bit vectors: storage and accounting, single bits, the member walk, set operations, printing.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "baselib/containers/bitvector.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "support/capture_file.h"

namespace {

// Checks bit vectors by setting bits and comparing the members, the words and the storage with
// worked results. Bits are numbered from 0 and the length is the highest valid index, so length
// 100 covers 101 bits in 32-bit words. Bits past the length can stay set in storage, which is why
// some cases shorten a vector and then test, walk or count it. Storage cases read this thread's
// byte counter first and expect the same value after release, so nothing else may allocate on the
// thread between the two readings.
int64_t counter() { return thread_record()->allocated_bytes; }

// Goes through set, so a vector without storage grows to hold the largest bit given.
void set_all(bitvector& v, std::initializer_list<int> bits) {
  for (int b : bits) v.set(b);
}

}  // namespace

TEST(Bitvector, StorageWordsAndAccounting) {
  int64_t start = counter();
  {
    bitvector v;
    v.create(0, 0);
    EXPECT_EQ(v.buf, nullptr);
    EXPECT_EQ(counter(), start);
    for (int i : {0, 1, 5}) EXPECT_EQ(v.test(i), 0);
  }
  // Storage comes in whole words and capacity is the last index they hold: index 100 needs 100 /
  // 32 + 1 = 4 words, hence 16 bytes and capacity 127. 31 still fits one word, while 32 needs a
  // second.
  struct Case {
    int n, capacity, bytes;
  } cases[] = {{100, 127, 16}, {31, 31, 4}, {32, 63, 8}, {1, 31, 4}};
  for (const Case& c : cases) {
    bitvector v;
    v.create(c.n, 0);
    EXPECT_EQ(v.capacity(), c.capacity) << c.n;
    EXPECT_EQ(v.length(), c.n);
    EXPECT_EQ(counter() - start, c.bytes) << c.n;
    v.release();
    EXPECT_EQ(counter(), start);
  }
}

TEST(Bitvector, SetGrowsExactlyAndKeepsBits) {
  int64_t start = counter();
  bitvector v;
  v.set(5);
  EXPECT_EQ(v.capacity(), 31);
  EXPECT_EQ(v.length(), 5);
  v.set(3);
  v.set(40);
  EXPECT_EQ(v.capacity(), 63);
  EXPECT_EQ(v.length(), 40);
  EXPECT_EQ(v.test(3), 1);
  EXPECT_EQ(v.test(5), 1);
  EXPECT_EQ(v.test(4), 0);
  // Clearing a bit past the end also extends the length. 50 still fits the two words, so the
  // capacity stays 63.
  v.unset(50);
  EXPECT_EQ(v.length(), 50);
  EXPECT_EQ(v.capacity(), 63);
  v.resize(39, 0);
  EXPECT_EQ(v.test(40), 0);  // beyond the length, though still set in storage
  v.resize(45, 0);
  EXPECT_EQ(v.test(40), 1);
  EXPECT_EQ(counter() - start, 8);
  v.release();
  EXPECT_EQ(counter(), start);
}

// Mended fault: bit 0 of a vector without storage was written through a null
// word pointer; it now gets one word of storage.
TEST(Bitvector, BitZeroOnAnEmptyVector) {
  bitvector v;
  v.unset(0);
  EXPECT_EQ(v.buf, nullptr);
  // The second argument of next is what it returns when no member follows the first. Starting at
  // -1 makes bit 0 eligible.
  EXPECT_EQ(v.next(-1, -7), -7);
  v.set(0);
  EXPECT_EQ(v.capacity(), 31);
  EXPECT_EQ(v.length(), 0);
  EXPECT_EQ(v.test(0), 1);
  EXPECT_EQ(v.next(-1, -7), 0);
  EXPECT_EQ(v.count(), 1);
}

TEST(Bitvector, NextWalksTheMembers) {
  bitvector v;
  v.create(64, 0);
  set_all(v, {3, 40});
  EXPECT_EQ(v.next(0, 0), 3);
  EXPECT_EQ(v.next(3, 0), 40);
  EXPECT_EQ(v.next(40, 0), 0);

  bitvector w;
  w.create(200, 0);
  std::initializer_list<int> members = {0, 1, 31, 32, 63, 64, 100, 159, 160, 199, 200};
  set_all(w, members);
  std::string walked;
  // The fallback must be -1 here: with 0 the end of the walk could not be told from member 0. The
  // members sit on both sides of word borders, and 200 is the length itself.
  for (int i = w.next(-1, -1); i >= 0; i = w.next(i, -1)) walked += std::to_string(i) + " ";
  EXPECT_EQ(walked, "0 1 31 32 63 64 100 159 160 199 200 ");

  // Against a bit-by-bit scan, from every start, with sparse and dense words.
  bitvector s;
  s.create(300, 0);
  // The remainder is 0 just for multiples of 11, which gives sparse words, while 128 to 159 fills
  // word 4 completely. The loop runs on to 320 so that 308 and 319 remain set in storage after the
  // cut to 300.
  for (int i = 0; i <= 320; ++i)
    if ((i * 37) % 11 == 0 || (i >= 128 && i < 160)) s.set(i);
  s.resize(300, 0);
  for (int from = -1; from <= 301; ++from) {
    int want = -1;
    for (int i = from + 1; i <= 300 && want < 0; ++i)
      if (s.test(i)) want = i;
    EXPECT_EQ(s.next(from, -1), want) << from;
  }

  // A set bit beyond the length is not a member.
  bitvector u;
  u.create(64, 95);
  u.set(70);
  // Bit 70 shares word 2 (bits 64 to 95) with the last valid index 64, so next has to check the
  // length within that word, not just stop after it.
  u.resize(64, 0);
  EXPECT_EQ(u.next(0, -1), -1);
  EXPECT_EQ(u.next(63, -1), -1);
}

TEST(Bitvector, CountClearFillAndRanges) {
  bitvector v;
  set_all(v, {1, 2, 33});
  EXPECT_EQ(v.count(), 3);
  v.resize(1, 0);
  // Counting goes by whole words: bit 2 is past the length 1 but shares word 0 with it and is
  // still counted, while bit 33 in word 1 is not.
  EXPECT_EQ(v.count(), 2);  // only word 0 is counted

  bitvector r;
  r.create(64, 0);
  // 30 to 33 crosses a word border, so the range needs a mask in word 0 and another in word 1.
  r.set_range(30, 33);
  for (int i = 0; i <= 64; ++i) EXPECT_EQ(r.test(i), i >= 30 && i <= 33) << i;
  r.clear();
  EXPECT_EQ(r.count(), 0);
  r.set_range(2, 40);
  EXPECT_EQ(r.count(), 39);
  EXPECT_EQ(r.next(40, -1), -1);
  // The pattern goes into each word whole: length 64 takes three words, two bits apiece, giving 6.
  r.fill(0x80000001u);
  EXPECT_EQ(r.count(), 6);
  r.set_range(5, 9);
  EXPECT_EQ(r.buf[0], 0x80000001u | bitvector::range_mask(5, 9));
  EXPECT_EQ(bitvector::range_mask(0, 31), 0xffffffffu);
  // Bit 0 is the most significant bit of its word, so bits 4 to 7 form the second hex digit from
  // the left.
  EXPECT_EQ(bitvector::range_mask(4, 7), 0x0f000000u);
}

TEST(Bitvector, WordWiseOperations) {
  auto make = [](std::initializer_list<int> bits) {
    auto v = std::make_unique<bitvector>();
    v->create(40, 0);
    set_all(*v, bits);
    return v;
  };
  auto a = make({1, 2});
  EXPECT_EQ(a->and_any(*make({3})), 0u);
  EXPECT_EQ(a->count(), 0);
  a = make({1, 2});
  // The result is stored in a and also reported, nonzero when a common member exists. Bit 2 is
  // 0x80000000 shifted right by 2, or 0x20000000.
  EXPECT_EQ(a->and_any(*make({2})), 0x20000000u);

  a = make({1, 2, 35});
  a->or_with(*make({3, 36}));
  EXPECT_EQ(a->count(), 5);
  // The set goes from {1, 2, 3, 35, 36} to {2, 3, 35}, and the xor below makes it {3, 4, 35}.
  a->and_not(*make({1, 36}));
  EXPECT_EQ(a->next(0, 0), 2);
  EXPECT_EQ(a->count(), 3);
  a->xor_with(*make({2, 4}));
  EXPECT_EQ(a->next(0, 0), 3);
  EXPECT_EQ(a->test(4), 1);
  // Keeps the operand's bits that a lacks: {3, 5} without {3, 4, 35} leaves {5}. This is the
  // reverse of and_not.
  a->not_and(*make({3, 5}));
  EXPECT_EQ(a->test(3), 0);
  EXPECT_EQ(a->test(5), 1);
  EXPECT_EQ(a->count(), 1);

  bitvector empty;
  a->and_with(empty);  // an empty operand does nothing
  EXPECT_EQ(a->count(), 1);
}

// Chosen behaviour: an operand whose storage does not cover this vector's words
// is refused instead of read past its end.
TEST(Bitvector, ShortOperandIsIncompatible) {
  bitvector a, b;
  a.create(40, 0);
  b.create(10, 0);
  try {
    a.or_with(b);
    // FAIL leaves the test at once, so reaching it means or_with returned without raising.
    FAIL() << "no error";
  } catch (const rt_exception& e) {
    EXPECT_STREQ(e.text(), "Incompatible Length 40::10 in bitvector");
  }
}

TEST(Bitvector, CopyAndMove) {
  int64_t start = counter();
  {
    bitvector a, b;
    set_all(a, {3, 40});
    b.create(200, 0);
    b.set(150);
    b.copy(a);
    EXPECT_EQ(b.length(), 40);
    EXPECT_EQ(b.count(), 2);
    EXPECT_EQ(b.test(150), 0);  // further words are cleared
    bitvector c;
    c.copy(a);
    EXPECT_EQ(c.next(3, 0), 40);
    bitvector d;
    d.move(c);
    // The move hands the storage to d and leaves c without any, so the words are freed once when
    // both go out of scope.
    EXPECT_EQ(c.buf, nullptr);
    EXPECT_EQ(d.count(), 2);
  }
  EXPECT_EQ(counter(), start);
}

TEST(Bitvector, Printing) {
  bitvector v;
  v.create(40, 0);
  v.set(0);
  v.set(32);
  EXPECT_EQ(capture_file([&](FILE* f) { v.print(f, "bits"); }), "        bits\n    1 |  80000000 80000000\n");
  bitvector w;
  w.create(400, 0);
  std::string text = capture_file([&](FILE* f) { w.print(f, "w"); });
  // Length 400 needs 13 words. A second row labelled 11 shows that rows hold ten words and are
  // labelled by their first word, counted from 1.
  EXPECT_NE(text.find("\n   11 |  00000000"), std::string::npos);
  bitvector none;
  EXPECT_EQ(capture_file([&](FILE* f) { none.print(f, "n"); }), "        n\n");
}

TEST(Bitvector2, NestedShapesFillAndPrint) {
  int64_t start = counter();
  {
    bitvector2 v;
    v.Create(3, 0);
    v[1].create(40, 0);
    v[1].set(3);
    v[3].create(10, 0);
    v.resize(5, 0);  // inner headers move, their words stay
    EXPECT_EQ(v[1].test(3), 1);
    v.fill(0xffffffffu);  // only inner vectors with storage
    // fill writes whole words, so 64 bits are counted although the length is 40; v[3], of length
    // 10, likewise counts 32.
    EXPECT_EQ(v[1].count(), 64);
    EXPECT_EQ(v[2].buf, nullptr);
    EXPECT_EQ(v[3].count(), 32);

    bitvector2 w;
    w.create_like(v);
    EXPECT_EQ(w[1].length(), 40);
    EXPECT_EQ(w[1].count(), 0);
    w.copy(v);
    EXPECT_EQ(w[3].count(), 32);

    // This cuts v[3] off while it still owns a word. The counter check at the end also covers that
    // word.
    v.resize(2, 0);
    std::string text = capture_file([&](FILE* f) { v.print(f, "b"); });
    EXPECT_EQ(text, "        b[1]\n    1 |  ffffffff ffffffff\n        b[2]\n");
    w.Release(false);
  }
  EXPECT_EQ(counter(), start);
}
