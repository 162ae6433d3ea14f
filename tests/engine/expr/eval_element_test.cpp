// Element integration and basis arrays on hand-built P1 and P2 triangles and tetrahedra,
// checked against closed forms: measures, mass matrices, integrals of the basis.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "support/capture_log.h"
#include "support/raised.h"

using namespace tb;
using testing::HasSubstr;

namespace {

const std::vector<dpoint3> kTriangle = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}};             // area 1
const std::vector<dpoint3> kTet = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 3}};       // volume 1
const double kTriangleEdges[3] = {std::sqrt(5.0), 1, 2};                               // opposite vertex f
const double kTetFaces[4] = {3.5, 1.5, 3, 1};

tree* febasis_leaf(int dsel1 = 0) {
  tree* t = new tree(febasis, 0);
  t->dsel1 = static_cast<uint8_t>(dsel1);
  return t;
}
tree* with_d(treeops op, tree* a, int dsel1 = 0) {
  tree* t = op1(op, a);
  t->dsel1 = static_cast<uint8_t>(dsel1);
  return t;
}

struct cell_case {
  int basis;
  const std::vector<dpoint3>* vertices;
  double measure;
};

class ElementIntegration : public EvalFixture {
 protected:
  element& cell(int basis, const std::vector<dpoint3>& vertices) {
    element& e = engine->elements[0];
    straight_cell(e, basis, vertices);
    ev->set_quadrature(e.dim, basisinfo.order[basis]);
    ev->volume_points(e, basis);
    return e;
  }
};

const cell_case kCells[] = {{tri3, &kTriangle, 1}, {tri6, &kTriangle, 1}, {tet4, &kTet, 1}, {tet10, &kTet, 1}};

}  // namespace

TEST_F(ElementIntegration, IntegralsOfOneAreTheMeasuresOfTheCellAndItsFaces) {
  owned one(num(1));
  for (const cell_case& c : kCells) {
    SCOPED_TRACE(c.basis);
    element& e = cell(c.basis, *c.vertices);
    EXPECT_NEAR(ev->volume_integral(one.t), c.measure, 1e-12);
    EXPECT_NEAR(e.qvolume, c.measure, 1e-12);
    ev->surface_points(e);
    for (int f = 1; f <= e.dim + 1; ++f)
      EXPECT_NEAR(ev->surface_integral(one.t, f), e.dim == 2 ? kTriangleEdges[f - 1] : kTetFaces[f - 1], 1e-12);
  }
  // In 1-D a face is a point: the sum of the surface rule's weights.
  element& line = cell(lin2, {{0, 0, 0}, {3, 0, 0}});
  EXPECT_NEAR(ev->volume_integral(one.t), 3, 1e-12);
  ev->surface_points(line);
  EXPECT_EQ(ev->surface_integral(one.t, 1), 1);
  EXPECT_EQ(ev->surface_integral(one.t, 2), 1);
}

TEST_F(ElementIntegration, FaceWeightsPointOutwardOnEveryFace) {
  owned x(coord(1)), y(coord(2));
  element& e = cell(tri3, kTriangle);
  ev->surface_points(e);
  // The outward normal times the edge length: sums of nx dS over each edge.
  const double nx[3] = {1, -1, 0}, ny[3] = {2, 0, -2};
  for (int f = 1; f <= 3; ++f) {
    double sx = 0, sy = 0;
    for (int k = 1; k <= ev->nsurf; ++k) {
      sx += ev->face_locs[f][k].area_vector[0];
      sy += ev->face_locs[f][k].area_vector[1];
      EXPECT_EQ(ev->face_locs[f][k].side, f);
    }
    EXPECT_NEAR(sx, nx[f - 1], 1e-12);
    EXPECT_NEAR(sy, ny[f - 1], 1e-12);
  }
}

// The end of a line cell faces away from its other end, whichever way the cell runs: a
// normal of +1 at both ends gave the smoothing fit's boundary flux the wrong sign at the
// lower end, where a smoothed start then lost its held value.
TEST_F(ElementIntegration, TheEndsOfALineCellFaceAwayFromEachOther) {
  for (int basis : {lin2, lin3})
    for (const double from : {0.0, 3.0}) {
      SCOPED_TRACE(testing::Message() << "basis " << basis << " from x = " << from);
      element& e = cell(basis, {{from, 0, 0}, {3 - from, 0, 0}});
      ev->surface_points(e);
      for (int f = 1; f <= 2; ++f) {
        double nx = 0;
        for (int k = 1; k <= ev->nsurf; ++k) nx += ev->face_locs[f][k].area_vector[0];
        const double at = ev->face_locs[f][1].point.x;
        EXPECT_NEAR(nx, at > 1.5 ? 1 : -1, 1e-12) << "end at x = " << at;
      }
    }
}

