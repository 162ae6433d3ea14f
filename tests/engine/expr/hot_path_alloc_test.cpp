// Evaluation allocates nothing once its stacks and stores have grown: global operator
// new is replaced in this test program to count calls on the evaluating thread.
#include <gtest/gtest.h>

#include <vector>

#include "array_values_fixture.h"
#include "coefficient_tree.h"
#include "eval_fixture.h"
#include "engine/expr/tree_utils.h"
#include "support/counting_new.h"

using counting_new::counting;
using counting_new::news;

namespace {

class HotPath : public EvalFixture {};

// Work of one cell: its points, the coefficient at each, integrals of it and of a tree
// taken at all the points at once, a residual, the Jacobian matrix and matrices and a
// vector of sums of integrals.
double one_cell(evaluator& ev, element& e, tree* coef, tree* integrand, tree* jac, tree* residual, tree* boundary,
                const std::vector<tree*>& sums, tree* sums_vector, dmatrix& M, dvector& r) {
  ev.volume_points(e, e.basis);
  double s = 0;
  for (int k = 1; k <= ev.nvol; ++k) {
    ev.cur_loc = &ev.vol_locs[k];
    s += ev.eval(coef);
  }
  s += ev.volume_integral(coef) + ev.volume_integral(integrand);
  ev.element_matrix(M, jac);
  for (tree* t : sums) ev.element_matrix(M, t);
  ev.element_vector(M, sums_vector);
  ev.basis_integral(r, residual);
  ev.surface_points(e);
  ev.surface_element_matrix(M, boundary, 1);
  return s;
}

}  // namespace

TEST_F(HotPath, AWarmTreeAndElementMatrixAllocateNothing) {
  for (int basis : {tri6, tet10}) {
    SCOPED_TRACE(basis);
    int dim = basisinfo.dim[basis];
    ev->set_quadrature(dim, 2);
    // U has a value on every node of the eight cells below, each on nodes of its own.
    coefficient::problem_parts p = coefficient::define(*rec, 8 * basisinfo.nodes[basis]);
    tb::owned coef(coefficient::make(p));
    EXPECT_GE(trees::count_nodes(coef.t), 30);
    // DX(U) * SIN(X + K), K regional.
    tb::owned integrand(compose(mulop, coefficient::leaf(varble, p.u, 1),
                                compose(sinop, compose(addop, new tree(1), coefficient::leaf(param, p.k)))));
    tb::owned jac(coefficient::jacobian(p));
    tb::owned residual(tb::op1(integral, coefficient::make(p)));
    tree* b = new tree(bintegral, 0);
    b->child1 = tb::mul(coefficient::make(p), new tree(febasis, 0));
    tb::owned boundary(b);
    // -(d2 + d1) of the basis against the test functions', and sums whose right side is
    // itself a sum, over scalar trials too.
    auto term = [](tree* trial, int d) {
      tree* t = tb::op1(integral, trial);
      t->dsel1 = static_cast<uint8_t>(d);
      return t;
    };
    auto shape = [](int d) { return coefficient::leaf(febasis, 0, d); };
    tb::owned laplace(tb::op1(negateop, tb::add(term(shape(2), 2), term(shape(1), 1))));
    tb::owned nested(
        tb::sub(term(tb::mul(coefficient::make(p), shape(1)), 1), tb::add(term(shape(2), 1), term(shape(0), 0))));
    tb::owned scalars(
        tb::op1(negateop, tb::add(term(coefficient::make(p), 2), tb::add(term(tb::num(2), 1), term(tb::num(1), 0)))));
    const std::vector<tree*> sums = {laplace.t, nested.t};
    // The mesh's cells, made before counting: shifted copies of one reference cell.
    std::vector<dpoint3> base = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    base.resize(dim + 1);
    std::vector<std::vector<dpoint3>> cells;
    for (int c = 0; c < 8; ++c) {
      std::vector<dpoint3> v = base;
      for (dpoint3& q : v) q = q + dpoint3{0.3 * c, 0.1 * c, 0};
      cells.push_back(straight_nodes(basis, v));
    }
    cell_set set(basis);
    for (const auto& pos : cells) set.add(pos);
    ASSERT_EQ(rec->solution[p.u].length(), set.mesh.NODES);
    element& e = engine->elements[0];
    e.set_basis(basis);
    dmatrix M;
    dvector r;
    double total = 0;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) counting = true;
      for (int c = 0; c < 8; ++c) {
        set.fill(e, basisinfo.linear_basis[basis], c + 1);
        e.region = 1 + c % 2;
        if (pass == 0 && c == 0) {
          ev->volume_points(e, e.basis);
          EXPECT_TRUE(ev->point_lanes(integrand.t, ev->vol_locs, ev->nvol));
        }
        total += one_cell(*ev, e, coef.t, integrand.t, jac.t, residual.t, boundary.t, sums, scalars.t, M, r);
      }
      counting = false;
    }
    EXPECT_EQ(news, 0);
    EXPECT_NE(total, 0);
    news = 0;
  }
}

namespace {

class ArrayHotPath : public ArrayFixture {};

}  // namespace

// Array and matrix temporaries come from the evaluator's pools and go back to them.
TEST_F(ArrayHotPath, RepeatedArrayAndMatrixValuesAllocateNothing) {
  array({"x", "y", "2"});
  matrix({{"4", "1", "0"}, {"1", "3", "1"}, {"0", "x", "2"}});
  matrix({{"x", "1", "y"}, {"2", "3", "4"}});
  tb::owned a(expression("(addop (mulop 2 (arrayref@1)) (sinop (arrayref@1)))"));
  tb::owned solve(expression("(divdivop (arrayref@1) (matrixref@2))"));
  tb::owned product(expression("(mulmulop (matrixref@3) (transposop (matrixref@3)))"));
  tb::owned image(expression("(mulmulop (matrixref@3) (addop (arrayref@1) 1))"));
  dvector v;
  dmatrix m;
  double total = 0;
  for (int pass = 0; pass < 3; ++pass) {
    counting = pass == 2;
    for (double x : {0.5, 1.5, 2.5}) {
      free_point(x, 0.25 * x);
      ev->eval_array(v, a.t);
      total += v[1];
      ev->eval_array(v, solve.t);
      total += v[3];
      ev->eval_matrix(m, product.t);
      total += m(2, 2);
      ev->eval_array(v, image.t);
      total += v[2];
    }
    counting = false;
  }
  EXPECT_EQ(news, 0);
  EXPECT_NE(total, 0);
  news = 0;
}
