// Segregation and Galerkin forms: the cases of each split, the weak form's body
// and fluxes, and random sums whose parts add up to the input on a cell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "eval_fixture.h"
#include "support/raised.h"
#include "support/tree_text.h"

namespace {

using namespace tb;

// Tests the passes that sort an equation's terms into parts: variable against source, time
// derivative against the rest, and by derivative order, along with the weak form. Text is parsed
// to a tree, classified and handed to a pass, whose result is compared as text. A second group
// builds random sums, splits them and evaluates the parts on one triangle, where they must add up
// to the input. Both use the fixture's two-dimensional record with two variables of six values
// each.
class Segregate : public EvalFixture {
 protected:
  Segregate() {
    rec->dimension = 2;
    add_variable(0, {0.3, 1.1, -0.4, 0.8, 0.2, 1.7});
    add_variable(0, {1.2, -0.6, 0.5, 0.9, -1.3, 0.4});
    place_triangle();
  }
  modifier& mod() {
    if (!m) m = std::make_unique<modifier>(rec.get(), 0, 0);
    return *m;
  }
  tree* classified(const char* text) {
    tree* t = tt::parse(text);
    classify(t);
    return t;
  }
  // Integrals have no TIME or ORDER class; their trees take RHS classes only.
  void classify(tree* t) {
    treeclas::classify_rhs(mod(), t);
    if (treemods::find_op(mod(), t, integral)) return;
    treeclas::classify_time(mod(), t);
    treeclas::classify_order(mod(), t);
  }
  std::string split(const char* text, tree* (*pass)(modifier&, tree*)) {
    // The pass takes over the classified tree and may return a different root, so only its result
    // is destroyed here.
    tree* t = pass(mod(), classified(text));
    std::string s = tt::text(t);
    trees::destruct(t);
    return s;
  }
  std::unique_ptr<modifier> m;
};

// The kkkrhs node holds the part with variables first and the source second. A sign or factor is
// carried into both parts, so 1 - u1 gives -u1 and 1. A product with u1 as a factor stays whole,
// because each of its terms then contains a variable.
TEST_F(Segregate, VariablePartsAndSources) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"(addop u1 1)", "(kkkrhs u1 1)"},
      {"(subop 1 u1)", "(kkkrhs (negateop u1) 1)"},
      {"(negateop (addop u1 x))", "(kkkrhs (negateop u1) (negateop x))"},
      {"(mulop 3 (addop u1 x))", "(kkkrhs (mulop 3 u1) (mulop 3 x))"},
      {"(mulop u1 (addop u1 x))", "(mulop u1 (addop u1 x))"},
      {"(divop (addop u1 x) y)", "(kkkrhs (divop u1 y) (divop x y))"},
      {"(integral (addop u1 x))", "(kkkrhs (integral u1) (integral x))"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.input, treemods::segregate_rhs), c.expected) << c.input;
}

// Time parts come first in a kkktime node. A kkkord node has three slots, for second, first and
// zeroth order, and an absent order is null: u1 - dx(u1) leaves the first slot null, then holds
// the negated derivative and u1.
TEST_F(Segregate, TimeAndOrderParts) {
  EXPECT_EQ(split("(addop (deriv'4 u1) u1'1)", treemods::segregate_time), "(kkktime (deriv'4 u1) u1'1)");
  EXPECT_EQ(split("(subop u1 (mulop 2 (deriv'4 u1)))", treemods::segregate_time),
            "(kkktime (negateop (mulop 2 (deriv'4 u1))) u1)");
  // A time part in the imaginary operand stays imaginary.
  EXPECT_EQ(split("(complexval (addop (deriv'4 u1) u1) (addop (deriv'4 u2) x))", treemods::segregate_time),
            "(kkktime (complexval (deriv'4 u1) (deriv'4 u2)) (complexval u1 x))");
  EXPECT_EQ(split("(addop (addop u1'11 u1'22) u1'1)", treemods::segregate_order),
            "(kkkord (addop u1'11 u1'22) u1'1 null)");
  EXPECT_EQ(split("(subop u1 u1'1)", treemods::segregate_order), "(kkkord null (negateop u1'1) u1)");
  EXPECT_EQ(split("(addop (deriv'4 u1) u1'11)", treemods::segregate_order), "(addop u1'11 (deriv'4 u1))");
  EXPECT_EQ(split("(addop u1'11 (deriv'4 u1))", treemods::segregate_order), "(addop u1'11 (deriv'4 u1))");
  tree* bad = classified("(addop (deriv'123 u1'1) u1)");
  // The raise skips the assignment, so bad still names the input tree and can be destroyed below.
  EXPECT_THAT(raised_text([&] { bad = treemods::segregate_order(mod(), bad); }),
              testing::HasSubstr("Equation analysis failed"));
  trees::destruct(bad);
}

