// Parameters, fits and plots of the analysis: ARRAY and MATRIX locking with its
// messages, on-demand locking by the evaluator, fit trees and their checks, time
// extremes, and plot arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "analysis_fixture.h"
#include "engine/record/idrec.h"
#include "engine/record/plotrec.h"
#include "support/raised.h"

using testing::HasSubstr;

namespace {

class ParamAnalysis : public AnalysisFixture {
 protected:
  // An ARRAY (or MATRIX) parameter named `name`; an expression definition is held by
  // the record and lent to its name entry, as the reader keeps it.
  paramrec& array(const char* name, idkind kind, tree* definition = nullptr) {
    idrec& entry = entries.emplace_back(bstring(name));
    entry.kind = kind;
    paramtable& t = F().param_table;
    const int i = t.new_param(&entry);
    entry.index = static_cast<uint16_t>(i);
    paramrec& p = *t.record(i);
    if (definition) {
      name_leaves(definition);
      p.global = definition;
      entry.value = definition;
    }
    return p;
  }
  paramrec& element_list(const char* name, std::initializer_list<const char*> elements) {
    paramrec& p = array(name, ArrayName);
    p.element_list = 1;
    for (const char* e : elements) p.elements.push(e ? tt::parse(e) : nullptr);
    for (int k = 1; k <= p.elements.length(); ++k) name_leaves(p.elements[k]);
    return p;
  }
  int fit(int kind, const char* argument) {
    const int f = F().fit_table.new_fit();
    F().fit_table[f]->kind = static_cast<uint8_t>(kind);
    F().fit_table[f]->argument = tt::parse(argument);
    name_leaves(F().fit_table[f]->argument);
    return f;
  }
  std::deque<idrec> entries;
};

std::string texts(const treevector& v) {
  std::string s;
  for (int k = 1; k <= v.length(); ++k) s += (k > 1 ? " " : "") + tt::text(v[k]);
  return s;
}

TEST_F(ParamAnalysis, AConstantArrayExpressionBecomesRealConstants) {
  problem(2);
  field("(vdiv (grad u1))");
  paramrec& b = element_list("B", {"1", "(addop 1 1)", "3"});
  b.constant = 1;
  tree* bvalue = new tree(0.0);
  bvalue->rhsclass = Constex;
  b.global = bvalue;
  b.name->value = bvalue;
  paramrec& a = array("A", ArrayName, tt::parse("(mulop (addop (arrayref@1) 1) 2)"));
  a.global->child1->child1->valueclass = Array;
  analyze();
  EXPECT_EQ(texts(b.elements), "1 2 3");
  EXPECT_EQ(texts(a.elements), "4 6 8");
  EXPECT_EQ(a.locked, 1);
  EXPECT_EQ(b.locked, 1);
}

TEST_F(ParamAnalysis, ArrayElementsWithoutDefinitionAndNonConstantElements) {
  problem(2);
  field("(vdiv (grad u1))");
  element_list("C", {"x", nullptr, "3"});
  EXPECT_EQ(analyze_error(), "Array C Element 2 Has No Definition.");

  // Locked on demand, an expression over it leaves the element empty: the bracketed form.
  fresh();
  problem(2);
  field("(vdiv (grad u1))");
  element_list("C", {"x", nullptr, "3"});
  tree* expression = tt::parse("(arrayref@1)");
  expression->loc = where;
  expression->valueclass = Array;
  paramrec& a = array("A", ArrayName, expression);
  EXPECT_EQ(raised_text([&] { F().lock_array_param(a); }), "Array A Element [2] Has No Definition.");

  fresh();
  problem(2);
  field("(vdiv (grad u1))");
  paramrec& k = element_list("K", {"2", "(mulop 3 u1)"});
  k.constant = 1;
  k.elements[2]->loc = where;
  EXPECT_EQ(analyze_error(), "expression is not constant");
}

TEST_F(ParamAnalysis, ExpressionsOverArraysExpandElementByElementPerRegion) {
  problem(2, 2);
  field("(vdiv (grad u1))");
  element_list("B", {"x", "(mulop 2 u1)"});
  tree* d = tt::parse("(addop (arrayref@1) y)");
  d->valueclass = Array;
  d->child1->valueclass = Array;
  d->rhsclass = Varex;
  paramrec& a = array("A", ArrayName, d);
  a.regional = 1;
  analyze();
  EXPECT_EQ(a.expanded_regions, 2);
  ASSERT_GE(a.region_elements.length(), 2);
  EXPECT_EQ(texts(a.region_elements[2]), "(addop x y) (addop (mulop 2 u1) y)");
}

TEST_F(ParamAnalysis, TheEvaluatorLocksAnArrayOnItsFirstElementReference) {
  problem(2);
  field("(vdiv (grad u1))");
  paramrec& a = element_list("A", {"x", "(mulop 2 (addop x y))"});
  tb::owned t(tt::parse("(arrayix@1 2)"));
  free_point(0.25, 0.5);
  EXPECT_EQ(a.locked, 0);
  EXPECT_DOUBLE_EQ(ev->eval(t.t), 1.5);
  EXPECT_EQ(a.locked, 1);
}

TEST_F(ParamAnalysis, FitArgumentsMustBeScalarAndMustNotReferToThemselves) {
  problem(2);
  field("(vdiv (grad u1))");
  const int f = fit(volint, "(vector 0 0 (mulop x u1))");
  analyze();
  // A vector with zero x and y components stands for its z component in 2-D.
  EXPECT_EQ(tt::text(F().fit_table[f]->region_trees[1]), "(mulop x u1)");
  EXPECT_EQ(F().fit_table[f]->var_deps.length(), 1);

  fresh();
  problem(2);
  field("(vdiv (grad u1))");
  fit(volint, "(vector u1 0 1)");
  F().fit_table[1]->argument->loc = where;
  EXPECT_EQ(analyze_error(), "Argument must be scalar");

  // Through a definition that names the fit itself.
  fresh();
  problem(2);
  field("(vdiv (grad u1))");
  paramtable& t = F().param_table;
  const int p = t.new_param(nullptr);
  params::define_param(t, p, 0, 0, tt::parse("(addop 1 (volint@1))"));
  fit(volint, "(mulop u1 p1)");
  EXPECT_EQ(analyze_error(), "Circular Reference\nA Definition Refers to Itself");
}

TEST_F(ParamAnalysis, TimeExtremesStartBeyondEveryValue) {
  problem(2);
  field("(vdiv (grad u1))");
  const int lo = fit(timemin, "u1");
  const int hi = fit(timemax, "u1");
  analyze();
  EXPECT_EQ(rec->fit_cache.values[lo], 1e300);
  // A quantity that stays negative must report its own maximum, not a tiny positive start.
  EXPECT_EQ(rec->fit_cache.values[hi], -1e300);
  EXPECT_EQ(F().fit_table[hi]->timeclass, Timex);
}

TEST_F(ParamAnalysis, PlotsOfComplexValuesAndOfTheNodalError) {
  problem(2);
  field("(vdiv (grad u1))");
  const int a = rec->plots.push();
  rec->plots[a]->args.push(tt::parse("(complexval (mulop x u1) y)"));
  const int b = rec->plots.push();
  rec->plots[b]->args.push(tt::parse("(mulop 2 (error@1))"));
  rec->plots[b]->reports.push(tt::parse("(addop x 1)"));
  analyze();
  // Real and imaginary parts as the two components of a vector.
  EXPECT_EQ(tt::text(rec->plots[a]->regiontrees[1][1]), "(vector (mulop x u1) y)");
  ASSERT_EQ(rec->plot_lists[pderec::kErrorPlots].length(), 1);
  EXPECT_EQ(rec->plot_lists[pderec::kErrorPlots][1], b);
  EXPECT_EQ(tt::text(rec->plots[b]->reportwork[1]), "(addop x 1)");
  EXPECT_THAT(log, HasSubstr("     2          1          1 "));
}

}  // namespace