TEST_F(ElementIntegration, MassMatricesOfLinearCellsHaveTheirClosedForms) {
  // integral(2 febasis): M[i][j] = integral of N_i 2 N_j = 2 measure (1 + delta_ij) / 12 or / 20.
  owned t(op1(integral, mul(num(2), febasis_leaf())));
  for (const cell_case& c : {kCells[0], kCells[2]}) {
    SCOPED_TRACE(c.basis);
    element& e = cell(c.basis, *c.vertices);
    dmatrix M;
    ev->element_matrix(M, t.t);
    ASSERT_EQ(M.rows, e.nodes);
    ASSERT_EQ(M.cols, e.nodes);
    double scale = e.dim == 2 ? 12 : 20;
    for (int i = 1; i <= e.nodes; ++i)
      for (int j = 1; j <= e.nodes; ++j) EXPECT_NEAR(M(i, j), 2 * c.measure * (i == j ? 2 : 1) / scale, 1e-12);
  }
}

TEST_F(ElementIntegration, QuadraticMassMatricesSumToTheIntegralsOfTheBasis) {
  // Rows of the mass matrix add up to 2 integral(N_i): vertices 0 (triangle) or -V/20
  // (tetrahedron), edge nodes A/3 or V/5.
  owned t(op1(integral, mul(num(2), febasis_leaf())));
  owned r(op1(integral, num(1)));
  for (const cell_case& c : {kCells[1], kCells[3]}) {
    SCOPED_TRACE(c.basis);
    element& e = cell(c.basis, *c.vertices);
    dmatrix M, V;
    ev->element_matrix(M, t.t);
    ev->element_vector(V, r.t);
    ASSERT_EQ(V.rows, e.nodes);
    ASSERT_EQ(V.cols, 1);
    int vertices = e.dim + 1;
    for (int i = 1; i <= e.nodes; ++i) {
      double expected = i <= vertices ? (e.dim == 2 ? 0 : -c.measure / 20) : (e.dim == 2 ? c.measure / 3 : c.measure / 5);
      double row = 0;
      for (int j = 1; j <= e.nodes; ++j) {
        row += M(i, j);
        EXPECT_NEAR(M(i, j), M(j, i), 1e-12);
        // Each entry is the weighted sum over the points of N_i times 2 N_j.
        double direct = 0;
        for (int k = 1; k <= ev->nvol; ++k)
          direct += ev->vol_locs[k].weight * ev->vol_locs[k].values[i] * 2 * ev->vol_locs[k].values[j];
        EXPECT_NEAR(M(i, j), direct, 1e-12);
      }
      EXPECT_NEAR(row, 2 * expected, 1e-12);
      EXPECT_NEAR(V(i, 1), expected, 1e-12);
    }
  }
}

