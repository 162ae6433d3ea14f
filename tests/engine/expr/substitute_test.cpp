// Substitution of definitions, fill arguments and the small rewriting passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/treemods.h"
#include "engine/record/idrec.h"
#include "support/raised.h"
#include "support/tree_build.h"
#include "support/tree_text.h"

namespace {

// Covers the passes that replace parameter references, function calls and array elements by their
// definitions. define fills the table, and copy_params, which finds it through the modifier's
// params pointer, takes the parsed tree and returns the expanded one. Definitions are copied, not
// moved, so they can be expanded again. The remaining tests turn names into numbered fill
// arguments, put values in their place, and run short rewriting passes.
class Substitute : public testing::Test {
 protected:
  Substitute() { m.params = &table; }
  // Detaches the fixture's table before the members go, so the modifier is destroyed without a
  // pointer to it.
  ~Substitute() override { m.params = nullptr; }
  // Parameter i defined globally (region 0) or for one region by a tree text.
  void define(int i, const char* text, int region = 0) {
    while (table.used < i) table.new_param(nullptr);
    params::define_param(table, i, region, 0, tt::parse(text));
  }
  void define(int i, tree* t) {
    while (table.used < i) table.new_param(nullptr);
    params::define_param(table, i, 0, 0, t);
  }
  std::string expanded(const char* text) {
    tree* t = treemods::copy_params(m, tt::parse(text));
    std::string s = tt::text(t);
    trees::destruct(t);
    return s;
  }
  tb::balance bytes;
  paramtable table;
  modifier m{nullptr, 0, 0};
  bstring a{"a"}, b{"b"};
};

TEST_F(Substitute, DefinitionsExpandToTheInnermostOnes) {
  define(1, "(addop p2 1)");
  define(2, "(mulop x 2)");
  EXPECT_EQ(expanded("(mulop p1 3)"), "(mulop (addop (mulop x 2) 1) 3)");
  EXPECT_EQ(expanded("(deriv'1 p2)"), "(deriv'1 (mulop x 2))");
}

TEST_F(Substitute, RegionalDefinitionsFollowTheCompartment) {
  define(1, "x");
  define(1, "y", 2);
  m.compartment = 2;
  EXPECT_EQ(expanded("p1"), "y");
  // Region 1 has no definition of its own and falls back to the global one.
  m.compartment = 1;
  EXPECT_EQ(expanded("p1"), "x");
  m.compartment = 0;
  EXPECT_EQ(expanded("p1"), "x");
}

TEST_F(Substitute, FunctionCallsTakeCopiesOfTheirArguments) {
  // The fargop numbers in these bodies are 16 times a function's index plus the argument's
  // position: 17 and 18 are the first two arguments of function 1.
  tree* body = tt::parse("(addop (fargop@17) (mulop 2 (fargop@18)))");
  body->loc.line = 3;
  define(1, body);
  tree* call = tt::parse("(function@1 (argchain u1 (argchain (sinop x))))");
  call->loc.line = 7;
  tree* r = treemods::copy_params(m, call);
  EXPECT_EQ(tt::text(r), "(addop u1 (mulop 2 (sinop x)))");
  // The result carries the call's line while the stored definition keeps its own, so the expansion
  // must not write to the stored tree.
  EXPECT_EQ(r->loc.line, 7);
  EXPECT_EQ(table.record(1)->global->loc.line, 3);
  trees::destruct(r);
  // f(f(a)) is a call in an argument, not a recursion.
  EXPECT_EQ(expanded("(function@1 (argchain (function@1 (argchain u1 (argchain 1))) (argchain x)))"),
            "(addop (addop u1 (mulop 2 1)) (mulop 2 x))");
}

// Frames grow with the nesting and hold every argument a leaf can name.
TEST_F(Substitute, DeepAndWideCallsExpand) {
  define(1, "(mulop (fargop@17) 2)");
  std::string call = "u1";
  for (int i = 0; i < 40; ++i) call = "(function@1 (argchain " + call + "))";
  tree* r = treemods::copy_params(m, tt::parse(call.c_str()));
  // Each of the 40 calls adds a product and a 2 around u1: 40 * 2 + 1 = 81.
  EXPECT_EQ(trees::count_nodes(r), 81);
  trees::destruct(r);
  std::string body = "(fargop@47)";
  for (int j = 14; j >= 1; --j) body = "(addop (fargop@" + std::to_string(32 + j) + ") " + body + ")";
  define(2, body.c_str());
  std::string args = "(argchain 15)";
  for (int j = 14; j >= 1; --j) args = "(argchain " + std::to_string(j) + " " + args + ")";
  tree* w = treemods::copy_params(m, tt::parse(("(function@2 " + args + ")").c_str()));
  double sum = 0;
  // Walks the right-leaning sum, taking each left operand and at last the innermost number; 1 + 2
  // + ... + 15 = 120.
  for (tree* n = w; n; n = n->op == addop ? n->child2 : nullptr) sum += (n->op == addop ? n->child1 : n)->rvalue;
  EXPECT_EQ(sum, 120);
  trees::destruct(w);
  std::string chain = "x";
  // Runs downward, so the first definition already grows the table to 2000 entries. The 1998
  // definitions from p3 to p2000 each add a sum and a 1 around the final x.
  for (int i = 2000; i >= 3; --i) define(i, ("(addop p" + std::to_string(i + 1) + " 1)").c_str());
  define(2001, "x");
  tree* deep = treemods::copy_params(m, tt::parse("p3"));
  EXPECT_EQ(trees::count_nodes(deep), 1 + 2 * 1998);
  trees::destruct(deep);
}

TEST_F(Substitute, SelfReferenceIsReportedNotFollowed) {
  define(1, tb::add(tb::par(b, 2), tb::num(1)));
  define(2, tb::mul(tb::par(a, 1), tb::num(2)));
  tb::owned root(tb::par(a, 1));
  EXPECT_THAT(raised_text([&] { treemods::copy_params(m, root.t); }), testing::HasSubstr("Recursive Definition of a"));
  define(3, "(addop (fargop@65) (function@4 (argchain x)))");
  define(4, "(function@3 (argchain 1))");
  tb::owned call(tt::parse("(function@4 (argchain y))"));
  EXPECT_THAT(raised_text([&] { treemods::copy_params(m, call.t); }), testing::HasSubstr("Recursive Definition of"));
}

TEST_F(Substitute, ArrayIndicesOutsideTheListLeaveTheReference) {
  define(1, "0");
  table.record(1)->elements.push(tt::parse("(sinop x)"));
  table.record(1)->elements.push(tt::parse("y"));
  EXPECT_EQ(expanded("(arrayix@1 2)"), "y");
  // Elements count from 1, so 5 and 0 lie outside the two stored here, and x is no constant index;
  // in these cases the node is kept.
  EXPECT_EQ(expanded("(arrayix@1 5)"), "(arrayix@1 5)");
  EXPECT_EQ(expanded("(arrayix@1 0)"), "(arrayix@1 0)");
  EXPECT_EQ(expanded("(arrayix@1 x)"), "(arrayix@1 x)");
}

TEST_F(Substitute, InterceptedNamesBecomeFillArguments) {
  idrec xname;
  xname.kind = Coordinate;
  xname.index = 1;
  idrec* names[2] = {nullptr, &xname};
  define(1, "(mulop x y)");
  // p1 is expanded as well, so the x inside its definition is intercepted along with the one in
  // the text. The names array is read from index 1, and its first name becomes argument 32753.
  tree* t = treemods::intercept_params(m, tt::parse("(addop p1 x)"), names, 1);
  EXPECT_EQ(tt::text(t), "(addop (mulop (fargop@32753) y) (fargop@32753))");
  EXPECT_EQ(m.nintercept, 0);
  tb::owned two(tb::num(2));
  t = treemods::arg_substitute(m, t, two.t, nullptr);
  EXPECT_EQ(tt::text(t), "(addop (mulop 2 y) 2)");
  trees::destruct(t);
  idrec pname;
  pname.kind = Parameter;
  pname.index = 1;
  names[1] = &pname;
  // An intercepted parameter is replaced by the argument instead of being expanded.
  t = treemods::intercept_params(m, tt::parse("(addop p1 x)"), names, 1);
  EXPECT_EQ(tt::text(t), "(addop (fargop@32753) x)");
  trees::destruct(t);
  tree* bad = tt::parse("(addop (fargop@32755) x)");
  // 32755 is two past the first argument number, beyond the two values passed.
  EXPECT_THAT(raised_text([&] { bad = treemods::arg_substitute(m, bad, two.t, two.t); }),
              testing::HasSubstr("Illegal argument index"));
  trees::destruct(bad);
}

TEST_F(Substitute, SmallPasses) {
  // With one dimension, derivatives in directions 2 and 3 turn into 0; direction 1 and the time
  // derivative, selector 4, stay.
  tree* t = treemods::dimensionalize(m, tt::parse("(addop (addop (deriv'2 u1) (deriv'4 u1)) (addop u1'3 u1'1))"), 1);
  EXPECT_EQ(tt::text(t), "(addop (addop 0 (deriv'4 u1)) (addop 0 u1'1))");
  trees::destruct(t);
  t = treemods::complex_branch(m, tt::parse("(realpart (complexval x y))"));
  EXPECT_EQ(tt::text(t), "x");
  EXPECT_EQ(m.changed, 1);
  trees::destruct(t);
  t = treemods::complex_branch(m, tt::parse("(realpart u1)"));
  EXPECT_EQ(m.changed, 0);
  tree* c = trees::copy(t);
  // Looks for shared nodes, not for equal shape: a copy shares none with t, while a child of t
  // does.
  EXPECT_FALSE(treemods::crosslinked(m, t, c));
  EXPECT_TRUE(treemods::crosslinked(m, t, t->child1));
  trees::destruct(c);
  trees::destruct(t);
  tb::owned dt(tt::parse("(sinop x)"));
  t = treemods::floatdt(m, tt::parse("(addop (deriv'4 u1) (deriv'4 u2))"), 1, dt.t);
  EXPECT_EQ(tt::text(t), "(addop (sinop x) (deriv'4 u2))");
  trees::destruct(t);
}

}  // namespace
