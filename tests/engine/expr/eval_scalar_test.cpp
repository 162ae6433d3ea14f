// Scalar evaluation: the guarded rules and their status bits, the branch history,
// user functions, sums, variables, parameters and the traps at the whole expression.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include "baselib/runtime/bthread.h"
#include <vector>
#include <algorithm>

#include "baselib/runtime/textfile.h"
#include "engine/expr/tree_print.h"
#include "eval_fixture.h"
#include "support/capture_log.h"
#include "support/raised.h"

using namespace tb;
using testing::HasSubstr;

namespace {

// Must be the rounded single-precision number, because the table compares it exactly and 1e37 as a
// double would differ.
const double kGuard = 9.999999933815813e36;  // 1e37 held in single precision

// The integer means what the operator makes of it: the exponent for intpower, the number of the
// common subexpression for subdef, the index for param. A null child makes a leaf, as for sumvar.
tree* n1(treeops op, int value, tree* a) {
  tree* t = new tree(op, static_cast<short>(value));
  t->child1 = a;
  return t;
}
// The number n ties the sum to the sumvar leaves in its body, so both must carry the same one.
tree* sum(int n, tree* from, tree* to, tree* body) {
  tree* t = new tree(sumop, static_cast<short>(n));
  t->child1 = from;
  t->child2 = to;
  t->child3 = body;
  return t;
}
// The two values come first and the switch last. For SWAGE(4, 8, 0.25) the first value has weight
// 0.25: 4 * 0.25 + 8 * 0.75 = 7.
tree* blend(treeops op, tree* a, tree* b, tree* s) {
  tree* t = new tree(op, 0);
  t->child1 = a;
  t->child2 = b;
  t->child3 = s;
  return t;
}

// The tree comes from a function, so each one is built only when its turn comes and goes straight
// to its owner.
struct value_case {
  const char* name;
  std::function<tree*()> make;
  double value;
  int status;     // expected status bits
  double within;  // 0: exact
};

// The text is only searched for inside the raised message, so it need not cover the wrapping
// around it.
struct error_case {
  const char* name;
  std::function<tree*()> make;
  const char* text;
};

class ScalarEval : public EvalFixture {};

}  // namespace

