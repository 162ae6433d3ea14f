// Expression nodes: the operator table, constructors, in-place rewrites, freeing and accounting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "baselib/runtime/textfile.h"
#include "engine/record/tree.h"
#include "support/raised.h"
#include "support/tree_build.h"

namespace {

// Only its address matters: the tests compare the file pointer of a position with it.
textfile script;

TEST(TreeOps, TableRowsFollowTheOperatorNumbers) {
  // Expected entries of one row of the operator table, given here as literals so that an operator
  // added or moved in only one of the enum and the table shows up.
  struct row_case {
    int op;
    const char* enum_name;
    const char* display;
    int arity;
    int opclass;
    int commutative;
  };
  // Samples from the first operator to the last one, with each operator class represented, so a
  // shift by one row anywhere between is caught by the rows after it.
  const row_case cases[] = {
      {undef, "undef", "Undefined", 0, leafop, 0},     {lambda, "%lambda", "Eigenvalue", 0, leafop, 0},
      {sqrtop, "sqrt", "Sqrt", 1, unop, 0},            {gammaop, "gamma", "Gamma", 1, unop, 0},
      {addop, "addop", "Add", 2, binop, 1},            {subop, "subop", "Subtract", 2, binop, 0},
      {bdryint, "bdryint", "Boundary Integal", 0, leafop, 0},
      {vdot, "vdot", "Dot", 2, vectorop, 1},           {vector, "vector", "Vector", 3, vectorop, 0},
      {integral, "integral", "Integral", 1, integrop, 0},
      {subref, "subref", "CSE Reference", 0, weirdop, 0}, {lastop, "lastop", "Illegal op", 0, weirdop, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enum_name);
    const treeop_row& row = treeop_row_of(c.op);
    EXPECT_STREQ(row.enum_name, c.enum_name);
    EXPECT_STREQ(treeops_display_name(c.op), c.display);
    EXPECT_EQ(row.arity, c.arity);
    EXPECT_EQ(row.opclass, c.opclass);
    EXPECT_EQ(row.commutative, c.commutative);
  }
  // Numbers above and below the table both end at the last row, so a lookup with a bad operator
  // never reads outside the table.
  EXPECT_STREQ(treeops_name(500), "lastop");
  EXPECT_STREQ(treeops_name(-3), "lastop");
  EXPECT_EQ(treeop_row_of(fitfun).deferred, 1);
  EXPECT_EQ(treeop_row_of(deltat).deferred, 0);
}

TEST(TreeNode, ConstructorsSetOperatorValueNameAndPosition) {
  tb::balance b;
  bstring u("u");
  textlocator at{&script, 4, 12};
  tree minus(param, -1);
  EXPECT_EQ(minus.ivalue, -1);
  EXPECT_EQ(minus.opclass, leafop);

  // 200 lies beyond the last operator, and the constructor stores lastop in its place. Class and
  // arity come from that row, so such a node has no children to follow.
  tree big(static_cast<treeops>(200), 7);
  EXPECT_EQ(big.op, lastop);
  EXPECT_EQ(big.opclass, weirdop);
  EXPECT_EQ(big.arity, 0);
  EXPECT_STREQ(treeops_display_name(big.op), "Illegal op");

  tree named(varble, 3, u);
  // The node keeps the address of the name and not a copy, so the string must live at least as
  // long as the node.
  EXPECT_EQ(named.name, &u);
  EXPECT_EQ(named.ivalue, 3);
  tree located(sinop, at);
  EXPECT_EQ(located.loc.file, &script);
  EXPECT_EQ(located.loc.line, 12);
  EXPECT_EQ(located.arity, 1);
  // The arity comes from the operator table at once, while the child stays null until someone
  // attaches it.
  EXPECT_EQ(located.child1, nullptr);
  tree value(2.5, at);
  EXPECT_EQ(value.op, realval);
  EXPECT_EQ(value.rvalue, 2.5);
  EXPECT_EQ(value.arity, 0);
  EXPECT_EQ(value.loc.column, 4);

  // Three numbers build a whole vector: a root and three value leaves.
  tb::owned v(new tree(1.0, 2.0, 3.0));
  EXPECT_EQ(v.t->op, vector);
  EXPECT_EQ(v.t->child3->rvalue, 3.0);
  // Five nodes on the stack and four from the vector make nine. The constructor does the counting,
  // so it makes no difference where a node lives.
  EXPECT_EQ(b.change(), 9 * static_cast<int64_t>(sizeof(tree)));
}

TEST(TreeNode, CoordinateLeavesShareFourNames) {
  tb::balance b;
  tb::owned x1(tb::coord(1)), x2(tb::coord(1)), t(tb::coord(4));
  EXPECT_EQ(x1.t->op, xcoord);
  EXPECT_EQ(t.t->op, tcoord);
  // Compares pointers: both X leaves use the same shared string, so freeing a node must leave its
  // name alone.
  EXPECT_EQ(x1.t->name, x2.t->name);
  EXPECT_STREQ(x1.t->name->c_str(), "X");
  EXPECT_STREQ(t.t->name->c_str(), "T");
}

TEST(TreeNode, MakeRealKeepsValueClassesNameAndPosition) {
  struct real_case {
    double value;
    int op;
  };
  // Negative zero compares equal to zero and becomes realzero as well. NaN compares equal to
  // nothing, so it stays an ordinary value.
  const real_case cases[] = {{0.0, realzero},
                             {-0.0, realzero},
                             {std::numeric_limits<double>::quiet_NaN(), realval},
                             {-3.25, realval}};
  bstring u("u");
  textlocator at{&script, 2, 9};
  tb::balance b;
  for (const auto& c : cases) {
    // Starts from a sum with two operands so that the rewrite has children to free. The fields set
    // below differ from their defaults, which shows whether each one is kept or cleared.
    tb::owned t(tb::add(tb::var(u, 1, 1), tb::num(4)));
    t.t->ivalue = 17;
    t.t->rhsclass = Varex;
    t.t->valueclass = Vector;
    t.t->dsel1 = 2;
    t.t->dvar = 1;
    t.t->name = &u;
    t.t->loc = at;
    trees::make_real(t.t, c.value);
    EXPECT_EQ(t.t->op, c.op);
    EXPECT_EQ(t.t->arity, 0);
    EXPECT_EQ(t.t->opclass, leafop);
    // The derivative selectors set above are gone: a constant must not look like a derivative of
    // something.
    EXPECT_EQ(t.t->derivative_word(), 0u);
    EXPECT_EQ(t.t->ivalue, 17);
    EXPECT_EQ(t.t->rhsclass, Varex);
    EXPECT_EQ(t.t->valueclass, Vector);
    EXPECT_EQ(t.t->name, &u);
    EXPECT_EQ(t.t->loc.line, 9);
    // NaN differs even from itself, so EXPECT_EQ could not confirm it.
    if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(t.t->rvalue));
    else EXPECT_EQ(t.t->rvalue, c.value);
    // The children went with the rewrite: only the node is counted.
    EXPECT_EQ(b.change(), static_cast<int64_t>(sizeof(tree)));
  }
}

