// Affine transforms: rotations, scaling, composition, inversion, frames, projection and printing.
#include "baselib/numerics/drotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/capture_file.h"
#include "support/point_values.h"

namespace {

// Builds affine transforms step by step and checks where they send points. Each step acts on the
// result of the steps before it, so their order counts, and the tests start from identity(). The
// sample mixes a shift, uneven scaling and three turns, so its inverse is more than a transpose.
// In project, x and z form the picture and y is the depth.
drotation sample_transform() {
  drotation r;
  r.identity();
  r.translate(1, -2, 3);
  r.scale(2, 0.5, 3);
  r.rotate_z(0.3);
  r.rotate_x(-1.1);
  r.rotate_y(0.7);
  return r;
}

}  // namespace

TEST(Drotation, IdentityProjectsOrthographically) {
  drotation r;
  EXPECT_EQ(r.d, 0);
  r.identity();
  dpoint q;
  // The return value is depth + d. identity() sets d to 1e6, so at y = 0 the factor is exactly 1.
  EXPECT_EQ(r.project(q, dpoint3{3, 0, -4}), 1e6);
  EXPECT_EQ(q.x, 3);
  EXPECT_EQ(q.y, -4);
}

TEST(Drotation, Rotations) {
  drotation r;
  r.identity();
  // A positive angle turns against the right-hand rule: a quarter turn about z takes +x to -y.
  r.rotate_z(std::numbers::pi / 2);
  dpoint3 q;
  r.apply(q, dpoint3{1, 0, 0});
  expect_point(q, 0, -1, 0);
  r.apply(q, dpoint3{0, 1, 0});
  expect_point(q, 1, 0, 0);

  r.identity();
  r.rotate_x(std::numbers::pi / 2);
  r.apply(q, dpoint3{0, 1, 0});
  expect_point(q, 0, 0, -1);
  r.identity();
  r.rotate_y(std::numbers::pi / 2);
  r.apply(q, dpoint3{1, 0, 0});
  expect_point(q, 0, 0, 1);

  // The direction forms equal the angle forms.
  const double a = 3, b = 4, angle_xz = std::atan2(b, a), angle_y = std::atan2(a, b);
  for (int axis = 0; axis < 3; ++axis) {
    drotation by_angle = sample_transform(), by_direction = sample_transform();
    if (axis == 0) {
      by_angle.rotate_x(angle_xz);
      by_direction.rotate_x(a, b);
    } else if (axis == 1) {
      // rotate_y takes its pair the other way round: a = 3 gives the sine 0.6 and b = 4 the cosine
      // 0.8, while the x and z forms take the sine from b.
      by_angle.rotate_y(angle_y);
      by_direction.rotate_y(a, b);
    } else {
      by_angle.rotate_z(angle_xz);
      by_direction.rotate_z(a, b);
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(by_angle.m[i][j], by_direction.m[i][j], 1e-14);
  }
}

TEST(Drotation, TranslateScaleAndShear) {
  drotation r;
  r.identity();
  // translate subtracts its arguments and scale acts after it: (1 - 1) * 2 = 0, (1 - 2) * 3 = -3
  // and (1 - 3) * 4 = -8.
  r.translate(1, 2, 3);
  r.scale(2, 3, 4);
  dpoint3 q;
  r.apply(q, dpoint3{1, 1, 1});
  expect_point(q, 0, -3, -8);
  r.identity();
  r.shear_x(0);
  r.apply(q, dpoint3{1, 2, 3});
  expect_point(q, 3, 2, 3);
  r.identity();
  r.shear_y(0);
  r.apply(q, dpoint3{1, 2, 3});
  expect_point(q, 1, 3, 3);
}

TEST(Drotation, InvertAndCompose) {
  drotation r = sample_transform(), inv;
  ASSERT_EQ(inv.invert(r), 1);
  EXPECT_EQ(inv.d, r.d);
  const dpoint3 p{0.3, -1.7, 2.2};
  dpoint3 q, back;
  r.apply(q, p);
  inv.apply(back, q);
  expect_point(back, p.x, p.y, p.z);

  drotation both = r;
  both.compose(inv);  // r after its inverse
  both.apply(back, p);
  expect_point(back, p.x, p.y, p.z);

  drotation self = r;
  // Source and target are the same object, so invert must not overwrite entries it still has to
  // read.
  ASSERT_EQ(self.invert(self), 1);  // in place
  self.apply(back, q);
  expect_point(back, p.x, p.y, p.z);

  drotation singular;
  singular.identity();
  singular.scale(1, 0, 1);
  // Starting as a copy of r, target shows that a refused inversion leaves its entries untouched.
  drotation target = r;
  EXPECT_EQ(target.invert(singular), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(target.m[i][j], r.m[i][j]);
}

TEST(Drotation, Frames) {
  const dpoint3 p1{1, 1, 1}, p2{3, 1, 1}, p3{1, 4, 1}, p4{1, 1, 5};
  drotation f;
  // The last two arguments divide the edges: (2,0,0) / 2 and (0,3,0) / 3 become the first two
  // axes, with p1 as the origin.
  f.frame3(p1, p2, p3, 2, 3);
  dpoint3 q;
  f.apply(q, dpoint3{1, 1, 0});  // the scaled edges are the unit axes here
  expect_point(q, 2, 2, 1);
  f.apply(q, dpoint3{0, 0, 1});
  expect_point(q, 1, 1, 7);  // (p2 - p1) x (p3 - p1) = (0, 0, 6)

  f.frame4(p1, p2, p3, p4, 1, 1, 1);
  f.apply(q, dpoint3{1, 1, 1});
  expect_point(q, 3, 4, 5);
  drotation inv;
  ASSERT_EQ(inv.inverse_frame4(p1, p2, p3, p4, 1, 1, 1), 1);
  inv.apply(q, dpoint3{3, 4, 5});
  expect_point(q, 1, 1, 1);
  // Using p2 twice makes two edges equal, so the frame is flat and has no inverse.
  EXPECT_EQ(inv.inverse_frame4(p1, p2, p2, p4, 1, 1, 1), 0);
}

TEST(Drotation, PerspectiveFactor) {
  drotation r;
  r.identity();
  r.d = 10;
  r.u = 1;
  dpoint q;
  // The picture shrinks about u = 1 in x: 1 + (3 - 1) * 10 / 20 = 2. In z it shrinks about 0: 4 *
  // 10 / 20 = 2.
  EXPECT_EQ(r.project(q, dpoint3{3, 10, 4}), 20);  // factor 1/2 about the offset
  EXPECT_EQ(q.x, 2);
  EXPECT_EQ(q.y, 2);
  EXPECT_EQ(r.project(q, dpoint3{3, -30, 4}), -20);  // behind the eye: factor 1
  EXPECT_EQ(q.x, 3);
  EXPECT_EQ(q.y, 4);
}

TEST(Drotation, Print) {
  drotation r;
  r.identity();
  std::string text = capture_file([&](FILE* f) { r.print(f, "WARP TO"); });
  EXPECT_EQ(text,
            "WARP TO\n"
            "1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 \n"
            "0.000000e+00 1.000000e+00 0.000000e+00 0.000000e+00 \n"
            "0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00 \n"
            "1.000000e+06 0.000000e+00 0.000000e+00 0.000000e+00 \n");
  EXPECT_EQ(capture_file([&](FILE* f) { r.print(f, nullptr); }).substr(0, 2), "\n1");
}
