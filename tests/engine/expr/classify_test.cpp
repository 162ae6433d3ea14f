// Classification: VALUE, RHS, TIME and ORDER classes and the rejections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/treeclas.h"
#include "support/raised.h"
#include "support/tree_build.h"
#include "support/tree_text.h"

namespace {

// Runs the four classifiers on small parsed trees and checks the class they return or the message
// they raise. classify() accepts any of them as a function, owns the tree for the call and passes
// the shared modifier; failure() does the same for rejected value expressions. The classifiers
// also write their result into the nodes, which lets later tests read classes below the root. The
// modifier starts without a record, and the function-call test lends it a parameter table for its
// own duration.
class Classify : public testing::Test {
 protected:
  template <class Fn>
  int classify(const char* text, Fn fn) {
    tb::owned t(tt::parse(text));
    return fn(m, t.t);
  }
  std::string failure(const char* text) {
    tb::owned t(tt::parse(text));
    return raised_text([&] { treeclas::classify_value(m, t.t); });
  }
  // Declared before the modifier, so it is destroyed after it.
  tb::balance bytes;
  modifier m{nullptr, 0, 0};
};

struct class_case {
  const char* input;
  int expected;
};

TEST_F(Classify, ValueClassesFollowTheOperandTables) {
  // Rank follows the operator: grad raises it by one and vdiv lowers it by one, so the divergence
  // of a tensor is a vector. mulop on two vectors builds a tensor, whereas vdot contracts them to
  // a scalar.
  const class_case cases[] = {
      {"(addop x (vector 1 2 3))", Vector},
      {"(addop (vector x y z) (vector 1 2 3))", Vector},
      {"(mulop (vector x y z) (vector 1 2 3))", Tensor},
      {"(mulop 2 (tensor (vector x y) (vector x y)))", Tensor},
      {"(divop (vector x y z) 2)", Vector},
      {"(complexval x y)", Complex},
      {"(mulop (complexval x y) x)", Complex},
      {"(grad x)", Vector},
      {"(grad (vector x y z))", Tensor},
      {"(vdiv (vector x y z))", Scalar},
      {"(vdiv (tensor (vector x y) (vector x y)))", Vector},
      {"(vcurl x)", Vector},
      {"(vdot (vector x y) (vector x y))", Scalar},
      {"(vdot (tensor (vector x y) (vector x y)) (vector x y))", Vector},
      {"(square (vector x y))", Scalar},
      {"(ifthen (vector x y) (vector y x) (gtrop x 0))", Vector},
      {"(realpart (complexval x y))", Scalar},
  };
  for (const class_case& c : cases)
    EXPECT_EQ(classify(c.input, treeclas::classify_value), c.expected) << c.input;
}

TEST_F(Classify, ValueRejectionsNameTheOperatorAndClasses) {
  // The condition is the third operand of ifthen. The first ifthen case fails on a vector
  // condition, the second on branches of different class. Messages are matched by substring, so
  // surrounding text may vary.
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"(divop (vector x y z) (vector 1 2 3))", "The Divide Operation is undefined for the pair (Vector,Vector)\n"},
      {"(mulmulop x y)", "Version 6 allows only ^ as the exponentiation operator."},
      {"(ifthen x y (vector x y))", "RESULT IS NOT SCALAR"},
      {"(ifthen x (vector x y) (gtrop x 0))", "The If Operation is undefined for the pair (Scalar,Vector)\n"},
      {"(maxop x (vector x y))", "RESULT IS NOT SCALAR"},
      {"(realpart x)", "ILLEGAL OPERATOR"},
  };
  for (const auto& c : cases) EXPECT_THAT(failure(c.input), testing::HasSubstr(c.message)) << c.input;
}

TEST_F(Classify, RhsClassesMergeBySumsAndProducts) {
  // A product of lambda and a variable has its own class, but their sum is an ordinary variable
  // expression. An undefined operand decides the class of the whole tree, even inside a product
  // under a sum. The integral of a constant counts as a coordinate expression, not as a constant.
  const class_case cases[] = {
      {"(mulop 2 u1)", Varex},
      {"(mulop (%lambda) u1)", Lamdex},
      {"(addop (%lambda) u1)", Varex},
      {"(mulop x 3)", Coordex},
      {"(addop 1 (sinop 2))", Constex},
      {"(addop u1 (mulop x (undef)))", NoRHSclass},
      {"(integral 3)", Coordex},
  };
  for (const class_case& c : cases) EXPECT_EQ(classify(c.input, treeclas::classify_rhs), c.expected) << c.input;
}

