// Locators: placement and inversion of straight and curved maps in both orientations,
// exact coordinates on triangle sides, cell measures, normals and locator vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "baselib/runtime/threadrec.h"
#include "engine/expr/locator.h"
#include "engine/expr/locvector.h"
#include "support/raised.h"
#include "tests/engine/expr/fem_cells.h"

namespace {

class Locators : public ::testing::Test {
 protected:
  void SetUp() override { fem_tables(); }
  std::mt19937 gen{1313};
  element e;
  locator loc;
};

double sum_squares(const lcoords& l) { return l.L[0] * l.L[0] + l.L[1] * l.L[1] + l.L[2] * l.L[2] + l.L[3] * l.L[3]; }

// Straight cells of each dimension in both orientations.
struct straight_case {
  const char* name;
  int basis;
  std::vector<dpoint3> vertices;
};

const straight_case kStraight[] = {
    {"line left to right", lin2, {{-0.5, 0, 0}, {2.0, 0, 0}}},
    {"line right to left", lin2, {{2.0, 0, 0}, {-0.5, 0, 0}}},
    {"lin3 right to left", lin3, {{1.5, 0, 0}, {0.25, 0, 0}}},
    {"triangle", tri3, {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}}},
    {"clockwise triangle", tri3, {{0.1, 0.2, 0}, {0.5, 1.1, 0}, {1.3, 0.4, 0}}},
    {"tet10 with straight edges", tet10, {{0.1, 1.0, 0.2}, {1.2, 0.1, 0.0}, {0.0, 0.2, 1.1}, {0.1, 0.0, 0.1}}},
    {"inverted tetrahedron", tet4, {{1.2, 0.1, 0.0}, {0.1, 1.0, 0.2}, {0.0, 0.2, 1.1}, {0.1, 0.0, 0.1}}},
};

TEST_F(Locators, LocateInvertsLocalizeOnStraightCells) {
  for (const straight_case& c : kStraight) {
    straight_cell(e, c.basis, c.vertices);
    loc.set_element(e);
    int dim = e.dim;
    for (int trial = 0; trial < 10; ++trial) {
      // Points inside and, from trial 5 on, outside the cell.
      lcoords want = random_local(gen, dim);
      if (trial >= 5) {
        want.L[0] += 1.2;
        want.L[dim] -= 1.2;
      }
      loc.localize(want);
      dpoint3 p = loc.point;
      EXPECT_EQ(loc.locate(p), 0) << c.name;
      // The triangle's coordinates pass through single precision (see the side test).
      double tol = e.xbasis == tri3 ? 2.5e-7 : 1e-12;
      for (int k = 0; k <= dim; ++k) EXPECT_NEAR(loc.local.L[k], want.L[k], tol) << c.name << " L" << k + 1;
      if (trial >= 5) {
        EXPECT_LT(loc.local.L[dim], 0) << c.name;
      }
      loc.localize(loc.local);
      EXPECT_NEAR(distance(loc.point, p), 0, 4 * tol) << c.name;
    }
  }
}

TEST_F(Locators, GradientsInvertTheJacobianInEitherOrientation) {
  for (const straight_case& c : kStraight) {
    straight_cell(e, c.basis, c.vertices);
    loc.set_element(e);
    loc.localize(random_local(gen, e.dim));
    int dim = e.dim;
    for (int k = 0; k < dim; ++k)
      for (int m = 0; m < dim; ++m) {
        double s = loc.jac[0][k] * loc.grad[m].x + loc.jac[1][k] * loc.grad[m].y + loc.jac[2][k] * loc.grad[m].z;
        EXPECT_NEAR(s, k == m ? 1.0 : 0.0, 1e-12) << c.name << " " << k << m;
      }
    // The orientation shows in det and measure only (always positive along a line).
    double factor = dim == 1 ? 1 : dim == 2 ? 2 : 6;
    EXPECT_NEAR(loc.measure * factor, loc.det, 1e-15) << c.name;
    EXPECT_NEAR(loc.measure, loc.cell_measure(dim), 1e-12) << c.name;
  }
}

