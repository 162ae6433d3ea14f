// Planes, patches (ray hits, nearest points, angles), triangle functions and record vectors.
#include "baselib/numerics/dplane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "baselib/numerics/triangle.h"
#include "baselib/runtime/threadrec.h"
#include "support/capture_file.h"
#include "support/point_values.h"

namespace {

// Checks planes, bounded patches, free triangle functions and record vectors against values that
// can be worked out by hand. Several cases share the right triangle kO, kX, kY, which lies in z =
// 0 with normal +z and area 0.5. The point queries write through their first argument or into the
// patch and return a status or a distance, so the tests look at both. The vector case instead
// compares the thread's allocated_bytes with a starting value.
const dpoint3 kO{0, 0, 0}, kX{1, 0, 0}, kY{0, 1, 0};

}  // namespace

TEST(Dplane, BuildFromThreePoints) {
  // The corner order decides the side N points to: X cross Y is (0,0,1). A comes out as 1, twice
  // the triangle's area of 0.5.
  dplane pl(kO, kX, kY);
  expect_point(pl.N, 0, 0, 1);
  EXPECT_EQ(pl.D0, 0);
  EXPECT_EQ(pl.A, 1);
  EXPECT_EQ(pl.valid, 1);
  EXPECT_EQ(triangle_area(kO, kX, kY), 0.5);

  // D0 is N dotted with a point of the plane, here 2. So distance gives 3 - 2 = 1, while
  // dot_normal leaves D0 out and gives 3.
  dplane shifted(dpoint3{0, 0, 2}, dpoint3{1, 0, 2}, dpoint3{0, 1, 2});
  EXPECT_EQ(shifted.D0, 2);
  EXPECT_EQ(shifted.distance(dpoint3{5, 5, 3}), 1);
  EXPECT_EQ(shifted.dot_normal(dpoint3{5, 5, 3}), 3);
  dpoint3 q;
  shifted.project_point(q, dpoint3{5, 6, -1});
  expect_point(q, 5, 6, 2);
  dpoint q2;
  shifted.project_xy(q2, dpoint3{5, 6, -1});
  EXPECT_EQ(q2.x, 5);
  EXPECT_EQ(q2.y, 6);

  dplane line;
  EXPECT_EQ(line.build(kO, kX, dpoint3{2, 0, 0}), 0);
  expect_point(line.N, 0, 0, 0);
  EXPECT_EQ(line.A, 0);
  EXPECT_EQ(line.valid, 0);

  std::string text = capture_file([&](FILE* f) { pl.print(f, "P"); });
  EXPECT_EQ(text, "P N=(0,0,1) D0=0 A=1\n");
}

TEST(Dplane, SegmentHitAndSine) {
  dplane pl(kO, kX, kY);
  dpoint3 q;
  // The plane is unbounded: (1,1,0) lies outside the triangle, since x + y is 2, yet it counts as
  // a hit.
  EXPECT_EQ(pl.segment_hit(q, dpoint3{1, 1, -1}, dpoint3{1, 1, 1}), 1);
  expect_point(q, 1, 1, 0);
  EXPECT_EQ(pl.segment_hit(q, dpoint3{1, 1, 1}, dpoint3{1, 1, 2}), 0);  // beyond the end
  expect_point(q, 1, 1, 0);
  EXPECT_EQ(pl.segment_hit(q, dpoint3{0, 0, 1}, dpoint3{1, 0, 1}), 0);  // parallel, off the plane
  // 1e37 in q.x marks that no crossing point exists, which tells this miss from one beyond the
  // segment's end.
  EXPECT_EQ(q.x, 1e37);
  EXPECT_EQ(pl.segment_hit(q, dpoint3{2, 0, 0}, dpoint3{3, 0, 0}), 1);  // in the plane
  expect_point(q, 2, 0, 0);

  EXPECT_NEAR(pl.sine_to_normal(kX), 1, 1e-15);
  // A vector along a rounded normal must not give NaN.
  dplane tilted(dpoint3{1, 0, 0}, dpoint3{0, 1, 0}, dpoint3{0, 0, 1});
  // An error of 1e-16 under a square root grows to 1e-8, so a sine near zero gets the bound 1e-7
  // and not 1e-15.
  double s = tilted.sine_to_normal(tilted.N);
  EXPECT_FALSE(std::isnan(s));
  EXPECT_NEAR(s, 0, 1e-7);
  EXPECT_NEAR(sine_to_triangle_normal(kX, kO, kX, kY), 1, 1e-15);
}