namespace {

// A point matrix made the long way: each integral its own outer product, each sum a
// matrix of the larger shape, each negation a pass of its own.
struct plain_matrix {
  int rows = 0, cols = 0;
  std::vector<double> v;
  double& at(int i, int j) { return v[(i - 1) * cols + (j - 1)]; }
};

plain_matrix plain_point_matrix(evaluator& ev, tree* t) {
  plain_matrix m;
  switch (t->op) {
    case realval:
      m = {1, 1, {t->rvalue}};
      break;
    case negateop:
      m = plain_point_matrix(ev, t->child1);
      for (double& x : m.v) x = -x;
      break;
    case addop:
    case subop: {
      m = plain_point_matrix(ev, t->child1);
      plain_matrix s = plain_point_matrix(ev, t->child2);
      const double sign = t->op == addop ? 1 : -1;
      if (s.rows > m.rows || s.cols > m.cols) {
        plain_matrix g{std::max(m.rows, s.rows), std::max(m.cols, s.cols), {}};
        g.v.assign(g.rows * g.cols, 0.0);
        for (int i = 1; i <= m.rows; ++i)
          for (int j = 1; j <= m.cols; ++j) g.at(i, j) += 1.0 * m.at(i, j);
        m = g;
      }
      for (int i = 1; i <= s.rows; ++i)
        for (int j = 1; j <= s.cols; ++j) m.at(i, j) += sign * s.at(i, j);
      break;
    }
    case integral: {
      dvector a, b;
      ev.eval_basis_array(a, t->child1);
      ev.basis_vector(b, t->dsel1, false);
      m = {b.length(), a.length(), {}};
      m.v.resize(m.rows * m.cols);
      for (int i = 1; i <= m.rows; ++i)
        for (int j = 1; j <= m.cols; ++j) m.at(i, j) = a[j] * b[i];
      break;
    }
    default:
      ADD_FAILURE() << "no plain form of op " << t->op;
  }
  return m;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An integral of the d-derivative of the trial basis against the e-derivative of the test basis.
tree* grad_term(int d, int e) { return with_d(integral, febasis_leaf(d), e); }

}  // namespace

TEST_F(ElementIntegration, SumsOfIntegralsGiveTheMatricesOfTheirTermsBitForBit) {
  auto I = [](int d) { return grad_term(d, d); };
  // Sums, differences and negations in every arrangement, scalar and mass terms, and a
  // constant whose shape differs from the terms'.
  std::vector<std::pair<const char*, tree*>> cases = {
      {"-(z + (y + x))", op1(negateop, add(I(3), add(I(2), I(1))))},
      {"(x - y) - z", sub(sub(I(1), I(2)), I(3))},
      {"x - (y + z)", sub(I(1), add(I(2), I(3)))},
      {"(x + y) + -z", add(add(I(1), I(2)), op1(negateop, I(3)))},
      {"(x + y) - (z + xy)", sub(add(I(1), I(2)), add(I(3), grad_term(1, 2)))},
      {"--(x + y)", op1(negateop, op1(negateop, add(I(1), I(2))))},
      {"-((x + y) + z)", op1(negateop, add(add(I(1), I(2)), I(3)))},
      {"-(x - y) + z", add(op1(negateop, sub(I(1), I(2))), I(3))},
      {"x - -(y + z)", sub(I(1), op1(negateop, add(I(2), I(3))))},
      {"2 + x", add(num(2), I(1))},
      {"x - 2", sub(I(1), num(2))},
      {"2u - x", sub(op1(integral, mul(num(2), febasis_leaf())), I(1))},
  };
  std::vector<std::pair<const char*, tree*>> vectors = {
      {"-(3 dz + (x dy + dx))", op1(negateop, add(with_d(integral, num(3), 3),
                                                  add(with_d(integral, coord(1), 2), with_d(integral, num(1), 1))))},
      {"x - (1 + 2 dx)", sub(op1(integral, coord(1)), add(op1(integral, num(1)), with_d(integral, num(2), 1)))},
      {"-((dx + x dy) - 3 dz)", op1(negateop, sub(add(with_d(integral, num(1), 1), with_d(integral, coord(1), 2)),
                                                  with_d(integral, num(3), 3)))},
  };
  for (int basis : {tet10, tet4}) {
    element& e = cell(basis, kTet);
    auto check = [&](const char* what, tree* t, bool vector) {
      SCOPED_TRACE(what);
      dmatrix M;
      if (vector)
        ev->element_vector(M, t);
      else
        ev->element_matrix(M, t);
      plain_matrix want{e.nodes, vector ? 1 : e.nodes, {}};
      want.v.assign(want.rows * want.cols, 0.0);
      for (int k = 1; k <= ev->nvol; ++k) {
        ev->cur_loc = &ev->vol_locs[k];
        plain_matrix B = plain_point_matrix(*ev, t);
        ASSERT_EQ(B.rows, want.rows);
        ASSERT_EQ(B.cols, want.cols);
        for (int i = 1; i <= B.rows; ++i)
          for (int j = 1; j <= B.cols; ++j) want.at(i, j) += ev->cur_loc->weight * B.at(i, j);
      }
      ASSERT_EQ(M.rows, want.rows);
      ASSERT_EQ(M.cols, want.cols);
      int differ = 0;
      for (int i = 1; i <= M.rows; ++i)
        for (int j = 1; j <= M.cols; ++j) differ += !same_bits(M(i, j), want.at(i, j));
      EXPECT_EQ(differ, 0);
      // The matrix of one point alone, as the general entry gives it.
      ev->cur_loc = &ev->vol_locs[1];
      dmatrix P;
      ev->basis_matrix(P, t);
      plain_matrix B = plain_point_matrix(*ev, t);
      ASSERT_EQ(P.rows, B.rows);
      for (int i = 1; i <= B.rows; ++i)
        for (int j = 1; j <= B.cols; ++j) EXPECT_TRUE(same_bits(P(i, j), B.at(i, j)));
    };
    for (auto& c : cases) check(c.first, c.second, false);
    for (auto& c : vectors) check(c.first, c.second, true);
    EXPECT_EQ(ev->scratch_vecs.length(), 0);
  }
  for (auto& c : cases) trees::destruct(c.second);
  for (auto& c : vectors) trees::destruct(c.second);
}

TEST_F(ElementIntegration, GradientCouplingAndBoundaryIntegralsOfLinearCells) {
  element& e = cell(tri3, kTriangle);
  owned t(op1(integral, num(1)));
  dmatrix mx, my, mz;
  ev->element_gradient_matrices(mx, true, my, true, mz, false, t.t);
  // Gradients of the P1 basis on this triangle: (-1/2, -1), (1/2, 0), (0, 1); integral of N_i = 1/3.
  const double gx[3] = {-0.5, 0.5, 0}, gy[3] = {-1, 0, 1};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(mx(i, j), gx[j - 1] / 3, 1e-12);
      EXPECT_NEAR(my(i, j), gy[j - 1] / 3, 1e-12);
    }
  EXPECT_EQ(mz.rows, 0);