TEST_F(ScalarEval, GuardedRulesGiveTheirSubstitutesAndStatusBits) {
  // ATAN2 is expected to count angles upward from zero: straight down is 1.5 pi, where std::atan2
  // would give -pi/2.
  const double pi = 3.141592653589793;
  // A divisor of 1e-301 is treated as zero and sets bit 1, while 1e-299 still divides; the
  // substitute is scaled by the numerator, and 0/0 is a plain 0 with no bit. A negative root sets
  // bit 2 and gives minus the root of the magnitude. Logs of zero use 1e-300 and set nothing. SUM
  // drops the fraction of its bounds, so 1.9 to 3.9 runs 1 + 2 + 3 = 6. NOT takes 0, -1 and NaN
  // alike as false.
  const value_case cases[] = {
      {"1/0", [] { return op2(divop, num(1), num(0)); }, kGuard, 1, 0},
      {"-2/0", [] { return op2(divop, num(-2), num(0)); }, -2 * kGuard, 1, 0},
      {"-2/1e-310", [] { return op2(divop, num(-2), num(1e-310)); }, 2 * kGuard, 1, 0},
      {"0/0", [] { return op2(divop, num(0), num(0)); }, 0, 0, 0},
      {"1/1e-301", [] { return op2(divop, num(1), num(1e-301)); }, kGuard, 1, 0},
      {"1/1e-299", [] { return op2(divop, num(1), num(1e-299)); }, 1e299, 0, 1e285},
      {"SQRT(-4)", [] { return op1(sqrtop, num(-4)); }, -2, 2, 0},
      {"EXP(-700)", [] { return op1(expop, num(-700)); }, 0, 0, 0},
      {"LN(0)", [] { return op1(logop, num(0)); }, std::log(1e-300), 0, 0},
      {"LOG10(0)", [] { return op1(log10op, num(0)); }, -300, 0, 1e-12},
      {"ACOS(1.000005)", [] { return op1(acosop, num(1.000005)); }, 0, 0, 0},
      {"ATAN2(-1,0)", [] { return op2(atan2op, num(-1), num(0)); }, 1.5 * pi, 0, 1e-15},
      {"URAMP(1,-1)", [] { return op2(urampf, num(1), num(-1)); }, 0.5, 0, 0},
      {"UPULSE(0.5,-0.5)", [] { return op2(upulsef, num(0.5), num(-0.5)); }, 1, 0, 0},
      {"UPULSE(0,-1)", [] { return op2(upulsef, num(0), num(-1)); }, 0.5, 0, 1e-7},
      {"SWAGE(4,8,0.25)", [] { return blend(swageif, num(4), num(8), num(0.25)); }, 7, 0, 0},
      {"RAMP(4,8,-0.7)", [] { return blend(rampif, num(4), num(8), num(-0.7)); }, 4, 0, 0},
      {"POWER(-2,3)", [] { return op2(powerop, num(-2), num(3)); }, -8, 0, 0},
      {"POWER(0,0.5)", [] { return op2(powerop, num(0), num(0.5)); }, 0, 0, 0},
      {"FUZZ0(0.7)", [] { return n1(fuzzop, 0, num(0.7)); }, 0.5, 0, 0},
      {"SUM(1,0)", [] { return sum(1, num(1), num(0), n1(sumvar, 1, nullptr)); }, 0, 0, 0},
      {"SUM(1.9,3.9)", [] { return sum(1, num(1.9), num(3.9), n1(sumvar, 1, nullptr)); }, 6, 0, 0},
      {"x^3", [] { return n1(intpower, 3, num(-2)); }, -8, 0, 0},
      {"2 MOD 1.5", [] { return op2(modop, num(2), num(1.5)); }, 0.5, 0, 0},
      {"3 <> NaN", [] { return op2(neqop, num(3), num(NAN)); }, 1, 0, 0},
      {"3 = NaN", [] { return op2(equop, num(3), num(NAN)); }, 0, 0, 0},
      {"ERF(0)", [] { return op1(erfop, num(0)); }, 0, 0, 1e-7},
      {"J0(0)", [] { return n1(besjop, 0, num(0)); }, 1, 0, 1e-7},
      {"SIGN(NaN)", [] { return op1(signop, num(NAN)); }, 1, 0, 0},
      {"NOT 1", [] { return op1(lognot, num(1)); }, 0, 0, 0},
      {"NOT 0", [] { return op1(lognot, num(0)); }, 1, 0, 0},
      {"NOT -1", [] { return op1(lognot, num(-1)); }, 1, 0, 0},
      {"NOT NaN", [] { return op1(lognot, num(NAN)); }, 1, 0, 0},
      {"NOT (2 > 3)", [] { return op1(lognot, op2(gtrop, num(2), num(3))); }, 1, 0, 0},
  };
  free_point(0, 0);
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.name);
    owned t(c.make());
    // Cleared for each case, so the bits compared below belong to this tree alone.
    ev->status = 0;
    double v = ev->eval(t.t);
    if (c.within == 0)
      EXPECT_EQ(v, c.value);
    else
      EXPECT_NEAR(v, c.value, c.within);
    EXPECT_EQ(ev->status, c.status);
  }
}

TEST_F(ScalarEval, MessagesOfTheRules) {
  // The EXP limit 690.776 is ln(1e300), so 700 raises here while -700 in the table above quietly
  // gives 0. ACOS likewise accepts 1.000005 there but not 1.0001, and a negative base is refused
  // only for the fractional exponent, since POWER(-2, 3) gives -8.
  const error_case cases[] = {
      {"POWER(-8,1/3)", [] { return op2(powerop, num(-8), num(1.0 / 3)); },
       "Fractional Power(0.333333)\nof Negative Number(-8)"},
      {"POWER(0,-1)", [] { return op2(powerop, num(0), num(-1)); }, "Negative Power of Zero"},
      {"EXP(700)", [] { return op1(expop, num(700)); }, "Argument of EXP is too large(700)\nMaximum allowed is 690.776"},
      {"ACOS(1.0001)", [] { return op1(acosop, num(1.0001)); }, "ACOS Argument Out of Range"},
      {"LN(-1)", [] { return op1(logop, num(-1)); }, "Log of negative number (-1)"},
      {"RECIP(0)", [] { return op1(recipop, num(0)); }, "Reciprocal of Zero"},
      {"GAMMAF(0)", [] { return op1(gammaop, num(0)); }, "Illegal Function Argument"},
      {"vector as scalar", [] { return op2(addop, num(1), num(2)); }, "A Scalar Value is required."},
      {"x ** matrix", [] { return op2(muladdop, num(1), num(2)); },
       "Expression Evaluator has encountered\nan ILLEGAL OPERATOR ("},
  };
  free_point(0, 0);
  CaptureLog log;
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.name);
    owned t(c.make());
    // The class is set on the finished tree; without it 1 + 2 would simply evaluate to 3 and raise
    // nothing.
    if (std::string(c.name) == "vector as scalar") t.t->valueclass = Vector;
    std::string text = raised_text([&] { ev->eval(t.t); });
    // Nodes without a script position report as internal errors around the message.
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}

