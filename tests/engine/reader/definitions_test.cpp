// DEFINITIONS: definitions and declarations, regional redefinitions, cascades, strings,
// functions with arguments, STAGED lists and constant folding.
#include "engine/expr/evaluator.h"
#include "engine/reader/rdexpr.h"
#include "section_fixture.h"

namespace {

using DefinitionsTest = SectionTest;

// Each test here reads a short script and follows a name two ways: entry() gives its record in the
// scope, with kind and index, and param() the parameter that holds its tree. This one covers the
// plain forms. Constant arithmetic is folded when the definition is stored, so 2*3 is kept as 6.
TEST_F(DefinitionsTest, DefinitionsAreParametersWithSimplifiedTrees) {
  read("DEFINITIONS\n  a = 2*3  b = a + x  k\n  k = 5  s = 'Text'  c = d = 2\nEND");
  EXPECT_EQ(definition("A"), "6");
  // The reference to A stays a reference although A is constant, so B does not turn into 6 + x.
  EXPECT_EQ(definition("B"), "addop(param:A, xcoord:X)");
  EXPECT_EQ(entry("A")->kind, Parameter);
  // A bare declaration is given its default; it leaves the list of undefined ones.
  EXPECT_EQ(definition("K"), "5");
  EXPECT_EQ(rec->decl_list.length(), 0);
  idrec* s = entry("S");
  EXPECT_EQ(s->kind, StringParameter);
  // A string has no entry in the parameter table, hence index 0; its text hangs on the value of
  // the scope record.
  EXPECT_EQ(s->index, 0);
  ASSERT_NE(s->value, nullptr);
  EXPECT_STREQ(s->value->text->c_str(), "Text");
  // Each name of a cascade has a tree of its own.
  EXPECT_EQ(definition("C"), "2");
  EXPECT_EQ(definition("D"), "2");
  EXPECT_NE(param("C")->global, param("D")->global);
  // A declaration without a default stays listed for the regions to define.
  read("DEFINITIONS k\nEND");
  EXPECT_EQ(rec->decl_list.length(), 1);
  EXPECT_EQ(definition("K"), "undef");
}

// Mended: a cascade could not end in a POINT, and a named point kept no dimension.
TEST_F(DefinitionsTest, ACascadeEndingInAPointNamesThePointOncePerName) {
  read("DEFINITIONS\n  a = b = c = POINT(1, 2)\n  d = POINT(1, 2, 3)\nEND");
  for (const char* name : {"A", "B", "C"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(entry(name), nullptr);
    EXPECT_EQ(entry(name)->kind, PointParameter);
    EXPECT_EQ(entry(name)->size, 2);
    // The scope record and the parameter point to the same tree, not to two equal ones, so a
    // change through either shows in both.
    EXPECT_EQ(entry(name)->value, param(name)->global);
    EXPECT_EQ(definition(name), definition("C"));
  }
  EXPECT_EQ(entry("D")->size, 3);
  // Between names the trees are separate even though they read alike, so one point can be changed
  // without the others.
  EXPECT_NE(param("A")->global, param("B")->global);
  EXPECT_NE(param("B")->global, param("C")->global);
  script_error e = error_of("VARIABLES u\nBOUNDARIES\n  REGION 1 p = q = POINT(1, 2)\nEND");
  EXPECT_EQ(e.text, "This definition must appear in the DEFINITIONS section");
  EXPECT_EQ(e.line, 3);
  // The error stands just past q, the second name of the cascade, which ends at column 16. The
  // point itself is not reached.
  EXPECT_EQ(e.column, 17);
}

TEST_F(DefinitionsTest, DefinitionErrors) {
  struct row {
    const char* script;
    const char* text;
    int line, column;
  };
  // The column is one past the token at which reading stopped. For a name already in use that is
  // the name itself; too few stage values show only at the closing parenthesis, so that row
  // reports 22 for a list closed at 21. Staging and time dependence exclude each other in both
  // orders, and the error falls on whichever comes second.
  const row rows[] = {
      {"DEFINITIONS\n  a = 2\n  a = 3\nEND", "Name has already been defined", 3, 4},
      {"VARIABLES u\nDEFINITIONS\n  u = 1\nEND", "Name has already been defined", 3, 4},
      {"DEFINITIONS\n  sin = 3\nEND", "Attempting to redefine a built-in function name.", 2, 6},
      {"DEFINITIONS\n  f(x, x) = 1\nEND", "Name has already been defined", 2, 9},
      {"VARIABLES u\nDEFINITIONS\n  u(a) = 1\nEND", "Name has already been defined", 3, 4},
      {"DEFINITIONS\n  f(a1,a2,a3,a4,a5,a6,a7,a8,a9) = 1\nEND", "Too Many Function Arguments", 2, 31},
      {"DEFINITIONS\n  e = STAGED(1, 2 BY 1e-20 TO 3)\nEND", "Loop Increment is ZERO", 2, 27},
      {"SELECT STAGES = 4\nDEFINITIONS\n  e = STAGED(1, 2, 3)\nEND", "Not Enough STAGE Values.", 3, 22},
      {"DEFINITIONS\n  a = t\n  e = STAGED(1, 2)\nEND", "Time Dependent Problems Cannot Be Staged.", 3, 13},
      {"DEFINITIONS\n  e = STAGED(1, 2)\n  a = t\nEND", "Staged Problems Cannot Be Time Dependent.", 3, 8},
      {"SELECT\n  ngrid = STAGED(1, 2)\nEND", "This Selector cannot be staged", 2, 8},
      {"VARIABLES u\nINITIAL VALUES\n  e = STAGED(1)\nEND", "Unsupported form\nUse DEFINITIONS to create STAGED Initializers", 3, 13},
  };
  for (const row& r : rows) {
    script_error e = error_of(r.script);
    EXPECT_EQ(e.text, r.text) << r.script;
    EXPECT_EQ(e.line, r.line) << r.script;
    EXPECT_EQ(e.column, r.column) << r.script;
  }
}

TEST_F(DefinitionsTest, FunctionsKeepTheirArgumentsInAScopeOfTheirOwn) {
  read("DEFINITIONS\n  x2 = 1\n  f(x) = x^2  g(a, x2) = a*x2  h = f(3) + g(1, 2)\nEND");
  idrec* f = entry("F");
  EXPECT_EQ(f->kind, FunctionParameter);
  // For a function the selector holds the number of its arguments.
  EXPECT_EQ(f->selector, 1);
  EXPECT_EQ(f->argmask, 1);
  EXPECT_EQ(entry("G")->selector, 2);
  EXPECT_EQ(entry("G")->argmask, 2);
  // The arguments are gone from every lookup, X2 outside still means the parameter.
  EXPECT_EQ(entry("X")->kind, Coordinate);
  EXPECT_EQ(definition("F"), "square(fargop:X)");
  // Arguments are passed as a chain: each argchain holds one value and the rest of the chain, and
  // realzero ends it.
  EXPECT_EQ(definition("H"), "addop(function(argchain(3, realzero)), function(argchain(1, argchain(2, realzero))))");
  // f(3) is 9 and g(1, 2) is 1*2 = 2. If x2 in the body of g meant the outer parameter, which is
  // 1, the sum would be 10.
  EXPECT_EQ(rec->evals[0]->eval(param("H")->global), 11);
  EXPECT_EQ(message_of("DEFINITIONS\n  g(a, b) = a*b  h = g(1, 2, 3)\nEND"), "Wrong number of arguments");
}

TEST_F(DefinitionsTest, AFunctionAfterFiveThousandStagedValuesFindsItsArguments) {
  read("DEFINITIONS\n  e = STAGED(1 BY 1 TO 5000)\n  f(a, b) = a - b\n  h = f(7, 2)\nEND");
  idrec* f = entry("F");
  // The staged values occupy parameters 1 to 5000, one each, so the function comes next.
  ASSERT_EQ(f->index, 5001);
  const tree* body = param("F")->global;
  ASSERT_EQ(body->op, subop);
  // An argument is identified by the function's index times 16 plus its position from 1, here
  // 80017 and 80018. At most eight arguments are accepted, so positions stay below 16 and the
  // numbers of two functions cannot meet.
  EXPECT_EQ(body->child1->ivalue, 5001 * 16 + 1);
  EXPECT_EQ(body->child2->ivalue, 5001 * 16 + 2);
  evaluator& ev = *rec->evals[0];
  // Subtraction shows the order as well: with the arguments swapped the result would be -5.
  EXPECT_EQ(ev.eval(param("H")->global), 5);
}

TEST_F(DefinitionsTest, StagedListsGiveConsecutiveParameters) {
  struct row {
    const char* list;
    std::vector<double> values;
  };
  // A loop includes its end when a step lands on it and otherwise stops before it: 0 BY 0.3 TO 1
  // ends at 0.9 because 1.2 would pass 1. A negative step counts down, a step of exactly 0 gives
  // the start value alone, and the commas may be left out.
  const row rows[] = {
      {"1, 2, 3", {1, 2, 3}},
      {"0 BY 0.25 TO 1", {0, 0.25, 0.5, 0.75, 1}},
      {"0 BY 0.3 TO 1", {0, 0.3, 0.6, 0.9}},
      {"1 BY -0.25 TO 0", {1, 0.75, 0.5, 0.25, 0}},
      {"1, 2 BY 0 TO 5", {1, 2}},
      {"1 2 3", {1, 2, 3}},
  };
  for (const row& r : rows) {
    read(std::string("DEFINITIONS\n  e = STAGED(") + r.list + ")\nEND");
    idrec* e = entry("E");
    ASSERT_EQ(e->kind, StagedParameter) << r.list;
    // The values lie in consecutive parameters from the entry's index on, and the last of them is
    // the last in the table. With three values from index i, used is i + 2.
    ASSERT_EQ(rec->formulas->param_table.used, e->index + static_cast<int>(r.values.size()) - 1) << r.list;
    for (size_t k = 0; k < r.values.size(); ++k) {
      const tree* t = rec->formulas->param_table.record(e->index + static_cast<int>(k))->global;
      EXPECT_NEAR(rec->evals[0]->eval(const_cast<tree*>(t)), r.values[k], 1e-12) << r.list << " " << k;
    }
    EXPECT_EQ(rec->staged_count, static_cast<int>(r.values.size())) << r.list;
  }
  // Without SELECT STAGES the shortest list gives the stage count.
  read("DEFINITIONS\n  e = STAGED(1, 2, 3)  f = STAGED(4, 5)\nEQUATIONS\nEND");
  // F has two values against three of E, so two stages are run.
  EXPECT_EQ(rec->STAGES, 2);
}

TEST_F(DefinitionsTest, ConstantFoldingEvaluatesOrRefuses) {
  read("VARIABLES u\nDEFINITIONS\n  a = 3  b = 2*a  c = 2*u\nEND");
  parse_pde& p = reader();
  textlocator at;
  // constize gets a copy, so the parameter's own tree stays as it is for the checks further down.
  // The reference to A is followed, giving 2*3 = 6.
  EXPECT_EQ(rdexpr::constize(p, trees::copy(param("B")->global), at), 6);
  // The value -1 is one that no expression here yields, so it shows that a failed if_constant
  // leaves the result alone.
  double x = -1;
  tree* c = param("C")->global;
  EXPECT_FALSE(rdexpr::if_constant(p, c, x));
  EXPECT_EQ(x, -1);
  EXPECT_EQ(node_text(c), "mulop(2, varble:U)");  // left as it was
  EXPECT_TRUE(rdexpr::if_constant(p, param("B")->global, x));
  EXPECT_EQ(x, 6);
  // On the tree that if_constant answered with false, constize raises an error, so callers that
  // can go on without a constant need the former.
  rt_exception e = raised([&] { rdexpr::constize(p, trees::copy(c), at); });
  EXPECT_STREQ(e.text(), "A Constant value is required");
}

TEST_F(DefinitionsTest, RegionsRedefineDeclaredParameters) {
  read("DEFINITIONS k = 1\nBOUNDARIES\n  REGION 1  k = 2\n  REGION 2  k = 3\nEND");
  paramrec* k = param("K");
  // by_region is indexed by the region's number, from 1, so two regions need a length of at least
  // 2 before the entries are read.
  ASSERT_GE(k->by_region.length(), 2);
  EXPECT_EQ(node_text(k->by_region[1]), "2");
  EXPECT_EQ(node_text(k->by_region[2]), "3");
  struct row {
    const char* script;
    const char* text;
  };
  // A region may override the value from DEFINITIONS once; the second k in the same region is the
  // duplicate. Names are reported in upper case, and the line break belongs to the text of the
  // undefined name.
  const row rows[] = {
      {"DEFINITIONS k = 1\nBOUNDARIES REGION 1 k = 2 k = 3\nEND", "Name has already been defined"},
      {"VARIABLES u\nBOUNDARIES REGION 1 u = 2\nEND", "This name cannot be redefined"},
      {"BOUNDARIES REGION 1 zz = 2\nEND", "Undefined Name: ZZ\n"},
  };
  for (const row& r : rows) {
    make_record(1);
    EXPECT_EQ(message_of(r.script), r.text) << r.script;
  }
}

}  // namespace
