// Tree utilities: equality, common subexpressions, time-term passes, counting and listings.
#include <gtest/gtest.h>

#include <string>

#include "baselib/containers/nvector.h"
#include "baselib/containers/pvector.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/bstringvector.h"
#include "engine/expr/mrvntls.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/tree_utils.h"
#include "support/capture_file.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/tree_build.h"

using namespace tb;

namespace {

// The textlocator positions below need a file, and the address of this one serves; the tests read
// back only the line number, the locator's last value.
textfile script;

class TreeUtils : public testing::Test {
 protected:
  bstring u{"u"}, w{"w"}, a{"a"}, b{"b"};
  // Declared after the strings, so it is constructed after them and destroyed before them, once
  // the test's own locals are gone.
  balance bytes;
};

TEST_F(TreeUtils, EqualityFollowsOperatorRules) {
  struct equal_case {
    const char* what;
    tree* left;
    tree* right;
    bool equal;
  };
  // The table owns nothing by itself: each pair of trees is built here and freed by the loop. The
  // loop uses EXPECT rather than ASSERT, so a failed row still reaches its destruct calls.
  equal_case cases[] = {
      {"x+y = y+x", add(coord(1), coord(2)), add(coord(2), coord(1)), true},
      {"x-y != y-x", sub(coord(1), coord(2)), sub(coord(2), coord(1)), false},
      {"x-y = x-y", sub(coord(1), coord(2)), sub(coord(1), coord(2)), true},
      {"random never", op1(randomf, coord(1)), op1(randomf, coord(1)), false},
      {"values", num(2), num(2), true},
      {"other values", num(2), num(3), false},
      {"derivative bytes", var(u, 1, 1), var(u, 1, 2), false},
      {"variables by index", var(u, 1), var(u, 2), false},
      {"dot crosswise", op2(vdot, coord(1), coord(2)), op2(vdot, coord(2), coord(1)), true},
      {"cross not crosswise", op2(vcross, coord(1), coord(2)), op2(vcross, coord(2), coord(1)), false},
      {"power by exponent", new tree(intpower, 2), new tree(intpower, 3), false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(trees::equal(c.left, c.right), c.equal);
    // Equality has to be symmetric, also for the operators that compare their operands crosswise,
    // so each pair is asked both ways.
    EXPECT_EQ(trees::equal(c.right, c.left), c.equal);
    trees::destruct(c.left);
    trees::destruct(c.right);
  }
  owned x(coord(1));
  // Null equals nothing, not even another null.
  EXPECT_FALSE(trees::equal(x.t, nullptr));
  EXPECT_FALSE(trees::equal(nullptr, nullptr));
  // A reference compares as the tree it points to, whichever side it stands on.
  tree ref(subref, 0);
  ref.child1 = x.t;
  EXPECT_TRUE(trees::equal(&ref, x.t));
  EXPECT_TRUE(trees::equal(x.t, &ref));
}

TEST_F(TreeUtils, RepeatedSubtreeBecomesANumberedDefinition) {
  owned t(mul(op1(sinop, coord(1)), op1(sinop, coord(1))));
  // Marking keeps the first occurrence and rewrites later ones, so this address must stay valid
  // and become the target of the reference.
  tree* first = t.t->child1;
  trees::cse_mark(t.t, t.t);
  ASSERT_EQ(t.t->child2->op, subref);
  EXPECT_EQ(t.t->child2->child1, first);
  // Marking sets only the target; the number stays 0 until cse_number runs.
  EXPECT_EQ(t.t->child2->ivalue, 0);
  EXPECT_EQ(t.t->child1->op, sinop);

  // One entry already in the table makes the new definition number 2, which shows that numbers
  // continue from the table's length and do not restart for each tree.
  pvector table;
  owned earlier(num(1));
  table.push(earlier.t);
  trees::cse_number(t.t, table);
  EXPECT_EQ(table.length(), 2);
  EXPECT_EQ(table[2], first);
  // The target is turned into the definition in place: its node becomes the subdef and the sine
  // moves to a new child below it. References that already point at the node therefore stay right
  // without being redirected.
  ASSERT_EQ(first->op, subdef);
  EXPECT_EQ(first->ivalue, 2);
  EXPECT_EQ(first->arity, 1);
  ASSERT_NE(first->child1, nullptr);
  EXPECT_EQ(first->child1->op, sinop);
  EXPECT_EQ(first->child1->child1->op, xcoord);
  EXPECT_EQ(t.t->child2->ivalue, 2);
  EXPECT_EQ(t.t->child2->child1, first);
  // The product, the definition, the sine, x and the reference make 5; the count does not follow a
  // reference into its target, or the shared sine would be counted twice.
  EXPECT_EQ(trees::count_nodes(t.t), 5);
  table.Release();
}

TEST_F(TreeUtils, BranchesOfAConditionShareOnlyWithinThemselves) {
  // IF x THEN sin(y)+sin(y) ELSE sin(y)
  owned t(ifthen3(add(op1(sinop, coord(2)), op1(sinop, coord(2))), op1(sinop, coord(2)), coord(1)));
  // In the node, child1 is the THEN part, child2 the ELSE part and child3 the condition. The ELSE
  // sine equals both THEN sines, yet must not refer to them, since they have no value when the
  // ELSE part is taken.
  trees::cse_mark(t.t, t.t);
  EXPECT_EQ(t.t->child1->child2->op, subref);
  EXPECT_EQ(t.t->child1->child2->child1, t.t->child1->child1);
  EXPECT_EQ(t.t->child2->op, sinop);

  // Constants stay constants; 2*x + 2*y shares nothing.
  owned c(add(mul(num(2), coord(1)), mul(num(2), coord(2))));
  // The value 2 occurs twice and compares equal, but a reference would save nothing over the
  // constant. The two products differ in their second factor, so neither of them is shared.
  trees::cse_mark(c.t, c.t);
  EXPECT_EQ(c.t->child2->child1->op, realval);
  EXPECT_EQ(c.t->child2->op, mulop);
  // Two random numbers are never one.
  owned r(add(op1(randomf, coord(1)), op1(randomf, coord(1))));
  trees::cse_mark(r.t, r.t);
  EXPECT_EQ(r.t->child2->op, randomf);
}

TEST_F(TreeUtils, NumberingAReferenceWithoutTargetIsAnInternalError) {
  // The reference has no child1, so there is no node to turn into a definition, and numbering must
  // raise instead of following the null.
  owned t(op1(sinop, new tree(subref, 0)));
  pvector table;
  EXPECT_NE(raised_text([&] { trees::cse_number(t.t, table); }).find("INVALID SUBREF"), std::string::npos);
}

TEST_F(TreeUtils, StripTimeDerivativeKeepsTheTimeTerm) {
  // a*w + b with w = dt(u): the time term stays, the rest becomes 0.
  owned t(add(mul(par(a, 1), var(u, 1, 4)), par(b, 2)));
  // True means that a time derivative was found. Selector 4 is time: dt(u) becomes plain u with
  // its derivative selectors cleared, and its factor a is kept, so what is left is the coefficient
  // form a*u + 0.
  EXPECT_TRUE(trees::strip_time_deriv(t.t));
  EXPECT_EQ(t.t->child2->op, realzero);
  tree* leaf = t.t->child1->child2;
  EXPECT_EQ(leaf->op, varble);
  EXPECT_EQ(leaf->derivative_word(), 0u);
  EXPECT_EQ(t.t->child1->child1->op, param);

  owned plain(add(var(u, 1, 1), par(a, 1)));
  // Without a time term the answer is false and the tree is left as it was; zeroing the other
  // terms here would lose the whole expression.
  EXPECT_FALSE(trees::strip_time_deriv(plain.t));
  EXPECT_EQ(plain.t->child2->op, param);
  EXPECT_EQ(plain.t->child1->dsel1, 1);
}

TEST_F(TreeUtils, TimeDerivativeErrorsPointAtTheirNodes) {
  CaptureLog log;
  owned product(mul(var(u, 1, 4), var(w, 2, 4)));
  product.t->loc = textlocator{&script, 3, 21};
  rt_exception e = raised([&] { trees::strip_time_deriv(product.t); });
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.text(), "Illegal Product of Time Derivatives");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 21);

