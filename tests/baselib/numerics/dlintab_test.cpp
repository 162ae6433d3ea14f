// Linear data tables on 1-, 2- and 3-D grids: values, slopes, curvatures, spacing and editing.
#include "baselib/numerics/dlintab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "support/capture_file.h"
#include "support/lintab_fill.h"
#include "support/raised.h"

namespace {

double bilinear(double x, double y, double) { return 1 + 2 * x + 3 * y + x * y; }
double trilinear(double x, double y, double z) { return 1 + x + 2 * y + 3 * z + x * y * z; }

}  // namespace

TEST(Dlintab, EmptyTableGivesZeroAndFreesEverything) {
  int64_t start = thread_record()->allocated_bytes;
  {
    dlintab t;
    EXPECT_EQ(t.dim, 0);
    EXPECT_EQ(t.xhint, 0);
    EXPECT_EQ(t.triangles, 0);
    EXPECT_EQ(t.linterp(dpoint{1, 2}), 0);
    EXPECT_EQ(t.derivative(dpoint3{1, 2, 3}, 5), 0);
    EXPECT_EQ(t.local_spacing(), 0);
    EXPECT_EQ(dlintab(true).triangles, 1);
    fill_table(t, 3, {0, 1}, {0, 1}, {0, 1}, trilinear);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, start);
}

TEST(Dlintab, OneDimensionalValueSlopeAndCurvature) {
  dlintab t;
  fill_table(t, 1, {0, 1, 3, 6}, {}, {}, [](double x, double, double) { return x == 0 ? 1 : x == 1 ? 3 : x == 3 ? 2 : 8; });
  // D(2) = 2 ((2-3)/2 - (3-1)/1) / 3 = -5/3 and D(3) = 2 ((8-2)/3 - (2-3)/2) / 5 = 1.
  struct {
    double x, value, slope, curvature;
  } cases[] = {
      {-1, 1, 0, 0},    {0, 1, 2, -5.0 / 3}, {0.5, 2, 2, -5.0 / 3}, {1, 3, -0.5, -5.0 / 3},
      {2, 2.5, -0.5, -1.0 / 3}, {3, 2, 2, 1}, {4.5, 5, 2, 1},       {6, 8, 2, 1},
      {7, 8, 0, 0},
  };
  for (auto c : cases) {
    EXPECT_DOUBLE_EQ(t.linterp(dpoint{c.x, 0}), c.value) << c.x;
    EXPECT_DOUBLE_EQ(t.derivative(dpoint3{c.x, 0, 0}, 1), c.slope) << c.x;
    EXPECT_NEAR(t.curvature(dpoint{c.x, 0}, 1), c.curvature, 1e-15) << c.x;
  }
  // The walk goes both ways from the remembered interval.
  EXPECT_EQ(t.linterp(dpoint{5.5, 0}), 7);
  EXPECT_EQ(t.xhint, 3);
  EXPECT_EQ(t.linterp(dpoint{0.25, 0}), 1.5);
  EXPECT_EQ(t.xbrk, 1);
}

// The slope at an interior grid point was that of the interval the walk came
// from, so it changed with the previous look-up, also one on another thread.
TEST(Dlintab, SlopeAtAGridPointDoesNotDependOnThePreviousLookUp) {
  dlintab t;
  fill_table(t, 1, {0, 1, 3, 6}, {}, {}, [](double x, double, double) { return x == 0 ? 1 : x == 1 ? 3 : x == 3 ? 2 : 8; });
  for (double before : {-5.0, 0.5, 2.0, 4.0, 9.0}) {
    t.linterp(dpoint{before, 0});
    EXPECT_EQ(t.derivative(dpoint3{3, 0, 0}, 1), 2) << before;
    t.linterp(dpoint{before, 0});
    EXPECT_EQ(t.derivative(dpoint3{6, 0, 0}, 1), 2) << before;  // the last point keeps the last interval
  }
}

