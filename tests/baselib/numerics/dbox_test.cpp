// Boxes: containment, extension, union, clipping, printing; the bounds record's initial state.
#include "baselib/numerics/dbox.h"

#include <gtest/gtest.h>

#include <limits>

#include "baselib/numerics/boundsrec.h"
#include "support/capture_file.h"

TEST(Dbox, ContainsExtendMerge) {
  dbox b{0, 0, 1, 1};
  EXPECT_TRUE(b.contains(dpoint{1, 0}));  // the boundary is inside
  EXPECT_TRUE(b.contains(0.5, 0.5));
  EXPECT_FALSE(b.contains(1.0000001, 0.5));
  // Comparisons with NaN are false, so a NaN coordinate counts as outside.
  EXPECT_FALSE(b.contains(std::numeric_limits<double>::quiet_NaN(), 0.5));

  // An empty box has its minimum above its maximum, so the first point added replaces both corners
  // without a special case.
  dbox empty{1e300, 1e300, -1e300, -1e300};
  empty.extend(dpoint{2, 3});
  EXPECT_EQ(empty.xmin, 2);
  EXPECT_EQ(empty.xmax, 2);
  EXPECT_EQ(empty.ymin, 3);
  EXPECT_EQ(empty.ymax, 3);
  b.merge(empty);
  EXPECT_EQ(b.xmax, 2);
  EXPECT_EQ(b.ymax, 3);
  EXPECT_EQ(b.xmin, 0);

  dbox3 c{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  c.extend(dpoint3{1, 2, 3});
  EXPECT_TRUE(c.contains(dpoint3{1, 2, 3}));
  EXPECT_FALSE(c.contains(1, 2, 3.5));
  // Only x and y grow; the z range keeps the value 3 from the first point.
  c.extend_xy(dpoint{-1, 5});
  EXPECT_EQ(c.xmin, -1);
  EXPECT_EQ(c.ymax, 5);
  EXPECT_EQ(c.zmin, 3);
  c.merge(dbox3{0, 0, -4, 0, 0, 0});
  EXPECT_EQ(c.zmin, -4);
  EXPECT_EQ(c.zmax, 3);
  // Replaces the x and y ranges instead of uniting them, so xmin goes up from -1 to 10, while z is
  // left alone.
  c.set_xy(dbox{10, 11, 12, 13});
  EXPECT_EQ(c.xmin, 10);
  EXPECT_EQ(c.ymax, 13);
  EXPECT_EQ(c.zmin, -4);
}

TEST(Dbox, ClipSegment) {
  const dbox b{0, 0, 1, 1};
  // The code is 0 when nothing is cut, 1 when the start point moved, 2 when the end point moved, 3
  // when both did, and 4 when no part lies inside. In the last case the line reaches y = 1 at x =
  // -0.3, before it enters the x range, so it misses the box.
  struct Case {
    dpoint p, q;
    int code;
    dpoint pc, qc;
  } cases[] = {
      {{0.5, 0.5}, {0.6, 0.6}, 0, {0.5, 0.5}, {0.6, 0.6}},
      {{-1, 0.5}, {2, 0.5}, 3, {0, 0.5}, {1, 0.5}},
      {{2, 2}, {3, 3}, 4, {}, {}},
      {{-1, -1}, {2, 2}, 3, {0, 0}, {1, 1}},
      {{0.5, -1}, {0.5, 0.5}, 1, {0.5, 0}, {0.5, 0.5}},
      {{0.5, 0.5}, {0.5, 3}, 2, {0.5, 0.5}, {0.5, 1}},
      {{-2, 0.5}, {-1, 0.7}, 4, {}, {}},
      {{-0.5, 0.8}, {0.2, 1.5}, 4, {}, {}},  // passes outside the corner (0, 1)
  };
  for (const Case& c : cases) {
    dpoint pc, qc;
    int code = b.clip_segment(c.p, c.q, pc, qc);
    EXPECT_EQ(code, c.code) << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y;
    // With code 4 there is no clipped segment, so the output points are not compared.
    if (code == 4) continue;
    EXPECT_NEAR(pc.x, c.pc.x, 1e-15);
    EXPECT_NEAR(pc.y, c.pc.y, 1e-15);
    EXPECT_NEAR(qc.x, c.qc.x, 1e-15);
    EXPECT_NEAR(qc.y, c.qc.y, 1e-15);
  }
}

TEST(Dbox, PrintOneLine) {
  std::string two = capture_file([](FILE* f) { dbox{0, -1, 2.5, 3}.print(f, "W"); });
  // Each number takes nine columns, which leaves a blank where a minus sign would stand.
  EXPECT_EQ(two, "W ( 0.000000,-1.000000) ( 2.500000, 3.000000)\n");
  std::string three = capture_file([](FILE* f) { dbox3{0, 1, 2, 3, 4, 5}.print(f, "BOX"); });
  EXPECT_EQ(three, "BOX ( 0.000000, 1.000000, 2.000000) ( 3.000000, 4.000000, 5.000000)\n");
}

TEST(Rangeinfo, ZeroAndCopy) {
  rangeinfo r;
  EXPECT_EQ(r.xmin, 0);
  EXPECT_EQ(r.ycentre, 0);
  r.xmax = 4;
  r.xspan = 2;
  rangeinfo c(r);
  EXPECT_EQ(c.xmax, 4);
  EXPECT_EQ(c.xspan, 2);
  // Eight doubles and nothing else: an added member or a virtual function would change the size.
  EXPECT_EQ(sizeof(rangeinfo), 8 * sizeof(double));
}

TEST(Boundsrec, InitialState) {
  boundsrec b;
  EXPECT_EQ(b.BOX.xmin, 1e300);
  EXPECT_EQ(b.BOX.zmax, -1e300);
  EXPECT_EQ(b.BOX2.ymin, 1e300);
  EXPECT_EQ(b.BOX2.ymax, -1e300);
  EXPECT_EQ(b.shortseg, 1e300);
  EXPECT_EQ(b.afuzz, 0.001);
  EXPECT_EQ(b.fuzz, 0);
  EXPECT_EQ(b.RANGE.x, 0);
  EXPECT_EQ(b.req_gridlock, 0);
  // The record is altered first, so the checks after init show that it restores the starting
  // state, including the inverted empty box. The copy is taken in between and must carry the
  // altered values.
  b.fuzz = 5;
  b.REF = {1, 2, 3};
  b.BOX.extend(dpoint3{1, 1, 1});
  boundsrec copy(b);
  EXPECT_EQ(copy.fuzz, 5);
  EXPECT_EQ(copy.BOX.xmax, 1);
  b.init();
  EXPECT_EQ(b.fuzz, 0);
  EXPECT_EQ(b.REF.z, 0);
  EXPECT_EQ(b.BOX.xmax, -1e300);
}
