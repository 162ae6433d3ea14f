// Byte, flag and unsigned 32-bit vectors: wrapping arithmetic, unsigned order, masks, printing.
#include <gtest/gtest.h>

#include <vector>

#include "baselib/containers/bvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/tfvector.h"
#include "baselib/containers/uvector.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {
using bytes = std::vector<uint8_t>;
using uints = std::vector<uint32_t>;
// Checks byte, flag and unsigned 32-bit vectors with values chosen so that signed or wider
// arithmetic would give another result. Elements are numbered from 1, and helpers fill a vector
// from a list and read it back for comparison. The print cases compare exact text, and the storage
// cases expect the thread's byte counter to return to its starting value.
int64_t counter() { return thread_record()->allocated_bytes; }
}  // namespace

TEST(Bvector, ArithmeticModulo256) {
  bvector v, w;
  set_values(v, {250, 3});
  // 250 + 10 = 260 leaves 4 modulo 256.
  v.addc(10);
  EXPECT_EQ(values_of(v), (bytes{4, 13}));
  set_values(v, {1, 0});
  v.negate();
  EXPECT_EQ(values_of(v), (bytes{255, 0}));
  set_values(v, {17});
  v.mulc(16);
  EXPECT_EQ(values_of(v), (bytes{16}));
  set_values(v, {10});
  v.divc(3);
  EXPECT_EQ(values_of(v), (bytes{3}));
  set_values(v, {200});
  set_values(w, {7});
  bvector q;
  // The division is unsigned: 200 / 7 = 28. Read as a signed byte, 200 would be -56 and give -8.
  q.quot(v, w);
  EXPECT_EQ(values_of(q), (bytes{28}));
  v.abs();
  EXPECT_EQ(values_of(v), (bytes{200}));
  EXPECT_EQ(v.find_abs(56), 0);  // 56 negated is not the byte 200
  set_values(v, {200, 3, 100});
  v.sort();
  EXPECT_EQ(values_of(v), (bytes{3, 100, 200}));
  set_values(v, {2});
  set_values(w, {200});
  v.addw(3, w);  // 2 + 600 = 602 = 90 mod 256
  EXPECT_EQ(values_of(v), (bytes{90}));
}

TEST(Bvector, MasksRampsAndCompaction) {
  bvector v;
  set_values(v, {0xAB});
  v.and_mask(0x0F);
  EXPECT_EQ(values_of(v), (bytes{0x0B}));
  set_values(v, {0xAB});
  v.clear_mask(0x0F);
  EXPECT_EQ(values_of(v), (bytes{0xA0}));
  // The arguments are start, step and end. The end is included even when no step lands on it, so
  // 35 follows 30.
  v.ramp(0, 10, 35);
  EXPECT_EQ(values_of(v), (bytes{0, 10, 20, 30, 35}));
  v.ramp(5, 1, 5);
  EXPECT_EQ(values_of(v), (bytes{5}));
  // Zero is not appended even though the vector does not contain it, and the call returns 0.
  EXPECT_EQ(v.push_unique(0), 0);
  EXPECT_EQ(values_of(v), (bytes{5}));
  set_values(v, {0, 7, 0, 9});
  EXPECT_EQ(&v.compact(), &v);
  EXPECT_EQ(values_of(v), (bytes{7, 9}));
  bvector c;
  c.copy_swapped(v);  // one byte per element: a copy
  EXPECT_EQ(values_of(c), (bytes{7, 9}));
}

TEST(Bvector, PrintingAndNestedForm) {
  bvector v;
  set_values(v, {10, 255});
  CaptureFile f;
  v.print_hex(f.get(), "b", 2, 8);
  v.print(f.get(), "d", 4, 8);
  // Hex bytes are padded to width 2 with no separator, so 10 and 255 run together as " aff".
  EXPECT_EQ(f.text(), "b aff\n\n        d\n    1 |   10 255\n");

  int64_t start = counter();
  {
    bvector2 n;
    n.Create(2, 5);
    n[1].create(4, 0);
    n.fill(7);
    // Clearing sets the inner lengths to 0 but keeps the storage, which is why the 7s come back on
    // resize.
    n.clear();
    EXPECT_EQ(n[1].len, 0);
    n[1].resize(4, 0);  // the old bytes show again
    EXPECT_EQ(values_of(n[1]), (bytes{7, 7, 7, 7}));
    CaptureFile g;
    n.print_labelled(g.get(), "n", 2, 8);
    // The empty n[2] is counted in the heading but gets no row.
    EXPECT_EQ(g.text(), "n(2)\nn[1] 7 7 7 7\n");
  }
  EXPECT_EQ(counter(), start);
}

TEST(Uvector, UnsignedOrderDivisionAndPrinting) {
  uvector u;
  set_values(u, {3, 4294967295u, 1});
  u.sort();
  // 4294967295 has the bits of -1, so it sorts last here and first in the signed lvector below.
  EXPECT_EQ(values_of(u), (uints{1, 3, 4294967295u}));
  lvector l;
  set_values(l, {3, -1, 1});
  l.sort();
  EXPECT_EQ(values_of(l), (std::vector<int32_t>{-1, 1, 3}));

  set_values(u, {4294967294u});
  u.divc(2);
  EXPECT_EQ(values_of(u), (uints{2147483647u}));
  set_values(u, {7, 4294967291u});
  EXPECT_EQ(u.find_abs(5), 2);  // 0 - 5 modulo 2^32
  set_values(u, {4294967295u, 5, 0});
  uvector perm;
  u.sort_index(perm);
  // The permutation lists element numbers in ascending order of value: 0 is element 3, 5 is
  // element 2 and the largest is element 1.
  EXPECT_EQ(values_of(perm), (uints{3, 2, 1}));
  set_values(u, {0, 2});
  // Subtracts each element from the constant: 1 - 2 wraps to 4294967295.
  u.rsubc(1);
  EXPECT_EQ(values_of(u), (uints{1, 4294967295u}));

  set_values(u, {4294967295u});
  CaptureFile f;
  u.print(f.get(), "u", 3, 8);
  // Although ordering and division are unsigned, this print shows the value as signed.
  EXPECT_EQ(f.text(), "\n        u\n    1 |  -1\n");
  // A further step from 4294967294 would wrap to 0, so the ramp must stop there and close with the
  // end value.
  u.ramp(4294967290u, 2, 4294967295u);
  EXPECT_EQ(values_of(u), (uints{4294967290u, 4294967292u, 4294967294u, 4294967295u}));
}

TEST(Tfvector, FlagsGrowPopAndPrint) {
  int64_t start = counter();
  {
    tfvector t;
    for (int i = 1; i <= 9; ++i) t.push(i == 9 ? 1 : 0);
    EXPECT_EQ(t.capacity(), 18);
    EXPECT_EQ(t.len, 9);
    // 19 bytes for capacity 18: elements count from 1, and the storage has one slot more for index
    // 0.
    EXPECT_EQ(counter() - start, 19);
    EXPECT_EQ(t.pop(), 1);
    set_values(t, {1, 0, 255});
    CaptureFile f;
    t.print_hex(f.get(), "t", 2, 8);
    t.print_labelled(f.get(), "d", 4, 2);
    // With two values a row, the third goes to a continuation row that starts with a bar instead
    // of the label.
    EXPECT_EQ(f.text(), "t 1 0ff\nd   1   0\n |  255\n");
  }
  EXPECT_EQ(counter(), start);
}
