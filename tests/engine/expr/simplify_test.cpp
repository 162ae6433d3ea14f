// Simplification and constant folding: rewritten trees, folds that agree with
// evaluation, and the rule errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treesimp.h"
#include "support/raised.h"
#include "support/tree_build.h"
#include "support/tree_text.h"

namespace {

// Runs expressions through treesimp::simplify and compares the rewritten trees as text. simplify
// takes over the tree and hands back a root that may differ, which the caller must keep and
// destroy. Three tables cover algebraic rewrites, constant folds and rules that raise a message.
// The remaining tests look at the changed flag and at a stop request that arrives inside the power
// rule.
class Simplify : public testing::Test {
 protected:
  std::string simplified(const char* text) {
    tree* t = tt::parse(text);
    treeclas::classify_rhs(m, t);
    t = treesimp::simplify(m, t);
    std::string s = tt::text(t);
    trees::destruct(t);
    return s;
  }
  std::string failure(const char* text) {
    tree* t = tt::parse(text);
    // When simplify raises, the assignment does not happen, so t still holds the parsed tree for
    // the destruct below.
    std::string s = raised_text([&] { t = treesimp::simplify(m, t); });
    trees::destruct(t);
    return s;
  }
  tb::balance bytes;
  // Built without a record; the expressions used here can be simplified without one.
  modifier m{nullptr, 0, 0};
};

struct rewrite {
  const char* input;
  const char* expected;
};

// An ifthen node has its condition as third operand: 0 there picks the second operand and 1 the
// first. A plain number is not multiplied into a sum, while (%lambda) is. 3 / (2 x) becomes 1.5 /
// x, and x / 4 becomes x * 0.25. Comparing (subdef@3 x) with (subref@3) folds because both sides
// stand for the same value, so less-than gives 0, yet logor on that pair stays.
TEST_F(Simplify, RewritesToTheExpectedTree) {
  const rewrite cases[] = {
      {"(mulop x x)", "(square x)"},
      {"(divop x x)", "1"},
      {"(divop (mulop u1 u2) u1)", "u2"},
      {"(divop 3 (mulop 2 x))", "(divop 1.5 x)"},
      {"(divop x 4)", "(mulop x 0.25)"},
      {"(divop 0 x)", "0"},
      {"(divop 0 0)", "0"},
      {"(negateop (mulop u1 (subop u2 u3)))", "(mulop u1 (subop u3 u2))"},
      {"(negateop (negateop x))", "x"},
      {"(powerop x 0.5)", "(sqrt x)"},
      {"(powerop x 3)", "(intpower@3 x)"},
      {"(powerop x 2)", "(square x)"},
      {"(powerop x 1)", "x"},
      {"(intpower@0 x)", "1"},
      {"(ifthen u1 u2 0)", "u2"},
      {"(ifthen u1 u2 1)", "u1"},
      {"(ifthen u1 u1 u2)", "u1"},
      {"(mulop 2 (addop x y))", "(mulop 2 (addop x y))"},
      {"(mulop (%lambda) (addop u1 x))", "(addop (mulop (%lambda) u1) (mulop (%lambda) x))"},
      {"(mulop 3 (mulop x 2))", "(mulop x 6)"},
      {"(addop (negateop x) y)", "(subop y x)"},
      {"(subop (subop x y) x)", "(negateop y)"},
      {"(vdot (vector x y z) (vector u1 u2 u3))", "(addop (mulop z u3) (addop (mulop y u2) (mulop x u1)))"},
      {"(vcross (vector x y) (vector u1 u2))", "(subop (mulop x u2) (mulop y u1))"},
      {"(vcross (vector x y z) (vector u1 u2 u3))",
       "(vector (subop (mulop y u3) (mulop z u2)) (subop (mulop z u1) (mulop x u3)) (subop (mulop x u2) (mulop y u1)))"},
      {"(vlength (vector 3 4))", "5"},
      {"(vector 0 0 0)", "(nullvector)"},
      {"(subop (nullvector) (vector x y z))", "(vector (negateop x) (negateop y) (negateop z))"},
      {"(addop (vector x y) (vector u1 u2))", "(vector (addop x u1) (addop y u2))"},
      {"(vycomp (vector x y z))", "y"},
      {"(sumop 1 3 0)", "0"},
      {"(sumop 1 3 2)", "(sumop 1 3 2)"},
      {"(deriv'1 x)", "1"},
      {"(deriv'2 x)", "0"},
      {"(deriv'11 x)", "0"},
      {"(deriv'1 (negateop u1))", "(negateop (deriv'1 u1))"},
      {"(integral (negateop u1))", "(negateop (integral u1))"},
      {"(realpart (complexval x y))", "x"},
      {"(mulop (complexval x y) (complexval u1 u2))",
       "(complexval (subop (mulop x u1) (mulop y u2)) (addop (mulop u1 y) (mulop x u2)))"},
      {"(square (negateop x))", "(square x)"},
      {"(cosop (negateop x))", "(cosop x)"},
      {"(sinop (negateop x))", "(negateop (sinop x))"},
      {"(sqrt (square x))", "(abs x)"},
      {"(ltnop (subdef@3 x) (subref@3))", "0"},
      {"(geqop (subdef@3 x) (subref@3))", "1"},
      {"(logor (subdef@3 x) (subref@3))", "(logor (subdef@3 x) (subref@3))"},
  };
  for (const rewrite& c : cases) EXPECT_EQ(simplified(c.input), c.expected) << c.input;
}

// Folds agree with evaluation: where evaluation raises a message or records a
// guard the node stays, and evaluation reports it (an exact zero divisor is an
// error of its own, below).
TEST_F(Simplify, ConstantsFoldAsEvaluationComputesThem) {
  // An arc cosine argument of 1.000005 is taken as 1. The log of 0 is the log of 1e-300, about
  // -690.8. (atan2op -1 0) gives 3 pi / 2, not a negative angle. Dividing 1 by 1e-299 folds, but
  // by 1e-301 it stays a node. For logor, -1 counts as false.
  const rewrite cases[] = {
      {"(acosop 1.000005)", "0"},
      {"(sqrt 4)", "2"},
      {"(sqrt -4)", "(sqrt -4)"},
      {"(logop -1)", "(logop -1)"},
      {"(logop 0)", "-690.77552789821368"},
      {"(log10op 0)", "-299.99999999999994"},
      {"(expop 1000)", "(expop 1000)"},
      {"(expop -1000)", "0"},
      {"(recipop 0)", "(recipop 0)"},
      {"(powerop -8 0.33333333333333331)", "(powerop -8 0.33333333333333331)"},
      {"(powerop -2 3)", "-8"},
      {"(powerop 0 0.5)", "0"},
      {"(powerop 0 -1)", "(powerop 0 -1)"},
      {"(divop 1 1e-301)", "(divop 1 1.0000000000000001e-301)"},
      {"(divop 1 1e-299)", "1.0000000000000001e+299"},
      {"(intpower@0 0)", "1"},
      {"(intpower@3 2)", "8"},
      {"(atan2op -1 0)", "4.7123889803846897"},
      {"(atan2op 0 -1)", "3.1415926535897931"},
      {"(signop 0)", "1"},
      {"(ustepf 0)", "1"},
      {"(minop 2 3)", "2"},
      {"(maxop 3 3)", "3"},
      {"(urampf 1 -1)", "0.5"},
      {"(upulsef 5 -5)", "1"},
      {"(upulsef -1 -11)", "0"},
      {"(ltnop 2 3)", "1"},
      {"(equop 2 3)", "0"},
      {"(logor 0 -1)", "0"},
      {"(lognot (ltnop 2 3))", "0"},
      {"(lognot (logor 0 -1))", "1"},
      {"(modop 7 3)", "1"},
  };
  for (const rewrite& c : cases) EXPECT_EQ(simplified(c.input), c.expected) << c.input;
}

// Arc functions allow a small overshoot only: 1.000005 folds, 1.0001 raises. A divisor that
// becomes zero counts too, as in 2 / (1 - 1), where the inner difference is simplified first. 0 /
// 0 is not among these cases, since a zero numerator folds to 0.
TEST_F(Simplify, RuleErrorsNameTheFault) {
  const rewrite cases[] = {
      {"(acosop 1.0001)", "ACOS Argument Out of Range"},
      {"(asinop -1.0001)", "ASIN Argument Out of Range"},
      {"(divop x 0)", "DIVIDE BY ZERO!"},
      {"(divop 2 0)", "DIVIDE BY ZERO!"},
      {"(divop 2 (subop 1 1))", "DIVIDE BY ZERO!"},
      {"(addop (vector x y) (vector x y z))", "Incompatible vector dimensions"},
      {"(subop (vector x y) (vector x y z))", "Incompatible vector dimensions"},
      {"(vcross (tensor (vector x y) (vector x y)) (vector x y))", "tensor <cross> vector is not implemented."},
      {"(vcross (vector x y) (tensor (vector x y) (vector x y)))", "vector <cross> tensor is not implemented."},
      {"(vlength (vector (vector x y) y))", "Vector components must be scalar"},
  };
  for (const rewrite& c : cases) EXPECT_THAT(failure(c.input), testing::HasSubstr(c.expected)) << c.input;
}

TEST_F(Simplify, ChangedFlagReportsAnyRule) {
  bool changed = false;
  tree* t = treesimp::simplify(m, tt::parse("(addop x y)"), &changed);
  EXPECT_FALSE(changed);
  // Adding 0 gives a rule something to remove, so the flag turns true and the tree returns to its
  // earlier form.
  t = treesimp::simplify(m, tb::add(t, tb::num(0)), &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(tt::text(t), "(addop x y)");
  trees::destruct(t);
}

// A stop or interrupt that fires inside the power rule keeps its kind; it is
// not turned into a script error about the power.
TEST_F(Simplify, PowerRuleLetsStopRequestsThrough) {
  tree* t = tt::parse("(powerop x 3)");
  TBtable* tb = thread_trace();
  ASSERT_NE(tb, nullptr);
  // With a request pending on this thread's trace, the power rule is expected to raise with that
  // same value as the kind.
  tb->set_pending(255);
  bool changed = false;
  rt_exception e = raised([&] { t = treesimp::powerfuns(m, t, &changed); });
  // Cleared before the assertion and the cleanup, so the request cannot stop later work on this
  // thread.
  tb->set_pending(0);
  EXPECT_EQ(e.kind, 255);
  trees::destruct(t);
}

}  // namespace
