// ARRAY and MATRIX expressions: expansion into one tree per element, and numeric
// evaluation with the operators, shapes and messages of each case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "array_values_fixture.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treemods_arrays.h"
#include "support/raised.h"

namespace {

// Runs textual expressions over a fixed set of parameters through symbolic expansion and through
// numeric evaluation. The constructor defines the parameters in order, and the case strings name
// them by number, so a new one belongs at the end. expanded() prints the element trees made by
// treemods, while evaluated() prints the numbers computed at one fixed point. Both choose the
// matrix or the array route from the class that expression() stored in the root. The refusal tests
// wrap the same two helpers in raised_text and compare the whole message.
class ArrayValues : public ArrayFixture {
 protected:
  ArrayValues() {
    array({"x", "y", "2"});                           // 1: A, three elements
    array({"1", "2", "3", "4"});                      // 2: B, four elements
    matrix({{"x", "1", "y"}, {"2", "3", "4"}});       // 3: M, 2 x 3
    matrix({{"1", "x"}, {"y", "3"}});                 // 4: N, 2 x 2
    matrix({{"4", "1", "0"}, {"1", "3", "1"}, {"0", "1", "2"}});  // 5: S, 3 x 3
    array({"1", "4", "9"});                           // 6
    array({"0", "1", "2"});                           // 7
    array({"-1", "-1"});                              // 8
    array({"-1", "1"});                               // 9
    matrix({{"1", "2"}, {"2", "4"}});                 // 10: singular
    matrix({{"1", "0"}, {"2", "5"}});                 // 11: a zero element
    array({"1", "2"});                                // 12
    matrix({{"1", "2"}, {"3"}});                      // 13: rows of different lengths
    array({"1", "2", "3"});                           // 14
  }
  std::string expanded(const char* text) {
    tb::owned t(expression(text));
    modifier m(rec.get(), 0, 0);
    std::string s;
    if (t.t->valueclass == Matrix) {
      treevector2 out;
      treemods::expand_matrix(m, out, t.t);
      for (int i = 1; i <= out.length(); ++i)
        for (int j = 1; j <= out[i].length(); ++j) s += (s.empty() ? "" : (j == 1 ? "; " : " ")) + tt::text(out[i][j]);
      return s;
    }
    treevector out;
    treemods::expand_array(m, out, t.t);
    for (int i = 1; i <= out.length(); ++i) s += (i > 1 ? " " : "") + tt::text(out[i]);
    return s;
  }
  std::string evaluated(const char* text) {
    tb::owned t(expression(text));
    // The elements that contain x and y depend on this point, so it is set before either evaluator
    // runs.
    free_point(0.5, 0.25);
    if (t.t->valueclass == Matrix) {
      dmatrix m;
      ev->eval_matrix(m, t.t);
      // The parameter named text hides the inherited text() overloads, hence the qualified call.
      return ArrayFixture::text(m);
    }
    dvector v;
    ev->eval_array(v, t.t);
    return ArrayFixture::text(v);
  }
};

struct text_case {
  const char* input;
  const char* expected;
};

// The results are not simplified: (mulop 1 1) stays as it is. In a matrix-array product a later
// term goes in front of the sum so far, so row (x 1 y) times (x y 2) starts with y*2 and ends with
// x*x.
TEST_F(ArrayValues, ExpansionElementByElement) {
  const text_case cases[] = {
      {"(addop (arrayref@1) 1)", "(addop x 1) (addop y 1) (addop 2 1)"},
      {"(subop 1 (arrayref@1))", "(subop 1 x) (subop 1 y) (subop 1 2)"},
      {"(divop (arrayref@1) 2)", "(divop x 2) (divop y 2) (divop 2 2)"},
      {"(divop 2 (arrayref@1))", "(divop 2 x) (divop 2 y) (divop 2 2)"},
      {"(sinop (arrayref@1))", "(sinop x) (sinop y) (sinop 2)"},
      {"(divop (matrixref@4) 2)", "(divop 1 2) (divop x 2); (divop y 2) (divop 3 2)"},
      {"(mulop (matrixref@4) (matrixref@4))", "(mulop 1 1) (mulop x x); (mulop y y) (mulop 3 3)"},
      {"(mulmulop (matrixref@3) (arrayref@1))",
       "(addop (mulop y 2) (addop (mulop 1 y) (mulop x x))) (addop (mulop 4 2) (addop (mulop 3 y) (mulop 2 x)))"},
      // The diagonal stays; a non-square matrix exchanges rows and columns.
      {"(transposop (matrixref@4))", "1 y; x 3"},
      {"(transposop (matrixref@3))", "x 2; 1 3; y 4"},
  };
  for (const text_case& c : cases) EXPECT_EQ(expanded(c.input), c.expected) << c.input;
}

// Matrix products and inverses have no elementwise form here, although evaluation handles both.
// Parameter 13 has as many rows as parameter 4, but its second row has one element instead of two,
// which is enough for a mismatch. Parameter 3 has three columns against the two elements of
// parameter 12.
TEST_F(ArrayValues, ExpansionRefusals) {
  const text_case cases[] = {
      {"(divop 2 (matrixref@4))", "Operator cannot be expanded by element"},
      {"(mulmulop (matrixref@4) (matrixref@4))", "Operator cannot be expanded by element"},
      {"(invertop (matrixref@4))", "Operator cannot be expanded by element"},
      {"(mulmulop (matrixref@3) (arrayref@12))", "MATRIX/ARRAY Length Mismatch"},
      {"(addop (arrayref@1) (arrayref@2))", "ARRAY Length Mismatch"},
      {"(addop (matrixref@3) (matrixref@4))", "MATRIX Length Mismatch"},
      {"(addop (matrixref@13) (matrixref@4))", "MATRIX Length Mismatch"},
      {"(powerop (arrayref@1) 2)", "Expression Evaluator has encountered\nan ILLEGAL OPERATOR (Power)"},
  };
  for (const text_case& c : cases) EXPECT_EQ(raised_text([&] { expanded(c.input); }), c.expected) << c.input;
}

// At the point (0.5, 0.25): A = (0.5, 0.25, 2), M = (0.5 1 0.25; 2 3 4), N = (1 0.5; 0.25 3).
TEST_F(ArrayValues, EvaluationByOperator) {
  // The log of zero comes out as ln(1e-300) = -690.776 instead of raising, and atan2 answers lie
  // in 0 to 2 pi: (-1, -1) gives 5 pi/4 = 3.92699. Array over matrix solves a linear system:
  // 4*0.222222 - 0.388889 = 0.5, the first element of A. In the last case x < 0 is false, so the
  // second branch (0, 1, 2) is added, and the two elements of the other branch cause no length
  // mismatch.
  const text_case cases[] = {
      {"(sqrt (arrayref@6))", "1 2 3"},
      {"(logop (arrayref@7))", "-690.776 0 0.693147"},
      {"(expop (mulop -1000 (arrayref@7)))", "1 0 0"},
      {"(powerop -2 (arrayref@14))", "-2 4 -8"},
      {"(atan2op (arrayref@8) (arrayref@9))", "3.92699 5.49779"},
      {"(divdivop (arrayref@1) (matrixref@5))", "0.222222 -0.388889 1.19444"},
      {"(mulmulop (matrixref@3) (arrayref@1))", "1 9.75"},
      {"(divop 2 (matrixref@11))", "2 inf; 1 0.4"},
      {"(transposop (matrixref@3))", "0.5 2; 1 3; 0.25 4"},
      {"(mulmulop (matrixref@3) (transposop (matrixref@3)))", "1.3125 5; 5 29"},
      {"(invertop (matrixref@4))", "1.04348 -0.173913; -0.0869565 0.347826"},
      {"(divdivop (matrixref@4) (matrixref@4))", "1 0; 0 1"},
      {"(addop (arrayref@1) (ifthen (arrayref@12) (arrayref@7) (ltnop x 0)))", "0.5 1.25 4"},
  };
  for (const text_case& c : cases) EXPECT_EQ(evaluated(c.input), c.expected) << c.input;
}

TEST_F(ArrayValues, EvaluationMessages) {
  // Parameter 6 becomes (1, -1, 9) for this test alone, since the framework builds a new fixture
  // for each test.
  record(6).elements.set(2, tt::parse("-1"));
  const text_case cases[] = {
      {"(sqrt (arrayref@6))", "Square Root of Negative Number (-1)"},
      {"(logop (negateop (arrayref@6)))", "Log of Negative Number (-1)"},
      {"(expop (mulop 1000 (arrayref@12)))", "Argument of EXP is too large (1000)\nMaximum allowed is 690"},
      {"(powerop (arrayref@8) 0.5)", "Fractional Power of Negative Number"},
      {"(addop (arrayref@1) (arrayref@2))", "Array Length Mismatch"},
      {"(divdivop (arrayref@1) (matrixref@3))", "Matrix must be square"},
      {"(divop (matrixref@4) 0)", "Divide by zero"},
      {"(divop (arrayref@1) (arrayref@7))", "Divide by zero"},
      {"(invertop (matrixref@10))", "Matrix inverse failed."},
      {"(mulmulop (matrixref@4) (matrixref@3))", "<none>"},
      {"(mulmulop (matrixref@3) (matrixref@4))", "Matrix Dimension Mismatch"},
      {"(divdivop (matrixref@3) (matrixref@5))", "Matrix Dimension Mismatch"},
      {"(invertop (matrixref@3))", "Matrix must be square"},
      {"(modop (matrixref@4) (matrixref@3))", "Matrix Dimension Mismatch"},
  };
  for (const text_case& c : cases) EXPECT_EQ(raised_text([&] { evaluated(c.input); }), c.expected) << c.input;
}

}  // namespace
