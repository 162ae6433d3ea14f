// Bounds record: box updates, fuzz rescaling, grid lock, extents and printing.
#include "baselib/numerics/boundsrec.h"

#include <gtest/gtest.h>

#include "baselib/runtime/bstring.h"
#include "support/capture_file.h"

TEST(Boundsrec, FuzzFollowsTheExtentInPowersOfTen) {
  boundsrec b;
  b.check_bounds(0, 0);
  EXPECT_EQ(b.RANGE.x, 0);
  EXPECT_EQ(b.gridrange, 0);
  EXPECT_EQ(b.fuzz, 0);  // no rescaling without an extent
  EXPECT_EQ(b.afuzz, 0.001);
  EXPECT_EQ(b.gridlock, 0);

  b.check_bounds(10, 5);
  EXPECT_EQ(b.gridrange, 10);
  EXPECT_EQ(b.fuzz, 1e-6);
  EXPECT_EQ(b.gridlock, 1e-6);
  EXPECT_EQ(b.quanta.z, 1e-6);

  // Growing while fuzz stays within [1e-7, 1e-6] of the extent leaves it alone.
  b.check_bounds(50, 0);
  EXPECT_NEAR(b.fuzz, 1e-5, 1e-20);
  double before = b.fuzz;
  b.check_bounds(80, 0);
  EXPECT_EQ(b.fuzz, before);

  b.check_bounds(1000, 0);
  EXPECT_EQ(b.gridrange, 1000);
  EXPECT_NEAR(b.fuzz, 1e-4, 1e-16);

  boundsrec direct;
  direct.check_bounds(0, 0);
  direct.check_bounds(10, 5);
  direct.check_bounds(1000, 0);
  EXPECT_NEAR(direct.fuzz, 1e-4, 1e-16);

  // The lower bound wins over the rescaled value.
  b.minfuzz = 0.5;
  b.check_bounds(-1, 0);
  EXPECT_EQ(b.fuzz, 0.5);
}

TEST(Boundsrec, PointInsideChangesNothing) {
  boundsrec b;
  b.check_bounds(0, 0, 0);
  b.check_bounds(4, 4, 4);
  b.afuzz = 7;
  boundsrec copy = b;
  b.check_bounds(1, 2, 3);
  b.check_bounds(2, 2);
  EXPECT_EQ(b.afuzz, 7);
  EXPECT_EQ(b.fuzz, copy.fuzz);
  EXPECT_EQ(b.BOX.xmax, copy.BOX.xmax);
}

TEST(Boundsrec, GridLockAndAxisQuantaTakeTheRequestedValues) {
  boundsrec b;
  b.req_gridlock = 0.5;
  b.req_quanta.y = 0.25;
  b.check_bounds(0, 0);
  b.check_bounds(10, 10);
  EXPECT_EQ(b.gridlock, 0.5);
  EXPECT_EQ(b.quanta.x, 0.5);
  EXPECT_EQ(b.quanta.y, 0.25);
  EXPECT_EQ(b.quanta.z, 0.5);
  // The 3-D update leaves gridlock and the quanta alone.
  b.req_gridlock = 0;
  b.check_bounds(0, 0, 50);
  EXPECT_EQ(b.gridlock, 0.5);
}

TEST(Boundsrec, ThreeDimensionalUpdateAndAdjust) {
  boundsrec b;
  b.check_bounds(dpoint3{0, 0, 1});
  b.check_bounds(dpoint3{2, 1, 1});
  EXPECT_EQ(b.RANGE.x, 2);
  EXPECT_EQ(b.RANGE.y, 1);
  EXPECT_DOUBLE_EQ(b.RANGE.z, 0.002);  // a flat extent becomes 0.001 * gridrange
  EXPECT_EQ(b.gridrange, 2);
  EXPECT_EQ(b.REF.x, 1);
  EXPECT_EQ(b.REF.y, 0.5);
  EXPECT_EQ(b.REF.z, 1);
  EXPECT_EQ(b.afuzz, 1e-6);
  EXPECT_EQ(b.fuzz, 1e-6);
  b.check_bounds(5, 5);  // a later 2-D update sets afuzz back
  EXPECT_EQ(b.afuzz, 0.001);

  dbox box;
  box.xmin = -3;
  box.ymin = -1;
  box.xmax = 0;
  box.ymax = 0;
  b.check_bounds(box);
  EXPECT_EQ(b.BOX.xmin, -3);
  EXPECT_EQ(b.BOX.ymin, -1);

  boundsrec c;
  c.check_bounds(b);
  EXPECT_EQ(c.BOX.xmin, -3);
  EXPECT_EQ(c.BOX.xmax, 5);
  EXPECT_EQ(c.BOX.zmax, 1);
}

// Adjusting an empty record once took the sentinel corners in and left a box of
// +-1e300 that swallowed every later point.
TEST(Boundsrec, AdjustingAnEmptyRecordKeepsItEmpty) {
  boundsrec b;
  b.adjust_bounds();
  EXPECT_GT(b.BOX.xmin, b.BOX.xmax);
  b.check_bounds(1, 2, 3);
  EXPECT_EQ(b.BOX.xmin, 1);
  EXPECT_EQ(b.BOX.xmax, 1);
  EXPECT_EQ(b.BOX.zmin, 3);
}

TEST(Boundsrec, PrintWritesBoxRangeReferenceAndTolerances) {
  boundsrec b;
  b.check_bounds(0, 0, 0);
  b.check_bounds(2, 4, 8);
  std::string text = capture_file([&](FILE* f) { b.print(f, "Domain"); });
  std::string box = capture_file([&](FILE* f) { b.BOX.print(f, "BOX"); });
  std::string range = capture_file([&](FILE* f) { b.RANGE.print(f, "RANGE", "\n", 12); });
  std::string ref = capture_file([&](FILE* f) { b.REF.print(f, "REF", "\n", 12); });
  EXPECT_EQ(text, " Domain BOUNDSREC\n" + box + range + ref +
                      "shortseg=1e+300,fuzzratio=0,fuzz=1e-06,afuzz=1e-06,quantum=0,gridrange=8,gridlock=0\n");
  EXPECT_EQ(range.substr(0, 6), "RANGE(");
}