// A shared derivative is factored out of a sum only when both operands have the same order: dx(y
// u1) + dx(x u1) merges, while dx(y u1) + dx(dx(u1)) does not.
TEST_F(Segregate, PullupMovesDerivativesOutward) {
  EXPECT_EQ(split("(addop (deriv'1 (mulop y u1)) (deriv'1 (mulop x u1)))", treemods::pullup),
            "(deriv'1 (addop (mulop y u1) (mulop x u1)))");
  EXPECT_EQ(split("(addop (deriv'1 (mulop y u1)) (deriv'1 u1'1))", treemods::pullup),
            "(addop (deriv'1 (mulop y u1)) (deriv'1 u1'1))");
  EXPECT_EQ(split("(mulop x (mulop (deriv'1 u1) y))", treemods::pullup), "(mulop (deriv'1 u1) (mulop x y))");
  EXPECT_EQ(split("(mulop x (deriv'1 u1))", treemods::pullup), "(mulop x (deriv'1 u1))");
  EXPECT_EQ(split("(deriv'12 u1)", treemods::pullup), "(deriv'1 (deriv'2 u1))");
  // A split second derivative beside a first one in the same direction (dx(u) + dxx(u)
  // in one dimension) is compared by order, which needs the split's inner node classified.
  EXPECT_EQ(split("(addop (deriv'1 u1) (deriv'11 u1))", treemods::pullup),
            "(addop (deriv'1 u1) (deriv'1 (deriv'1 u1)))");
}

TEST_F(Segregate, GalerkinBodyAndFluxes) {
  auto weak = [&](const char* text, bool firstparts) {
    // The body arrives as the child of an integral node and the fluxes as the three children of a
    // kkkxyz node, one for each direction, so destroying these two roots frees the results.
    tree* body = new tree(integral, 0);
    tree* flux = new tree(kkkxyz, 0);
    treemods::galerkinize(mod(), classified(text), body, flux, firstparts);
    std::string s = tt::text(body->child1) + " | " + tt::text(flux);
    trees::destruct(body);
    trees::destruct(flux);
    return s;
  };
  EXPECT_EQ(weak("(deriv'1 (mulop y (deriv'1 u1)))", false), "null | (kkkxyz (mulop y (deriv'1 u1)) null null)");
  EXPECT_EQ(weak("(mulop (deriv'1 u1) y)", false), "(mulop (deriv'1 u1) y) | (kkkxyz null null null)");
  // With firstparts set, first-order terms are integrated by parts too: y dx(u1) = dx(u1 y) - u1
  // dx(y), which puts u1 y in the first flux and -u1 dx(y) in the body.
  EXPECT_EQ(weak("(mulop (deriv'1 u1) y)", true), "(negateop (mulop u1 (deriv'1 y))) | (kkkxyz (mulop u1 y) null null)");
  EXPECT_EQ(weak("(subop u1 (deriv'2 (mulop x u1'2)))", false),
            "u1 | (kkkxyz null (negateop (mulop x u1'2)) null)");
  tb::owned p(tt::parse("(kkkxyz u1 u2 x)"));
  tb::owned q(tt::parse("(kkkxyz 1 2 3)"));
  // Adds the two flux nodes slot by slot and wraps each sum in an integral with its direction. The
  // third slots, x and 3, do not appear in the result for this two-dimensional record.
  tb::owned c(treemods::combine_xyz(mod(), p.t, q.t, integral));
  EXPECT_EQ(tt::text(c.t), "(addop (integral'1 (addop u1 1)) (integral'2 (addop u2 2)))");
}

