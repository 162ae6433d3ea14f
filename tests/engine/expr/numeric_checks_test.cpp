// Numbers, not tree shapes: derivatives against central differences of the
// evaluated tree, simplification that keeps the value, and folds that give what
// evaluation gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/expr/treesimp_support.h"
#include "engine/record/guarded.h"
#include "eval_fixture.h"
#include "support/raised.h"
#include "support/tree_text.h"

namespace {

using namespace tb;

// Random smooth expressions over x, y, z and t, built so that every operator
// stays inside its domain and away from its kinks and guards.
class expression_maker {
 public:
  explicit expression_maker(unsigned seed) : rng_(seed) {}

  tree* any(int depth) {
    if (depth <= 0) return leaf();
    switch (pick(24)) {
      case 0: return add(any(depth - 1), any(depth - 1));
      case 1: return sub(any(depth - 1), any(depth - 1));
      case 2: return mul(any(depth - 1), any(depth - 1));
      case 3: return op2(divop, any(depth - 1), positive(depth - 1));
      case 4: return power_of(depth);
      case 5: return op2(powerop, positive(depth - 1), small(depth - 1));
      case 6: return op1(sqrtop, positive(depth - 1));
      case 7: return op1(expop, small(depth - 1));
      case 8: return op1(logop, positive(depth - 1));
      case 9: return op1(log10op, positive(depth - 1));
      case 10: return op1(pick(2) ? sinop : cosop, any(depth - 1));
      case 11: return op1(tanop, half_bounded(depth - 1));
      case 12: return op1(pick(2) ? sinhop : coshop, small(depth - 1));
      case 13: return op1(tanhop, any(depth - 1));
      case 14: return op1(pick(2) ? asinop : acosop, half_bounded(depth - 1));
      case 15: return op1(atanop, any(depth - 1));
      case 16: return op1(pick(2) ? erfop : erfcop, small(depth - 1));
      case 17: return op2(atan2op, any(depth - 1), positive(depth - 1));
      case 18: return bessel(depth);
      case 19: {
        // Two components: the evaluation point lies in a plane cell.
        tree* v = new tree(any(depth - 1), positive(depth - 1), nullptr);
        v->arity = 2;
        return op1(pick(2) ? vlength : vlength2, v);
      }
      case 20: return op1(recipop, positive(depth - 1));
      case 21: return op1(square, any(depth - 1));
      case 22: return op1(negateop, any(depth - 1));
      default: return mul(num(constant()), any(depth - 1));
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  double constant() { return std::uniform_real_distribution<double>(0.5, 2.0)(rng_); }
  tree* leaf() {
    const int k = pick(5);
    return k < 4 ? coord(k + 1) : num(constant());
  }
  // Values in (1, ...): 1 + u^2.
  tree* positive(int depth) { return add(num(1), op1(square, depth > 0 ? any(depth - 1) : leaf())); }
  // Values in (-0.5, 0.5).
  tree* half_bounded(int depth) { return mul(num(0.5), op1(sinop, depth > 0 ? any(depth) : leaf())); }
  // Values in (-1, 1).
  tree* small(int depth) { return op1(tanhop, depth > 0 ? any(depth) : leaf()); }
  tree* power_of(int depth) {
    const int n = pick(7) - 2;
    tree* base = n < 0 ? positive(depth - 1) : any(depth - 1);
    tree* p = op1(intpower, base);
    p->ivalue = static_cast<int16_t>(n);
    return p;
  }
  tree* bessel(int depth) {
    static const treeops ops[4] = {besjop, besyop, besiop, beskop};
    const treeops o = ops[pick(4)];
    tree* b = op1(o, o == besyop || o == beskop ? positive(depth - 1) : small(depth - 1));
    b->ivalue = static_cast<int16_t>(pick(3));
    return b;
  }
  std::mt19937 rng_;
};

class NumericChecks : public EvalFixture {
 protected:
  void at(const double p[4]) {
    free_point(p[0], p[1]);
    ev->cur_loc->point.z = p[2];
    ev->time = p[3];
  }
  double value(tree* t, const double p[4]) {
    at(p);
    return ev->eval(t);
  }
  modifier& mod() {
    if (!m) m = std::make_unique<modifier>(rec.get(), 0, 0);
    return *m;
  }
  std::unique_ptr<modifier> m;
};

TEST_F(NumericChecks, DerivativesAgreeWithCentralDifferences) {
  rec->dimension = 3;
  expression_maker make(20251217);
  std::mt19937 points(7);
  std::uniform_real_distribution<double> coordinate(0.2, 0.9);
  int compared = 0;
  for (int n = 0; n < 400; ++n) {
    owned f(make.any(4));
    treeclas::classify_value(mod(), f.t);
    treeclas::classify_rhs(mod(), f.t);
    double p[4];
    for (double& c : p) c = coordinate(points);
    const double f0 = value(f.t, p);
    if (!std::isfinite(f0) || std::fabs(f0) > 1e6) continue;
    // Simplification keeps the value.
    owned s(treesimp::simplify(mod(), trees::copy(f.t)));
    treeclas::classify_value(mod(), s.t);
    EXPECT_NEAR(value(s.t, p), f0, 1e-9 * (1 + std::fabs(f0))) << tt::text(f.t);
    // The error function's approximation is good to about 1e-7; its slope
    // differs from the exact one by a few parts in a million.
    const bool erf = treemods::find_op(mod(), f.t, erfop) || treemods::find_op(mod(), f.t, erfcop);
    const double tolerance = erf ? 1e-5 : 1e-6;
    for (int k = 1; k <= 4; ++k) {
      owned d(treedif::differ(mod(), trees::copy(f.t), k));
      treeclas::classify_value(mod(), d.t);
      const double h = 1e-5;
      double plus[4] = {p[0], p[1], p[2], p[3]}, minus[4] = {p[0], p[1], p[2], p[3]};
      plus[k - 1] += h;
      minus[k - 1] -= h;
      const double central = (value(f.t, plus) - value(f.t, minus)) / (2 * h);
      const double exact = value(d.t, p);
      EXPECT_NEAR(exact, central, tolerance * (1 + std::fabs(central))) << "d/d" << "xyzt"[k - 1] << " " << tt::text(f.t);
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
}

// Every foldable operator over constants that include each guard: the fold is
// what evaluation gives, or the node stays for evaluation to report.
TEST_F(NumericChecks, FoldsGiveWhatEvaluationGives) {
  const double args[] = {-1000, -8, -4, -1.0001, -1, -0.5, 0, 1e-301, 1e-299, 0.5, 1, 1.000005, 2, 3, 700, 1000};
  const treeops unary[] = {square, sqrtop, absop, acosop, asinop, atanop, cosop, coshop, erfcop, erfop,
                           expop, log10op, logop, recipop, signop, sinop, sinhop, tanop, tanhop, ustepf};
  const treeops binary[] = {divop, powerop, modop, atan2op, minop, maxop, urampf, upulsef, addop, mulop, ltnop, logor};
  free_point(0.3, 0.4);
  int folded = 0, kept = 0;
  auto check = [&](tree* node) {
    treeclas::classify_value(mod(), node);
    ev->status = 0;
    owned original(trees::copy(node));
    double evaluated = 0;
    const rt_exception e = raised([&] { evaluated = ev->eval(original.t); });
    const bool evaluation_reports = e.kind != 0 || ev->status != 0;
    owned s;
    const rt_exception fe = raised([&] { s.t = treesimp::simplify(mod(), node); });
    if (fe.kind != 0) {
      trees::destruct(node);  // a refused tree is still the caller's
      // A constant over an exact zero, which evaluation guards, is a script error at folding.
      const tree* o = original.t;
      if (o->op == divop && simp::value_of(o->child2) == 0) {
        EXPECT_TRUE(evaluation_reports) << tt::text(o);
        EXPECT_THAT(std::string(fe.text() ? fe.text() : ""), testing::HasSubstr("DIVIDE BY ZERO!")) << tt::text(o);
        return;
      }
      // Otherwise only ACOS and ASIN refuse at folding, with evaluation's own message.
      EXPECT_EQ(std::string(fe.text() ? fe.text() : ""), std::string(e.text() ? e.text() : "")) << tt::text(o);
      return;
    }
    const bool is_folded = passes::is_constant(s.t);
    if (evaluation_reports) {
      EXPECT_FALSE(is_folded) << tt::text(original.t);
      ++kept;
    } else if (is_folded) {
      const double f = simp::value_of(s.t);
      if (!(std::isnan(f) && std::isnan(evaluated))) {
        EXPECT_EQ(f, evaluated) << tt::text(original.t);
      }
      ++folded;
    }
  };
  for (treeops o : unary)
    for (double a : args) check(op1(o, num(a)));
  for (treeops o : binary)
    for (double a : args)
      for (double b : args) check(op2(o, num(a), num(b)));
  for (double a : args)
    for (int n : {-2, 0, 3}) {
      tree* p = op1(intpower, num(a));
      p->ivalue = static_cast<int16_t>(n);
      check(p);
    }
  EXPECT_GT(folded, 1000);
  EXPECT_GT(kept, 20);
}

}  // namespace
