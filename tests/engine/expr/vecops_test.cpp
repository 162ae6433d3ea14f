// Vector calculus expansion: Cartesian component forms, errors, and a cylinder
// metric whose expanded operators give the known values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "eval_fixture.h"
#include "support/raised.h"
#include "support/tree_text.h"

namespace {

class VectorOps : public EvalFixture {
 protected:
  VectorOps() {
    rec->dimension = 2;
    rec->metric.geomkind = cartesian;
  }
  // The modifier is built on first use and then kept, so a test can set up the record before
  // anything reads it.
  modifier& mod() {
    if (!m) m = std::make_unique<modifier>(rec.get(), 0, 0);
    return *m;
  }
  // Expansion chooses its form by value class, so classification has to come first. The expanded
  // tree takes the place of the parsed one, and the caller frees the result.
  tree* expanded(const char* text) {
    tree* t = tt::parse(text);
    treeclas::classify_value(mod(), t);
    return treemods::expand_vecops(mod(), t);
  }
  std::string expansion(const char* text) {
    tree* t = expanded(text);
    std::string s = tt::text(t);
    trees::destruct(t);
    return s;
  }
  std::string failure(const char* text) {
    tree* t = tt::parse(text);
    treeclas::classify_value(mod(), t);
    // When the expansion raises, the assignment does not take place and t still points to the
    // parsed tree; when it returns, t is the expanded one. Either way there is exactly one tree to
    // free.
    std::string text_raised = raised_text([&] { t = treemods::expand_vecops(mod(), t); });
    trees::destruct(t);  // a refused tree is still the caller's
    return text_raised;
  }
  std::unique_ptr<modifier> m;
};

TEST_F(VectorOps, CartesianComponentForms) {
  // The dimension is 2 here, yet a gradient has three components.
  EXPECT_EQ(expansion("(grad u1)"), "(vector (deriv'1 u1) (deriv'2 u1) (deriv'3 u1))");
  EXPECT_EQ(expansion("(vdiv (vector u1 u2 u3))"), "(addop (deriv'1 u1) (addop (deriv'2 u2) (deriv'3 u3)))");
  // The curl of two components in the plane is a single scalar, the component normal to it. With
  // one component it is 0, and a scalar argument counts as the normal component, which gives a
  // vector.
  EXPECT_EQ(expansion("(vcurl (vector u1 u2))"), "(subop (deriv'1 u2) (deriv'2 u1))");
  EXPECT_EQ(expansion("(vcurl (vector u1))"), "0");
  EXPECT_EQ(expansion("(vcurl u1)"), "(vector (deriv'2 u1) (negateop (deriv'1 u1)) 0)");
  EXPECT_EQ(expansion("(del2 (vector u1 u2))"), "(vector (del2 u1) (del2 u2))");
  EXPECT_EQ(expansion("(del2 u1)"), "(addop (deriv'1 (deriv'1 u1)) (addop (deriv'2 (deriv'2 u1)) (deriv'3 (deriv'3 u1))))");
  // The sum is built from the last component to the first, so the text fixes the order of the
  // terms as well as the pairs.
  EXPECT_EQ(expansion("(vdot (vector x y z) (grad u1))"),
            "(addop (mulop z (deriv'3 u1)) (addop (mulop y (deriv'2 u1)) (mulop x (deriv'1 u1))))");
  tree* d = tt::parse("(deriv'1 (nullvector))");
  tree* r = treemods::dervec(mod(), d);
  EXPECT_EQ(tt::text(r), "(nullvector)");
  trees::destruct(r);
}

// A mesh velocity has one component per dimension, an expanded gradient always three:
// the dot product pairs what both have, the missing components being zeros.
TEST_F(VectorOps, DotProductsOfShorterVectorsPairTheComponentsTheyHave) {
  // Only the first components pair up; the other two derivatives of the gradient meet missing
  // components and leave no term, not even a product with 0. A component written as 0 does keep
  // its product, as the next case shows.
  EXPECT_EQ(expansion("(vdot (vector (vardot@2)) (grad u1))"), "(mulop (vardot@2) (deriv'1 u1))");
  EXPECT_EQ(expansion("(vdot (vector 0 (vardot@2)) (grad u1))"),
            "(addop (mulop (vardot@2) (deriv'2 u1)) (mulop 0 (deriv'1 u1)))");
  EXPECT_EQ(expansion("(vdot (grad u1) (vector x y))"), "(addop (mulop (deriv'2 u1) y) (mulop (deriv'1 u1) x))");
  // A cross product of unequal vectors stays as written.
  EXPECT_EQ(expansion("(vcross (vector x y) (vector x y z))"), "(vcross (vector x y) (vector x y z))");
}

TEST_F(VectorOps, ClassesFollowTheDimension) {
  auto value_class = [&](const char* text) {
    tb::owned t(tt::parse(text));
    return treeclas::classify_value(mod(), t.t);
  };
  EXPECT_EQ(value_class("(vcross (vector x y) (vector y x))"), Scalar);
  EXPECT_EQ(value_class("(vdiv (tensor (vector x y) (vector y x)))"), Vector);
  // The modifier already exists, so these checks also need it to read the dimension from the
  // record at each call and not keep a copy.
  rec->dimension = 3;
  EXPECT_EQ(value_class("(vcross (vector x y z) (vector y x z))"), Vector);
  rec->dimension = 1;
  EXPECT_EQ(value_class("(vdiv x)"), Scalar);
  EXPECT_EQ(value_class("(vdiv (tensor (vector x y) (vector y x)))"), Scalar);
}

TEST_F(VectorOps, ErrorsOfTheOperators) {
  // Two components are too few even though the dimension is 2; the divergence that expands above
  // has three.
  EXPECT_THAT(failure("(vdiv (vector u1 u2))"), testing::HasSubstr("deficient vector dimension"));
  // At dimension 2 the curl of a scalar is expanded; at 3 the same text must be refused.
  rec->dimension = 3;
  EXPECT_THAT(failure("(vcurl u1)"), testing::HasSubstr("Curl requires vector argument"));
  EXPECT_THAT(failure("(vdiv u1)"), testing::HasSubstr("Divergence requires a Vector argument"));
  tb::owned v(tt::parse("(addop (vector x (vector x y)) x)"));
  treeclas::classify_value(mod(), v.t->child1);
  EXPECT_THAT(raised_text([&] { treemods::check_vectors(mod(), v.t); }),
              testing::HasSubstr("a vector must have scalar components"));
}

// A cylinder with x the radius: h = (1, x, 1), J = x.
TEST_F(VectorOps, CylinderMetricGivesTheKnownDivergenceAndLaplacian) {
  metricrec& g = rec->metric;
  g.geomkind = cylinder;
  g.h1 = tt::parse("1");
  g.h2 = tt::parse("x");
  g.h3 = tt::parse("1");
  // Each m is the jacobian over the h of its direction: x / 1, x / x and x / 1. They have to be
  // changed together with h and J.
  g.m1 = tt::parse("x");
  g.m2 = tt::parse("1");
  g.m3 = tt::parse("x");
  g.jacobian = tt::parse("x");
  auto value = [&](const char* text) {
    tree* t = expanded(text);
    t = treesimp::simplify(mod(), treedif::differ_tree(mod(), t));
    // Differentiation and simplification put new nodes into the tree, so it is classified again
    // before it is evaluated.
    treeclas::classify_value(mod(), t);
    free_point(0.7, 0.3);
    const double v = ev->eval(t);
    trees::destruct(t);
    return v;
  };
  // With radius x the divergence is (1/x) d(x * x)/dx = 2 and the Laplacian of x^2 is (1/x) d(x *
  // 2x)/dx = 4, at any point. The gradients depend on the point: 2x = 1.4 at x = 0.7, and dy/dy
  // divided by h2 = x gives 1 / 0.7.
  EXPECT_NEAR(value("(vdiv (vector x 0 0))"), 2, 1e-12);
  EXPECT_NEAR(value("(del2 (square x))"), 4, 1e-12);
  EXPECT_NEAR(value("(vxcomp (grad (square x)))"), 1.4, 1e-12);
  EXPECT_NEAR(value("(vycomp (grad y))"), 1 / 0.7, 1e-12);
}

}  // namespace