// Random terms over variables, their derivatives, coordinates and time
// derivatives, built as sums and products.
class term_maker {
 public:
  explicit term_maker(unsigned seed) : rng_(seed) {}
  tree* sum(int depth) {
    if (depth <= 0) return term();
    switch (pick(5)) {
      case 0: return add(sum(depth - 1), sum(depth - 1));
      case 1: return sub(sum(depth - 1), sum(depth - 1));
      case 2: return op1(negateop, sum(depth - 1));
      case 3: return mul(factor(), sum(depth - 1));
      default: return mul(sum(depth - 1), factor());
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // Factors hold no variable, so each generated tree stays linear in the variables and their
  // derivatives.
  tree* factor() {
    switch (pick(3)) {
      case 0: return num(0.5 + pick(4));
      case 1: return coord(1 + pick(2));
      default: return add(coord(1), num(2));
    }
  }
  tree* variable() { return new tree(varble, static_cast<short>(1 + pick(2))); }
  tree* term() {
    switch (pick(6)) {
      case 0: return variable();
      case 1: {
        tree* v = variable();
        // A derivative marked on the variable leaf; the next case writes the same kind of
        // derivative as a deriv node, so the passes meet both forms.
        v->dsel1 = static_cast<uint8_t>(1 + pick(2));
        return v;
      }
      case 2: {
        tree* d = op1(deriv, variable());
        d->dsel1 = static_cast<uint8_t>(1 + pick(2));
        return d;
      }
      case 3: {
        tree* d = op1(deriv, variable());
        d->dsel1 = 4;
        return d;
      }
      case 4: return coord(1 + pick(2));
      default: return mul(factor(), variable());
    }
  }
  std::mt19937 rng_;
};

// The evaluator reads derivatives from marked leaves: deriv_k(u) becomes u
// marked with k; a time derivative stands in as 1.3 u.
tree* evaluable(const tree* t) {
  tree* c = trees::copy(t);
  struct walk {
    static tree* go(tree* n) {
      if (!n) return n;
      if (n->op == deriv && n->child1 && n->child1->op == varble) {
        tree* v = n->child1;
        // Detached first, since destroying the deriv node would take the variable with it.
        n->child1 = nullptr;
        const int k = n->dsel1;
        trees::destruct(n);
        if (k == 4) return mul(num(1.3), v);
        // A leaf that already carries a direction takes the new one as its second: deriv'2 of u1'1
        // becomes u1'12.
        if (!v->dsel1) v->dsel1 = static_cast<uint8_t>(k);
        else v->dsel2 = static_cast<uint8_t>(k);
        return v;
      }
      for (int i = 1; i <= n->arity && i <= 3; ++i) {
        // A reference to the child slot, so that a replaced node is stored back in its parent.
        tree*& s = i == 1 ? n->child1 : (i == 2 ? n->child2 : n->child3);
        s = go(s);
      }
      return n;
    }
  };
  return walk::go(c);
}

TEST_F(Segregate, PartsAddUpToTheInputOnACell) {
  term_maker make(4242);
  int splits = 0;
  auto value = [&](const tree* t) {
    if (!t) return 0.0;
    // Absent parts are null children, which simplification reads as zero.
    tb::owned e(treesimp::simplify(mod(), evaluable(t)));
    treeclas::classify_value(mod(), e.t);
    double v = 0;
    const rt_exception x = raised([&] { v = ev->eval(e.t); });
    EXPECT_EQ(x.kind, 0) << tt::text(e.t);
    return v;
  };
  for (int n = 0; n < 200; ++n) {
    tb::owned input(make.sum(4));
    classify(input.t);
    const double expected = value(input.t);
    for (auto pass : {treemods::segregate_rhs, treemods::segregate_time, treemods::segregate_order}) {
      // Each pass consumes its tree, so it gets a copy; the input is kept for the next pass and
      // for the failure text.
      tree* copy = trees::copy(input.t);
      classify(copy);
      tb::owned r(pass(mod(), copy));
      double total = 0;
      if (r.t->op == kkkrhs || r.t->op == kkktime || r.t->op == kkkord) {
        ++splits;
        for (int i = 1; i <= r.t->arity; ++i) total += value(i == 1 ? r.t->child1 : (i == 2 ? r.t->child2 : r.t->child3));
      } else {
        total = value(r.t);
      }
      EXPECT_NEAR(total, expected, 1e-9 * (1 + std::fabs(expected))) << tt::text(input.t);
    }
  }
  // Unsplit results satisfy the sum check almost trivially, so more than 150 of the 600 passes
  // have to split.
  EXPECT_GT(splits, 150);
}

}  // namespace