TEST(TreeNode, CopySharesNameAndFreeingItLeavesTheName) {
  tb::balance b;
  bstring u("u");
  textlocator at{&script, 6, 1};
  tb::owned original(tb::var(u, 2, 1, 4));
  original.t->loc = at;
  // A leaf has no children to copy, so this word is plain data that the copy has to take over as
  // it is.
  original.t->child1_word = 3;
  {
    // The inner block frees the copy first. The name must still be readable afterwards, because
    // the original and the caller go on using it.
    tb::owned c(trees::copy(original.t));
    EXPECT_NE(c.t, original.t);
    EXPECT_EQ(c.t->name, &u);
    EXPECT_EQ(c.t->dsel1, 1);
    EXPECT_EQ(c.t->dsel2, 4);
    EXPECT_EQ(c.t->child1_word, 3);
    EXPECT_EQ(c.t->loc.file, &script);
  }
  EXPECT_STREQ(u.c_str(), "u");
  EXPECT_EQ(trees::copy(nullptr), nullptr);

  tb::owned sum(tb::add(tb::num(1), tb::mul(tb::num(2), tb::coord(2))));
  tb::owned deep(trees::copy(sum.t));
  // The copy goes all the way down: the inner product is a new node as well, so either tree can be
  // freed or rewritten without the other.
  EXPECT_NE(deep.t->child2, sum.t->child2);
  EXPECT_EQ(deep.t->child2->child2->op, ycoord);
  EXPECT_EQ(deep.t->child2->child1->rvalue, 2.0);
}

