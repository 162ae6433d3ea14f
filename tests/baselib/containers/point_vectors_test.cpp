// Float and integer point vectors: near-point merging, ordering by an axis, coordinate forms, printing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/containers/lpointvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/spointvector.h"
#include "baselib/runtime/bstring.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {

using ints = std::vector<int32_t>;
int64_t counter() { return thread_record()->allocated_bytes; }

// Formats a coordinate with the library's own conversion, so the printing test checks layout
// without fixing the text of a float.
std::string real_text(float v, int digits) {
  bstring t;
  t.from_real(v, digits, false, false);
  return t.c_str();
}

}  // namespace

TEST(Spointvector, PushNearMergesWithinTheBox) {
  spointvector v;
  v.push2({0, 0}, {1.05f, 0.95f});
  // Point 2 differs from (1, 1) by about 0.05 on each axis, inside a tolerance of 0.1, so its
  // position is returned. With 0.01 it is too far away and the point is appended.
  EXPECT_EQ(v.push_near({1, 1}, 0.1), 2);
  EXPECT_EQ(v.len, 2);
  EXPECT_EQ(v.push_near({1, 1}, 0.01), 3);
  EXPECT_EQ(v.push_near({0, 0}, 0), 4);  // a zero tolerance always appends
  EXPECT_EQ(v[2].x, 1.05f);               // an existing point never changes
  spoint p = v.pop();
  EXPECT_EQ(p.x, 0);
  spointvector empty;
  // Popping an empty vector gives the zero point and leaves the length at 0.
  p = empty.pop();
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(empty.len, 0);
}

TEST(Spointvector, OrderingByAnAxis) {
  spoint3vector v;
  v.push3({3, 2, 0}, {1, 3, -9}, {2, 1, 9});
  lvector perm;
  // The x values 3, 1, 2 give the order 2, 3, 1; the permutation holds positions and overwrites
  // whatever it held before.
  v.sort_index(perm, 1);
  EXPECT_EQ(values_of(perm), (ints{2, 3, 1}));
  v.sort_index(perm, 2);
  EXPECT_EQ(values_of(perm), (ints{3, 1, 2}));
  // Ordering by z (0, -9, 9) would give 2, 1, 3. The result is the order by y, the same as for
  // axis 2.
  v.sort_index(perm, 3);  // z is never a key
  EXPECT_EQ(values_of(perm), (ints{3, 1, 2}));
  spoint3vector none;
  none.sort_index(perm, 1);
  EXPECT_EQ(perm.len, 0);
}

TEST(Spointvector, StorageReferencesAndPrinting) {
  int64_t start = counter();
  {
    spointvector v;
    for (int i = 1; i <= 9; ++i) v.push({float(i), 0});
    EXPECT_EQ(v.capacity(), 18);
    // Nine pushes raise the capacity from 8 to 18, and slot 0 makes it 19 points.
    EXPECT_EQ(counter() - start, int64_t(19 * sizeof(spoint)));
    v.insert_at(1, {-1, -2});
    EXPECT_EQ(v[1].y, -2);
    EXPECT_EQ(v[2].x, 1);
    v.remove_at(1);
    EXPECT_EQ(v[1].x, 1);

    spointvector w;
    w.push({1.5f, -2});
    CaptureFile f;
    w.print(f.get(), "P", 6);
    EXPECT_EQ(f.text(), "\n        P\n    1 (" + real_text(1.5f, 6) + "," + real_text(-2, 6) + ")\n");
  }
  EXPECT_EQ(counter(), start);

  spoint3vector owner;
  owner.push({1, 2, 3});
  spoint3vector view;
  view.buf = owner.buf;
  view.len = 1;
  // Builds a reference by hand: the capacity sits above the low four bits and bit 0 is the
  // reference flag, so this means capacity 1, not owned.
  view.capflag = (1 << 4) | 1;
  EXPECT_EQ(raised_text([&] { view.release(); }), "Illegal spoint3vector Reference Release");
  EXPECT_EQ(raised_text([&] { view.push({4, 5, 6}); }), "Illegal spoint3vector Reference Resize");
  // Detaches the view before both objects are destroyed, leaving the block to its owner alone.
  view.buf = nullptr;
  view.capflag = 0;
}

