// Float data tables: exact at grid points and within single precision of the double tables.
#include "baselib/containers/slintab.h"

#include <gtest/gtest.h>

#include <cmath>

#include "baselib/numerics/dlintab.h"
#include "support/capture_file.h"
#include "support/lintab_fill.h"
#include "support/raised.h"

namespace {

// Curved along all three axes and with an x*y term, so a swapped axis or a lost cross term shows
// up in the results.
double wavy(double x, double y, double z) { return std::sin(x) * 3 + std::cos(0.7 * y) - 0.3 * x * y + z * z * 0.2; }

// The same table in single and double precision, the doubles being the stored floats.
struct twin {
  slintab s;
  dlintab d;
  twin(int dim, bool tri, std::initializer_list<double> xs, std::initializer_list<double> ys,
       std::initializer_list<double> zs)
      : s(tri), d(tri) {
    fill_table(s, dim, xs, ys, zs, wavy);
    // The double table gets wavy rounded to float and widened back, so both tables hold the same
    // node values. Any difference then comes from the arithmetic of the look-up, not from the
    // data.
    fill_table(d, dim, xs, ys, zs, [](double x, double y, double z) { return double(float(wavy(x, y, z))); });
  }
};

// The tolerance is absolute: a scale of 4 allows 8e-6, and the 40 used for curvature allows 8e-5.
void expect_close(double single, double dbl, double scale, const char* what, double x, double y) {
  EXPECT_NEAR(single, dbl, 2e-6 * scale) << what << " at " << x << "," << y;
}

}  // namespace

// The quotient form of the interpolation missed stored values by a unit in the
// last place; grid points now return them exactly in every mode.
TEST(Slintab, GridPointsGiveTheStoredFloatsExactly) {
  for (int dim = 1; dim <= 3; ++dim)
    for (bool tri : {false, true}) {
      slintab t(tri);
      fill_table(t, dim, {0, 0.5, 1.25, 3}, {-1, 0.75, 2}, {0.1, 0.3}, wavy);
      expect_grid_points_exact<slintab, spoint3>(t);
    }
}

TEST(Slintab, LookUpsAgreeWithTheDoubleTable) {
  struct {
    int dim;
    bool tri;
  } kinds[] = {{1, false}, {2, false}, {2, true}, {3, false}};
  for (auto k : kinds) {
    // These coordinates are multiples of 0.25 and exact in float, so the two tables share the same
    // grid as well as the same values.
    twin t(k.dim, k.tri, {0, 0.5, 1.25, 2, 3}, {-1, 0.75, 2, 2.5}, {0, 1, 1.5});
    // The sweep starts below the first node and ends past the last one on x and y, so behaviour
    // outside the grid is compared too. z starts at -0.1, just below its first node.
    for (double x = -0.5; x <= 3.5; x += 0.3)
      for (double y = -1.5; y <= 3; y += 0.35) {
        double z = 0.1 + x * 0.4;
        // Rounded before either look-up, so both tables are asked about the same point.
        float fx = float(x), fy = float(y), fz = float(z);
        expect_close(t.s.linterp(spoint3{fx, fy, fz}), t.d.linterp(dpoint3{fx, fy, fz}), 4, "value", x, y);
        for (int axis = 1; axis <= k.dim; ++axis)
          expect_close(t.s.derivative(spoint3{fx, fy, fz}, axis), t.d.derivative(dpoint3{fx, fy, fz}, axis), 8,
                       "slope", x, y);
        // Three-dimensional tables are left out because curvature raises an error for them, as the
        // next test checks.
        for (int axis = 1; axis <= k.dim && k.dim < 3; ++axis)
          expect_close(t.s.curvature(spoint{fx, fy}, axis), t.d.curvature(dpoint{fx, fy}, axis), 40, "curvature", x,
                       y);
        // local_spacing takes no point, so the value look-ups are repeated to make them the last
        // query on both tables, after the slope and curvature calls.
        t.s.linterp(spoint3{fx, fy, fz});
        t.d.linterp(dpoint3{fx, fy, fz});
        expect_close(t.s.local_spacing(), t.d.local_spacing(), 2, "spacing", x, y);
      }
  }
}

TEST(Slintab, SameFailuresAsTheDoubleTable) {
  slintab t;
  fill_table(t, 2, {0, 1}, {0, 1}, {}, wavy);
  EXPECT_EQ(raised_text([&] { t.derivative(spoint3{0, 0, 0}, 3); }), "WRONG DERIVATIVE");
  // Only dim changes, the two-dimensional data stays; that is enough to reach the dimension check
  // in insert_y.
  t.dim = 1;
  EXPECT_EQ(raised_text([&] { t.insert_y(0.5f, 0.01f); }), "insert_y bad dimension");
  slintab s;
  fill_table(s, 3, {0, 1}, {0, 1}, {0, 1}, wavy);
  EXPECT_EQ(raised_text([&] { s.curvature(spoint{0, 0}, 1); }), "3D Table Curvature not implemented");
  EXPECT_EQ(raised_text([&] { s.merge(t, 0.01f); }), "unimplemented Table Merge");
  s.dim = 5;
  EXPECT_EQ(raised_text([&] { s.linterp(spoint{0, 0}); }), "Illegal Dimensionality");
}

TEST(Slintab, InsertMergeAndPrint) {
  slintab t;
  // Linear in x and in y apart from the x*y term, so bilinear interpolation between nodes
  // reproduces it and inserted nodes can be checked by hand.
  fill_table(t, 2, {0, 1, 3}, {0, 2}, {}, [](double x, double y, double) { return 1 + 2 * x + 3 * y + x * y; });
  slintab more;
  fill_table(more, 2, {0.5, 1.0001, 2}, {1}, {}, wavy);
  t.merge(more, 0.001f);  // 1.0001 lies within 0.001 * 3 of 1
  ASSERT_EQ(t.X.len, 5);
  ASSERT_EQ(t.Y.len, 3);
  EXPECT_EQ(t.linterp(spoint{2, 1}), 1 + 4 + 3 + 2);
  // The merge brings in grid positions, not values: at x = 0.5, y = 1 the result is 5.5 from this
  // table's own function, not the wavy value stored in more.
  EXPECT_EQ(t.F2[2][2], 1 + 1 + 3 + 0.5f);

  // The expected text is built from the parts' own print calls, so this checks their order, titles
  // and layout arguments, not the number format.
  std::string text = capture_file([&](FILE* f) { t.print(f, "S"); });
  std::string x = capture_file([&](FILE* f) { t.X.print(f, "X", 10, 10); });
  std::string y = capture_file([&](FILE* f) { t.Y.print(f, "Y", 10, 10); });
  std::string v = capture_file([&](FILE* f) { t.F2.print(f, "F2", 7, 10); });
  EXPECT_EQ(text, "S" + x + y + v);
}
