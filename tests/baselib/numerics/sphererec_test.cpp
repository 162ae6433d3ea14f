// Sphere records: circumsphere and insphere of a tetrahedron, the record vector and the circle quality.
#include "baselib/numerics/sphererec.h"

#include <gtest/gtest.h>

#include <cmath>

#include "baselib/numerics/pointtriple.h"
#include "baselib/runtime/threadrec.h"
#include "support/raised.h"

namespace {
// Tests sphere and circle records on shapes whose radii follow from simple formulas, mostly the
// corner tetrahedron spanned by the unit axes. A record owns a small work matrix, so copying,
// growing a vector and destroying it are checked through buffer addresses and the thread's
// allocation count.
const dpoint3 o{0, 0, 0}, ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
}  // namespace

TEST(Sphere, CircumsphereAndInsphereOfTheCornerTetrahedron) {
  sphere s;
  EXPECT_EQ(s.work.rows, 3);
  EXPECT_DOUBLE_EQ(s.circumsphere(o, ex, ey, ez), std::sqrt(0.75));
  EXPECT_DOUBLE_EQ(s.circumcentre.x, 0.5);
  EXPECT_DOUBLE_EQ(s.circumcentre.z, 0.5);
  EXPECT_DOUBLE_EQ(s.radius2, 0.75);

  // The inradius is 3 V / S: with volume 1/6 and surface 3/2 + sqrt(3)/2 it is 1 / (3 + sqrt(3)),
  // about 0.211.
  double r = 1 / (3 + std::sqrt(3.0));
  EXPECT_NEAR(s.insphere(o, ex, ey, ez), r, 1e-15);
  EXPECT_NEAR(s.incentre.y, r, 1e-15);
  EXPECT_NEAR(s.radius2, r * r, 1e-15);

  EXPECT_EQ(s.insphere(o, ex, ey, dpoint3{2, 0, 0}), 0);  // the face p0 p3 p1 is a line
  EXPECT_EQ(s.radius, 0);
  // Two equal corners leave the equations for the centre without a unique solution; this raises an
  // error, whereas insphere returns 0 for a flat face.
  EXPECT_EQ(raised_text([&] { s.circumsphere(o, o, ey, ez); }), "Singular Matrix");

  sphere copy(s);
  EXPECT_EQ(copy.work.rows, 3);
  // The copy must have its own matrix, or both destructors would release the same memory.
  EXPECT_NE(copy.work.data, s.work.data);

  pointtriple t;
  EXPECT_EQ(t.p2.y, 0);
  EXPECT_EQ(t.m.cols, 3);
  EXPECT_EQ(t.m(3, 3), 0);
}

TEST(Sphere, VectorMovesRecordsWhenItGrows) {
  int64_t start = thread_record()->allocated_bytes;
  {
    dspherevector v(2, 3);
    EXPECT_EQ(v.len, 2);
    EXPECT_EQ(v.cap, 3);
    v[2].circumsphere(o, ex, ey, ez);
    double* work = v[2].work.data;
    // Five exceeds the capacity of 3, so the records go to a new buffer. They keep their matrices,
    // as the unchanged address below shows.
    v.resize(5, 0);
    EXPECT_EQ(v.cap, 5);
    EXPECT_EQ(v[2].work.data, work);
    EXPECT_DOUBLE_EQ(v[2].radius2, 0.75);
    EXPECT_EQ(v[5].work.rows, 3);
    dspherevector none(0, 0);
    EXPECT_EQ(none.buf, nullptr);
  }
  // Checked after the inner block, when both vectors are destroyed and must have returned each
  // byte.
  EXPECT_EQ(thread_record()->allocated_bytes, start);
}

TEST(Sphere, CircleQualityOfTriangles) {
  circlerec c;
  double h = std::sqrt(3.0) / 2;
  dpoint3 a{0, 0, 0}, b{1, 0, 0}, q{0.5, h, 0}, n{0, 0, 1};
  EXPECT_NEAR(circle_quality(c, a, b, q, n, 0), 2, 1e-12);  // equilateral: R = 2 r
  EXPECT_NEAR(c.centre.x, 0.5, 1e-9);
  EXPECT_NEAR(c.centre.y, h / 3, 1e-9);
  EXPECT_NEAR(c.centroid.y, h / 3, 1e-15);
  EXPECT_NEAR(c.circumradius, 1 / std::sqrt(3.0), 1e-15);

  // Nearly flat: the area is held at 0.001 s^2.
  dpoint3 low{0.5, 1e-9, 0};
  // With sides 0.5, 0.5 and 1, s is 1 and the area of 5e-10 is raised to 0.001. Then R = 0.25 /
  // 0.004 = 62.5, r = 0.001 and the quality is 62500.
  EXPECT_NEAR(circle_quality(c, a, b, low, n, 0), 0.5 * 0.5 * 1 / (4 * 0.001 * 1) / (0.001 * 1), 1e-3);
}