TEST_F(ScalarEval, BranchHistoryRecordsEveryIfMinAndMax) {
  free_point(0, 0);
  // IF 0 THEN 1 ELSE (IF 1 THEN (IF 0 THEN 2 ELSE 3) ELSE 4): outer else, middle then, inner else.
  owned t(ifthen3(num(1), ifthen3(ifthen3(num(2), num(3), num(0)), num(4), num(1)), num(0)));
  ev->branch_bits = 0;
  EXPECT_EQ(ev->eval(t.t), 3);
  // Each decision adds one bit, 1 for an else branch and 0 for a then branch, which gives 1, 0, 1
  // here.
  EXPECT_EQ(ev->branch_bits, 0b101u);
  owned m(op2(minop, num(3), num(3)));
  owned M(op2(maxop, num(2), num(5)));
  ev->branch_bits = 0;
  EXPECT_EQ(ev->eval(m.t), 3);
  // The tie in MIN(3, 3) records a 1. The history is not cleared before MAX(2, 5), which shifts
  // that bit up and adds a 0, hence 10 below.
  EXPECT_EQ(ev->branch_bits & 1, 1u);
  EXPECT_EQ(ev->eval(M.t), 5);
  EXPECT_EQ(ev->branch_bits, 0b10u);
}

TEST_F(ScalarEval, DivisionByZeroIsAnErrorWithDivtrap) {
  free_point(0, 0);
  // With this flag the 1/0 that otherwise gives the guard value and a status bit must raise
  // instead.
  rec->divtrap = 1;
  owned t(op2(divop, num(1), num(0)));
  EXPECT_THAT(raised_text([&] { ev->eval(t.t); }), HasSubstr("Divide by Zero"));
}

TEST_F(ScalarEval, UserFunctionsTakeTheirArgumentsAndRecursionStopsAtTheEleventhCall) {
  free_point(0, 0);
  // f(a, b) = a + 2 b, called as f(3, x + 1) at x = 0.5.
  int f = add_param(add(n1(fargop, 0, nullptr), mul(num(2), n1(fargop, 0, nullptr))));
  // An argument leaf is numbered function index * 16 + position. The index is known only once
  // add_param returns, so the leaves are built with 0 and patched in the stored tree.
  tree* body = rec->formulas->param_table.record(f)->global;
  body->child1->ivalue = static_cast<int16_t>(f * 16 + 1);
  body->child2->child2->ivalue = static_cast<int16_t>(f * 16 + 2);
  tree* call = new tree(function, static_cast<short>(f));
  // Arguments hang on a chain: the first child of each link is the argument, the second the next
  // link, null at the end.
  call->child1 = op2(argchain, num(3), op2(argchain, add(coord(1), num(1)), nullptr));
  owned t(call);
  // The second argument becomes 0.5 + 1 = 1.5, and the call gives 3 + 2 * 1.5 = 6.
  ev->cur_loc->point.x = 0.5;
  EXPECT_EQ(ev->eval(t.t), 6);
  // A call that returns normally must take its own entry off the stack again.
  EXPECT_EQ(ev->call_ids.length(), 0);

  // g(a) = g(a): every call pushes one level.
  int g = add_param(nullptr);
  // The function is registered without a body first, because the call inside that body needs its
  // index; define_param then fills it in.
  tree* self = new tree(function, static_cast<short>(g));
  self->child1 = op2(argchain, n1(fargop, g * 16 + 1, nullptr), nullptr);
  params::define_param(rec->formulas->param_table, g, 0, 0, self);
  tree* outer = new tree(function, static_cast<short>(g));
  outer->child1 = op2(argchain, num(1), nullptr);
  owned r(outer);
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { ev->eval(r.t); }), HasSubstr("Recursive Evaluation"));
  // The refused eleventh call is never pushed, and the ten entered before it stay on the stack
  // after the error.
  EXPECT_EQ(ev->call_ids.length(), 10);
}

TEST_F(ScalarEval, ParametersStagedParametersAndArrays) {
  free_point(0, 0);
  // Only their place directly after this one ties 20 and 30 to it as the values of stages 2 and 3.
  int a = add_param(num(10));
  add_param(num(20));
  add_param(num(30));
  rec->stage = 3;
  owned p(n1(param, a, nullptr));
  owned s(n1(stageparam, a, nullptr));
  // The plain node reads its own record whatever the stage; the staged node moves on from it, to
  // 30 at stage 3 and back to 10 at stage 0.
  EXPECT_EQ(ev->eval(p.t), 10);
  EXPECT_EQ(ev->eval(s.t), 30);
  rec->stage = 0;
  EXPECT_EQ(ev->eval(s.t), 10);

  int arr = add_param(nullptr);
  paramrec* r = rec->formulas->param_table.record(arr);
  r->elements.push(num(5));
  r->elements.push(num(6));
  // Elements count from 1 and the index loses its fraction: 2.7 reads element 2, which is 6, and 3
  // is past the end.
  owned e2(n1(arrayix, arr, num(2.7)));
  owned e3(n1(arrayix, arr, num(3)));
  EXPECT_EQ(ev->eval(e2.t), 6);
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { ev->eval(e3.t); }), HasSubstr("Index out of range"));
}

