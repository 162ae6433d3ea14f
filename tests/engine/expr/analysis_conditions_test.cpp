// Boundary conditions, global equations, constraints and initial values: coupled and
// uncoupled value conditions, natural conditions against their Jacobians, the summary's
// slots, and the scalar-equation state that ends with the constraints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "engine/expr/bcvector.h"
#include "engine/record/plotrec.h"

using testing::HasSubstr;

namespace {

const std::vector<dpoint3> kTriangle = {{0.5, 0.2, 0}, {2.1, 0.4, 0}, {0.8, 1.5, 0}};

class ConditionAnalysis : public AnalysisFixture {
 protected:
  // A condition of the kind on variable v, applied along an edge beside the regions.
  int condition(const char* formula, int kind, int v, std::initializer_list<int> regions) {
    bcvector& table = F().bc_table;
    const int b = bcs::new_bc(table);
    bcs::set_bc(table, b, tt::parse(formula), kind, v, 0);
    name_leaves(table[b]->formula);
    nvector tag;
    tag.resize(rec->n_vars);
    tag.fill(0);
    tag[v] = static_cast<uint16_t>(b);
    const int j1 = dom->joints.new_joint(0, 0);
    const int j2 = dom->joints.new_joint(1, 0);
    const int e = dom->edges.make_line_edge(dom->joints, j1, j2, dom->bounds);
    for (int r : regions) dom->edges(e).regions.push(r);
    dom->edges(e).BCTAG = bcs::add_tag(table, tag);
    return b;
  }
  bcrec& bc(int b) { return *F().bc_table[b]; }
};

TEST_F(ConditionAnalysis, ConstantValuesStayUncoupledUnlessAskedTo) {
  for (int couple : {0, 1}) {
    SCOPED_TRACE(couple);
    fresh();
    problem(2);
    rec->COUPLEVBC = static_cast<uint8_t>(couple);
    field("(addop (vdiv (grad u1)) (mulop u1 u2))");
    field("(addop (vdiv (grad u2)) u1)");
    const int b = condition("(addop 2 3)", valuebc, 1, {1});
    analyze();
    ASSERT_EQ(bc(b).regions.length(), 1);
    const tree* t = bc(b).bc_trees[1];
    const treevector& row = bc(b).jacobians[1];
    if (!couple) {
      EXPECT_EQ(bc(b).coupled, 0);
      EXPECT_EQ(tt::text(t), "5");
      EXPECT_EQ(tt::text(row[1]), "0");
      EXPECT_EQ(tt::text(row[2]), "0");
      continue;
    }
    // The residual u1 - 5 with the basis as its own Jacobian.
    EXPECT_EQ(bc(b).coupled, 1);
    EXPECT_EQ(tt::text(t), "(subop u1 5)");
    EXPECT_EQ(row[1]->op, febasis);
    EXPECT_EQ(tt::text(row[2]), "0");
  }
}

TEST_F(ConditionAnalysis, AValueThatDependsOnItsOwnVariableIsCoupled) {
  problem(2);
  field("(addop (vdiv (grad u1)) 1)");
  field("(addop (vdiv (grad u2)) 1)");
  // Variable 2 belongs to another group: its entry is a zero tree, not an empty slot.
  rec->eq_groups[1].resize(1);
  join_group(2, 2);
  const int b = condition("(mulop 0.5 (square u1))", valuebc, 1, {1});
  analyze();
  EXPECT_EQ(bc(b).coupled, 1);
  const treevector& row = bc(b).jacobians[1];
  ASSERT_EQ(row.length(), 2);
  ASSERT_NE(row[2], nullptr);
  EXPECT_EQ(row[2]->op, realzero);
  // d(u1 - u1^2 / 2)/du1 = N (1 - u1) at a point.
  place(tri3, kTriangle, lcoords{{0.2, 0.5, 0.3, 0}});
  random_values(31);
  dvector a;
  ev->eval_basis_array(a, row[1]);
  const double u = ev->cur_loc->value(rec->solution[1]);
  ASSERT_EQ(a.length(), 3);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a[k], ev->cur_loc->values[k] * (1 - u), 1e-14);
  EXPECT_EQ(rec->variables[1]->nonlinear, 1);
}

