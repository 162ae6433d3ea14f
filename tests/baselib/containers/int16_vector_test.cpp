// Signed and unsigned 16-bit vectors: 16-bit readings of values, wrapping, order and printing.
#include <gtest/gtest.h>

#include <vector>

#include "baselib/containers/ivector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {
using shorts = std::vector<int16_t>;
using ushorts = std::vector<uint16_t>;
// ReferencesAndNestedForms reads this before, inside and after a scope, to show that nested
// vectors give back all they took.
int64_t counter() { return thread_record()->allocated_bytes; }
}  // namespace

TEST(Int16Vectors, ArithmeticWrapsInSixteenBits) {
  ivector i;
  nvector n;
  set_values(n, {1, 0});
  n.negate();
  EXPECT_EQ(values_of(n), (ushorts{65535, 0}));
  set_values(i, {-32768});
  // +32768 does not fit in a signed 16-bit element, so the most negative value negates to itself;
  // abs below keeps it negative for the same reason.
  i.negate();
  EXPECT_EQ(values_of(i), (shorts{-32768}));
  set_values(i, {-32768, -5, 7});
  i.abs();
  EXPECT_EQ(values_of(i), (shorts{-32768, 5, 7}));
  set_values(n, {3, 65535});
  n.abs();
  EXPECT_EQ(values_of(n), (ushorts{3, 65535}));
  nvector m;
  m.abs_of(n);
  EXPECT_EQ(values_of(m), (ushorts{3, 65535}));

  set_values(i, {-7});
  i.divc(2);
  EXPECT_EQ(values_of(i), (shorts{-3}));
  // 65529 has the same 16 bits as the -7 above, but divides as unsigned: 32764, not -3.
  set_values(n, {65529});
  n.divc(2);
  EXPECT_EQ(values_of(n), (ushorts{32764}));
  set_values(i, {20000});
  // 40000 - 65536 = -25536.
  i.mulc(2);
  EXPECT_EQ(values_of(i), (shorts{-25536}));
  set_values(n, {65535, 10});
  // m still holds the two values from abs_of; without the reset, push2 would append to them and m
  // would have four elements against n's two.
  m.len = 0;
  m.push2(1, 65530);
  n.add(m);  // wraps: 65535 + 1 = 0, 10 + 65530 = 4
  EXPECT_EQ(values_of(n), (ushorts{0, 4}));
  set_values(i, {-8, 9});
  ivector d;
  set_values(d, {3, -2});
  i.div(d);  // truncates toward zero
  EXPECT_EQ(values_of(i), (shorts{-2, -4}));
}

TEST(Int16Vectors, ValuesAreReadAsTheirLowSixteenBits) {
  // Wider values arrive through int variables, as from the engine's counters.
  int wide = 65536, wider = 70000;
  nvector n;
  // The low sixteen bits of 65536 are all zero, and push_unique answers 0 for a zero and stores
  // nothing.
  EXPECT_EQ(n.push_unique(wide), 0);
  EXPECT_EQ(n.len, 0);
  // 70000 - 65536 = 4464.
  n.push(wider);
  EXPECT_EQ(values_of(n), (ushorts{4464}));
  ivector i;
  // The sum is 40000, which a signed element holds as 40000 - 65536 = -25536.
  i.push(wide - 25536);
  EXPECT_EQ(i.pop(), -25536);
  EXPECT_EQ(i.pop(), 0);  // empty
}

TEST(Int16Vectors, FindOrderAndSets) {
  ivector i;
  nvector n;
  set_values(i, {-5, 5});
  EXPECT_EQ(i.find_abs(5), 1);
  set_values(n, {65531, 5});
  EXPECT_EQ(n.find_abs(5), 2);  // 65531 is not -5
  // 40000 and -25536 share one bit pattern: the unsigned sort puts it after 3, the signed sort
  // below puts it before.
  set_values(n, {40000, 3});
  n.sort();
  EXPECT_EQ(values_of(n), (ushorts{3, 40000}));
  set_values(i, {-25536, 3});
  i.sort();
  EXPECT_EQ(values_of(i), (shorts{-25536, 3}));

  set_values(n, {500, 40000, 7});
  lvector perm;
  n.sort_index(perm);
  // perm[k] is the position, counted from 1, of the k-th smallest value: 7 stands third, 500
  // first, 40000 second.
  EXPECT_EQ(values_of(perm), (std::vector<int32_t>{3, 1, 2}));
  set_values(i, {500, -20000, 7});
  i.sort_index(perm);
  EXPECT_EQ(values_of(perm), (std::vector<int32_t>{2, 3, 1}));

  nvector a, b;
  set_values(a, {1, 1, 2});
  set_values(b, {2, 1, 1});
  EXPECT_EQ(a.same_set(b), 1);
  set_values(b, {1, 2});
  // The distinct values agree, but three elements against two is already a difference.
  EXPECT_EQ(a.same_set(b), 0);
  set_values(a, {0, 3, 0, 2});
  EXPECT_EQ(&a.compact(), &a);
  EXPECT_EQ(values_of(a), (ushorts{3, 2}));
}