// The quotient form of the interpolation could miss a stored value by a unit in
// the last place; every mode now returns it exactly at the grid points.
TEST(Dlintab, GridPointsGiveTheStoredValuesExactly) {
  auto f = [](double x, double y, double z) { return std::sin(3 * x + 1) / 7 + std::exp(y) / 3 - z / 9; };
  for (int dim = 1; dim <= 3; ++dim)
    for (bool tri : {false, true}) {
      dlintab t(tri);
      fill_table(t, dim, {0, 0.3, 1.1, 1.7, 2.9}, {-0.7, 0.2, 1.3}, {0.1, 0.35}, f);
      expect_grid_points_exact<dlintab, dpoint3>(t);
    }
}

TEST(Dlintab, CurvatureIsContinuousAndExactForAParabola) {
  dlintab t;
  fill_table(t, 1, {0, 0.5, 2, 3, 4.5}, {}, {}, [](double x, double, double) { return x * x; });
  for (double x = -1; x <= 5.5; x += 0.125) {
    double k = t.curvature(dpoint{x, 0}, 1);
    EXPECT_NEAR(k, x < 0 || x > 4.5 ? 0 : 2, 1e-12) << x;
  }
  // Two coordinates carry no curvature and one spacing.
  dlintab line;
  fill_table(line, 1, {1, 4}, {}, {}, [](double x, double, double) { return 2 * x; });
  EXPECT_EQ(line.curvature(dpoint{2, 0}, 1), 0);
  line.linterp(dpoint{2, 0});
  EXPECT_EQ(line.local_spacing(), 3);
}

TEST(Dlintab, LocalSpacingInterpolatesIntervalLengthsBetweenMidpoints) {
  dlintab t;
  fill_table(t, 1, {0, 1, 3, 6}, {}, {}, [](double x, double, double) { return x; });
  // Lengths 1, 2, 3 at the midpoints 0.5, 2, 4.5.
  struct {
    double x, spacing;
  } cases[] = {{-5, 1}, {0.2, 1}, {1.25, 1.5}, {2.5, 2.2}, {4, 2.8}, {5, 3}, {10, 3}};
  for (auto c : cases) {
    t.linterp(dpoint{c.x, 0});
    EXPECT_NEAR(t.local_spacing(), c.spacing, 1e-15) << c.x;
  }
  dlintab p;
  fill_table(p, 2, {0, 1, 3, 6}, {0, 4, 8}, {}, bilinear);
  p.linterp(dpoint{5, 1});
  EXPECT_DOUBLE_EQ(p.local_spacing(), (3 + 4) / 2.0);
}

TEST(Dlintab, BilinearTableReproducesABilinearFunction) {
  dlintab t;
  fill_table(t, 2, {0, 1, 2}, {0, 2, 3}, {}, bilinear);
  for (double x : {0.0, 0.25, 1.0, 1.5, 2.0})
    for (double y : {0.0, 0.5, 2.0, 2.75, 3.0}) {
      EXPECT_DOUBLE_EQ(t.linterp(dpoint{x, y}), bilinear(x, y, 0)) << x << "," << y;
      EXPECT_DOUBLE_EQ(t.derivative(dpoint3{x, y, 0}, 2), 3 + x) << x << "," << y;
      if (x > 0 && x < 2) {
        EXPECT_DOUBLE_EQ(t.derivative(dpoint3{x, y, 0}, 1), 2 + y) << x << "," << y;
      }
    }
  // Beyond the last x the last column still interpolates in y; the x slope is 0.
  EXPECT_DOUBLE_EQ(t.linterp(dpoint{5, 1}), bilinear(2, 1, 0));
  EXPECT_EQ(t.derivative(dpoint3{5, 1, 0}, 1), 0);
  EXPECT_DOUBLE_EQ(t.derivative(dpoint3{5, 1, 0}, 2), 5);
  // Beyond the y ends: the end row, with its own x slope and no y slope.
  EXPECT_DOUBLE_EQ(t.linterp(dpoint{0.5, -4}), bilinear(0.5, 0, 0));
  EXPECT_DOUBLE_EQ(t.derivative(dpoint3{0.5, 9, 0}, 1), 2 + 3);
  EXPECT_EQ(t.derivative(dpoint3{0.5, 9, 0}, 2), 0);
}

