// Time terms, moving meshes and upwinding: time Galerkins and mass terms, what a
// moving mesh passes on, which equations are rewritten for the mesh's motion, and
// the velocity and diffusion of the upwind weighting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_fixture.h"

namespace {

const std::vector<dpoint3> kTriangle = {{0.5, 0.2, 0}, {2.1, 0.4, 0}, {0.8, 1.5, 0}};

class TimeAnalysis : public AnalysisFixture {
 protected:
  tree* find(tree* t, int op) {
    modifier m(rec.get(), 1, 0);
    return treemods::find_op(m, t, op);
  }
  double value_at(tree* t, double x, double y) {
    free_point(x, y);
    return ev->eval(t);
  }
};

TEST_F(TimeAnalysis, EquationsWithoutTimeDerivativesGetZeroTimeTerms) {
  problem(2);
  rec->timedep = 1;
  field("(addop (vdiv (grad u1)) 1)");
  analyze();
  ASSERT_NE(eq(1).time_galerkin[1], nullptr);
  EXPECT_EQ(eq(1).time_galerkin[1]->op, realzero);
  ASSERT_NE(eq(1).time_jacobian[1][1], nullptr);
  EXPECT_EQ(eq(1).time_jacobian[1][1]->op, realzero);
}

TEST_F(TimeAnalysis, ACoefficientOfTheTimeDerivativeStaysWithTheMassTerm) {
  problem(2);
  rec->timedep = 1;
  field("(subop (mulop (addop 1 (square u1)) (deriv'4 u1)) (vdiv (grad u1)))");
  analyze();
  // The time Jacobian is the mass matrix weighted by c(u) = 1 + u^2.
  cell(tri6, kTriangle);
  random_values(21);
  tb::owned expected(tt::parse("(integral (mulop (addop 1 (square u1)) (febasis@6)))"));
  dmatrix M, E;
  ev->element_matrix(M, eq(1).time_jacobian[1][1]);
  ev->element_matrix(E, expected.t);
  ASSERT_EQ(M.rows, 6);
  ASSERT_EQ(M.cols, 6);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(M(i, j), E(i, j), 1e-12) << i << "," << j;
  // dc/du times du/dt reaches the spatial Jacobian only on a moving mesh.
  EXPECT_EQ(find(eq(1).volume_jacobian[1][1], vardot), nullptr);
  EXPECT_EQ(rec->variables[1]->nonlinear, 1);
}

TEST_F(TimeAnalysis, AMovingMeshRewritesEulerianEquationsButNotTheMovers) {
  for (int lagrangian : {0, 1}) {
    SCOPED_TRACE(lagrangian);
    fresh();
    problem(2);
    rec->timedep = 1;
    rec->MOVING = 1;
    rec->lagrangian = static_cast<uint8_t>(lagrangian);
    field("(subop (mulop (addop 1 (square u1)) (deriv'4 u1)) (addop (vdiv (grad u1)) (deriv'1 u1)))");
    field("(subop (deriv'4 u2) (mulop 2 x))");
    rec->variables[2]->mover = 1;
    rec->movers[1] = 2;
    analyze();
    // Upwinding does not apply on a moving mesh.
    EXPECT_EQ(eq(1).upwind_velocity.length(), 0);
    EXPECT_EQ(rec->variables[1]->upwinded, 0);
    if (lagrangian) {
      // Equations given in the mesh's frame are kept as they are.
      EXPECT_TRUE(eq(1).lagrangian.length() == 0 || eq(1).lagrangian[1] == nullptr);
      EXPECT_EQ(find(eq(1).volume_jacobian[1][1], vardot), nullptr);
      continue;
    }
    ASSERT_GE(eq(1).lagrangian.length(), 1);
    ASSERT_NE(eq(1).lagrangian[1], nullptr);
    // The convected term holds the mover's velocity; the mover itself is not rewritten.
    EXPECT_NE(find(eq(1).lagrangian[1], vardot), nullptr);
    EXPECT_TRUE(eq(2).lagrangian.length() < 1 || eq(2).lagrangian[1] == nullptr);
    ASSERT_NE(eq(1).lagrangian_time_jacobian[1][2], nullptr);
    ASSERT_NE(eq(1).lagrangian_jacobian[1][1], nullptr);
    // dc/du times du/dt is passed on to the spatial Jacobian.
    EXPECT_NE(find(eq(1).volume_jacobian[1][1], vardot), nullptr);
    EXPECT_EQ(rec->SYMMETRIC, 0);
  }
}

TEST_F(TimeAnalysis, TheMeshVelocityOfATimeDerivativeInTwoDimensions) {
  problem(2);
  field("(vdiv (grad u1))");
  field("(vdiv (grad u2))");
  rec->movers[1] = 0;
  rec->movers[2] = 2;
  tb::owned dt(tt::parse("(deriv'4 u1)"));
  tb::owned v(F().convert_dt(dt.t));
  EXPECT_EQ(tt::text(v.t), "(vdot (vector 0 (vardot@2)) (grad u1))");
  EXPECT_EQ(v.t->child1->arity, 2);
  // Inside a tree every time derivative is replaced, and only those.
  tree* t = F().find_time_derivatives(tt::parse("(addop (deriv'4 u1) (deriv'1 u1))"));
  EXPECT_EQ(tt::text(t), "(addop (vdot (vector 0 (vardot@2)) (grad u1)) (deriv'1 u1))");
  trees::destruct(t);
}

TEST_F(TimeAnalysis, UpwindingNeedsFirstDerivativesOfTheOwnVariable) {
  problem(2);
  field("(addop (deriv'1 (mulop 5 (deriv'1 u1))) (addop (mulop 2 (deriv'1 u1)) (mulop (addop 1 y) (deriv'2 u1))))");
  field("(addop (vdiv (grad u2)) (mulop 3 (deriv'1 u1)))");
  field("(vdiv (grad u3))");
  analyze();
  // Equation 1: velocity (2, 1 + y), diffusion 5 + 0 (no second y-derivative).
  EXPECT_EQ(rec->variables[1]->upwinded, 1);
  tree* v = eq(1).upwind_velocity[1];
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->op, vector);
  EXPECT_EQ(v->arity, 2);
  dpoint3 w;
  free_point(0.3, 0.6);
  ev->eval_vector(w, v);
  EXPECT_DOUBLE_EQ(w.x, 2);
  EXPECT_DOUBLE_EQ(w.y, 1.6);
  EXPECT_DOUBLE_EQ(value_at(eq(1).upwind_diffusion[1], 0.3, 0.6), 5);
  ASSERT_NE(eq(1).upwind_residual[1], nullptr);
  ASSERT_NE(eq(1).upwind_jacobian[1][1], nullptr);
  // Equation 2: a first derivative of another variable only; equation 3: none at all.
  EXPECT_EQ(rec->variables[2]->upwinded, 0);
  EXPECT_TRUE(eq(2).upwind_velocity.length() == 0 || eq(2).upwind_velocity[1] == nullptr);
  EXPECT_EQ(rec->variables[3]->upwinded, 0);
  EXPECT_TRUE(eq(3).upwind_velocity.length() == 0 || eq(3).upwind_velocity[1] == nullptr);
}

}  // namespace