TEST(Int16Vectors, RampsAndByteSwaps) {
  ivector i;
  i.ramp(5, -1, 1);
  EXPECT_EQ(values_of(i), (shorts{5, 4, 3, 2, 1}));
  nvector n;
  n.ramp(5, 65535, 1);  // the step reads as unsigned: one value, last
  EXPECT_EQ(values_of(n), (ushorts{1}));
  // After 65533 the next step would be 65536, past the end and past sixteen bits, so the ramp
  // closes with the given last value.
  n.ramp(65530, 3, 65535);
  EXPECT_EQ(values_of(n), (ushorts{65530, 65533, 65535}));
  nvector m;
  set_values(m, {1});
  n.copy_swapped(m);
  EXPECT_EQ(values_of(n), (ushorts{256}));
}

TEST(Int16Vectors, Printing) {
  nvector n;
  set_values(n, {255, 4096});
  CaptureFile f;
  // Each value is padded to the width of 4 with nothing between them, so a value of four digits
  // touches its neighbour.
  n.print_hex(f.get(), "h", 4, 4);
  EXPECT_EQ(f.text(), "h  ff1000\n");
  ivector i;
  set_values(i, {-1, 2});
  CaptureFile g;
  i.print_labelled(g.get(), "i", 3, 1);
  i.print_hex(g.get(), "x", 5, 2);  // a negative element shows its 16-bit pattern
  EXPECT_EQ(g.text(), "i -1\n |   2\nx ffff    2\n");
  set_values(n, {65535});
  CaptureFile k;
  n.print(k.get(), "n", 6, 8);
  EXPECT_EQ(k.text(), "\n        n\n    1 |  65535\n");
}

TEST(Int16Vectors, ReferencesAndNestedForms) {
  // Taken before the nested vectors exist; the inner braces destroy them before the count is
  // compared again.
  int64_t start = counter();
  {
    nvector3 t;
    t.Create(2, 0);
    t.resize_all(2, 3);
    EXPECT_EQ(t[2].len, 3);
    t[1][1].resize(4, -1);
    t[1].resize_all(3, 4);  // only the inner vectors of another length
    EXPECT_EQ(t[1][3].len, 4);
    t.fill(9);
    t.addc(65535);  // 9 - 1
    EXPECT_EQ(t[1][2][4], 8);
    nvector2 u, w;
    u.create_like(t[1]);
    // Every element of t[1] is 8 by now, so each sum is 16.
    w.sum(t[1], t[1]);
    EXPECT_EQ(w[3][1], 16);
    CaptureFile f;
    u.print(f.get(), "u", 2, 8);
    EXPECT_EQ(f.text().substr(0, 5), "u(3)\n");
    // Shows that the count does move with these allocations; otherwise the equality after the
    // scope would prove nothing.
    EXPECT_GT(counter(), start);
  }
  EXPECT_EQ(counter(), start);

  // A view made over another vector's storage may not be released.
  nvector owner;
  set_values(owner, {1, 2});
  nvector view;
  view.buf = owner.buf;
  view.len = 2;
  // Gives 33: the size 2 above the low four bits, and the lowest bit set. With this value release
  // and resize both raise the reference errors expected below.
  view.capflag = (2 << 4) | 1;
  EXPECT_EQ(raised_text([&] { view.release(); }), "Illegal nvector Reference Release");
  EXPECT_EQ(raised_text([&] { view.resize(3, 0); }), "Illegal nvector Reference Resize");
  // Detaches the view before it is destroyed, so that owner alone still holds the storage.
  view.capflag = 0;
  view.buf = nullptr;
}