TEST_F(Locators, ClockwiseTriangleHasNegativeMeasureAndTrueGradients) {
  straight_cell(e, tri3, {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}});
  loc.set_element(e);
  loc.localize(centroid_coords[2]);
  EXPECT_DOUBLE_EQ(loc.det, -4);
  EXPECT_DOUBLE_EQ(loc.measure, -2);
  // L2 grows towards (0, 2), L3 towards (2, 0).
  EXPECT_DOUBLE_EQ(loc.grad[1].y, 0.5);
  EXPECT_DOUBLE_EQ(loc.grad[1].x, 0);
  EXPECT_DOUBLE_EQ(loc.grad[0].x, -0.5);
  EXPECT_DOUBLE_EQ(loc.grad[0].y, -0.5);
}

TEST_F(Locators, RightToLeftLineGivesDerivativesAndPositionsOfTheRightSign) {
  element line(lin2);
  fill_cell(line, lin2, {{3, 0, 0}, {1, 0, 0}});
  locator l(line);
  dvector x(2, 0);
  x[1] = 3;
  x[2] = 1;
  l.localize(lcoords{{0.25, 0.75, 0, 0}});
  EXPECT_DOUBLE_EQ(l.point.x, 1.5);
  EXPECT_DOUBLE_EQ(l.deriv_x(x), 1);
  EXPECT_DOUBLE_EQ(l.det, 2);
  l.locate(dpoint3{2.5, 0, 0});
  EXPECT_DOUBLE_EQ(l.local.L[0], 0.75);
}

TEST_F(Locators, TriangleVerticesAndSidesLocateExactly) {
  // Coordinates whose arithmetic leaves remainders of the order of 1e-17.
  std::vector<dpoint3> v = {{0.1, 0.7, 0}, {1.3, 0.3, 0}, {0.6, 1.9, 0}};
  straight_cell(e, tri3, v);
  loc.set_element(e);
  for (int k = 0; k < 3; ++k) {
    loc.locate(v[k]);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(loc.local.L[j], j == k ? 1.0 : 0.0) << "vertex " << k + 1;
  }
  // Points on side 1 (from vertex 2 to vertex 3).
  for (double t : {0.1, 1.0 / 3, 0.7, 0.9}) {
    loc.locate(dpoint{v[1].x + t * (v[2].x - v[1].x), v[1].y + t * (v[2].y - v[1].y)});
    EXPECT_EQ(loc.local.L[0], 0.0) << t;
  }
}

// A tri6 cell whose side 2-3 bulges outward, and a tet10 whose edge 2-3 does.
struct curved_case {
  const char* name;
  int basis;
  std::vector<dpoint3> vertices;
  int bulging_node;
  dpoint3 bulge;
  lcoords in_bulge;  // beyond the straight side, inside the curved one
};

const curved_case kCurved[] = {
    {"tri6", tri6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 4, {0.2, 0.2, 0}, {{0.02, 0.5, 0.48, 0}}},
    {"tet10", tet10, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}}, 5, {0.2, 0, 0.2}, {{0.01, 0.49, 0.48, 0.02}}},
};

TEST_F(Locators, CurvedCellsLocatePointsInTheirBulges) {
  for (const curved_case& c : kCurved) {
    e.set_basis(c.basis);
    std::vector<dpoint3> pos = straight_nodes(c.basis, c.vertices);
    pos[c.bulging_node - 1] = pos[c.bulging_node - 1] + c.bulge;
    fill_cell(e, c.basis, pos);
    loc.set_element(e);
    loc.localize(c.in_bulge);
    dpoint3 p = loc.point;
    // Outside the straight cell of the same vertices...
    element flat(c.basis);
    fill_cell(flat, basisinfo.linear_basis[c.basis], straight_nodes(c.basis, c.vertices));
    locator fl(flat);
    fl.locate(p);
    EXPECT_LT(*std::min_element(fl.local.L, fl.local.L + e.dim + 1), 0) << c.name;
    // ...but inside the curved one.
    int iterations = loc.locate(p);
    EXPECT_GT(iterations, 0) << c.name;
    for (int k = 0; k <= e.dim; ++k) {
      EXPECT_GE(loc.local.L[k], -1e-6) << c.name;
      EXPECT_LE(loc.local.L[k], 1 + 1e-6) << c.name;
      EXPECT_NEAR(loc.local.L[k], c.in_bulge.L[k], 1e-6) << c.name;
    }
    // The iteration stops once its step is below 1e-6.
    lcoords found = loc.local;
    loc.localize(found);
    EXPECT_NEAR(distance(loc.point, p), 0, 1e-6) << c.name;

    // A far point stops once the coordinates run away.
    loc.locate(dpoint3{400, 500, e.dim == 3 ? 300.0 : 0.0});
    EXPECT_GE(sum_squares(loc.local), 100) << c.name;
  }
}