TEST(TreeNode, WrapTakesClassesAndPositionComposeDoesNot) {
  tb::balance b;
  tb::owned none(trees::wrap(nullptr, negateop));
  EXPECT_EQ(none.t->op, negateop);
  EXPECT_EQ(none.t->child1, nullptr);
  // Joined by or, the four classes give 0 only if every one of them is 0.
  EXPECT_EQ(none.t->rhsclass | none.t->timeclass | none.t->orderclass | none.t->valueclass, 0);

  tree* x = tb::coord(1);
  x->rhsclass = Coordex;
  x->valueclass = Complex;
  x->loc = textlocator{&script, 3, 8};
  // The new root takes over x itself, not a copy. From here on x belongs to w, and it may be read
  // below only because w lives to the end of the test.
  tb::owned w(trees::wrap(x, sinop));
  EXPECT_EQ(w.t->child1, x);
  EXPECT_EQ(w.t->rhsclass, Coordex);
  EXPECT_EQ(w.t->valueclass, Complex);
  EXPECT_EQ(w.t->loc.line, 8);
  // compose also takes ownership of its operand, so it gets a copy; passing x would have it freed
  // twice.
  tb::owned c(compose(cosop, trees::copy(x)));
  EXPECT_EQ(c.t->rhsclass, 0);
  EXPECT_EQ(c.t->loc.file, nullptr);
  tb::owned s(trees::shallow_copy(x));
  EXPECT_EQ(s.t->op, xcoord);
  // A shallow copy brings the operator and the position along but not the name, so a coordinate
  // copied this way is left without one.
  EXPECT_EQ(s.t->name, nullptr);
  EXPECT_EQ(s.t->loc.line, 8);
}

TEST(TreeNode, SumChildrenMakesANewRootOnlyForThreeChildren) {
  tb::balance b;
  tree* three = new tree(kkkord, 0);
  tree *a = tb::num(1), *bb = tb::num(2), *c = tb::num(3);
  three->child1 = a;
  three->child2 = bb;
  three->child3 = c;
  // Three terms do not fit into one binary node. The old node becomes a + b in place, and a new
  // root adds c to it: (1 + 2) + 3.
  tb::owned root(trees::sum_children(three));
  EXPECT_NE(root.t, three);
  EXPECT_EQ(root.t->op, addop);
  EXPECT_EQ(root.t->child1, three);
  EXPECT_EQ(root.t->child2, c);
  EXPECT_EQ(three->op, addop);
  EXPECT_EQ(three->arity, 2);
  EXPECT_EQ(three->child1, a);
  EXPECT_EQ(three->child2, bb);
  // The third child has moved to the new root. Were it still attached here as well, freeing the
  // tree would free it twice.
  EXPECT_EQ(three->child3, nullptr);

  tree* two = new tree(kkkrhs, 0);
  two->child1 = tb::num(4);
  two->child2 = tb::num(5);
  // Two terms fit, so the node is only turned into an addition and returned. A caller must use the
  // returned pointer in both cases, since it cannot tell beforehand whether the root changed.
  tb::owned same(trees::sum_children(two));
  EXPECT_EQ(same.t, two);
  EXPECT_EQ(two->op, addop);
}