TEST(Patchd, RayHit) {
  patchd patch(kO, kX, kY);
  EXPECT_EQ(patch.ray_hit(dpoint3{0.25, 0.25, 1}, dpoint3{0, 0, -1}, 10, 0, false), 1);
  expect_point(patch.hit, 0.25, 0.25, 0);
  // The weights follow the corner order and add up to 1: 0.25 for kX and 0.25 for kY leave 0.5 for
  // kO.
  expect_point(patch.w, 0.5, 0.25, 0.25);
  // A miss returns the limit passed in, here 10, so a result below the limit means a hit.
  EXPECT_EQ(patch.ray_hit(dpoint3{2, 2, 1}, dpoint3{0, 0, -1}, 10, 0, false), 10);
  // The tolerance admits points just outside an edge.
  EXPECT_EQ(patch.ray_hit(dpoint3{-0.01, 0.5, 1}, dpoint3{0, 0, -1}, 10, 0.02, false), 1);
  EXPECT_EQ(patch.ray_hit(dpoint3{0.25, 0.25, 1}, dpoint3{1, 0, 0}, 10, 0, false), 10);   // parallel
  EXPECT_EQ(patch.ray_hit(dpoint3{0.25, 0.25, 20}, dpoint3{0, 0, -1}, 10, 0, false), 10);  // too far

  // One-sided: only from the normal's side, approaching.
  EXPECT_EQ(patch.ray_hit(dpoint3{0.25, 0.25, -1}, dpoint3{0, 0, 1}, 10, 0, false), 1);
  EXPECT_EQ(patch.ray_hit(dpoint3{0.25, 0.25, -1}, dpoint3{0, 0, 1}, 10, 0, true), 10);
  EXPECT_EQ(patch.ray_hit(dpoint3{0.25, 0.25, 1}, dpoint3{0, 0, -1}, 10, 0, true), 1);
  // The plane is only 1e-6 away. A one-sided ray passes over so near a hit, so a start that is on
  // the surface up to rounding does not meet that surface.
  EXPECT_EQ(patch.ray_hit(dpoint3{0.25, 0.25, 1e-6}, dpoint3{0, 0, -1}, 10, 0, true), 10);
}

TEST(Patchd, NearestPoint) {
  patchd patch(kO, kX, kY);
  dpoint3 q;
  EXPECT_EQ(patch.nearest_point(q, dpoint3{2, 0, 0}, true, true), 1);
  expect_point(q, 1, 0, 0);
  EXPECT_EQ(patch.nearest_point(q, dpoint3{0.2, 0.2, 3}, true, true), 3);
  expect_point(q, 0.2, 0.2, 0);
  EXPECT_EQ(patch.nearest_point(q, dpoint3{2, 0, 0}, false, true), 0);  // plane distance only
  // The foot (2,0,0) is outside the triangle. With the last argument false no edge distance is
  // given, and 1e300 stands for no answer.
  EXPECT_EQ(patch.nearest_point(q, dpoint3{2, 0, 0}, true, false), 1e300);
  EXPECT_NEAR(triangle_nearest_point(q, dpoint3{-1, -1, 0}, kO, kX, kY, true, true), std::sqrt(2.0), 1e-15);
  expect_point(q, 0, 0, 0);
}

// A degenerate edge leaves its nearest point unset in the segment routine;
// the patch must still answer with a real point (the edge's end).
TEST(Patchd, NearestPointOnDegeneratePatch) {
  patchd patch(kO, kO, kX);
  EXPECT_EQ(patch.A, 0);
  dpoint3 q{123, 456, 789};
  EXPECT_EQ(patch.nearest_point(q, kY, true, true), 1);
  expect_point(q, 0, 0, 0);
}