  owned second(add(num(1), var(u, 1, 4, 4)));
  second.t->child2->loc = textlocator{&script, 8, 5};
  e = raised([&] { trees::strip_time_deriv(second.t); });
  EXPECT_STREQ(e.text(), "Illegal Second Time Derivative");
  EXPECT_EQ(e.location()->line, 5);
  // The tree is listed in the log before the error is raised.
  EXPECT_NE(log.text().find("Parse_Error\n|"), std::string::npos);
}

TEST_F(TreeUtils, BasisPassesKeepTheirOwnTimeTerms) {
  struct basis_case {
    int dsel1, dsel2;
    bool keep_basis, keep_dtbasis;
    int after_keep_basis, after_keep_dtbasis;  // dsel1 afterwards
  };
  // A plain basis function passes only vardot_keep_basis. A time derivative in dsel1 passes only
  // vardot_keep_dtbasis, which clears it from 4 to 0. With x in dsel1 and time in dsel2 both
  // passes accept the term, and the x derivative stays.
  const basis_case cases[] = {
      {0, 0, true, false, 0, 0},
      {4, 0, false, true, 4, 0},
      {1, 4, true, true, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dsel1 * 10 + c.dsel2);
    for (int pass = 0; pass < 2; ++pass) {
      // The passes rewrite the tree in place, so each one gets a new tree. The basis pointer is
      // read after the pass, which relies on the node surviving even when the answer is false.
      tree* basis = new tree(febasis, 1);
      basis->dsel1 = static_cast<uint8_t>(c.dsel1);
      basis->dsel2 = static_cast<uint8_t>(c.dsel2);
      owned t(mul(par(a, 1), basis));
      bool result = pass == 0 ? trees::vardot_keep_basis(t.t) : trees::vardot_keep_dtbasis(t.t);
      EXPECT_EQ(result, pass == 0 ? c.keep_basis : c.keep_dtbasis);
      EXPECT_EQ(basis->dsel1, pass == 0 ? c.after_keep_basis : c.after_keep_dtbasis);
    }
  }
  // A time derivative of a variable becomes its time-derivative leaf.
  owned dt(add(var(u, 1, 4), var(w, 2)));
  // There is no basis function, so the answer is false, but the time derivative is rewritten all
  // the same; callers cannot take false to mean an unchanged tree.
  EXPECT_FALSE(trees::vardot_keep_basis(dt.t));
  EXPECT_EQ(dt.t->child1->op, vardot);
  EXPECT_EQ(dt.t->child1->dsel1, 0);
  EXPECT_EQ(dt.t->child2->op, varble);
}

