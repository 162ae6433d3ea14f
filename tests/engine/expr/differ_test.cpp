// Differentiation: Jacobian leaves, marks, the rules of functions and their errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treedif_support.h"
#include "engine/expr/treemods.h"
#include "engine/record/table.h"
#include "eval_fixture.h"
#include "support/raised.h"
#include "support/tree_text.h"

namespace {

// Text-to-text harness for symbolic differentiation. The helpers parse a prefix expression,
// classify it against the record's variables, differentiate it and render the result as text, so
// an expected string pins the exact shape of the tree and not just its value.
class Differ : public EvalFixture {
 protected:
  Differ() {
    rec->dimension = 2;
    // This number shows up in the expected texts: the derivative of u1 with respect to itself is
    // the basis function written febasis@7.
    rec->basis_id = 7;
    add_variable(0, {1, 2, 3});  // u1: a field variable
    add_variable(1, {5});        // u2: a global variable
  }
  // Built on first use, so a test can still add tables or parameters to the record beforehand;
  // later calls in the same test get the same modifier.
  modifier& mod() {
    if (!m) m = std::make_unique<modifier>(rec.get(), 0, 0);
    return *m;
  }
  std::string derivative(const char* text, int direction) {
    tree* t = tt::parse(text);
    treeclas::classify_rhs(mod(), t);
    // On success the result replaces the input, so only the returned tree is destroyed.
    t = treedif::differ(mod(), t, direction);
    std::string s = tt::text(t);
    trees::destruct(t);
    return s;
  }
  // The derivative before simplification.
  std::string raw(const char* text, int direction) {
    tree* t = tt::parse(text);
    treeclas::classify_rhs(mod(), t);
    t = treedif::d(mod(), t, direction);
    std::string s = tt::text(t);
    trees::destruct(t);
    return s;
  }
  std::string failure(const char* text, int direction) {
    tree* t = tt::parse(text);
    treeclas::classify_rhs(mod(), t);
    // When differ raises, the assignment never happens and t still points at the parsed tree; when
    // it does not, t is the result. Either way one destruct below is right.
    std::string text_raised = raised_text([&] { t = treedif::differ(mod(), t, direction); });
    trees::destruct(t);  // a refused tree is still the caller's
    return text_raised;
  }
  std::unique_ptr<modifier> m;
};

struct derivative_case {
  const char* input;
  // 1 and 2 are the coordinates x and y, 4 is time, and -i stands for variable i, so -2
  // differentiates by u2.
  int direction;
  const char* expected;
};

TEST_F(Differ, LeavesByCoordinateTimeAndVariable) {
  // Digits after the quote are derivative marks that accumulate: u1'1 taken along 2 becomes u1'12.
  // An ifthen lists its value if true, its value otherwise, then the condition, so min(x, x^2)
  // gives 1 where x < x^2 and 2x elsewhere.
  const derivative_case cases[] = {
      {"x", 1, "1"},
      {"x", 2, "0"},
      {"t", 4, "1"},
      {"u1", -1, "(febasis@7)"},
      {"u1'1", -1, "(febasis@7'1)"},
      {"(vardot@1)", -1, "(mulop (febasis@7) (dotwate))"},
      {"(jump@1)", -1, "(mulop (febasis@7) (jump1@1))"},
      {"u2", -2, "1"},
      {"u1", -2, "0"},
      {"u2", 1, "0"},
      {"u2", 4, "u2'4"},
      {"u1", 1, "u1'1"},
      {"u1'1", 2, "u1'12"},
      {"(passive u1)", -1, "0"},
      {"(passive u1)", 1, "(passive u1'1)"},
      {"(gamma 3)", 1, "0"},
      {"(minop x (square x))", 1, "(ifthen 1 (mulop 2 x) (ltnop x (square x)))"},
      {"(maxop x y)", 2, "(ifthen 0 1 (gtrop x y))"},
      {"(volint@1)", -1, "0"},
      {"(deriv'1 (mulop x x))", 1, "2"},
      {"(unormop)", 1, "(nullvector)"},
  };
  for (const derivative_case& c : cases) EXPECT_EQ(derivative(c.input, c.direction), c.expected) << c.input;
}

TEST_F(Differ, MarksAndErrors) {
  // Three marks are the most a variable carries; a fourth is refused.
  EXPECT_THAT(failure("u1'123", 1), testing::HasSubstr("TOO MANY DERIVATIVES"));
  tree* twice = tt::parse("u1");
  // The mark by variable is set by hand here, so the next one by any variable is the second.
  twice->dvar = 1;
  EXPECT_THAT(raised_text([&] { treedif::mark_derivative(twice, -1); }), testing::HasSubstr("TOO MANY DERIVATIVES"));
  trees::destruct(twice);
  EXPECT_THAT(failure("(gamma x)", 1), testing::HasSubstr("Can't Differentiate This Function"));
  EXPECT_THAT(failure("(valop@1)", 1),
              testing::HasSubstr("VAL cannot be differentiated.\nUse EVAL or embed the derivative in the VAL argument."));
  EXPECT_EQ(derivative("(valop@1)", -1), "(valop@1)");
  EXPECT_THAT(failure("(cexpf x)", 1), testing::HasSubstr("Can't Differentiate This Function"));
  EXPECT_THAT(failure("(grad x)", 1), testing::HasSubstr("Can't Differentiate This Function"));
  EXPECT_THAT(failure("(febasis@7)", -1), testing::HasSubstr("BASIS.U"));
  // The text of a VAL reads the same after differentiation by a variable, so the variable's number
  // has to be checked in dvar.
  tree* v = tt::parse("(valop@1)");
  v = treedif::differ(mod(), v, -2);
  EXPECT_EQ(v->dvar, 2);
  trees::destruct(v);
}

TEST_F(Differ, TableValuesFollowTheChainRule) {
  table& tab = rec->formulas->param_table.tables.push(bstring("tab"));
  tab.codes[0] = 1;
  tab.codes[1] = 5;  // x and variable 1
  EXPECT_EQ(derivative("(tableval@1)", 1), "(tableval@1'1)");
  EXPECT_EQ(derivative("(tableval@1)", -1), "(mulop (tableval@1'2) (febasis@7))");
  // A table value already marked in both arguments gives 0 instead of raising an error.
  EXPECT_EQ(derivative("(tableval@1'12)", 1), "0");
}

TEST_F(Differ, RulesOfFunctions) {
  // Products with 0 and 1 stay in the raw form. For powers, the base's term is kept even when its
  // derivative is 0, while the logarithm's term appears only if the exponent depends on the
  // direction: (powerop x y) by u1 has no logop, (powerop x u1) has one.
  const derivative_case raw_cases[] = {
      {"(intpower@0 u1)", 1, "0"},
      {"(intpower@1 u1)", 1, "u1'1"},
      {"(intpower@2 u1)", 1, "(mulop 2 (mulop u1 u1'1))"},
      {"(intpower@3 u1)", 1, "(mulop 3 (mulop (square u1) u1'1))"},
      {"(intpower@-1 u1)", 1, "(mulop -1 (mulop (intpower@-2 u1) u1'1))"},
      {"(powerop x 2)", 1, "(mulop (powerop x 2) (divop (mulop 1 2) x))"},
      {"(powerop 2 x)", 1, "(mulop (powerop 2 x) (addop (divop (mulop 0 x) 2) (mulop (logop 2) 1)))"},
      {"(powerop x u1)", -1, "(mulop (powerop x u1) (addop (divop (mulop 0 u1) x) (mulop (logop x) (febasis@7))))"},
      {"(powerop x y)", -1, "(mulop (powerop x y) (divop (mulop 0 y) x))"},
      {"(besiop@1 x)", 1, "(mulop 1 (addop (mulop (divop 1 x) (besiop@1 x)) (besiop@2 x)))"},
      {"(besjop@1 x)", 1, "(mulop 1 (subop (mulop (divop 1 x) (besjop@1 x)) (besjop@2 x)))"},
      {"(fuzzop x)", 1, "(ifthen 1 0 (ltnop (abs x) 0.5))"},
      {"(fuzzop@1 x)", 1, "(ifthen (divop 1 (addop 1 (square (mulop 3.0086423199999999 x)))) 0 (ltnop (abs x) 5))"},
  };
  for (const derivative_case& c : raw_cases) EXPECT_EQ(raw(c.input, c.direction), c.expected) << c.input;
  // The gradient form over (f_x, f_y, f_z) gives (f_xx, f_xy, f_yy).
  tb::owned f(tt::parse("(mulop (square x) (intpower@3 y))"));
  // With f = x^2 y^3 the first pass gives (2x y^3, 3x^2 y^2, 0) and the second (2y^3, 6x y^2, 6x^2
  // y). Each pass leaves its argument to its owner, hence three owned trees.
  tb::owned g(treedif::gradient3(mod(), f.t));
  tb::owned h(treedif::gradient3(mod(), g.t));
  EXPECT_EQ(tt::text(h.t), "(vector (mulop 2 (intpower@3 y)) (mulop 6 (mulop x (square y))) (mulop 6 (mulop (square x) y)))");
}

// The Jacobian of UPULSE is its derivative form, whatever the direction's kind.
TEST_F(Differ, PulseJacobianIsTheSlopeOfThePulse) {
  tb::owned pulse(tt::parse("(upulsef (subop u2 1) (subop u2 2))"));
  treeclas::classify_rhs(mod(), pulse.t);
  // Differentiation consumes its argument, and the pulse itself is still needed for the numerical
  // slope, so a copy goes in.
  tb::owned jacobian(treedif::differ(mod(), trees::copy(pulse.t), -2));
  ASSERT_EQ(jacobian.t->arity, 3);
  free_point(0.3, 0.4);
  auto at = [&](tree* t, double u) {
    // u2 is global and holds a single value; both trees read it from the record, so changing it
    // here moves the pulse and its Jacobian together.
    rec->solution[2][1] = u;
    return ev->eval(t);
  };
  // At 1.004 the first argument, u2 - 1 = 0.004, has just passed zero while the second is still
  // -0.996. The central difference is compared with a tolerance relative to the slope.
  const double u = 1.004, h = 1e-7;
  const double slope = (at(pulse.t, u + h) - at(pulse.t, u - h)) / (2 * h);
  EXPECT_NEAR(at(jacobian.t, u), slope, 1e-3 * std::fabs(slope));
}

// A staged parameter in stage 3 expands the definition of its index plus 2.
TEST_F(Differ, StagedParametersTakeTheirStagesDefinition) {
  // The three definitions get indices 1 to 3. Index 1 in stage 3 resolves to 1 + 2 = 3, the sine;
  // y at index 2 is there to expose an offset that is one short.
  add_param(tt::parse("x"));
  add_param(tt::parse("y"));
  add_param(tt::parse("(sinop x)"));
  rec->stage = 3;
  tree* t = treemods::copy_params(mod(), tt::parse("(stageparam@1)"));
  EXPECT_EQ(tt::text(t), "(sinop x)");
  trees::destruct(t);
  // Stage 0 uses the index unshifted. The modifier is the one from the first call, so the
  // expansion has to follow the record's current stage.
  rec->stage = 0;
  t = treemods::copy_params(mod(), tt::parse("(stageparam@1)"));
  EXPECT_EQ(tt::text(t), "x");
  trees::destruct(t);
}

}  // namespace