TEST_F(ConditionAnalysis, NaturalConditionJacobiansAreTheDerivativesOfTheirSurfaceTerms) {
  problem(2);
  field("(addop (vdiv (grad u1)) (mulop u1 u2))");
  field("(addop (vdiv (grad u2)) (square u1))");
  const int b = condition("(subop (mulop (addop 1 (square u1)) u2) (sinop (mulop x u1)))", naturalbc, 1, {1});
  analyze();
  cell(tri6, kTriangle);
  random_values(32, 0.2, 1.1);
  tree* S = bc(b).bc_trees[1];
  for (int v = 1; v <= 2; ++v)
    for (int f = 1; f <= 3; ++f) {
      dmatrix K;
      ev->surface_element_matrix(K, bc(b).jacobians[1][v], f);
      expect_columns(K, v, [&] { return surface_vector(S, f); },
                     "variable " + std::to_string(v) + " face " + std::to_string(f));
    }
}

TEST_F(ConditionAnalysis, TheSummaryCountsSlotsNotRegionNumbers) {
  problem(2, 3);
  field("(addop (vdiv (grad u1)) 1)");
  const int b = condition("(subop u1 1)", naturalbc, 1, {3, 1});
  analyze();
  ASSERT_EQ(bc(b).regions.length(), 2);
  EXPECT_EQ(bc(b).regions[1], 1);
  EXPECT_EQ(bc(b).regions[2], 3);
  const std::string summary = log.substr(log.find("SUMMARIZE BOUNDARY CONDITIONS"));
  EXPECT_THAT(summary, HasSubstr("     1          1              Surf Galerkin"));
  EXPECT_THAT(summary, HasSubstr("     1          2              Surf Galerkin"));
  EXPECT_THAT(summary, testing::Not(HasSubstr("     1          3              Surf Galerkin")));
}

TEST_F(ConditionAnalysis, GlobalEquationsAndTheirTimeTerms) {
  problem(2);
  rec->timedep = 1;
  field("(addop (vdiv (grad u1)) u2)");
  global("(subop (deriv'4 u2) (mulop u2 u2))");
  analyze();
  constraintrec& g = *F().global_table[1];
  // The time tree and its Jacobian by the global variable itself.
  ASSERT_NE(g.second, nullptr);
  ASSERT_EQ(g.row_trees.length(), 1);
  ASSERT_NE(g.row_trees[1], nullptr);
  ASSERT_NE(g.row_table[1][2], nullptr);
  EXPECT_EQ(rec->variables[2]->nonlinear, 1);
  EXPECT_EQ(rec->scalar_eq, 0);

  fresh();
  problem(2);
  program_switches.FORMULAS[0] = 1;
  field("(addop (vdiv (grad u1)) 1)");
  analyze();
  EXPECT_THAT(log, HasSubstr("     GLOBAL VARIABLES\n"));
  EXPECT_THAT(log, testing::Not(HasSubstr("GLOBAL SPATIAL EQUATION")));
  // Without INITIAL VALUES a variable starts from zero in every region.
  ASSERT_NE(F().initial_trees[1][1], nullptr);
  EXPECT_EQ(F().initial_trees[1][1]->op, realzero);
}

// The scalar-equation state of the constraints must end with them: else plots built
// after them, and the next analysis of the same record, differentiate through integrals.
TEST_F(ConditionAnalysis, ConstraintsLeaveNoScalarEquationStateBehind) {
  problem(2);
  field("(addop (vdiv (grad u1)) (mulop 0.1 (volint@1)))");
  const int f = F().fit_table.new_fit();
  F().fit_table[f]->kind = volint;
  F().fit_table[f]->argument = tt::parse("(square u1)");
  name_leaves(F().fit_table[f]->argument);
  const int k = constrn::new_constraint(F().constraint_table);
  constrn::define_constraint(F().constraint_table, k, tt::parse("(subop (volint@1) 2)"));
  const int p = rec->plots.push();
  rec->plots[p]->args.push(tt::parse("(deriv'1 (volint@1))"));
  analyze();
  EXPECT_EQ(rec->scalar_eq, 0);
  // The constraint's row goes through the integral: 2 u1 per basis function.
  modifier m(rec.get(), 1, 0);
  EXPECT_NE(treemods::find_op(m, F().constraint_table[k]->row_table[1][1], integral), nullptr);
  // An integral is a constant in space.
  EXPECT_EQ(tt::text(rec->plots[p]->regiontrees[1][1]), "0");
  analyze();
  // The field Jacobian gains no integral of the fit's integrand.
  EXPECT_EQ(treemods::find_opix(m, eq(1).volume_jacobian[1][1], integral, f), nullptr);
}

}  // namespace