TEST_F(ScalarEval, FieldVariablesNeedACellAndGlobalOnesDoNot) {
  // The field variable has six values, one for each node of the quadratic triangle; the global one
  // has a single value and can be read without a cell.
  int u = add_variable(0, {1, 2, 3, 4, 5, 6});
  int g = add_variable(1, {7.5});
  bstring un("u"), gn("g");
  owned fu(var(un, u));
  owned fg(var(gn, g));
  free_point(0.5, 0.5);
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { ev->eval(fu.t); }),
              HasSubstr("A Scalar Evaluation has encountered\na Field value with no Location Specified"));
  EXPECT_EQ(ev->eval(fg.t), 7.5);

  // On a quadratic cell the nodal values interpolate; the derivative comes through the locator.
  place_triangle(0.2, 0.3);
  // The expected value is asked of the locator with the same nodal solution, so the comparison can
  // be exact.
  double expected = ev->cur_loc->value(rec->solution[u]);
  EXPECT_EQ(ev->eval(fu.t), expected);
  owned dx(var(un, u, 1));
  EXPECT_EQ(ev->eval(dx.t), ev->cur_loc->derivative(1, 0, 0, rec->solution[u]));
}

TEST_F(ScalarEval, CommonSubexpressionsAreDefinedBeforeTheirReferences) {
  free_point(2, 0);
  // (x*x) + 1 defined as CSE 3, then referenced: (def) * (ref).
  tree* def = n1(subdef, 3, add(mul(coord(1), coord(1)), num(1)));
  tree* ref = n1(subref, 3, nullptr);
  // The definition has to be the first operand, so that its value is stored before the reference
  // reads it: 2 * 2 + 1 = 5, then 5 * 5 = 25.
  owned t(mul(def, ref));
  EXPECT_EQ(ev->eval(t.t), 25);
  EXPECT_GE(ev->cse_values.capacity(), 16);
}

TEST_F(ScalarEval, AnIllegalOperatorIsReportedAtTheWholeExpression) {
  textfile script;
  // The column comes before the line here, as the checks on 12 and 7 below show.
  textlocator at{&script, 7, 12};
  free_point(0, 0);
  // The illegal node has no script position, so the one reported can only be that of the enclosing
  // addop.
  tree* bad = op2(muladdop, num(1), num(2));
  tree* whole = new tree(addop, at);
  whole->child1 = num(4);
  whole->child2 = bad;
  owned t(whole);
  CaptureLog log;
  rt_exception e = raised([&] { ev->value(t.t); });
  EXPECT_EQ(e.kind, 100);
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 12);
  EXPECT_EQ(e.location()->column, 7);
  std::string listing = log.text();
  EXPECT_NE(listing.find("TREETRAP ROOT="), std::string::npos);
  EXPECT_NE(listing.find("ILLEGAL OPERATOR"), std::string::npos);
  EXPECT_NE(listing.find("addop"), std::string::npos);
}

TEST_F(ScalarEval, RandomDrawsOfManyWorkersShareTheOwnersGeneratorWithoutRacing) {
  constexpr int kWorkers = 8, kDraws = 4000;
  owner.generator.seed(1234);
  owned t(op1(randomf, num(1)));
  // There is one list more than there are workers, so a worker number as high as kWorkers still
  // has its own.
  std::vector<std::vector<double>> drawn(kWorkers + 1);
  ServiceThreadVector pool(kWorkers, stdout, stdout);
  // Each worker binds its own evaluator, element and locator, and appends only to its own list;
  // the record, the tree and the generator are shared.
  pool.for_ranges(kWorkers, "randomthread", [&](int, int, int w) {
    evaluator own;
    element e;
    locator loc;
    e.set_basis(tri3);
    loc.set_element(e);
    own.bind(rec.get());
    own.set_locator(&loc);
    for (int k = 0; k < kDraws; ++k) drawn[w].push_back(own.eval(t.t));
  });
  // Serialised draws are the generator's own sequence, shared out among the workers.
  std::vector<double> all, sequence;
  for (auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  owner.generator.seed(1234);
  for (int k = 0; k < kWorkers * kDraws; ++k) sequence.push_back(owner.generator.next());
  // Which worker gets which draw depends on timing, so only the sorted sets can be compared. A
  // draw lost or handed out twice would make them differ.
  std::sort(all.begin(), all.end());
  std::sort(sequence.begin(), sequence.end());
  EXPECT_EQ(all, sequence);
}