TEST(Dlintab, TwoDimensionalCurvatureAlongEachAxis) {
  dlintab t;
  fill_table(t, 2, {0, 1, 2.5, 3}, {0, 1, 3, 4}, {}, [](double x, double y, double) { return x * x + 3 * y * y + x * y; });
  for (double x : {0.5, 1.5, 2.75})
    for (double y : {0.5, 2.0, 3.5}) {
      EXPECT_NEAR(t.curvature(dpoint{x, y}, 1), 2, 1e-12);
      EXPECT_NEAR(t.curvature(dpoint{x, y}, 2), 6, 1e-12);
    }
  EXPECT_EQ(t.curvature(dpoint{0.5, 7}, 2), 0);
  EXPECT_NEAR(t.curvature(dpoint{0.5, 7}, 1), 2, 1e-12);  // the last row
}

TEST(Dlintab, TriangleModeCentreIsTheCornerMeanAndEdgesAreLinear) {
  dlintab t(true);
  // One cell with corners e = 0, f = 0, g = 0, h = 4.
  fill_table(t, 2, {0, 2}, {0, 1}, {}, [](double x, double y, double) { return x == 0 && y == 1 ? 4 : 0; });
  EXPECT_EQ(t.linterp(dpoint{1, 0.5}), 1);  // (0 + 0 + 0 + 4) / 4
  EXPECT_EQ(t.linterp(dpoint{0, 0.25}), 1);  // left edge, a quarter from e to h
  EXPECT_EQ(t.linterp(dpoint{0.5, 1}), 3);   // top edge, a quarter from h to g
  EXPECT_EQ(t.linterp(dpoint{1, 0}), 0);
  // Inside the left triangle: c + (1/2 - b)(e - h) + (a - 1/2)(2c - e - h).
  EXPECT_DOUBLE_EQ(t.linterp(dpoint{0.4, 0.5}), 1 + 0 + (0.2 - 0.5) * (2 - 4));
  EXPECT_DOUBLE_EQ(t.derivative(dpoint3{0.4, 0.5, 0}, 1), (2 - 4) / 2.0);
  EXPECT_DOUBLE_EQ(t.derivative(dpoint3{0.4, 0.5, 0}, 2), 4);
  // Beyond x the value follows the end column, but both slopes are 0.
  EXPECT_EQ(t.linterp(dpoint{3, 0.5}), 0);
  EXPECT_EQ(t.linterp(dpoint{-1, 0.5}), 2);
  EXPECT_EQ(t.derivative(dpoint3{-1, 0.5, 0}, 1), 0);
  EXPECT_EQ(t.derivative(dpoint3{-1, 0.5, 0}, 2), 0);

  // A plane is reproduced on every triangle, with its gradient.
  dlintab p(true);
  auto plane = [](double x, double y, double) { return 1 + 2 * x + 3 * y; };
  fill_table(p, 2, {0, 1, 3}, {0, 2, 3}, {}, plane);
  for (double x : {0.1, 0.5, 0.9, 2.5})
    for (double y : {0.1, 1.0, 1.9, 2.5}) {
      EXPECT_NEAR(p.linterp(dpoint{x, y}), plane(x, y, 0), 1e-13);
      EXPECT_NEAR(p.derivative(dpoint3{x, y, 0}, 1), 2, 1e-13);
      EXPECT_NEAR(p.derivative(dpoint3{x, y, 0}, 2), 3, 1e-13);
    }
}

TEST(Dlintab, TrilinearTableWithZSlopes) {
  dlintab t;
  fill_table(t, 3, {0, 1, 2}, {0, 1, 3}, {0, 2, 3}, trilinear);
  for (double x : {0.0, 0.5, 1.5})
    for (double y : {0.25, 2.0})
      for (double z : {0.0, 1.0, 2.5, 3.0}) {
        EXPECT_DOUBLE_EQ(t.linterp(dpoint3{x, y, z}), trilinear(x, y, z));
        EXPECT_DOUBLE_EQ(t.derivative(dpoint3{x, y, z}, 3), 3 + x * y);
        EXPECT_DOUBLE_EQ(t.derivative(dpoint3{x, y, z}, 2), 2 + x * z);
        if (x > 0) {
          EXPECT_DOUBLE_EQ(t.derivative(dpoint3{x, y, z}, 1), 1 + y * z);
        }
      }
  // Beyond z: the end plane, bilinear, with no z slope.
  EXPECT_DOUBLE_EQ(t.linterp(dpoint3{0.5, 2, 9}), trilinear(0.5, 2, 3));
  EXPECT_EQ(t.derivative(dpoint3{0.5, 2, 9}, 3), 0);
  EXPECT_DOUBLE_EQ(t.derivative(dpoint3{0.5, 2, -1}, 1), 1);
  EXPECT_DOUBLE_EQ(t.local_spacing(), 1);
}

