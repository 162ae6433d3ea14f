// EQUATIONS, INITIAL EQUATIONS and INITIAL VALUES: residuals filed by variable, groups,
// complex and vector variables split into parts, and the section errors.
#include "section_fixture.h"

namespace {

// Reads equation sections and looks at where each residual ends up. An equation is filed under the
// number of its variable, while the groups list those numbers in the order the equations are
// solved for, so the tests check both. Variables are numbered from 1 in the order of declaration,
// with the parts of complex, vector and array variables each taking a number and global variables
// following the others.
class EquationsTest : public SectionTest {
 protected:
  std::string equation(int i) {
    const eqnvector& t = rec->formulas->equations;
    // An index past the end gives "none", so a missing equation fails as a text difference and not
    // as a bad read.
    return i <= t.used ? node_text(t.items[i]->equation) : "none";
  }
  std::string initial_value(int i) {
    const treevector& t = rec->formulas->initial_values;
    return i <= t.length() ? node_text(t[i]) : "none";
  }
  // Copies the list, which counts from 1, into a standard vector that the tests can compare with a
  // literal.
  std::vector<int> group(const nvector& g) {
    std::vector<int> out;
    for (int i = 1; i <= g.length(); ++i) out.push_back(g[i]);
    return out;
  }
};

TEST_F(EquationsTest, EquationsAreResidualsFiledByTheirVariable) {
  read("VARIABLES u\nEQUATIONS\n  div(grad(u)) = 0\nEND");
  // The residual is left side minus right side, and it is kept in this form even when the right
  // side is 0. With one variable no prefix is needed.
  EXPECT_EQ(equation(1), "subop(vdiv(grad(varble:U)), 0)");
  EXPECT_EQ(group(rec->eq_groups[1]), std::vector<int>{1});
  EXPECT_EQ(rec->eq_count, 1);
  EXPECT_EQ(variable(1).has_equation, 1);
  read("VARIABLES u v\nEQUATIONS\n  v: del2(v) = 1  u: del2(u) = 0\nEND");
  EXPECT_EQ(equation(1), "subop(del2(varble:U), 0)");
  EXPECT_EQ(equation(2), "subop(del2(varble:V), 1)");
  // The script gives V first, so the group reads 2, 1, although the table above holds U first.
  EXPECT_EQ(group(rec->eq_groups[1]), (std::vector<int>{2, 1}));
}

TEST_F(EquationsTest, GroupsTimeDerivativesAndGlobalVariables) {
  read(
      "VARIABLES u v w\nGLOBAL VARIABLES g\nEQUATIONS\n  u: dt(u) = del2(u)\nTHEN\n  v: del2(v) = u\n"
      "FINALLY\n  w: w = 1\n  g: g - 1 = 0\nEND");
  ASSERT_EQ(rec->eq_groups.length(), 2);
  EXPECT_EQ(group(rec->eq_groups[1]), std::vector<int>{1});
  EXPECT_EQ(group(rec->eq_groups[2]), std::vector<int>{2});
  // G is the fourth variable, after U, V and W, and it shares the FINALLY group with W.
  EXPECT_EQ(group(rec->final_group), (std::vector<int>{3, 4}));
  EXPECT_EQ(variable(1).time_deriv, 1);
  // The time derivative is noted for the variable that has it; V remains steady while the record
  // as a whole becomes time dependent.
  EXPECT_EQ(variable(2).time_deriv, 0);
  EXPECT_EQ(rec->timedep, 1);
  ASSERT_EQ(rec->formulas->global_table.used, 1);
  // The equation of a global variable goes to a table of its own with its own count, so G is
  // record 1 there and variable 4 elsewhere.
  EXPECT_EQ(node_text(rec->formulas->global_table.items[1]->formula), "subop(subop(varble:G, 1), 0)");
  EXPECT_EQ(variable(4).has_equation, 1);
  read("LAGRANGIAN EQUATIONS\nEND");
  EXPECT_EQ(rec->lagrangian, 1);
}

TEST_F(EquationsTest, ComplexVectorAndArrayVariablesSplitTheirEquations) {
  read(
      "VARIABLES c = COMPLEX(cr, ci)  v = VECTOR(vx, vy)  w = ARRAY[2]\nEQUATIONS\n  c: del2(c) = 0\n"
      "  v: div(grad(v)) = 0\n  w[1]: del2(w[1]) = 0  w[2]: del2(w[2]) = 1\nEND");
  // One complex equation fills two places, 1 for CR and 2 for CI, each taking its part of the same
  // residual. The vector then has 3 and 4, and the array 5 and 6.
  EXPECT_EQ(equation(1), "realpart(subop(del2(complexval(varble:CR, varble:CI)), 0))");
  EXPECT_EQ(equation(2), "imagpart(subop(del2(complexval(varble:CR, varble:CI)), 0))");
  EXPECT_EQ(equation(3), "vxcomp(subop(vdiv(grad(vector(varble:VX, varble:VY, null))), 0))");
  EXPECT_EQ(equation(4), "vycomp(subop(vdiv(grad(vector(varble:VX, varble:VY, null))), 0))");
  // The two parts hold separate copies of the residual, so work on one tree cannot alter the
  // other.
  EXPECT_NE(rec->formulas->equations.items[3]->equation->child1, rec->formulas->equations.items[4]->equation->child1);
  EXPECT_EQ(equation(6), "subop(del2(varble:W_2), 1)");
}

TEST_F(EquationsTest, AMovingVariableWithItsOwnDivergenceOfGradient) {
  read("VARIABLES u  xm = MOVE(x)\nEQUATIONS\n  u: del2(u) = 0  xm: div(grad(xm)) = 0\nEND");
  // The flag belongs to the moved coordinate whose own equation contains the divergence of its
  // gradient; U, which moves nothing, is left at 0. The record keeps a flag of its own for the
  // problem.
  EXPECT_EQ(variable(2).divgrad, 1);
  EXPECT_EQ(variable(1).divgrad, 0);
  EXPECT_EQ(rec->divgrad_mover, 1);
}

TEST_F(EquationsTest, EquationErrors) {
  struct row {
    const char* script;
    const char* text;
    int line, column;
  };
  // The column is one past the last token read, which shows when each check can be made. A
  // repeated variable is found at its prefix, an equation without a prefix after its left side,
  // and a scalar equation for a vector only after the right side. In "= 0 -v = 1" the minus
  // continues the first equation as 0 - v, so the error stands at the next equal sign. A variable
  // without an equation is noticed when the following section begins.
  const row rows[] = {
      {"VARIABLES u\nEQUATIONS\n  del2(u) = 0\n  del2(u) = 1\nEND", "Too Many Equations", 4, 10},
      {"VARIABLES u v\nEQUATIONS\n  del2(u) = 0\nEND",
       "Each equation must identify its primary variable\n with the prefix 'variable_name :'", 3, 10},
      {"VARIABLES u v\nEQUATIONS\n  u: del2(u) = 0\n  u: del2(v) = 1\nEND",
       "This Variable already has an associated Equation", 4, 4},
      {"VARIABLES u v\nEQUATIONS\n  u: del2(u) = 0 -v = 1\nEND",
       "Second Equal Sign\nDid you start the equation with minus?", 3, 22},
      {"VARIABLES u v\nEQUATIONS\n  u: del2(u) = 0\nPLOTS\nEND", "Variable V is not associated with any Equation.",
       4, 6},
      {"VARIABLES u v = VECTOR(vx, vy)\nEQUATIONS\n  u: del2(u) = 0\n  v: del2(vx) = 0\nEND",
       "Using a scalar equation to define a vector variable", 4, 18},
      {"VARIABLES u\nEQUATIONS\nTHEN\nEND", "Empty Equation List", 3, 5},
      {"VARIABLES u v\nEQUATIONS\n  u: u = 0\nTHEN\nTHEN\nEND", "Empty Equation List", 5, 5},
      {"SELECT MODES = 1\nVARIABLES u v\nEQUATIONS\n  u: u = 0\nTHEN\nEND",
       "'THEN' equations are illegal\nin eigenvalue problems", 5, 5},
      {"VARIABLES u\nEQUATIONS\n  k[1]: u = 0\nEND", "Variable Array name required", 3, 4},
      {"VARIABLES u\nINITIAL EQUATIONS\n  u: u - 1 = 0\nEND", "This construct is not allowed here", 3, 5},
      {"VARIABLES u\nDEFINITIONS a = 1\nEQUATIONS\n  a: u = 0\nEND", "The name of a VARIABLE is required", 4, 4},
  };
  for (const row& r : rows) {
    script_error e = error_of(r.script);
    EXPECT_EQ(e.text, r.text) << r.script;
    EXPECT_EQ(e.line, r.line) << r.script;
    EXPECT_EQ(e.column, r.column) << r.script;
  }
}

// An initial equation and an equation of one variable are tied apart: neither
// section counts the other's, and the end of EQUATIONS asks for its own.
TEST_F(EquationsTest, InitialEquationsAndEquationsKeepTheirOwnTies) {
  read("VARIABLES u\nINITIAL EQUATIONS\n  u - 1 = 0\nEQUATIONS\n  del2(u) = 0\nEND");
  const eqnvector& initial = rec->formulas->initial_equations;
  ASSERT_EQ(initial.used, 1);
  EXPECT_EQ(node_text(initial.items[1]->equation), "subop(subop(varble:U, 1), 0)");
  EXPECT_EQ(group(rec->initial_group), std::vector<int>{1});
  EXPECT_EQ(equation(1), "subop(del2(varble:U), 0)");
  // Each section sets its own flag, so giving U an initial equation does not make its main
  // equation a duplicate.
  EXPECT_EQ(variable(1).has_initial_equation, 1);
  EXPECT_EQ(variable(1).has_equation, 1);
  script_error e = error_of("VARIABLES u\nINITIAL EQUATIONS\n  u = 0\nEQUATIONS\nPLOTS\nEND");
  EXPECT_EQ(e.text, "Variable U is not associated with any Equation.");
  // A global variable's initial equation stays in the initial table.
  read("VARIABLES\nGLOBAL VARIABLES g\nINITIAL EQUATIONS\n  g = 2\nEQUATIONS\n  g = 3\nEND");
  // Both tables use index 1 for G, but the right sides 2 and 3 stay apart.
  EXPECT_EQ(node_text(rec->formulas->initial_equations.items[1]->equation), "subop(varble:G, 2)");
  EXPECT_EQ(node_text(rec->formulas->global_table.items[1]->formula), "subop(varble:G, 3)");
}

TEST_F(EquationsTest, InitialValuesSplitComplexAndVectorValues) {
  read(
      "VARIABLES u c = COMPLEX(cr, ci) v = VECTOR(vx, 0, vz) w = ARRAY[3]\nINITIAL VALUES\n  u = 0  u = 1\n"
      "  c = 1  v = vector(1, 2, 3)  w[2] = x\nEND");
  // A second value for the same variable replaces the first, without an error.
  EXPECT_EQ(initial_value(1), "1");
  EXPECT_EQ(initial_value(2), "realpart(1)");
  EXPECT_EQ(initial_value(3), "imagpart(1)");
  EXPECT_NE(rec->formulas->initial_values[2]->child1, rec->formulas->initial_values[3]->child1);
  EXPECT_EQ(initial_value(4), "vxcomp(vector(1, 2, 3))");
  // The y component was declared as 0 and has no variable, so the 2 of the vector is not stored
  // and VZ follows VX directly as number 5. The array takes 6 to 8, which puts w[2] at 7.
  EXPECT_EQ(initial_value(5), "vzcomp(vector(1, 2, 3))");
  EXPECT_EQ(initial_value(7), "xcoord:X");
  struct row {
    const char* script;
    const char* text;
  };
  // LAMBDA is a name to be set only in an eigenvalue problem; the script after the table selects
  // MODES and the same assignment is accepted.
  const row rows[] = {
      {"DEFINITIONS a = 1\nINITIAL VALUES a = 1\nEND", "The name of a VARIABLE is required"},
      {"VARIABLES u\nDEFINITIONS k = 1\nINITIAL VALUES k[1] = 1\nEND", "The name of a VARIABLE is required"},
      {"VARIABLES w = ARRAY[3]\nINITIAL VALUES w[4] = 1\nEND", "Undefined Name"},
      {"VARIABLES u\nINITIAL VALUES lambda = 1\nEND", "The name of a VARIABLE is required"},
  };
  for (const row& r : rows) EXPECT_EQ(message_of(r.script), r.text) << r.script;
  read("SELECT MODES = 2\nVARIABLES u\nINITIAL VALUES lambda = 3  lambda = 4\nEND");
  // As with variables, the later value wins.
  EXPECT_EQ(node_text(rec->formulas->initial_lambda), "4");
}

}  // namespace
