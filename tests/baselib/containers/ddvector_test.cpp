// ddvector: double-double elements keep the digits a double loses; sums, mixed products and printing.
#include "baselib/containers/ddvector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "baselib/runtime/threadrec.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {
// Checks vectors whose elements are a high and a low double, using values whose small part would
// vanish in a single double. The helper builds such an element, with a low part of 0 unless given.
// The cases then follow that low part through arithmetic, sums, conversion to and from plain
// doubles, byte swapping and printing. Elements are numbered from 1.
ddouble dd(double hi, double lo = 0) { return ddouble{hi, lo}; }
}  // namespace

TEST(Ddvector, KeepsWhatADoubleLoses) {
  ddvector v, w;
  set_values(v, {dd(1)});
  set_values(w, {dd(1e-20)});
  // The sum is held as 1 and 1e-20, so subtracting 1 leaves 1e-20. In plain doubles 1 + 1e-20 is 1
  // and the result would be 0.
  v.add(w).subc(dd(1));
  EXPECT_EQ(v[1].hi, 1e-20);

  set_values(v, {dd(1)});
  v.divc(dd(3)).mulc(dd(3));
  ddouble err = v[1] - dd(1);
  EXPECT_LT(std::fabs(err.hi + err.lo), 1e-31);

  // A sum that cancels its large terms keeps the small one.
  set_values(v, {dd(1e16), dd(1), dd(-1e16), dd(1e-3)});
  set_values(w, {dd(1), dd(1), dd(1), dd(1)});
  ddouble s = v.dot(w);
  EXPECT_EQ(s.hi, 1.001);
  EXPECT_EQ(v.dot(w, 2).hi, 1e16 + 1 == 1e16 ? 1e16 : 0);  // only elements 1 and 2
  // Doubles near 1e16 are 2 apart, so the 1 cannot show in the high part and has to appear in the
  // low one.
  EXPECT_EQ(v.dot(w, 2).lo, 1);
  EXPECT_EQ(v.dot(w, 2, 3).hi, -1e16 + 1);
}

TEST(Ddvector, LifeCycleAndDoubleConversions) {
  dvector d, back;
  set_values(d, {1.5, -2});
  // Read after d is filled, so that the difference counts the storage of v alone.
  int64_t start = thread_record()->allocated_bytes;
  ddvector v;
  v.create(3, 0);
  // Three elements take four slots, because index 0 has storage too.
  EXPECT_EQ(thread_record()->allocated_bytes - start, 4 * static_cast<int64_t>(sizeof(ddouble)));
  EXPECT_EQ(v[3].hi, 0);
  EXPECT_EQ(v[3].lo, 0);
  v.from_dvector(d);
  EXPECT_EQ(v.len, 2);
  EXPECT_EQ(v[2].hi, -2);
  EXPECT_EQ(v[2].lo, 0);
  v[1].lo = 1e-20;
  v.release();
  EXPECT_EQ(thread_record()->allocated_bytes, start);
  v.from_dvector(d);
  v[1].lo = 1e-20;
  // Rounding back to doubles drops the low part set above, so 1.5 returns exactly.
  ddvector::round_to_dvector(back, v);
  EXPECT_EQ(values_of(back), (std::vector<double>{1.5, -2}));

  ddvector empty;
  EXPECT_EQ(empty.selfdot().hi, 0);
  EXPECT_EQ(empty.selfdot().lo, 0);
  // The lowest bit of capflag marks storage the vector refers to but does not own, and release
  // refuses that. The low four bits are cleared afterwards so that the destructor can free the
  // real storage.
  v.capflag |= 1;
  EXPECT_EQ(raised_text([&] { v.release(); }), "Illegal ddvector Reference Release");
  v.capflag &= ~15;
}

TEST(Ddvector, SignsScaledSumsAndMixedProducts) {
  ddvector v, x, y;
  set_values(v, {dd(1, 1e-20), dd(-2, 1e-20)});
  v.negate();
  EXPECT_EQ(v[1].hi, -1);
  EXPECT_EQ(v[1].lo, -1e-20);
  v.abs();
  EXPECT_EQ(v[1].lo, 1e-20);
  // The sign of the high part decides: (2, -1e-20) is already positive, so its negative low part
  // stays.
  EXPECT_EQ(v[2].hi, 2);  // positive after the negation: kept
  x.abs_of(v);
  EXPECT_EQ(x[2].hi, 2);
  EXPECT_EQ(x[2].lo, -1e-20);

  set_values(x, {dd(1), dd(2)});
  set_values(y, {dd(10), dd(20)});
  v.zaxpy(dd(3), x, y);
  EXPECT_EQ(v[2].hi, 26);
  v.zaxpby(dd(3), x, 0.5, y);
  // 3 * 2 + 0.5 * 20 = 16.
  EXPECT_EQ(v[2].hi, 16);
  EXPECT_DOUBLE_EQ(x.mean_square(), 2.5);
  // Restricted to element 2, the mean is 20 * 20 over one element.
  EXPECT_DOUBLE_EQ(y.mean_square(2, 2), 400);
  y.push(dd(1));
  EXPECT_EQ(raised_text([&] { v.zaxpy(dd(1), x, y); }), "Length Error 2:3 in ddvector::zaxpy");
  EXPECT_EQ(raised_text([&] { v.zaxpby(dd(1), x, 1, y); }), "Length Error 2:3 in ddvector::zaxpby");

  dvector a, b;
  set_values(a, {0.1, 3});
  set_values(b, {10, 1e-20});
  v.prod(a, x);
  EXPECT_EQ(v[2].hi, 6);
  v.prod(a, b);
  EXPECT_EQ(v[1].hi, 0.1 * 10);
  // The product of two plain doubles is rounded to a double first, so no rounding error is kept in
  // the low part.
  EXPECT_EQ(v[1].lo, 0);
  set_values(v, {dd(1), dd(1)});
  v.mul(a);
  EXPECT_EQ(v[1].hi, 0.1);

  ddvector swapped;
  swapped.copy_swapped(x);
  unsigned char bytes[16];
  std::memcpy(bytes, &swapped[1], 16);
  unsigned char original[16];
  std::memcpy(original, &x[1], 16);
  // The 16 bytes are reversed as one unit, so the two doubles change places as well as having
  // their own bytes reversed.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(bytes[k], original[15 - k]);
}

TEST(Ddvector, PrintsBothParts) {
  ddvector v;
  set_values(v, {dd(1, 1e-20)});
  v.push(dd(-0.5));
  EXPECT_EQ(capture_file([&](FILE* f) { v.print(f, "DD", 8, 4); }),
            "\n        DD\n    1 | ( 1.000000, 1.00e-20)(-0.500000, 0.000000)\n");
}

TEST(Ddvector2, NestedOperations) {
  ddvector2 m;
  m.resize_all(2, 3);
  m.fill(dd(2));
  ddvector2 n;
  n.create_like(m);
  n.fill(dd(1e-20));
  m.add(n);
  EXPECT_EQ(m[2][3].hi, 2);
  // The low part survives the element-wise add of the nested form; a plain double would hold just
  // 2.
  EXPECT_EQ(m[2][3].lo, 1e-20);
  m.Release(true);
  EXPECT_EQ(m.len, 0);
}