TEST(TreeNode, SelectChildFreesTheRestAndRejectsBadSelectors) {
  tb::balance b;
  // The call uses up the tree it is given: the subtraction and the unselected 1 are freed, and one
  // node out of three is left.
  tb::owned kept(trees::select_child(tb::sub(tb::num(1), tb::coord(3)), 2));
  EXPECT_EQ(kept.t->op, zcoord);
  EXPECT_EQ(b.change(), static_cast<int64_t>(sizeof(tree)));

  tb::owned t(tb::op1(sinop, tb::num(1)));
  t.t->loc = textlocator{&script, 5, 7};
  // A sine has one child, so selector 2 is refused. The error comes before anything is freed, so t
  // still owns the whole tree, and it carries the node's position to point at the script line.
  rt_exception e = raised([&] { trees::select_child(t.t, 2); });
  EXPECT_EQ(e.kind, 100);
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 7);
  EXPECT_STREQ(e.text(), "Illegal Leaf Selector");

  // A null tree is reported as an error here, unlike in copy, wrap and destruct, which accept it.
  EXPECT_NE(raised_text([] { trees::make_real(nullptr, 1); }).find("Invalid Tree Address"), std::string::npos);
  EXPECT_NE(raised_text([] { trees::distribute_left(nullptr); }).find("Invalid Tree Address"), std::string::npos);
}

TEST(TreeNode, DistributeOverVectorComponents) {
  tb::balance b;
  tree* r = tb::coord(1);
  // (1, 2, 3) * x becomes (1 * x, 2 * x, 3 * x). The old product node and its x are reused for the
  // first component, while the other two get copies of x, since each branch must own its operand.
  tree* left = tb::mul(new tree(1.0, 2.0, 3.0), r);
  tb::owned v(trees::distribute_left(left));
  ASSERT_EQ(v.t->op, vector);
  EXPECT_EQ(v.t->child1, left);
  for (tree* c : {v.t->child1, v.t->child2, v.t->child3}) {
    EXPECT_EQ(c->op, mulop);
    EXPECT_EQ(c->child2->op, xcoord);
  }
  EXPECT_EQ(v.t->child1->child2, r);
  EXPECT_NE(v.t->child2->child2, r);
  EXPECT_EQ(v.t->child3->child1->rvalue, 3.0);

  // The scalar stands on the left here: y - (4, 5, 6) gives y - 4, y - 5 and y - 6. A subtraction
  // makes a mix-up of the operands visible, which a product would hide.
  tree* right = tb::sub(tb::coord(2), new tree(4.0, 5.0, 6.0));
  tb::owned w(trees::distribute_right(right));
  for (tree* c : {w.t->child1, w.t->child2, w.t->child3}) {
    EXPECT_EQ(c->op, subop);
    EXPECT_EQ(c->child1->op, ycoord);
  }
  EXPECT_EQ(w.t->child2->child2->rvalue, 5.0);
}

TEST(TreeNode, BuildingAndDestroyingReturnsTheByteCounter) {
  tb::balance b;
  bstring u("u");
  // Combines a named variable, a wrapped coordinate and a vector, so that freeing passes through
  // nodes with one, two and three children and through leaves with names.
  tree* t = tb::add(tb::mul(tb::var(u, 1), trees::wrap(tb::coord(2), sinop)), new tree(1.0, 0.0, -1.0));
  tree* c = trees::copy(t);
  // The argument is passed by reference and set to null, which makes the second call on t below
  // harmless. The copy in c is still complete at this point.
  trees::destruct(t);
  EXPECT_EQ(t, nullptr);
  trees::destruct(c);
  trees::destruct(t);
  { tree on_stack(cosop, 0); }
  tree* single = tb::num(1);
  // Returns null, so a caller can clear its pointer in the same statement.
  EXPECT_EQ(trees::free_node(single), nullptr);
}

TEST(TreeNode, DestructLeavesAnIllegalNodeAndSaysSo) {
  // The constructor replaces 190 by lastop, whose number is 181. That is the number the message
  // shows, not the one passed in.
  tree* bad = new tree(static_cast<treeops>(190), 0);
  tree* keep = bad;
  testing::internal::CaptureStdout();
  trees::destruct(bad);
  std::string out = testing::internal::GetCapturedStdout();
  // An illegal node is neither freed nor cleared, because its children cannot be relied on. The
  // unchanged pointer is why the test has to free the node itself at the end.
  EXPECT_EQ(bad, keep);
  char expected[64];
  std::snprintf(expected, sizeof expected, "DESTRUCT TREE %p ILLEGAL OP=181\n", static_cast<void*>(keep));
  // A search backwards from position 0 can match only at the start, so this checks how the output
  // begins and allows more text after it.
  EXPECT_EQ(out.rfind(expected, 0), 0u);
  trees::free_node(keep);
}

}  // namespace