TEST(Spointvector, NestedForms) {
  int64_t start = counter();
  {
    spointvector3 t;
    t.Create(2, 0);
    t.resize_all(2, 3);  // every inner spointvector2 to length 3; its own inner vectors untouched
    EXPECT_EQ(t[1].len, 3);
    EXPECT_EQ(t[1][1].len, 0);
    t[2].resize_all(3, 2);
    t.fill({7, 8});
    EXPECT_EQ(t[2][3][2].y, 8);
    t[2].clear();
    EXPECT_EQ(t[2][3].len, 0);
    // Clearing only set the lengths to 0, so raising the length again brings back the points
    // filled in earlier.
    t[2][3].resize(2, 0);  // storage kept
    EXPECT_EQ(t[2][3][1].x, 7);

    spointvector2 u;
    u.create_like(t[2]);
    u.resize(2, 0);
    CaptureFile f;
    u.print(f.get(), "u", 4);
    // Empty point vectors print just their title, without the line label that an empty pair list
    // shows.
    EXPECT_EQ(f.text(), "\n        u[1]\n\n        u[2]\n");
  }
  EXPECT_EQ(counter(), start);
}

TEST(Lpointvector, CoordinateFormsAndPrinting) {
  lpointvector v;
  v.push(1, 2);
  v.push2(3, 4, 5, 6);
  EXPECT_EQ(v.push3(7, 8, 9, 10, -11, 12), 6);
  v.insert_at(2, 0, -1);
  EXPECT_EQ(v[2].y, -1);
  EXPECT_EQ(v[3].x, 3);
  lvector perm;
  v.sort_index(perm, 1);
  // The point with x = -11 was sixth and moved to position 7 when (0, -1) was inserted before it.
  EXPECT_EQ(perm[1], 7);  // x = -11
  CaptureFile f;
  // Setting the length directly cuts the list to two points for the printout and the fill below.
  v.len = 2;
  v.print(f.get(), "L", 3);
  EXPECT_EQ(f.text(), "\n        L\n    1 (  1,  2)\n    2 (  0, -1)\n");
  v.fill(5, 5);
  EXPECT_EQ(v[2].x, 5);
  lpoint p = v.pop();
  EXPECT_EQ(p.y, 5);
  v.len = 0;
  p = v.pop();
  EXPECT_EQ(p.x, 0);
}

TEST(Lpointvector, PushUniqueOfThreeDPoints) {
  lpoint3vector v;
  EXPECT_EQ(v.push_unique({0, 0, 0}), 1);  // the origin is a point like any other
  EXPECT_EQ(v.push_unique({1, 2, 3}), 2);
  EXPECT_EQ(v.push_unique({1, 2, 3}), 2);
  // Differs from point 2 in z only, which is enough to make it a new point.
  EXPECT_EQ(v.push_unique({1, 2, 4}), 3);
  CaptureFile f;
  v.print(f.get(), "V", 2);
  EXPECT_EQ(f.text(), "\n        V\n    1 ( 0, 0, 0)\n    2 ( 1, 2, 3)\n    3 ( 1, 2, 4)\n");
}

TEST(Npointvector, UnsignedPointsAndLongInsertion) {
  npointvector v;
  // 70000 points take the positions past the 16-bit range while the coordinates wrap around, so a
  // 16-bit index or move count would show up as a misplaced point.
  for (int i = 0; i < 70000; ++i) v.push({uint16_t(i & 0xffff), 1});
  v.insert_at(1, {9, 9});
  ASSERT_EQ(v.len, 70001);
  EXPECT_EQ(v[1].x, 9);
  EXPECT_EQ(v[2].x, 0);
  // The last point was pushed with i = 69999, stored as 69999 - 65536 = 4463.
  EXPECT_EQ(v[70001].x, (69999 & 0xffff));

  npointvector w;
  w.push2({65535, 0}, {1, 2});
  lvector perm;
  w.sort_index(perm, 1);
  // As an unsigned number 65535 comes after 1; read as signed it would be -1 and sort first.
  EXPECT_EQ(values_of(perm), (ints{2, 1}));
  CaptureFile f;
  w.print(f.get(), "N", 5);
  EXPECT_EQ(f.text(), "\n        N\n    1 (65535,    0)\n    2 (    1,    2)\n");
}