TEST(Dlintab, MisuseIsReportedAndChangesNothing) {
  dlintab t;
  fill_table(t, 2, {0, 1}, {0, 1}, {}, bilinear);
  EXPECT_EQ(raised_text([&] { t.derivative(dpoint3{0, 0, 0}, 3); }), "WRONG DERIVATIVE");
  EXPECT_EQ(raised_text([&] { t.curvature(dpoint{0, 0}, 3); }), "WRONG DERIVATIVE");
  EXPECT_EQ(raised_text([&] { t.derivative(dpoint3{0, 0, 0}, 0); }), "WRONG DERIVATIVE");
  t.dim = 1;
  EXPECT_EQ(raised_text([&] { t.insert_y(0.5, 0.01); }), "insert_y bad dimension");
  EXPECT_EQ(t.Y.len, 2);
  t.dim = 4;
  EXPECT_EQ(raised_text([&] { t.linterp(dpoint{0, 0}); }), "Illegal Dimensionality");
  EXPECT_EQ(raised_text([&] { t.derivative(dpoint3{0, 0, 0}, 1); }), "Illegal Dimensionality");
  EXPECT_EQ(raised_text([&] { t.curvature(dpoint{0, 0}, 1); }), "Illegal Dimensionality");

  dlintab s;
  fill_table(s, 3, {0, 1}, {0, 1}, {0, 1}, trilinear);
  EXPECT_EQ(raised_text([&] { s.curvature(dpoint{0, 0}, 1); }), "3D Table Curvature not implemented");
  EXPECT_EQ(raised_text([&] { s.curvature(dpoint{0, 0}, 4); }), "WRONG DERIVATIVE");
  dlintab other;
  fill_table(other, 3, {0.5, 2}, {0, 1}, {0, 1}, trilinear);
  EXPECT_EQ(raised_text([&] { s.merge(other, 0.01); }), "unimplemented Table Merge");
  EXPECT_EQ(s.X.len, 2);
}

TEST(Dlintab, InsertedCoordinatesKeepTheInterpolatedFunction) {
  dlintab t;
  auto f = [](double x, double y, double) { return x * x - y * y * y + 2 * x * y; };
  fill_table(t, 2, {0, 1, 3}, {0, 2, 5}, {}, f);
  dlintab before;
  before.copy(t);
  EXPECT_EQ(before.dim, 2);

  t.insert_x(0.001, 0.01);  // within 0.01 * 3 of x = 0
  EXPECT_EQ(t.X.len, 3);
  t.insert_x(2, 0.01);
  t.insert_x(4, 0.01);  // beyond the end: appended with the end values
  t.insert_y(1, 0.01);
  t.insert_y(-1, 0.01);
  ASSERT_EQ(t.X.len, 5);
  ASSERT_EQ(t.Y.len, 5);
  EXPECT_EQ(t.X[4], 3);
  EXPECT_EQ(t.X[5], 4);
  EXPECT_EQ(t.Y[1], -1);
  EXPECT_EQ(t.Y[3], 1);
  for (int j = 1; j <= 5; ++j) ASSERT_EQ(t.F2[j].len, 5);
  for (double x = -0.5; x <= 4.5; x += 0.25)
    for (double y = -1.5; y <= 5.5; y += 0.25)
      EXPECT_NEAR(t.linterp(dpoint{x, y}), before.linterp(dpoint{x, y}), 1e-12) << x << "," << y;

  dlintab line;
  fill_table(line, 1, {0, 2}, {}, {}, [](double x, double, double) { return 3 * x; });
  dlintab more;
  fill_table(more, 1, {-1, 0, 0.5, 1.5}, {}, {}, [](double x, double, double) { return x; });
  line.merge(more, 0.1);
  ASSERT_EQ(line.X.len, 5);
  EXPECT_EQ(line.F1[1], 0);  // below the axis: the end value
  EXPECT_EQ(line.F1[3], 1.5);
  EXPECT_EQ(line.F1[4], 4.5);
}