TEST_F(Classify, OrderCountsDerivativesOfVariables) {
  // Each digit after deriv adds one to the order of the operand: deriv'1 of u1'12 gives 1 + 2 = 3.
  // Three more on u1'1 make 4, which is BADORDER. A derivative of x*x stays at order 0, as it
  // contains no variable.
  const class_case cases[] = {
      {"u1", Order0},
      {"u1'1", Order1},
      {"(deriv'1 u1'1)", Order2},
      {"(deriv'1 (mulop x x))", Order0},
      {"(addop (deriv'12 u1) u1'1)", Order2},
      {"(mulop x (deriv'1 u1'12))", Order3},
      {"(deriv'123 u1'1)", BADORDER},
  };
  for (const class_case& c : cases) {
    tb::owned t(tt::parse(c.input));
    // RHS classes are written into the tree before the order pass runs on it; keep this sequence
    // in new cases.
    treeclas::classify_rhs(m, t.t);
    EXPECT_EQ(treeclas::classify_order(m, t.t), c.expected) << c.input;
  }
  // Here the failure is raised by the order pass, since classify_rhs accepts the undefined
  // operand.
  tb::owned bad(tt::parse("(deriv'1 (undef))"));
  treeclas::classify_rhs(m, bad.t);
  EXPECT_THAT(raised_text([&] { treeclas::classify_order(m, bad.t); }), testing::HasSubstr("UNCLASSIFIABLE EXPRESSION"));
}

TEST_F(Classify, TimeDerivativesMarkEveryNodeAboveThem) {
  tb::owned t(tt::parse("(addop (mulop 2 (sinop (deriv'4 u1))) (vector x (deriv'4 u2) y))"));
  EXPECT_EQ(treeclas::classify_time(m, t.t), Timex);
  // The mark climbs from deriv'4 through sinop to the root, while siblings such as the constant 2
  // remain Spacex.
  EXPECT_EQ(t.t->child1->child2->timeclass, Timex);
  EXPECT_EQ(t.t->child1->child1->timeclass, Spacex);
  EXPECT_EQ(t.t->child2->child1->timeclass, Spacex);
  EXPECT_EQ(classify("(addop x u1'1)", treeclas::classify_time), Spacex);
  EXPECT_EQ(classify("(nullvector)", treeclas::classify_time), Spacex);
}

std::vector<uint32_t> classes_of(const tree* t) {
  std::vector<uint32_t> out;
  if (!t) return out;
  // Packs the four classes of a node into one number, a byte apiece. The cast on the last keeps a
  // shift by 24 out of the sign bit of int.
  out.push_back(uint32_t(t->valueclass) | t->rhsclass << 8 | t->timeclass << 16 | uint32_t(t->orderclass) << 24);
  tree* const c[3] = {t->child1, t->child2, t->child3};
  // Children follow their parent in order, so equal vectors mean equal classes node by node.
  for (int i = 0; i < t->arity; ++i)
    for (uint32_t k : classes_of(c[i])) out.push_back(k);
  return out;
}

TEST_F(Classify, ClassifyingTwiceGivesTheSameClasses) {
  tb::owned t(tt::parse("(addop (mulop (%lambda) u1'1) (mulop (deriv'4 u2) (vector x y z)))"));
  auto all = [&] {
    treeclas::classify_value(m, t.t);
    treeclas::classify_rhs(m, t.t);
    treeclas::classify_time(m, t.t);
    treeclas::classify_order(m, t.t);
    return classes_of(t.t);
  };
  const std::vector<uint32_t> first = all();
  // The second run starts from nodes that already carry classes, so leftovers of the first must
  // not change the outcome.
  EXPECT_EQ(all(), first);
}

// Function arguments take the classes of the actual arguments of the innermost
// call of their function; a body that calls itself is rejected, f(f(a)) is not.
TEST_F(Classify, FunctionCallsClassifyTheirBodyWithTheArguments) {
  paramtable table;
  table.new_param(nullptr);
  params::define_param(table, 1, 0, 0, tt::parse("(mulop (fargop@17) x)"));
  // The modifier borrows a table local to this test, and the pointer is cleared at the end because
  // the fixture outlives the table.
  m.params = &table;
  // The body is the argument times x: a variable argument gives Varex, while the constant 3 gives
  // Coordex because x remains.
  EXPECT_EQ(classify("(function@1 (argchain u1))", treeclas::classify_rhs), Varex);
  EXPECT_EQ(classify("(function@1 (argchain 3))", treeclas::classify_rhs), Coordex);
  EXPECT_EQ(classify("(function@1 (argchain (vector x y)))", treeclas::classify_value), Vector);
  EXPECT_EQ(classify("(function@1 (argchain (function@1 (argchain u1))))", treeclas::classify_rhs), Varex);
  // Calls that finish leave nothing on the stack, so the nested f(f(u1)) was not mistaken for
  // recursion.
  EXPECT_EQ(m.callstack.length(), 0);
  table.new_param(nullptr);
  // The second function calls itself in its own body, so classifying it has to stop with a message
  // instead of descending forever.
  params::define_param(table, 2, 0, 0, tt::parse("(addop (fargop@33) (function@2 (argchain x)))"));
  tb::owned self(tt::parse("(function@2 (argchain u1))"));
  EXPECT_THAT(raised_text([&] { treeclas::classify_rhs(m, self.t); }), testing::HasSubstr("Recursive Definition of"));
  m.params = nullptr;
}

}  // namespace
