// ARRAY and MATRIX definitions, value lists, fills over ranges and single elements;
// CONSTRAINTS, RESOLVE and FRONT.
#include <string>
#include <vector>

#include "engine/expr/constraints.h"
#include "engine/expr/fitting.h"
#include "section_fixture.h"

namespace {

class ArraysTest : public SectionTest {
 protected:
  // Renders a list as text for comparison. The tree list counts from 1 and the result from 0, so
  // a[4] in a test is the fifth element. An element that was never set appears as "null".
  static std::vector<std::string> texts(const treevector& list) {
    std::vector<std::string> out;
    for (int i = 1; i <= list.length(); ++i) out.push_back(node_text(list[i]));
    return out;
  }
};

TEST_F(ArraysTest, ListsRunsAndFillsGiveTheElements) {
  read("DEFINITIONS\n  a = ARRAY (0 BY 0.3 TO 1)\n  b = ARRAY (5 BY -1 TO 3)\n  c = ARRAY [3] (1, x, 3)\n"
       "  d = ARRAY [0] (1, 2)\n  e = CONST ARRAY (1+1, 2*3)\n  f = ARRAY FOR x (0, 0.5, 1) : x^2\n"
       "  g = ARRAY (0 BY 1 TO 2, 7)\n  w = x\nEND");
  std::vector<std::string> a = texts(param("A")->elements);
  // The steps give 0, 0.3, 0.6 and 0.9, and the limit 1 is added although no step lands on it. The
  // run from 5 down to 3 does land on its limit and lists it once.
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0], "0");
  EXPECT_EQ(a[3], "0.9");
  EXPECT_EQ(a[4], "1");
  EXPECT_EQ(texts(param("B")->elements), (std::vector<std::string>{"5", "4", "3"}));
  EXPECT_EQ(texts(param("C")->elements), (std::vector<std::string>{"1", "xcoord:X", "3"}));
  EXPECT_EQ(entry("C")->kind, ArrayName);
  // The name's node carries the largest class of the elements.
  EXPECT_EQ(param("C")->global->rhsclass, Coordex);
  EXPECT_EQ(param("A")->global->rhsclass, Constex);
  // A declared size of 0 sets no length, so the array takes that of its list.
  EXPECT_EQ(param("D")->elements.length(), 2);
  EXPECT_EQ(texts(param("E")->elements), (std::vector<std::string>{"2", "6"}));
  EXPECT_EQ(param("E")->constant, 1);
  // The body is evaluated with x replaced by each listed value: 0.5^2 gives 0.25. The zero result
  // is the special node that prints as realzero, unlike the plain 0 of a run.
  EXPECT_EQ(texts(param("F")->elements), (std::vector<std::string>{"realzero", "0.25", "1"}));
  // Runs and single values can be mixed in one list, here three values from the run and then the
  // 7.
  EXPECT_EQ(texts(param("G")->elements), (std::vector<std::string>{"0", "1", "2", "7"}));
  // After the fill x is the coordinate again.
  EXPECT_EQ(definition("W"), "xcoord:X");
}

