// Transforming and projecting whole point lists.
#include <gtest/gtest.h>

#include "baselib/containers/dpointvector.h"
#include "baselib/numerics/drotation.h"

// Checks the list forms of a transform against single points. apply_all has to repeat apply's
// arithmetic exactly, because the results are compared without a tolerance. project_all sizes its
// output to the input and returns false when a point lies behind the eye.
TEST(DrotationLists, ApplyAllMatchesApplyPointByPoint) {
  drotation r;
  r.identity();
  r.translate(1, 2, 3);
  r.rotate_z(0.4);
  r.scale(2, 1, 0.5);
  dpoint3vector pts;
  pts.push({1, 0, 0});
  pts.push({-2, 5, 7});
  dpoint3vector moved;
  moved.copy(pts);
  r.apply_all(moved);
  for (int i = 1; i <= 2; ++i) {
    dpoint3 q;
    r.apply(q, pts[i]);
    EXPECT_EQ(moved[i].x, q.x);
    EXPECT_EQ(moved[i].y, q.y);
    EXPECT_EQ(moved[i].z, q.z);
  }
}

TEST(DrotationLists, ProjectAllSizesTheOutputAndReportsPointsBehindTheEye) {
  drotation r;
  r.identity();
  r.d = 10;
  dpoint3vector pts;
  pts.push({1, 0, 2});
  pts.push({4, 10, 6});
  dpointvector out;
  out.resize(5);  // a longer output is cut to the point count
  EXPECT_TRUE(r.project_all(out, pts));
  ASSERT_EQ(out.len, 2);
  EXPECT_EQ(out[1].x, 1);
  EXPECT_EQ(out[1].y, 2);
  EXPECT_EQ(out[2].x, 2);  // factor 10 / 20
  EXPECT_EQ(out[2].y, 3);

  // One such point makes the result false, but the output is still sized and filled; here depth +
  // d is -30 + 10 = -20.
  pts.push({3, -30, 5});  // depth + d < 0: behind the eye, factor 1
  EXPECT_FALSE(r.project_all(out, pts));
  ASSERT_EQ(out.len, 3);
  EXPECT_EQ(out[3].x, 3);
  EXPECT_EQ(out[3].y, 5);
}