// A coordinate already on the axis was inserted again under tolerance 0, leaving
// an interval of zero length whose look-ups divided 0 by 0.
TEST(Dlintab, ExactCoordinateIsNeverInsertedTwice) {
  dlintab t;
  fill_table(t, 2, {0, 1, 2}, {0, 1}, {}, bilinear);
  t.merge(t, 0);
  t.insert_x(1, 0);
  t.insert_y(1, 0);
  EXPECT_EQ(t.X.len, 3);
  EXPECT_EQ(t.Y.len, 2);
  EXPECT_EQ(t.linterp(dpoint{1, 0.5}), bilinear(1, 0.5, 0));
}

TEST(Dlintab, ThreeDimensionalInsertExtendsEveryRow) {
  dlintab t;
  fill_table(t, 3, {0, 2}, {0, 1}, {0, 1}, trilinear);
  t.insert_x(1, 0.01);
  ASSERT_EQ(t.X.len, 3);
  for (int l = 1; l <= 2; ++l)
    for (int j = 1; j <= 2; ++j) ASSERT_EQ(t.F3[l][j].len, 3);
  EXPECT_DOUBLE_EQ(t.linterp(dpoint3{1.5, 0.5, 0.5}), trilinear(1.5, 0.5, 0.5));
}

TEST(Dlintab, SizeCopyAndPrint) {
  dlintab t;
  t.dim = 2;
  set_axis(t.X, {1, 2, 3});
  set_axis(t.Y, {1, 2});
  t.size_values(3, 2, 0);
  ASSERT_EQ(t.F2.len, 2);
  EXPECT_EQ(t.F2[2].len, 3);
  t.F2[2][3] = 7;
  t.size_values(4, 2, 0);  // existing values kept, new ones 0
  EXPECT_EQ(t.F2[2][3], 7);
  EXPECT_EQ(t.F2[2][4], 0);

  std::string text = capture_file([&](FILE* f) { t.print(f, "T"); });
  std::string x = capture_file([&](FILE* f) { t.X.print(f, "X", 10, 10); });
  std::string y = capture_file([&](FILE* f) { t.Y.print(f, "Y", 10, 10); });
  std::string v = capture_file([&](FILE* f) { t.F2.print(f, "F2", 12, 10); });
  EXPECT_EQ(text, "T" + x + y + v);

  dlintab c;
  fill_table(c, 3, {0, 1}, {0, 1}, {5, 6}, trilinear);
  text = capture_file([&](FILE* f) { c.print(f, "C"); });
  std::string z = capture_file([&](FILE* f) { c.Z.print(f, "Z", 10, 10); });
  EXPECT_NE(text.find(z), std::string::npos);

  c.dim = 0;
  EXPECT_EQ(capture_file([&](FILE* f) { c.print(f, "E\n"); }), "E\nILLEGAL TABLE DIMENSION 0\n");
}

TEST(Dlintab, ConcurrentLookUpsGiveTheSingleThreadedResults) {
  dlintab t;
  t.dim = 1;
  for (int i = 1; i <= 2000; ++i) t.X.push(i * 0.5);
  t.size_values(t.X.len, 0, 0);
  for (int i = 1; i <= t.X.len; ++i) t.F1[i] = std::sin(t.X[i]);
  // Each thread checks the shared table against a private copy of its own.
  dlintab ref_a, ref_b;
  ref_a.copy(t);
  ref_b.copy(t);
  bool ok_a = true, ok_b = true;
  std::thread a([&] {
    for (int k = 0; k < 20000; ++k) {
      double x = 3 + (k % 97) * 0.37;
      if (t.linterp(dpoint{x, 0}) != ref_a.linterp(dpoint{x, 0})) ok_a = false;
    }
  });
  std::thread b([&] {
    for (int k = 0; k < 20000; ++k) {
      double x = 900 - (k % 89) * 0.41;
      if (t.derivative(dpoint3{x, 0, 0}, 1) != ref_b.derivative(dpoint3{x, 0, 0}, 1)) ok_b = false;
    }
  });
  a.join();
  b.join();
  EXPECT_TRUE(ok_a);
  EXPECT_TRUE(ok_b);
}
