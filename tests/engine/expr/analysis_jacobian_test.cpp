// The central numeric checks of the analysis: every analysed Jacobian is the derivative
// of its residual (columns against central differences on hand-built cells), and the
// Galerkin vectors of a cell add up to the cell integral of the equation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_fixture.h"

namespace {

// Each test writes its equations as text, lets analyze() build the integrand trees, then places
// one cell in element 1, fills in nodal values and evaluates the trees there. The Jacobian checks
// perturb one nodal value at a time and evaluate the residual again, so trees and differences read
// the same solution arrays. The last test uses no Jacobians and compares summed vectors with a
// direct integral. Settings on the record go in before analyze(), and after fresh() where a test
// loops over cases.
const std::vector<dpoint3> kLine = {{0.2, 0, 0}, {1.4, 0, 0}};
const std::vector<dpoint3> kTriangle = {{0.5, 0.2, 0}, {2.1, 0.4, 0}, {0.8, 1.5, 0}};
const std::vector<dpoint3> kTet = {{0.1, 0.2, 0.1}, {1.6, 0.3, 0.2}, {0.4, 1.3, 0.1}, {0.3, 0.4, 1.2}};

// Holds a pointer to the corner lists above, so these must outlive the case. Only corners are
// listed: tri3 and tri6 share the same three.
struct cell_case {
  int basis;
  const std::vector<dpoint3>* vertices;
};

class JacobianChecks : public AnalysisFixture {
 protected:
  // Every Jacobian of equation i in region 1, volume and surface, against its residual.
  void check_equation(int i, const cell_case& c, unsigned seed) {
    element& e = cell(c.basis, *c.vertices);
    // Values from 0.2 to 1.2 stay clear of zero, so a factor such as u1 cannot vanish and hide a
    // wrong term.
    random_values(seed, 0.2, 1.2);
    tree* G = eq(i).volume_galerkin[1];
    tree* S = eq(i).surface_galerkin[1];
    for (int j = 1; j <= rec->n_vars; ++j) {
      // Variables sharing no group with equation i have no Jacobian tree to evaluate.
      if (!F().common_eqset(i, j)) continue;
      const std::string what =
          "equation " + std::to_string(i) + " variable " + std::to_string(j) + " basis " + std::to_string(c.basis);
      tree* J = eq(i).volume_jacobian[1][j];
      dmatrix M;
      if (rec->variables[j]->kind != 0) {
        // A global variable's column: one value per test function.
        ev->element_vector(M, J);
        // The vector is evaluated twice per column, with the global value moved up and down by
        // 1e-6. Surface terms are not compared for global variables.
        expect_columns(
            M, j, [&] { return volume_vector(G); }, what + " (global)");
        continue;
      }
      ev->element_matrix(M, J);
      expect_columns(
          M, j, [&] { return volume_vector(G); }, what);
      // A simplex has one face more than its dimension: 2 for a line, 3 for a triangle, 4 for a
      // tetrahedron.
      for (int f = 1; f <= e.dim + 1; ++f) {
        dmatrix K;
        ev->surface_element_matrix(K, eq(i).surface_jacobian[1][j], f);
        expect_columns(
            K, j, [&] { return surface_vector(S, f); }, what + " face " + std::to_string(f));
      }
    }
  }
};

TEST_F(JacobianChecks, PoissonWithASourceOnEveryCellKind) {
  for (const cell_case c :
       {cell_case{lin3, &kLine}, cell_case{tri3, &kTriangle}, cell_case{tri6, &kTriangle}, cell_case{tet4, &kTet}}) {
    SCOPED_TRACE(c.basis);
    fresh();
    problem(basisinfo.dim[c.basis]);
    field("(addop (vdiv (grad u1)) (addop (mulop x y) 1))");
    analyze();
    check_equation(1, c, 11);
    EXPECT_EQ(rec->variables[1]->nonlinear, 0);
  }
}

TEST_F(JacobianChecks, NonlinearDiffusionInTwoAndThreeDimensions) {
  for (const cell_case c : {cell_case{tri6, &kTriangle}, cell_case{tet4, &kTet}}) {
    SCOPED_TRACE(c.basis);
    fresh();
    problem(basisinfo.dim[c.basis]);
    field("(addop (vdiv (mulop (addop 1 (square u1)) (grad u1))) (mulop x u1))");
    analyze();
    check_equation(1, c, 12);
    // The derivative of 1 + u1^2 leaves 2 u1 in the Jacobian, so the variable counts as nonlinear.
    EXPECT_EQ(rec->variables[1]->nonlinear, 1);
  }
}

TEST_F(JacobianChecks, FirstOrderTermsWithAndWithoutIntegrationByParts) {
  for (int firstparts : {0, 1}) {
    SCOPED_TRACE(firstparts);
    fresh();
    rec->FIRSTPARTS = static_cast<uint8_t>(firstparts);
    pending.clear();
    problem(2);
    field("(addop (addop (vdiv (grad u1)) (mulop (addop 1 u1) (deriv'1 u1))) (mulop (addop 2 y) (deriv'2 u1)))");
    analyze();
    EXPECT_EQ(rec->SYMMETRIC, 0);
    // One analysis serves both cells, since the trees do not depend on the basis.
    check_equation(1, {tri6, &kTriangle}, 13);
    check_equation(1, {tri3, &kTriangle}, 14);
  }
}

TEST_F(JacobianChecks, TwoVariablesWithCrossTermsAndAGlobalVariable) {
  problem(2);
  field("(addop (vdiv (grad u1)) (addop (mulop u1 u2) (mulop g3 (deriv'1 u2))))");
  field(
      "(addop (deriv'1 (mulop (addop 1 (square u1)) (deriv'1 u2))) (subop (deriv'2 (deriv'2 u2)) (mulop u2 (expop "
      "u1))))");
  // tree_text reads g3 as a parameter leaf; the global variable is variable 3.
  global("(subop u3 1)");
  // Must run before analyze(), which names only variable leaves and differentiates by them.
  for (int i = 1; i <= 2; ++i) {
    tree* t = eq(i).equation;
    struct fix {
      static void go(tree* n) {
        if (!n) return;
        if (n->op == param && n->ivalue == 3) n->op = varble;
        trees::each_child(n, [](tree* c) { go(c); });
      }
    };
    fix::go(t);
  }
  analyze();
  for (const cell_case c : {cell_case{tri3, &kTriangle}, cell_case{tri6, &kTriangle}}) {
    SCOPED_TRACE(c.basis);
    check_equation(1, c, 15);
    check_equation(2, c, 16);
  }
  // Equation 1 is linear in u1 alone, but its Jacobian holds u1 and u2, and both belong to its
  // group.
  EXPECT_EQ(rec->variables[1]->nonlinear, 1);
  EXPECT_EQ(rec->variables[2]->nonlinear, 1);
}

TEST_F(JacobianChecks, CylindricalMetric) {
  problem(2);
  metricrec& g = rec->metric;
  g.geomkind = cylinder;
  // With scale factors 1, 1, x and jacobian x, each m is jacobian / h: x, x and x/x = 1. The
  // triangle spans x from 0.5 to 2.1, clear of the axis.
  g.kind = cyl2y;
  g.h1 = tt::parse("1");
  g.h2 = tt::parse("1");
  g.h3 = tt::parse("x");
  g.m1 = tt::parse("x");
  g.m2 = tt::parse("x");
  g.m3 = tt::parse("1");
  g.jacobian = tt::parse("x");
  g.vfactor = tt::parse("(mulop 6.283185307179586 x)");
  field("(addop (vdiv (mulop (addop 1 (square u1)) (grad u1))) (sinop u1))");
  analyze();
  check_equation(1, {tri6, &kTriangle}, 17);
}

// Sums over the test functions: the volume and surface vectors of the weak form, less
// the source, give the cell integral of the equation when the rules integrate exactly.
TEST_F(JacobianChecks, GalerkinVectorsAddUpToTheCellIntegralOfTheEquation) {
  const char* const equations[] = {
      "(addop (vdiv (mulop (addop (addop 1 x) u1) (grad u1))) (subop (mulop 3 u1) (mulop x y)))",
      "(addop (addop (vdiv (grad u1)) (mulop (addop 2 y) (deriv'1 u1))) (mulop (subop 1 x) (deriv'2 u1)))",
  };
  for (const char* text : equations)
    for (int firstparts : {0, 1}) {
      SCOPED_TRACE(std::string(text) + (firstparts ? " by parts" : ""));
      fresh();
      rec->FIRSTPARTS = static_cast<uint8_t>(firstparts);
      problem(2);
      field(text);
      analyze();
      element& e = cell(tri6, kTriangle);
      // A quadratic: the P2 cell holds it exactly.
      for (int k = 1; k <= e.nodes; ++k) {
        const dpoint3& p = e.coords[k];
        // For example, a node at (0.5, 0.2) gets 0.3 + 0.5 - 0.1 + 0.1 + 0.02 - 0.012 = 0.808.
        rec->solution[1][k] = 0.3 + p.x - 0.5 * p.y + 0.4 * p.x * p.x + 0.2 * p.x * p.y - 0.3 * p.y * p.y;
      }
      double weak = 0;
      // The test functions sum to 1 and their gradients to 0, so a flux integrated by parts
      // cancels here and comes back through the faces.
      for (double v : volume_vector(eq(1).volume_galerkin[1])) weak += v;
      for (int f = 1; f <= 3; ++f)
        for (double v : surface_vector(eq(1).surface_galerkin[1], f)) weak += v;
      for (double v : volume_vector(eq(1).sources[1])) weak -= v;
      modifier m(rec.get(), 1, 0);
      // The text is parsed afresh and must be expanded, differentiated and classified by hand,
      // because this tree bypasses analyze().
      tree* strong = treemods::expand_vecops(m, tt::parse(text));
      strong = treesimp::simplify(m, treedif::differ_tree(m, strong));
      treeclas::classify_value(m, strong);
      const double expected = ev->volume_integral(strong);
      trees::destruct(strong);
      // The added 1 keeps an absolute tolerance of 1e-11 when the integral is close to zero.
      EXPECT_NEAR(weak, expected, 1e-11 * (1 + std::fabs(expected)));
    }
}

}  // namespace