  ev->surface_points(e);
  owned b(with_d(bintegral, num(1)));
  dvector out;
  ev->surface_basis_integral(out, b.t, 3);  // the edge from (0,0) to (2,0)
  EXPECT_NEAR(out[1], 1, 1e-12);
  EXPECT_NEAR(out[2], 1, 1e-12);
  EXPECT_NEAR(out[3], 0, 1e-12);

  // Boundary Jacobian of bintegral(febasis) on that edge: the edge's mass matrix.
  owned j(with_d(bintegral, febasis_leaf()));
  dmatrix S;
  ev->surface_element_matrix(S, j.t, 3);
  EXPECT_NEAR(S(1, 1), 2.0 / 3, 1e-12);
  EXPECT_NEAR(S(1, 2), 1.0 / 3, 1e-12);
  EXPECT_NEAR(S(3, 3), 0, 1e-12);
}

TEST_F(ElementIntegration, ZeroTreesAndMismatchedPointsOfAnElementMatrix) {
  element& e = cell(tri6, kTriangle);
  dmatrix M;
  owned zero(new tree(realzero, 0));
  ev->element_matrix(M, zero.t);
  EXPECT_EQ(M.rows, 6);
  EXPECT_EQ(M.cols, 6);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(M(i, j), 0);

  // IF x < 0.5 THEN basis ELSE 0: the points beyond give one column of zeros.
  owned fine(op1(integral, ifthen3(febasis_leaf(), num(0), op2(ltnop, coord(1), num(0.5)))));
  ev->element_matrix(M, fine.t);
  double total = 0;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) total += M(i, j);
  EXPECT_GT(total, 0);
  EXPECT_LT(total, e.qvolume);

  owned bad(op1(integral, ifthen3(febasis_leaf(), num(1), op2(ltnop, coord(1), num(0.5)))));
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { ev->element_matrix(M, bad.t); }), HasSubstr("VOL_JACOBIAN Array size mismatch"));
  EXPECT_THAT(log.text(), HasSubstr("JW"));
  EXPECT_EQ(ev->scratch_vecs.length(), 0);
}

