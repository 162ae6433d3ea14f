// Expressions as the grammar and their actions build them: precedence, signs,
// grouping, relations and IF, the constructors, and the literal numbers.
#include "reader_fixture.h"

namespace {

// Parses one-line DEFINITIONS and checks what the grammar builds from them: the tree printed as
// text, the number folded from the literals, and the place of each node checked. value_of wraps an
// expression as "a = ..." on the script's second line and returns the definition kept last, which
// tree_of turns into text. Tests that expect a refusal call parse themselves and look at the
// exception.
class ExprTest : public ReaderTest {
 protected:
  // The tree and literal number of "a = <text>" in DEFINITIONS.
  defined value_of(const std::string& text) {
    // Asked for before the parse, since kept() is read after it.
    keep_definitions();
    rt_exception e = parse("DEFINITIONS\n  a = " + text + "\nEND");
    EXPECT_EQ(e.kind, 0) << text << ": " << (e.text() ? e.text() : "");
    // back() on an empty list is undefined, so a script that kept nothing yields a null tree.
    if (kept().empty()) return {"", nullptr, 0};
    return kept().back();
  }
  std::string tree_of(const std::string& text) { return tree_text(value_of(text).value); }
};

TEST_F(ExprTest, OperatorsBindAsTheGrammarSays) {
  // Powers group from the left, and a leading sign covers the whole product after it: "-2*3+4"
  // negates 2*3, then adds 4. ifthen takes its condition last.
  const std::pair<const char*, const char*> rows[] = {
      {"-2^2", "negateop(powerop(2, 2))"},
      {"2^3^2", "powerop(powerop(2, 3), 2)"},
      {"1-2-3", "subop(subop(1, 2), 3)"},
      {"1*2/3", "divop(mulop(1, 2), 3)"},
      {"-2*3+4", "addop(negateop(mulop(2, 3)), 4)"},
      {"+5", "5"},
      {"2^(-1)", "powerop(2, negateop(1))"},
      {"1 *+ 2 ** 3 // 4", "divdivop(mulmulop(muladdop(1, 2), 3), 4)"},
      {"(1+2)*3", "mulop(addop(1, 2), 3)"},
      {"IF 1 < 2 THEN 3 ELSE 4", "ifthen(3, 4, ltnop(1, 2))"},
      {"IF 1 <= 2 AND 3 <> 4 OR NOT 5 /= 6 THEN 0 ELSE 1",
       "ifthen(0, 1, logor(logand(leqop(1, 2), neqop(3, 4)), lognot(neqop(5, 6))))"},
      {"IF 1 = 1 THEN IF 2 > 3 THEN 4 ELSE 5 ELSE 6", "ifthen(ifthen(4, 5, gtrop(2, 3)), 6, equop(1, 1))"},
      {"IF (1 >= 2) THEN 3 ELSE 4", "ifthen(3, 4, geqop(1, 2))"},
      {"2 * (IF 1 < 2 THEN 3 ELSE 4)", "mulop(2, ifthen(3, 4, ltnop(1, 2)))"},
      {"VECTOR(1)", "vector(1, 0, 0)"},
      {"VECTOR(1, 2)", "vector(1, 2)"},
      {"VECTOR(1, 2, 3) + 1", "addop(vector(1, 2, 3), 1)"},
      {"COMPLEX(1, 2)", "complexval(1, 2)"},
      {"UNORMAL", "vector(unormx, unormy, unormz)"},
  };
  for (auto [text, want] : rows) EXPECT_EQ(tree_of(text), want) << text;
}

TEST_F(ExprTest, MisplacedSignsAndMissingElseAreRefused) {
  for (const char* text : {"1+-2", "2^-1", "1*-2", "VECTOR(VECTOR(1))", "1 < 2"}) {
    rt_exception e = parse(std::string("DEFINITIONS a = ") + text + "\nEND");
    EXPECT_EQ(e.kind, 100) << text;
    EXPECT_EQ(std::string(e.text()).find("Morvane grammar does not allow"), 0u) << text;
  }
  rt_exception e = parse("DEFINITIONS\n  a = IF 1 < 2 THEN 3\nEND");
  EXPECT_STREQ(e.text(), "'ELSE' Clause Required.");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 2);
  EXPECT_EQ(e.location()->column, 22);
}

TEST_F(ExprTest, LiteralNumbersFoldTheLiterals) {
  // Names and function calls add nothing to the number: "sin(1) + 2" gives 2. Division by zero
  // keeps the dividend, and 2^3^2 is 8^2 = 64.
  const std::pair<const char*, double> rows[] = {
      {"1e-3", 0.001}, {"-2*3", -6}, {"1+2", 3}, {"6/0", 6}, {"(2)", 2}, {"x+1", 1},
      {"10^(-3)", 0.001}, {"2^3^2", 64}, {"7 // 2", 3.5}, {"sin(1) + 2", 2}, {"-(4)", -4},
  };
  for (auto [text, want] : rows) EXPECT_DOUBLE_EQ(value_of(text).number, want) << text;
}

// Each node stands where its construct is, the result where the construct ends.
TEST_F(ExprTest, NodesStandAtTheirOperators) {
  // The text starts in column 7, so "+" is in column 9 and its node stands just past it, at 10.
  tree* t = value_of("1 +\n  22").value;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->loc.line, 2);
  EXPECT_EQ(t->loc.column, 10);
  EXPECT_EQ(t->child2->loc.line, 3);
  EXPECT_EQ(t->child2->loc.column, 5);
}

}  // namespace