// A locator placed at one local point in cell after cell, as at a quadrature point,
// agrees to the last bit with a fresh one in each: another basis, another geometric
// map or other positions make it take its tables anew.
TEST_F(Locators, PlacedAgainInAnotherCellAgreesWithAFreshLocator) {
  struct cell_case {
    const char* name;
    int basis;
    int alt;  // second basis, as the error estimate uses
    std::vector<dpoint3> vertices;
    bool curved;
  };
  const cell_case cells[] = {
      {"straight tri6", tri6, trierr, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false},
      {"curved tri6", tri6, trierr, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
      {"tri3 elsewhere", tri3, trierr3, {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}}, false},
      {"straight tri6 elsewhere", tri6, trierr3, {{0.1, 0.2, 0}, {1.3, 0.4, 0}, {0.5, 1.1, 0}}, false},
      {"tet10", tet10, teterr, {{0.1, 1.0, 0.2}, {1.2, 0.1, 0.0}, {0.0, 0.2, 1.1}, {0.1, 0.0, 0.1}}, true},
      {"tri6 again", tri6, trierr, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
  };
  const lcoords at{{0.2, 0.3, 0.5, 0}}, at3{{0.2, 0.3, 0.1, 0.4}};
  for (const cell_case& c : cells) {
    e.set_basis(c.basis);
    std::vector<dpoint3> pos = straight_nodes(c.basis, c.vertices);
    if (c.curved) pos.back() = pos.back() + dpoint3{0.05, -0.03, 0.02};
    fill_cell(e, c.curved ? c.basis : basisinfo.linear_basis[c.basis], pos);
    const lcoords& l = e.dim == 3 ? at3 : at;
    element own(c.basis);
    fill_cell(own, e.xbasis, pos);
    locator fresh(own);
    for (locator* x : {&loc, &fresh}) {
      x->set_element(x == &loc ? e : own);
      x->localize(l);
      x->eval_basis();
      x->eval_gradients();
      x->eval_basis_as(c.alt);
    }
    auto same_point = [&](const dpoint3& a, const dpoint3& b, const char* what) {
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << c.name << " " << what;
    };
    same_point(loc.point, fresh.point, "point");
    EXPECT_EQ(loc.det, fresh.det) << c.name;
    for (int k = 0; k < 4; ++k) same_point(loc.grad[k], fresh.grad[k], "gradient");
    auto same = [&](const dvector& a, const dvector& b, const char* what) {
      ASSERT_EQ(a.length(), b.length()) << c.name << " " << what;
      for (int i = 1; i <= a.length(); ++i) EXPECT_EQ(a[i], b[i]) << c.name << " " << what << i;
    };
    same(loc.values, fresh.values, "values");
    same(loc.kx, fresh.kx, "kx");
    same(loc.ky, fresh.ky, "ky");
    same(loc.altvalues, fresh.altvalues, "error basis");
    same(loc.altkx, fresh.altkx, "error basis kx");
  }
}

// In a straight cell the map is affine: a point placed by copying the first point's
// Jacobian has, to the last bit, what placing it afresh gives.
TEST_F(Locators, AffinePlacementInStraightCellsEqualsAFreshOne) {
  for (const straight_case& c : kStraight) {
    straight_cell(e, c.basis, c.vertices);
    if (!locator::affine(e.xbasis)) continue;
    locator first(e), copied(e), fresh(e);
    first.localize(random_local(gen, e.dim));
    const lcoords at = random_local(gen, e.dim);
    copied.localize_affine(at, first);
    fresh.localize(at);
    EXPECT_TRUE(copied.point.x == fresh.point.x && copied.point.y == fresh.point.y && copied.point.z == fresh.point.z)
        << c.name;
    EXPECT_EQ(copied.det, fresh.det) << c.name;
    EXPECT_EQ(copied.measure, fresh.measure) << c.name;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(copied.jac[r][k], fresh.jac[r][k]) << c.name;
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(copied.grad[k].x == fresh.grad[k].x && copied.grad[k].y == fresh.grad[k].y &&
                  copied.grad[k].z == fresh.grad[k].z)
          << c.name;
  }
}

TEST_F(Locators, CellMeasures) {
  // One side of the unit triangle pushed out by a at its middle: a parabolic
  // segment of area 2/3 chord x sagitta = 4a/3 is added.
  const double a = 0.15;
  std::vector<dpoint3> pos = straight_nodes(tri6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  pos[3] = pos[3] + dpoint3{a, a, 0};
  e.set_basis(tri6);
  fill_cell(e, tri6, pos);
  loc.set_element(e);
  EXPECT_NEAR(loc.cell_measure(2), 0.5 + 4 * a / 3, 1e-14);

  std::vector<dpoint3> tet = {{0.1, 1.0, 0.2}, {1.2, 0.1, 0.0}, {0.0, 0.2, 1.1}, {0.1, 0.0, 0.1}};
  straight_cell(e, tet10, tet);
  e.xbasis = tet10;  // the curved geometric basis over straight edges
  e.xnodes = 10;
  loc.set_element(e);
  double curved_way = loc.cell_measure(3);
  straight_cell(e, tet4, tet);
  loc.set_element(e);
  EXPECT_NEAR(curved_way, loc.cell_measure(3), 1e-15);
  EXPECT_NEAR(curved_way, e.volume(), 1e-15);

  e.set_basis(tri10);
  loc.set_element(e);
  EXPECT_NE(raised_text([&] { loc.cell_measure(2); }).find("CELL_AREA BAD xbasis=7"), std::string::npos);
}

TEST_F(Locators, NormalsAndTangents) {
  straight_cell(e, tri3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  loc.set_element(e);
  loc.localize(lcoords{{0, 0.5, 0.5, 0}});
  loc.side = 1;
  EXPECT_EQ(loc.face_normal(), 1);
  EXPECT_NEAR(loc.normal.x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(loc.normal.y, std::sqrt(0.5), 1e-15);
  EXPECT_EQ(loc.edge_tangent(), 1);
  EXPECT_NEAR(dot(loc.tangent, loc.normal), 0, 1e-15);
  EXPECT_NEAR(loc.tangent.magnitude(), 1, 1e-15);

  loc.side = 0;
  loc.on_boundary = 1;
  EXPECT_EQ(loc.face_normal(), 1);
  EXPECT_EQ(loc.normal.magnitude(), 0);
  loc.on_boundary = 0;
  EXPECT_EQ(loc.face_normal(), 0);
  EXPECT_EQ(loc.edge_tangent(), 0);

  // An inverted tetrahedron still gets outward normals.
  straight_cell(e, tet4, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}});
  loc.set_element(e);
  loc.localize(centroid_coords[3]);
  ASSERT_LT(loc.det, 0);
  loc.side = 4;
  loc.face_normal();
  EXPECT_NEAR(loc.normal.x, std::sqrt(1.0 / 3), 1e-15);
  loc.side = 1;
  loc.face_normal();
  EXPECT_NEAR(loc.normal.x, -1, 1e-15);
  loc.edge = 1;
  EXPECT_EQ(loc.edge_tangent(), 1);
  EXPECT_NEAR(std::fabs(loc.tangent.x), std::sqrt(0.5), 1e-15);

  loc.set_normal(0, 0, 0);
  EXPECT_EQ(loc.normal_valid, 1);
  EXPECT_EQ(loc.normal.magnitude(), 0);
  loc.set_normal(dpoint3{0, 3, 4});
  EXPECT_NEAR(loc.normal.z, 0.8, 1e-15);
  loc.set_normal(dpoint3{});
  EXPECT_NEAR(loc.normal.z, 0.8, 1e-15);
}

TEST(LocatorVectors, GrowOnlyAndDestroyWhatTheyMade) {
  int64_t before = thread_record()->allocated_bytes;
  locvector v;
  v.resize(0, 3);
  EXPECT_EQ(v.capacity, 3);
  EXPECT_EQ(v.top, 0);
  locator* first = v.items[1];
  for (int i = 1; i <= 3; ++i) ASSERT_NE(v.items[i], nullptr);
  v.resize(5, 0);
  EXPECT_EQ(v.capacity, 5);
  EXPECT_EQ(v.top, 5);
  EXPECT_EQ(v.items[1], first);
  v.resize(2, 2);
  EXPECT_EQ(v.capacity, 5);
  EXPECT_EQ(v.top, 2);
  v.destruct();
  EXPECT_EQ(v.capacity, 0);
  EXPECT_EQ(v.items, nullptr);
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

}  // namespace