TEST_F(ElementIntegration, BasisArraysBroadcastScalarsInVolumeAndBoundaryTerms) {
  element& e = cell(tri3, kTriangle);
  ev->cur_loc = &ev->vol_locs[2];
  const dvector& N = ev->cur_loc->values;
  owned sum(add(num(3), febasis_leaf()));
  dvector a;
  ev->eval_basis_array(a, sum.t);
  ASSERT_EQ(a.length(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(a[i], 3 + N[i]);

  ev->surface_points(e);
  ev->cur_loc = &ev->face_locs[2][1];
  owned bsum(add(num(3), with_d(bintegral, febasis_leaf())));
  ev->surface_basis_array(a, bsum.t);
  ASSERT_EQ(a.length(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(a[i], 3 + ev->cur_loc->weight * ev->cur_loc->values[i]);

  // Face 2 lies opposite vertex 2, whose basis function is 0 there.
  owned quotient(op2(divop, num(1), febasis_leaf()));
  CaptureLog log;
  EXPECT_EQ(rec->divtrap, 0);
  EXPECT_THAT(raised_text([&] { ev->eval_basis_array(a, quotient.t); }), HasSubstr("DIVIDE BY ZERO"));
  EXPECT_THAT(log.text(), HasSubstr("DIVIDE 1 / 0 : 1e-300"));
}

TEST_F(ElementIntegration, ConditionalsSumsAndCommonSubexpressionsInBasisArrays) {
  cell(tri3, kTriangle);
  ev->cur_loc = &ev->vol_locs[1];
  dvector a;
  owned pick(ifthen3(num(7), febasis_leaf(), num(0)));
  ev->branch_bits = 0;
  ev->eval_basis_array(a, pick.t);
  EXPECT_EQ(a.length(), 3);
  EXPECT_EQ(ev->branch_bits, 1u);
  // The scalar evaluation of the same tree takes the same branch.
  ev->branch_bits = 0;
  ev->eval(pick.t);
  EXPECT_EQ(ev->branch_bits, 1u);

  tree* s = new tree(sumop, 2);
  s->child1 = num(1);
  s->child2 = num(0);
  s->child3 = febasis_leaf();
  owned empty(s);
  ev->eval_basis_array(a, empty.t);
  ASSERT_EQ(a.length(), 1);
  EXPECT_EQ(a[1], 0);

  tree* def = new tree(subdef, 4);
  def->child1 = num(2.5);
  tree* ref = new tree(subref, 4);
  owned both(mul(def, add(ref, febasis_leaf())));
  ev->eval_basis_array(a, both.t);
  for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(a[i], 2.5 * (2.5 + ev->cur_loc->values[i]));
}

TEST_F(ElementIntegration, ResidualsAddConstantsOverEveryTestFunction) {
  cell(tri6, kTriangle);
  owned c(num(4));
  dvector out;
  ev->basis_integral(out, c.t);
  ASSERT_EQ(out.length(), 6);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(out[i], 4, 1e-12);
  owned r(op1(integral, coord(1)));
  ev->basis_integral(out, r.t);
  // Integral of x over the triangle: 2/3; the basis adds up to one.
  double total = 0;
  for (int i = 1; i <= 6; ++i) total += out[i];
  EXPECT_NEAR(total, 2.0 / 3, 1e-12);
}

TEST_F(ElementIntegration, UpwindingReplacesTheTestFunctions) {
  element& e = cell(tri3, kTriangle);
  owned diffusion(num(0)), still(new tree(0.0, 0.0, 0.0)), flow(new tree(1.0, 0.0, 0.0));
  still.t->valueclass = Vector;
  flow.t->valueclass = Vector;
  ev->upwind_basis(diffusion.t, still.t, 1);
  EXPECT_EQ(ev->upwinded, 1);
  for (int k = 1; k <= ev->nvol; ++k)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ev->vol_locs[k].values2[i], ev->vol_locs[k].values[i]);

  // No diffusion: xi = 1, tau = UPFACTOR h / (2 |v| d) with h the square root of the area.
  ev->upwind_basis(diffusion.t, flow.t, 1);
  double tau = 0.5 * std::sqrt(e.qvolume) / 1 / 2;
  locator& loc = ev->vol_locs[1];
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(loc.values2[i], loc.values[i] + tau * loc.kx[i], 1e-15);
  dvector t;
  ev->cur_loc = &loc;
  ev->basis_vector(t, 0, false);
  EXPECT_EQ(t[1], loc.values2[1]);
  ev->upwind_basis(diffusion.t, nullptr, 1);
  EXPECT_EQ(ev->upwinded, 0);
  EXPECT_EQ(ev->upwind_factor(1, dpoint3{1e-38, 0, 0}, 1), 0);
}