TEST_F(TreeUtils, SelectVariableTermAndDerivativeFactor) {
  // a*dx(u) + b*u: selecting dx(u) keeps a*1 + 0
  owned t(add(mul(par(a, 1), var(u, 1, 1)), mul(par(b, 2), var(u, 1))));
  // The arguments are the variable's index and its derivative selectors. The matching leaf becomes
  // 1 and the term without a match becomes 0, so the tree now evaluates to the coefficient of
  // dx(u), which is a.
  EXPECT_TRUE(trees::select_varterm(t.t, 1, 1, 0));
  EXPECT_EQ(t.t->child1->child2->op, realval);
  EXPECT_EQ(t.t->child1->child2->rvalue, 1.0);
  EXPECT_EQ(t.t->child2->op, realzero);

  // k * dx(u): the derivative factor; k*u has none and the product becomes 0.
  tree* d = op1(deriv, var(u, 1));
  d->dsel1 = 1;
  owned k(mul(par(a, 1), d));
  // No classification pass runs in this test, so the order class of the factor is set by hand.
  k.t->child1->orderclass = Order0;
  EXPECT_EQ(trees::find_deriv_factor(k.t, 1), d);
  owned none(mul(par(a, 1), var(u, 1)));
  // With no factor to find, the product node itself is zeroed and returned, so the caller's
  // pointer stays valid.
  EXPECT_EQ(trees::find_deriv_factor(none.t, 1), none.t);
  EXPECT_EQ(none.t->op, realzero);
}