TEST_F(ArraysTest, MatricesAndSingleElements) {
  read("DEFINITIONS\n  m = MATRIX ((1, 2), (3, 4))\n  n = MATRIX [2, 2]\n  n[2, 1] = 5\n"
       "  k = ARRAY [3]\n  k[2] = 7\n  q = MATRIX FOR x (0, 1) FOR y (0, 1, 2) : x + 10*y\n"
       "  c = CONST ARRAY [2]\n  c[1] = x\nEND");
  const treevector2& m = param("M")->rows;
  ASSERT_EQ(m.length(), 2);
  EXPECT_EQ(texts(m[2]), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(node_text(param("N")->rows[2][1]), "5");
  // An element of a sized matrix stays a null pointer until it is assigned, so code that walks the
  // rows has to expect nulls.
  EXPECT_EQ(param("N")->rows[1][1], nullptr);
  EXPECT_EQ(texts(param("K")->elements), (std::vector<std::string>{"null", "7", "null"}));
  const treevector2& q = param("Q")->rows;
  ASSERT_EQ(q.length(), 2);
  // The first FOR makes the rows and the second the columns. Row 2 has x = 1, so its elements are
  // 1 + 10*0, 1 + 10*1 and 1 + 10*2.
  EXPECT_EQ(texts(q[2]), (std::vector<std::string>{"1", "11", "21"}));
  // A single element is stored as written, even in a CONST array.
  EXPECT_EQ(node_text(param("C")->elements[1]), "xcoord:X");
}

TEST_F(ArraysTest, ArrayErrors) {
  struct row {
    const char* definition;
    const char* text;
    int column;
  };
  // In the length messages the first number is the expected length and the second the one found.
  // Columns count from 1 and include the two blanks put before the definition. In the first row
  // the error stands at the closing parenthesis, column 22, where the list's length is known; a
  // bad index is reported at its closing bracket.
  const row rows[] = {
      {"a = ARRAY [3] (1, 2)", "Incompatible ARRAY Length (3 : 2)", 22},
      {"a = ARRAY (1 BY 1 TO 1)", "Empty List", 25},
      {"a = ARRAY (0 BY -1 TO 3)", "Empty List", 26},
      {"a = ARRAY (0 BY 0 TO 1)", "Loop Increment is ZERO", 20},
      {"m = MATRIX ((1, 2), (3))", "Incompatible Row Length (2 : 1)", 25},
      {"m = MATRIX [3, 2] ((1, 2), (3, 4))", "Incompatible Column Length (3 : 2)", 36},
      {"m = MATRIX [2, 3] ((1, 2), (3, 4))", "Incompatible Row Length (3 : 2)", 27},
      {"a = CONST ARRAY (1, x)", "A Constant value is required", 24},
      {"a = ARRAY [3]  a[4] = 7", "Invalid ARRAY Index", 21},
      {"a = ARRAY [3]  a[0] = 7", "Invalid ARRAY Index", 21},
      {"b = 1  b[1] = 7", "Invalid ARRAY Identifier", 11},
      {"m = MATRIX [2, 2]  m[3, 1] = 5", "Invalid MATRIX Index", 23},
      {"a = ARRAY [-1]", "Invalid ARRAY Index", 16},
      {"a = ARRAY (1)  a = ARRAY (2)", "Name has already been defined", 19},
  };
  for (const row& r : rows) {
    script_error e = error_of(std::string("VARIABLES u\nDEFINITIONS\n  ") + r.definition + "\nEND");
    EXPECT_EQ(e.text, r.text) << r.definition;
    EXPECT_EQ(e.line, 3) << r.definition;
    EXPECT_EQ(e.column, r.column) << r.definition;
  }
  EXPECT_EQ(message_of("VARIABLES u\nDEFINITIONS\n  u[1] = 7\nEND"), "Invalid ARRAY Identifier");
}

// Mended fault: an element's class was its index's, so an element that varies in space
// passed as a constant and was taken at x = 0 where a number is needed.
TEST_F(ArraysTest, AnElementThatVariesIsNoConstant) {
  // The varying element gets in by different routes: an array list, a single assignment, a
  // parameter that copies the element, a matrix list and a single matrix element. In each script
  // it is then used as an array size, where a constant is needed.
  const char* const definitions[] = {
      "a = ARRAY (10*x, 1)  n = ARRAY [a[1] + 2]",
      "a = ARRAY [2]  a[1] = 10*x  n = ARRAY [a[1] + 2]",
      "a = ARRAY (10*x, 1)  b = a[1]  n = ARRAY [b + 2]",
      "m = MATRIX ((1, y), (3, 4))  n = ARRAY [m[1, 2]]",
      "m = MATRIX [2, 2]  m[2, 1] = y  n = ARRAY [m[2, 1]]",
  };
  for (const char* d : definitions)
    EXPECT_EQ(message_of(std::string("VARIABLES u\nDEFINITIONS\n  ") + d + "\nEND"), "A Constant value is required") << d;
  // Constant elements still give constant sizes.
  read("VARIABLES u\nDEFINITIONS\n  a = ARRAY (x, 2)  n = ARRAY [a[2] + 1]\n  m = MATRIX [1, 1]  m[1, 1] = 2\n"
       "  k = ARRAY [m[1, 1]]\nEND");
  // The class belongs to the element and not to the array: a[1] is x, but a[2] is the constant 2,
  // so the size is 2 + 1 = 3.
  EXPECT_EQ(param("N")->elements.length(), 3);
  EXPECT_EQ(param("K")->elements.length(), 2);
}

using ConstraintsTest = ArraysTest;

TEST_F(ConstraintsTest, IntegralsAreConstrained) {
  read("VARIABLES u v\nEQUATIONS\n  u: div(grad(u)) = 0\n  v: div(grad(v)) = 0\n"
       "CONSTRAINTS\n  INTEGRAL(u) = 1\n  INTEGRAL(u) + INTEGRAL(v) = 2\n  , INTEGRAL(v) = 3\nEND");
  const constraintvector& c = rec->formulas->constraint_table;
  ASSERT_EQ(c.used, 3);
  // A constraint is stored as its left side minus its right side, so meeting it means a value of
  // zero. Integrals are referred to by number, and INTEGRAL(u) is volint#1 in both formulas.
  EXPECT_EQ(node_text(c[1]->formula), "subop(volint#1, 1)");
  EXPECT_EQ(node_text(c[2]->formula), "subop(addop(volint#1, volint#2), 2)");
  struct row {
    const char* constraint;
    const char* text;
  };
  // Factors and signs are refused, and so is a bare variable. After a comma a sum is refused too,
  // although the same sum on a line of its own is read in the script above.
  const row rows[] = {
      {"INTEGRAL(u) = 1 , INTEGRAL(u) + INTEGRAL(v) = 2", "Only Integrals may be constrained"},
      {"2*INTEGRAL(u) = 1", "Only Integrals may be constrained"},
      {"INTEGRAL(u) = 1 , -INTEGRAL(u) = 1", "Only Integrals may be constrained"},
      {"u = 1", "Only Integrals may be constrained"},
  };
  for (const row& r : rows)
    EXPECT_EQ(message_of(std::string("VARIABLES u v\nCONSTRAINTS\n  ") + r.constraint + "\nEND"), r.text)
        << r.constraint;
}

TEST_F(ConstraintsTest, ResolveAndFrontEntriesAreFits) {
  read("VARIABLES u v\nRESOLVE (u) (v, 2), (u)\nFRONT (u - 0.5, 0.01)\nEND");
  const nvector& resolve = rec->phase_lists[pderec::kResolveFits];
  ASSERT_EQ(resolve.length(), 3);
  // The lists hold numbers into fit_table, not the fits themselves. The repeated (u) gets the
  // number of the first, so the three entries refer to two different records.
  EXPECT_EQ(resolve[1], resolve[3]);
  EXPECT_NE(resolve[1], resolve[2]);
  const fitting& fits = rec->formulas->fit_table;
  EXPECT_EQ(fits[resolve[1]]->kind, resolfun);
  EXPECT_EQ(node_text(fits[resolve[2]]->second), "2");
  const nvector& front = rec->phase_lists[pderec::kFrontFits];
  ASSERT_EQ(front.length(), 1);
  // Both lists use the same table, and kind tells their entries apart: resolfun for RESOLVE, undef
  // for FRONT. The optional second expression is kept in second.
  const fitrec& f = *fits[front[1]];
  EXPECT_EQ(f.kind, undef);
  EXPECT_EQ(node_text(f.argument), "subop(varble:U, 0.5)");
  EXPECT_EQ(node_text(f.second), "0.01");
}

}  // namespace