TEST(Patchd, DihedralAngle) {
  patchd flat(kO, kX, kY), flat2(dpoint3{0, 0, 1}, dpoint3{1, 0, 1}, dpoint3{0, 1, 1});
  patchd flipped(kO, kY, kX);
  EXPECT_DOUBLE_EQ(flat.dihedral_angle(flat2, kX), std::numbers::pi);
  EXPECT_EQ(flat.dihedral_angle(flipped, kX), 0);
  patchd wall(kO, kY, dpoint3{0, 0, 1});  // normal +x
  EXPECT_NEAR(flat.dihedral_angle(wall, kY), std::numbers::pi / 2, 1e-15);
  // Reversing the edge direction turns the angle into 2 pi minus itself, so pi/2 becomes 1.5 pi.
  // The edge's length, 2 here, has no effect.
  EXPECT_NEAR(flat.dihedral_angle(wall, dpoint3{0, -2, 0}), 1.5 * std::numbers::pi, 1e-15);
}

TEST(Triangle, AreasNormalsAndDistances) {
  EXPECT_EQ(signed_area(dpoint{0, 0}, dpoint{1, 0}, dpoint{0, 1}), 0.5);
  EXPECT_EQ(signed_area(dpoint{0, 0}, dpoint{0, 1}, dpoint{1, 0}), -0.5);
  EXPECT_EQ(signed_area(dpoint3{0, 0, 7}, dpoint3{2, 0, 1}, dpoint3{0, 1, 3}), 1);
  dpoint3 n;
  triangle_normal(n, kO, dpoint3{2, 0, 0}, dpoint3{0, 3, 0});
  expect_point(n, 0, 0, 6);
  EXPECT_EQ(triangle_normal_dot(kO, dpoint3{2, 0, 0}, dpoint3{0, 3, 0}, dpoint3{1, 1, 2}), 12);
  EXPECT_EQ(neg_dot(dpoint3{1, 2, 3}, dpoint3{1, 1, 1}), -6);
  EXPECT_EQ(projected_length(dpoint3{3, 4, 0}, kO, dpoint3{2, 0, 0}), 3);
  EXPECT_EQ(triangle_plane_distance(kO, kX, kY, dpoint3{4, 4, -2}), -2);
  EXPECT_EQ(neg_triangle_normal_dot(dpoint3{0, 0, 5}, kO, kX, kY), -5);
}

TEST(Triangle, OverlapAlongCommonLine) {
  const dpoint3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
  // Vertical triangle in x = 0.5 meeting the first over y in [0, 1.5].
  const dpoint3 p{0.5, -1, -1}, q{0.5, 3, -1}, r{0.5, 1, 2};
  // At x = 0.5 the second triangle cuts z = 0 over y from -1/3 to 7/3, and the first covers 0 to
  // 1.5. The shared length of 1.5 passes the minimum of 1.0 but not 1.6.
  EXPECT_EQ(triangles_overlap(a, b, c, p, q, r, 1.0), 1);
  EXPECT_EQ(triangles_overlap(a, b, c, p, q, r, 1.6), 0);
  const dpoint3 shift{0, 10, 0};
  EXPECT_EQ(triangles_overlap(a, b, c, p + shift, q + shift, r + shift, 0.1), 0);
  const dpoint3 up{0, 0, 1};
  EXPECT_EQ(triangles_overlap(a, b, c, a + up, b + up, c + up, 0.0), 0);  // parallel planes
}

TEST(RecordVector, GrowKeepReleaseAndAccount) {
  threadrec* rec = thread_record();
  int64_t start = rec->allocated_bytes;
  planedvector v;
  v.resize(3);
  EXPECT_EQ(v.len, 3);
  EXPECT_EQ(v.cap, 3);
  EXPECT_EQ(v[3].valid, 0);
  v[2].D0 = 7;
  v.resize(10, 20);
  EXPECT_EQ(v.len, 10);
  EXPECT_EQ(v.cap, 20);
  EXPECT_EQ(v[2].D0, 7);
  EXPECT_EQ(v[15].D0, 0);
  // Indexing starts at 1, so a capacity of 20 takes storage for 21 records.
  EXPECT_EQ(rec->allocated_bytes - start, 21 * static_cast<int64_t>(sizeof(dplane)));
  v.resize(2);  // storage never shrinks
  EXPECT_EQ(v.cap, 20);
  v.release();
  EXPECT_EQ(v.len, 0);
  EXPECT_EQ(v.cap, 0);
  EXPECT_EQ(rec->allocated_bytes, start);

  {
    patchdvector patches;
    patches.resize(1);
    patches[1].set(kO, kX, kY);
    EXPECT_EQ(patches[1].valid, 1);
  }
  EXPECT_EQ(rec->allocated_bytes, start);
}