TEST_F(TreeUtils, CountsSearchesAndConstantLeaves) {
  EXPECT_EQ(trees::count_nodes(nullptr), 0);
  owned x(coord(1));
  EXPECT_EQ(trees::count_nodes(x.t), 1);
  owned v(add(new tree(1.0, 2.0, 3.0), new tree(coord(1), coord(2), nullptr)));
  // The third component is null, so the arity is lowered to the two that exist.
  v.t->child2->arity = 2;
  EXPECT_EQ(trees::max_vector_size(v.t), 3);
  // The sum is 1, the vector of values 1 + 3 and the vector of coordinates 1 + 2, which makes 8.
  EXPECT_EQ(trees::count_nodes(v.t), 8);

  owned f(add(mul(var(u, 1), var(w, 2)), new tree(vardot, 3)));
  nvector wanted;
  wanted.push(3);
  wanted.push(2);
  // Index 3 is pushed first and the vardot carries it, but the answer is w with index 2: the order
  // of the list gives no priority.
  EXPECT_EQ(trees::find_varref(f.t, wanted), f.t->child1->child2);
  wanted.release();

  owned s(add(new tree(stageval, 0), mul(new tree(lambda, 0), new tree(febasis, 1))));
  trees::set_staged(s.t, 2.5);
  trees::set_lambda(s.t);
  trees::set_basis(s.t);
  EXPECT_EQ(s.t->child1->rvalue, 2.5);
  EXPECT_EQ(s.t->child2->child1->rvalue, 1.0);
  EXPECT_EQ(s.t->child2->child2->rvalue, 1.0);
}

TEST_F(TreeUtils, PlaneCoefficientsOfALinearSurface) {
  // 3 - (x*2 + 0.5*y) - z + 0
  owned t(add(sub(sub(num(3), add(mul(coord(1), num(2)), mul(num(0.5), coord(2)))), coord(3)),
              new tree(realzero, 0)));
  plane_sums s;
  // The last argument scales every coefficient, and the right side of a difference changes sign: x
  // gives -2 * 2 = -4, y gives -0.5 * 2 = -1, z gives -2 and the constant 3 * 2 = 6.
  trees::plane_coefficients(t.t, s, 2.0);
  EXPECT_EQ(s.x, -4.0);
  EXPECT_EQ(s.y, -1.0);
  EXPECT_EQ(s.z, -2.0);
  EXPECT_EQ(s.c, 6.0);
  // The constant was swapped to the front of its product.
  EXPECT_EQ(t.t->child1->child1->child2->child1->child1->op, realval);

  CaptureLog log;
  // Neither factor is a constant, so the product is not linear and has no plane coefficients.
  owned curved(mul(coord(1), coord(2)));
  curved.t->loc = textlocator{&script, 1, 4};
  EXPECT_STREQ(raised([&] { trees::plane_coefficients(curved.t, s, 1); }).text(), "Planar Surface Required");
}

TEST_F(TreeUtils, IllegalOperatorIsReportedByItsDisplayName) {
  CaptureLog log;
  owned t(op1(cexpf, coord(1)));
  t.t->loc = textlocator{&script, 1, 2};
  rt_exception e = raised([&] { trees::illegal_op(t.t); });
  // Kind 100 depends on the position set above; the node without one further down gives kind 1.
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.text(), "Expression Evaluator has encountered\nan ILLEGAL OPERATOR (Cexp())");
  EXPECT_NE(log.text().find("an ILLEGAL OPERATOR (Cexp())\n"), std::string::npos);
  // Without a position the report is an internal error.
  owned bare(coord(1));
  EXPECT_EQ(raised([&] { treemods::vecops_trap(bare.t); }).kind, 1);
  EXPECT_NE(log.text().find("TRAP ILLEGAL EXPAND_VECOPS\n"), std::string::npos);
}

