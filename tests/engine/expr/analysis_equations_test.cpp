// The analysis run over field equations: the summary, empty and third-order
// equations, nonlinearity in eigenvalue problems, equation groups, listing levels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "analysis_fixture.h"
#include "engine/record/idrec.h"

using testing::HasSubstr;
using testing::Not;

namespace {

class EquationAnalysis : public AnalysisFixture {};

TEST_F(EquationAnalysis, OneEquationInOneRegionHasFiveSummaryRows) {
  problem(2);
  field("(addop (vdiv (grad u1)) (mulop x u1))");
  analyze();
  EXPECT_NE(eq(1).sources[1], nullptr);
  EXPECT_NE(eq(1).volume_galerkin[1], nullptr);
  EXPECT_NE(eq(1).surface_galerkin[1], nullptr);
  EXPECT_NE(eq(1).volume_jacobian[1][1], nullptr);
  EXPECT_NE(eq(1).surface_jacobian[1][1], nullptr);
  const size_t from = log.find("SUMMARIZE EQUATIONS");
  ASSERT_NE(from, std::string::npos);
  const std::string summary = log.substr(from, log.find("EQUATION 1 PARAMETER") - from);
  // Equation, compartment, function, then base and CSE node counts and their bytes.
  const std::regex row(
      R"( {5}1 {10}1 +(Var  1 +)?(Source|Galerkin|Jacobian|Surf Galerkin|Surf Jacobian) +(\d+) +(\d+) +(\d+)\n)");
  int rows = 0;
  for (std::sregex_iterator it(summary.begin(), summary.end(), row), end; it != end; ++it) {
    ++rows;
    const int nodes = std::stoi((*it)[4]);
    EXPECT_EQ(std::stol((*it)[5]), static_cast<long>(nodes) * static_cast<long>(sizeof(tree))) << (*it)[0];
  }
  EXPECT_EQ(rows, 5);
  EXPECT_THAT(summary, HasSubstr("     1          1                     Source "));
  EXPECT_THAT(summary, HasSubstr("     1          1       Var  1 Surf Jacobian "));
}

TEST_F(EquationAnalysis, AnEquationWithoutVariablesIsEmptyWhereItsVariableIsActive) {
  problem(2, 2);
  field("(addop x 1)");
  dom->regions(2).name = bstring("core");
  rec->var_flags.resize(1);
  rec->var_flags[1].resize(2);
  rec->var_flags[1][1] = 0;  // inactive in region 1
  rec->var_flags[1][2] = 1;
  // Outside 3-D the caption starts with the blank of its empty layer part.
  EXPECT_EQ(analyze_error(), "Equation is Empty in  Region 2('core')");
  ASSERT_GE(eq(1).volume_galerkin.length(), 1);
  // Region 1 was built first: zero parts and no error there.
  ASSERT_NE(eq(1).volume_galerkin[1], nullptr);
  EXPECT_EQ(eq(1).volume_galerkin[1]->op, realzero);
  EXPECT_EQ(eq(1).volume_jacobian[1][1]->op, realzero);

  // A variable the script gave no equation: the same message, not a crash.
  fresh();
  problem(2);
  field("u1");
  trees::destruct(eq(1).equation);
  EXPECT_EQ(analyze_error(), "Equation is Empty in  Region 1");
}

TEST_F(EquationAnalysis, OrdersBeyondTheSecondAreRefused) {
  // Alone, and filed among the second-order terms of a sum.
  for (const char* text : {"(deriv'1 (deriv'1 (deriv'1 u1)))", "(addop (deriv'1 (deriv'1 (deriv'1 u1))) u1)",
                           "(addop (vdiv (grad u1)) (deriv'2 (deriv'1 (deriv'1 u1))))"}) {
    SCOPED_TRACE(text);
    fresh();
    problem(2);
    field(text);
    EXPECT_EQ(analyze_error(), "Morvane cannot model third order equations");
  }
}

TEST_F(EquationAnalysis, EigenvalueJacobiansMayNotDependOnTheirOwnGroup) {
  problem(2);
  field("(subop (vdiv (grad u1)) (mulop (%lambda) (mulop u2 u1)))");
  field("(addop (vdiv (grad u2)) (mulop u1 (square u2)))");
  rec->eigen = 1;
  rec->eq_groups.resize(2);
  rec->eq_groups[1].resize(0);
  rec->eq_groups[1].push(1);
  rec->eq_groups[2].push(2);
  // Equation 2 in group 2: its Jacobian by u2 holds u2 itself.
  tree* own = eq(2).equation->child2->child2->child1;
  ASSERT_EQ(own->op, varble);
  own->loc = textlocator{&script, 9, 4};  // column 9, line 4
  rt_exception e;
  try {
    analyze();
  } catch (const rt_exception& x) {
    e = x;
  }
  EXPECT_EQ(
      std::string(e.text() ? e.text() : ""),
      "Morvane cannot solve nonlinear Eigenvalue problems.\n(the Jacobian matrix cannot depend on eigenfunctions)");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 4);
  // Equation 1 depends on u2 of the other group only: built without complaint.
  EXPECT_NE(eq(1).volume_jacobian[1][1], nullptr);
  EXPECT_EQ(rec->variables[1]->nonlinear, 0);
}

