// REPEAT loops read their body again for each value, SUMs number their index, and
// strings join texts and "$" conversions of numbers.
#include <cstdio>

#include "engine/expr/evaluator.h"
#include "engine/expr/tree_print.h"
#include "section_fixture.h"
#include "support/capture_file.h"

namespace {

class RepeatTest : public SectionTest {
 protected:
  // The values the loop variable took, one definition per pass.
  std::vector<double> passes(const std::string& header) {
    // Each entry owns its tree, so the trees go before the list is cleared; without the clearing,
    // a second header's values would follow the first's.
    for (defined& d : kept()) trees::destruct(d.value);
    kept().clear();
    // Bound ahead of the read, so that the repeated "a = i" is kept on each pass instead of being
    // filed as a definition.
    keep_definitions();
    read("DEFINITIONS\n  " + header + "\n    a = i\n  ENDREPEAT\nEND");
    std::vector<double> out;
    for (const defined& d : kept()) out.push_back(d.number);
    return out;
  }
  // The text of the last parameter a script defines (a function with a string body).
  std::string last_string(const std::string& script) {
    read(script);
    const paramtable& t = rec->formulas->param_table;
    // Records count from 1, so items[used] is the newest one and a count of 0 means there is none.
    return t.used ? t.items[t.used]->text.c_str() : "<none>";
  }
};

TEST_F(RepeatTest, TheBodyIsReadForEachValue) {
  struct row {
    const char* header;
    std::vector<double> values;
  };
  // Without BY the step is 1. A limit already behind the start still gives one pass, so 3 TO 1
  // yields just 3, and BY may stand before or after TO.
  const row rows[] = {
      {"REPEAT i = 1 TO 3", {1, 2, 3}},
      {"REPEAT i = 3 TO 1", {3}},
      {"REPEAT i = 3 TO 1 BY -1", {3, 2, 1}},
      {"REPEAT i = 1 TO 10 BY 4", {1, 5, 9}},
      {"REPEAT i = 1 BY 4 TO 10", {1, 5, 9}},
      {"REPEAT i = 0 TO 1 BY 0.5", {0, 0.5, 1}},
  };
  for (const row& r : rows) EXPECT_EQ(passes(r.header), r.values) << r.header;
}

TEST_F(RepeatTest, LoopsNestAndFreeTheirNames) {
  kept().clear();
  keep_definitions();
  read(
      "DEFINITIONS\n  REPEAT i = 1 TO 2\n    REPEAT j = 1 TO 2\n      a = 10*i + j\n    ENDREPEAT\n  ENDREPEAT\n"
      "  REPEAT i = 5 TO 5\n    a = i\n  ENDREPEAT\nEND");
  std::vector<double> got;
  for (const defined& d : kept()) got.push_back(d.number);
  // The inner loop runs in full for each i: 10*1 + 1 = 11, then 12, 21 and 22. The final 5 needs
  // the name i to be free again after the first loop.
  EXPECT_EQ(got, (std::vector<double>{11, 12, 21, 22, 5}));
  EXPECT_EQ(rec->formulas->loop_stack.top, 0);
  EXPECT_EQ(rec->scopes.top, 1);
}

TEST_F(RepeatTest, LoopErrors) {
  struct row {
    const char* script;
    const char* text;
    int line, column;
  };
  // At 1e17 neighbouring doubles lie 16 apart, so adding the default step of 1 changes nothing and
  // the step counts as zero. In the last row, 1 TO 2000000 BY 2 makes exactly 1000000 passes and
  // is accepted; the inner loop's 3 then exceed the total.
  const row rows[] = {
      {"DEFINITIONS\n  REPEAT i = 1 TO 5 BY 0\n  ENDREPEAT\nEND", "Loop Increment is ZERO", 2, 25},
      {"DEFINITIONS\n  REPEAT i = 1e17 TO 2e17\n  ENDREPEAT\nEND", "Loop Increment is ZERO", 2, 18},
      {"DEFINITIONS\n  REPEAT i = 1 TO 2\n  REPEAT i = 1 TO 2\nENDREPEAT ENDREPEAT\nEND",
       "Name has already been defined", 3, 11},
      {"DEFINITIONS\n  a = 1\n  REPEAT a = 1 TO 2\n  ENDREPEAT\nEND", "Name has already been defined", 3, 11},
      {"DEFINITIONS\n  ENDREPEAT\nEND", "ENDREPEAT has no matching REPEAT", 2, 12},
      {"VARIABLES u\nDEFINITIONS\n  REPEAT i = 1 TO u\n  ENDREPEAT\nEND", "A Constant value is required", 3, 20},
      {"DEFINITIONS\n  a = SUM(k, 1, 3, SUM(k, 1, 2, k))\nEND", "Name has already been defined", 2, 25},
      // Read for ever: the count is refused at the header, nested passes when they add up.
      {"DEFINITIONS\n  REPEAT i = 1 TO 1e308\n  ENDREPEAT\nEND", "REPEAT loops may make at most 1000000 passes in all",
       2, 24},
      {"DEFINITIONS\n  REPEAT i = 1 TO 2000000 BY 2\n  REPEAT j = 1 TO 3\n  ENDREPEAT ENDREPEAT\nEND",
       "REPEAT loops may make at most 1000000 passes in all", 3, 20},
  };
  for (const row& r : rows) {
    script_error e = error_of(r.script);
    EXPECT_EQ(e.text, r.text) << r.script;
    EXPECT_EQ(e.line, r.line) << r.script;
    // Columns count from 1 and lie just past the word that raised the error: ENDREPEAT fills
    // columns 3 to 11, which gives 12.
    EXPECT_EQ(e.column, r.column) << r.script;
  }
}

TEST_F(RepeatTest, SumsNumberTheirIndex) {
  read("DEFINITIONS\n  a = SUM(k, 1, 3, k^2)\n  b = SUM(k, 1, 2, k)\nEND");
  const tree* a = param("A")->global;
  ASSERT_EQ(a->op, sumop);
  EXPECT_EQ(node_text(a), "sumop(1, 3, square(sumvar#1))");
  // Both sums call their index k, yet each gets its own number, so the name alone does not tie
  // them together.
  EXPECT_EQ(param("B")->global->ivalue, a->ivalue + 1);
  // 1 + 4 + 9 = 14.
  EXPECT_EQ(rec->evals[0]->eval(const_cast<tree*>(a)), 14);
}

TEST_F(RepeatTest, StringsJoinTextsAndConversions) {
  struct row {
    const char* definitions;
    const char* text;
  };
  // The number in brackets pads a short text, as in "  3", but also sets the digits kept: 3.14159
  // becomes "3.14", four characters long.
  const row rows[] = {
      {"REPEAT i = 3 TO 3  s(q) = 'P' + $i  ENDREPEAT", "P3"},
      {"REPEAT i = 3 TO 3  s(q) = $[3]i  ENDREPEAT", "  3"},
      {"REPEAT i = 4 TO 4  s(q) = $(2*i)  ENDREPEAT", "8"},
      {"xx = 0.5  s(q) = $xx", "0.5"},
      {"xx = 3.14159  s(q) = $[3]xx", "3.14"},
      {"xx = -2.5e-7  s(q) = $xx", "-2.5e-7"},
      {"t1 = 'a'  s(q) = t1 + 'b' + $2", "ab2"},
  };
  for (const row& r : rows)
    EXPECT_EQ(last_string(std::string("DEFINITIONS\n  ") + r.definitions + "\nEND"), r.text) << r.definitions;
  read("TITLE = 'Case ' + $[2]7\nEND");
  // $[2]7 gives " 7", which together with the blank ending 'Case ' makes two blanks.
  EXPECT_STREQ(rec->title.c_str(), "Case  7");
}

// Closing a function's scope or a loop's leaves the entries alive: the trees and
// records made meanwhile still show their names when printed afterwards.
TEST_F(RepeatTest, ClosedScopesLeaveNamesToTheirTrees) {
  read(
      "VARIABLES u\nDEFINITIONS\n  f(arg) = arg*u + SUM(k, 1, 2, k)\n  REPEAT i = 1 TO 1\n    REPEAT j = 1 TO 1\n"
      "      gee = 2  hah = gee + 1\n    ENDREPEAT\n  ENDREPEAT\nEND");
  ASSERT_EQ(rec->scopes.top, 1);
  const paramtable& t = rec->formulas->param_table;
  // f, gee and hah, in that order; each loop runs once, and neither the loop variables nor the SUM
  // index add a record.
  ASSERT_EQ(t.used, 3);
  CaptureFile out;
  trees::print_tree(t.items[1]->global, out.get(), "BODY");
  trees::print_tree(t.items[3]->global, out.get(), "LOOP");
  params::print_params(t, out.get());
  std::string text = out.text();
  EXPECT_NE(text.find("GEE"), std::string::npos) << text;
  EXPECT_NE(text.find("HAH"), std::string::npos) << text;
  // The path leads from the sum to its product arg*u and then to arg, whose entry is read here
  // after the function's scope has closed.
  EXPECT_STREQ(t.items[1]->global->child1->child1->name->c_str(), "ARG");
}

}  // namespace