TEST_F(TreeUtils, SidewaysListingLayout) {
  // (X + k) * sin(dx(u))
  owned t(mul(add(coord(1), par(a, 1)), op1(sinop, var(u, 1, 1))));
  // The name is held by pointer, so it has to outlive the tree; the fixture's member does.
  t.t->child1->child2->name = &b;
  std::string text = capture_file([&](FILE* f) { trees::print_tree(t.t, f, "T"); });
  // Each column is one level of the tree. A node's second child continues its line, and its first
  // child comes on a later line, indented to the same column.
  EXPECT_EQ(text,
            "T\n"
            "|       * |   sinop |    u.X  \n"
            "          |       + |      b  \n"
            "                    |      X  \n"
            "----------------------------------------\n");
}

TEST_F(TreeUtils, NodeLabelsNumberAndDecorate) {
  struct label_case {
    int op;
    int ivalue;
    int dsel1;
    const char* expected;
  };
  // Number 0 prints no "#". The argument number 35, which is 2 * 16 + 3, prints as the pair 2,3.
  // The text 181 holds only while lastop is 178, so a change to the operator list must change this
  // row.
  const label_case cases[] = {
      {subref, 0, 0, "|    REF  "},       {subref, 7, 0, "|   REF#7 "},    {subdef, 12, 0, "|  DEF#12 "},
      {undef, 0, 0, "|UNDEFINED"},       {realzero, 0, 0, "|    ZERO "},   {deriv, 0, 2, "|       DY"},
      {fargop, 35, 0, "|  Arg#2,3"},    {timerrop, 0, 0, "|timerrop.TERR  "}, {lastop + 3, 0, 0, "|ILLEGAL OP 181"},
  };
  for (const auto& c : cases) {
    tree n(static_cast<treeops>(c.op), static_cast<short>(c.ivalue));
    n.dsel1 = static_cast<uint8_t>(c.dsel1);
    n.arity = 0;
    EXPECT_EQ(capture_file([&](FILE* f) { trees::print_node(&n, 10, 10, f); }), c.expected);
  }
  EXPECT_EQ(capture_file([&](FILE* f) { trees::print_node(nullptr, 10, 10, f); }), "|     NULL");
  tree v(vardot, 2, u);
  // The 3 after "#" comes from this word and not from the node's index, which is 2.
  v.child1_word = 3;
  v.dvar = 2;
  EXPECT_EQ(capture_file([&](FILE* f) { trees::print_node(&v, 10, 10, f); }), "|u#3DOT.Var2  ");
}

TEST_F(TreeUtils, BoundThreadNamesDerivativesByTheProblem) {
  bstringvector coords, vars;
  for (const char* n : {"R", "Z", "PHI", "TIME"}) coords.append(n);
  vars.append("temp");
  mrvnTLS engine;
  // There is no pderec behind this pointer; it only makes the engine look bound, and nothing
  // called here may read through it.
  engine.problem = reinterpret_cast<pderec*>(&engine);
  engine.coord_names = &coords;
  engine.var_names = &vars;
  threadrec* rec = thread_record();
  // The earlier engine is put back before the checks, since this one is a local and the thread
  // record would otherwise keep a pointer to it after the test.
  mrvnTLS* before = rec->engine;
  rec->engine = &engine;
  tree d(deriv, 0);
  d.dsel1 = 1;
  d.dsel2 = 4;
  d.dvar = 1;
  bstring suffix;
  trees::deriv_suffix(&d, suffix);
  rec->engine = before;
  // Selectors count from 1: 1 is R, 4 is TIME and variable 1 is temp. With the earlier engine
  // back, the same node gives the built-in names X, T and Var1.
  EXPECT_STREQ(suffix.c_str(), "RTIMEtemp");
  trees::deriv_suffix(&d, suffix.assign(""));
  EXPECT_STREQ(suffix.c_str(), "XTVar1");
}

}  // namespace