TEST_F(EquationAnalysis, EquationsOfDifferentGroupsGetNoCrossJacobians) {
  problem(2);
  field("(addop (vdiv (grad u1)) (mulop u1 u2))");
  field("(addop (vdiv (grad u2)) (mulop u1 u2))");
  rec->eq_groups[1].resize(0);
  rec->eq_groups[1].push(1);
  join_group(2, 2);
  analyze();
  EXPECT_NE(eq(1).volume_jacobian[1][1], nullptr);
  EXPECT_EQ(eq(1).volume_jacobian[1][2], nullptr);
  EXPECT_EQ(eq(2).volume_jacobian[1][1], nullptr);
  EXPECT_NE(eq(2).volume_jacobian[1][2], nullptr);
  EXPECT_TRUE(F().common_eqset(2, 2));
  EXPECT_FALSE(F().common_eqset(1, 2));
  // Each equation's Jacobian by its own variable holds the other variable only.
  EXPECT_EQ(rec->variables[1]->nonlinear, 0);
  // The INITIAL EQUATIONS and FINALLY groups couple too.
  rec->final_group.push(1);
  rec->final_group.push(2);
  EXPECT_TRUE(F().common_eqset(1, 2));
}

TEST_F(EquationAnalysis, ListingLevelsDecideWhatIsWritten) {
  problem(2);
  field("(addop (vdiv (grad u1)) (mulop x u1))");
  analyze();
  EXPECT_THAT(log, Not(HasSubstr("EQUATION ANALYSIS")));
  EXPECT_THAT(log, Not(HasSubstr("GALERKIN INTEGRAL")));
  for (const char* summary : {"SUMMARIZE EQUATIONS", "SUMMARIZE BOUNDARY CONDITIONS", "SUMMARIZE PLOT EQUATIONS",
                              "==UNUSED== PARAMETER DEFINITIONS:"})
    EXPECT_THAT(log, HasSubstr(summary));
  fresh();
  problem(2);
  field("(addop (vdiv (grad u1)) (mulop x u1))");
  program_switches.FORMULAS[0] = 2;
  analyze();
  for (const char* listing : {"EQUATION ANALYSIS", "REGION 1 GALERKIN INTEGRAL[1]", "REGION 1 VOLUME JACOBIAN[1][1]",
                              "REGION 1 RAW VOLUME JACOBIAN[1][1]", "REGION 1 CSE SURFACE GALERKIN[1]"})
    EXPECT_THAT(log, HasSubstr(listing));
}

TEST_F(EquationAnalysis, PointEquationsAreThoseWithoutDerivatives) {
  problem(2);
  rec->POINTEQS = 1;
  field("(subop (mulop u1 u1) x)");
  field("(addop (vdiv (grad u2)) u1)");
  field("(subop u3 (mulop 2 u1))");
  analyze();
  EXPECT_EQ(rec->variables[1]->point_eqs, 1);
  EXPECT_EQ(rec->variables[2]->point_eqs, 0);
  EXPECT_EQ(rec->point_eq_count, 2);
}

TEST_F(EquationAnalysis, ARecursiveDefinitionIsNamed) {
  problem(2);
  idrec a(bstring("a")), b(bstring("b"));
  paramtable& t = F().param_table;
  const int pa = t.new_param(&a);
  const int pb = t.new_param(&b);
  params::define_param(t, pa, 0, 0, new tree(param, static_cast<short>(pb)));
  params::define_param(t, pb, 0, 0, new tree(param, static_cast<short>(pa)));
  field("(addop (vdiv (grad u1)) 1)");
  EXPECT_THAT(analyze_error(), testing::MatchesRegex("Recursive Definition of [ab]"));
}

}  // namespace
