// The parameter table: definitions and their precedence, dependencies, circles and listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "baselib/runtime/exception.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/idrec.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/tree_build.h"

using namespace tb;

namespace {

// Builds small parameter tables by hand and checks what the params functions and the tree lookups
// make of them. A test declares its parameters first, because expressions refer to them by index,
// then hands definition trees to the table. param_dependencies must run before a test reads the
// dependency sets, the evaluation order or the listings drawn from them. The table points at name
// entries that the fixture owns, so both live as long as the test.
class ParamTable : public testing::Test {
 protected:
  // A parameter named after the entry; its index is returned.
  int declare(const char* name, idkind kind = Parameter) {
    idrec* e = new idrec(bstring(name));
    e->kind = kind;
    // The table is given only the raw pointer, so the fixture keeps the entry alive here.
    entries.push_back(std::unique_ptr<idrec>(e));
    return table.new_param(e);
  }
  // Reads the name out of the table, so the parameter must already be declared. Circular
  // definitions therefore need all their declarations first.
  tree* use(int index) { return par(table.items[index]->name->name, index); }
  // Global definitions by name, in the order given; returns the indices.
  std::string order_names() {
    std::string s;
    // The order vector counts from 1 and holds parameter indices. One-letter names make the result
    // readable as a sequence, such as "cba".
    for (int k = 1; k <= table.order.length(); ++k) s += table.items[table.order[k]]->name_text();
    return s;
  }

  // Declared first, so it is built before the entries and the table and destroyed after both have
  // gone. The entries likewise outlive the table that points at them.
  balance bytes;
  std::vector<std::unique_ptr<idrec>> entries;
  paramtable table;
};

TEST_F(ParamTable, DefinitionsByRegionAndLayerTakePrecedence) {
  int p = declare("p");
  params::define_param(table, p, 0, 0, num(1));  // A
  params::define_param(table, p, 2, 0, num(2));  // B
  params::define_param(table, p, 0, 3, num(3));  // C
  params::define_param(table, p, 2, 3, num(4));  // D
  struct lookup_case {
    int region, layer;
    double value;
  };
  // Region and layer together win, then region, then layer, then global. Region 2 layer 1 has no
  // tree of its own and gives B, 2; region 1 layer 3 gives C, 3; region 1 layer 1 matches nothing
  // and falls to A, 1.
  const lookup_case cases[] = {{2, 3, 4}, {2, 1, 2}, {1, 3, 3}, {1, 1, 1}, {0, 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(table.region_layer_tree(p, c.region, c.layer)->rvalue, c.value);
  EXPECT_EQ(table.items[p]->regional, 1);
  EXPECT_EQ(table.items[p]->layered, 1);
  EXPECT_EQ(table.items[p]->by_layer_region.capacity(), 16);
  // The outer vector is indexed by layer, so definition D, region 2 in layer 3, sits under 3.
  EXPECT_EQ(table.items[p]->by_layer_region[3].capacity(), 8);
  EXPECT_EQ(params::is_global_only(table, p), 0);

  // Only a global definition: it holds everywhere.
  int g = declare("g");
  params::define_param(table, g, 0, 0, num(7));
  EXPECT_EQ(params::is_global_only(table, g), 1);
  EXPECT_EQ(table.region_layer_tree(g, 4, 2)->rvalue, 7.0);
  EXPECT_EQ(table.compartment_tree(g, 9)->rvalue, 7.0);
  // Index 3 lies past the two declared parameters. This query answers 0, whereas the tree lookups
  // raise an exception for such an index.
  EXPECT_EQ(params::is_global_only(table, 3), 0);
}

TEST_F(ParamTable, ARedefinedRegionFreesTheFirstTree) {
  int p = declare("p");
  EXPECT_FALSE(params::define_param(table, p, 5, 0, num(1)));
  // Taken after the first definition, so it already includes the grown region vector and one tree.
  // The second definition may then add nothing: its tree must replace the first one, not join it.
  int64_t with_one = bytes.change();
  EXPECT_TRUE(params::define_param(table, p, 5, 0, num(2)));
  EXPECT_EQ(bytes.change(), with_one);
  EXPECT_EQ(table.items[p]->by_region.capacity(), 16);
  EXPECT_EQ(table.compartment_tree(p, 5)->rvalue, 2.0);
  EXPECT_FALSE(params::define_param(table, p, 0, 0, num(3)));
  // Only a repeated region is reported by the return value. A repeated global definition gives
  // false as well, though the later tree, 4, is the one found.
  EXPECT_FALSE(params::define_param(table, p, 0, 0, num(4)));
  EXPECT_EQ(table.compartment_tree(p, 4)->rvalue, 4.0);
}

TEST_F(ParamTable, ExpandedDefinitionsComeFirst) {
  int p = declare("p");
  params::define_param(table, p, 0, 0, num(1));
  params::define_param(table, p, 2, 0, num(2));
  EXPECT_EQ(table.compartment_tree(p, 2)->rvalue, 2.0);
  params::define_expanded_param(table, p, 0, num(10));
  params::define_expanded_param(table, p, 3, num(30));
  EXPECT_EQ(table.items[p]->by_compartment.capacity(), 8);
  EXPECT_EQ(table.compartment_tree(p, 0)->rvalue, 10.0);
  EXPECT_EQ(table.compartment_tree(p, 3)->rvalue, 30.0);
  // With expanded trees per compartment the unexpanded regions no longer count.
  EXPECT_EQ(table.compartment_tree(p, 2)->rvalue, 10.0);
  // Compartment 7 has no expanded tree, so it gets the expanded global 10, not the unexpanded
  // global 1.
  EXPECT_EQ(table.compartment_tree(p, 7)->rvalue, 10.0);
  params::define_expanded_param(table, p, 11, num(110));
  EXPECT_EQ(table.items[p]->by_compartment.capacity(), 16);
}

TEST_F(ParamTable, StringParameterKeepsItsTextAndHasNoTree) {
  int s = declare("s", StringParameter);
  bstring text("hello");
  // The table takes the text over and leaves the caller's string empty, so the caller can't use it
  // again afterwards.
  EXPECT_FALSE(params::define_string_param(table, s, 0, 0, text));
  EXPECT_STREQ(table.items[s]->text.c_str(), "hello");
  EXPECT_TRUE(text.empty());
  // A lookup on a string parameter gives null instead of raising, so callers must be ready for
  // that.
  EXPECT_EQ(table.compartment_tree(s, 0), nullptr);
}

TEST_F(ParamTable, IndexBeyondTheTableIsUndefined) {
  declare("p");
  // The plus signs turn the lambdas into plain function pointers, giving the list a single element
  // type. Indices start at 1, so with one parameter declared 0 is as undefined as 2, 3 or 5.
  for (auto call : {+[](paramtable& t) { t.compartment_tree(2, 0); }, +[](paramtable& t) { t.compartment_tree(0, 0); },
                    +[](paramtable& t) { t.region_layer_tree(5, 1, 1); },
                    +[](paramtable& t) { params::define_param(t, 3, 0, 0, nullptr); }}) {
    rt_exception e = raised([&] { call(table); });
    EXPECT_EQ(e.kind, 1);
    EXPECT_NE(std::string(e.text()).find("UNDEFINED PARAM"), std::string::npos);
  }
}

TEST_F(ParamTable, DependenciesAndEvaluationOrder) {
  int a = declare("a"), b = declare("b"), c = declare("c");
  params::define_param(table, a, 0, 0, add(use(b), num(1)));
  params::define_param(table, b, 0, 0, mul(use(c), num(2)));
  params::define_param(table, c, 0, 0, num(3));
  params::define_param(table, c, 4, 0, num(5));
  EXPECT_EQ(params::param_dependencies(table), 0);
  const nvector& da = table.items[a]->depends;
  // The set is transitive: a names only b, but b uses c, so c belongs to it too.
  ASSERT_EQ(da.length(), 2);
  EXPECT_EQ(da[1], b);
  EXPECT_EQ(da[2], c);
  // What a definition uses must be evaluated before it, which reverses the declared order here.
  EXPECT_EQ(order_names(), "cba");
  // Depending on a regional parameter makes a parameter regional.
  EXPECT_EQ(table.items[a]->regional, 1);

  nvector used;
  owned expr(use(b));
  // Tracing works on an expression outside the table too. It lists b, which the expression names,
  // and c, which b needs.
  params::trace_params(table, expr.t, used);
  ASSERT_EQ(used.length(), 2);
  EXPECT_EQ(used[1], b);
  EXPECT_EQ(used[2], c);
  used.release();
}

TEST_F(ParamTable, NoCirclesKeepsTheDeclaredOrderWhereItWorks) {
  int x = declare("x"), y = declare("y"), z = declare("z");
  params::define_param(table, x, 0, 0, num(1));
  params::define_param(table, y, 0, 0, use(x));
  params::define_param(table, z, 0, 0, add(use(x), use(y)));
  EXPECT_EQ(params::param_dependencies(table), 0);
  // Every definition uses only parameters declared earlier, so the declared order already
  // evaluates and must come out unchanged.
  EXPECT_EQ(order_names(), "xyz");
}

TEST_F(ParamTable, SelfReferenceNamesTheCompartment) {
  int q = declare("q"), a = declare("a");
  params::define_param(table, q, 0, 0, num(1));
  params::define_param(table, a, 0, 0, num(1));
  params::define_param(table, a, 2, 0, add(use(a), num(1)));
  // The result packs the compartment above the low 16 bits and the parameter index into them. Here
  // a has index 2, so the value is 2 * 65536 + 2 = 131074, while 0 means no circle.
  EXPECT_EQ(params::param_dependencies(table), 2 * 65536 + a);
  EXPECT_EQ(table.selfref_at, 2);
}

TEST_F(ParamTable, CirclesEndAndNameAParameterOnThem) {
  struct circle_case {
    const char* what;
    std::vector<const char*> names;
    // definitions: parameter k uses the parameters listed (1-based)
    std::vector<std::vector<int>> uses;
    // Indices accepted as the answer. In the second case d, index 1, only leads into the circle,
    // so naming it would fail.
    std::vector<int> circle;
  };
  const circle_case cases[] = {
      {"a = b, b = a", {"a", "b"}, {{2}, {1}}, {1, 2}},
      {"d = a + 1 first, a = b, b = a", {"d", "a", "b"}, {{2}, {3}, {2}}, {2, 3}},
      {"e first, then a circle of three", {"e", "a", "b", "c"}, {{2}, {3}, {4}, {2}}, {2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the table so that indices start at 1 again and match the numbers in the case. The
    // old name entries stay in the fixture.
    table.destruct();
    for (const char* n : c.names) declare(n);
    for (size_t k = 0; k < c.uses.size(); ++k) {
      tree* t = num(1);
      for (int u : c.uses[k]) t = add(t, use(u));
      params::define_param(table, static_cast<int>(k + 1), 0, 0, t);
    }
    int result = params::param_dependencies(table);
    EXPECT_NE(std::find(c.circle.begin(), c.circle.end(), result), c.circle.end()) << result;
    // Even with a circle, every parameter must get a place in the order.
    EXPECT_EQ(table.order.length(), static_cast<int>(c.names.size()));
  }
}

// Each set is all its parameter reaches through the definitions: one on a circle
// reaches itself, one merely leading into a circle does not.
TEST_F(ParamTable, DependencySetsHoldEverythingReached) {
  struct reach_case {
    const char* what;
    std::vector<std::vector<int>> uses;  // parameter k uses these (1-based)
    std::vector<std::vector<int>> sets;
  };
  // In the third case 1 leads to 2, 2 to 3, and 3 back to 2 and on to 4. So 2 and 3 contain
  // themselves, but 1 does not. In the last case 3 and 4 reach only each other and themselves,
  // since nothing leads back to 1 or 2.
  const reach_case cases[] = {
      {"chain", {{}, {1}, {2}, {3}}, {{}, {1}, {1, 2}, {1, 2, 3}}},
      {"diamond", {{2, 3}, {4}, {4}, {}}, {{2, 3, 4}, {4}, {4}, {}}},
      {"into a circle", {{2}, {3}, {2, 4}, {}}, {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {}}},
      {"two circles in a row", {{2}, {1, 3}, {4}, {3}, {1}}, {{1, 2, 3, 4}, {1, 2, 3, 4}, {3, 4}, {3, 4}, {1, 2, 3, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    table.destruct();
    // All share one name, so the sets can come out right only if references are resolved by index.
    for (size_t k = 0; k < c.uses.size(); ++k) declare("p");
    for (size_t k = 0; k < c.uses.size(); ++k) {
      tree* t = num(1);
      for (int u : c.uses[k]) t = add(t, use(u));
      params::define_param(table, static_cast<int>(k + 1), 0, 0, t);
    }
    params::param_dependencies(table);
    for (size_t k = 0; k < c.sets.size(); ++k) {
      const nvector& d = table.items[k + 1]->depends;
      std::vector<int> got;
      for (int m = 1; m <= d.length(); ++m) got.push_back(d[m]);
      // Compares whole vectors, so the members must also come in ascending order, without
      // duplicates.
      EXPECT_EQ(got, c.sets[k]) << "parameter " << k + 1;
    }
  }
}

TEST_F(ParamTable, TableAxesAreDependencies) {
  int t = declare("t"), k = declare("k");
  params::define_param(table, k, 0, 0, num(2));
  // An axis code of 100 plus an index makes that parameter the axis: k has index 2, so the code is
  // 102.
  table.tables.push(bstring("data.tbl")).codes[0] = static_cast<int16_t>(100 + k);
  owned lookup(new tree(tableval, 1));
  // The table keeps the tree it is given, so it gets a copy; the original is still needed for the
  // trace below.
  params::define_param(table, t, 0, 0, trees::copy(lookup.t));
  EXPECT_EQ(params::param_dependencies(table), 0);
  ASSERT_EQ(table.items[t]->depends.length(), 1);
  EXPECT_EQ(table.items[t]->depends[1], k);
  nvector used;
  params::trace_params(table, lookup.t, used);
  EXPECT_EQ(used.length(), 1);
  used.release();
}

TEST_F(ParamTable, ListingsAndSummary) {
  int a = declare("alpha"), b = declare("b"), g = declare("g");
  params::define_param(table, a, 0, 0, add(use(b), num(1)));
  params::define_param(table, b, 0, 0, coord(1));
  params::define_param(table, b, 2, 0, coord(2));
  params::define_param(table, g, 0, 0, num(5));
  params::param_dependencies(table);
  std::string listing = capture_file([&](FILE* f) { params::print_param(table, f, a); });
  // Searching backwards from position 0 can match only at the start, so this tests how the listing
  // begins.
  EXPECT_EQ(listing.rfind("(GLOBAL) 1 alpha\n|", 0), 0u);
  EXPECT_NE(listing.find("DEPENDS ON:     " + std::string(" b") + std::string(14, ' ') + "\n\n"), std::string::npos);
  std::string regions = capture_file([&](FILE* f) { params::print_param(table, f, b); });
  EXPECT_NE(regions.find("(REGION 2) 2 b\n"), std::string::npos);

  // alpha is regional through b: it is listed per compartment.
  params::define_expanded_param(table, a, 1, trees::copy(table.items[a]->global));
  params::define_expanded_param(table, b, 1, coord(1));
  params::define_expanded_param(table, b, 2, add(coord(2), coord(3)));
  params::define_expanded_param(table, g, 0, num(5));
  std::string summary = capture_file([&](FILE* f) { params::summarize_expanded_params(table, f); });
  const int node = static_cast<int>(sizeof(tree));
  // Complexity counts tree nodes: alpha is an addition with two leaves, so 3, and its memory is
  // three nodes. The heading counts 3 parameters although b, with two compartments, takes two of
  // the four rows.
  std::string expected = "\nSUMMARIZE 3 PARAMETERS (NO COMMON SUBEXPRESSION ELIMINATION)\n"
                         "   Param         Compartment       Complexity     Memory\n" +
                         std::string(62, '-') + "\n" + format_text("%15s %6d %20d %10d\n", "alpha", 1, 3, 3 * node) +
                         format_text("%15s %6d %20d %10d\n", "b", 1, 1, node) +
                         format_text("%15s %6d %20d %10d\n", "b", 2, 3, 3 * node) +
                         format_text("%15s %6d %20d %10d\n", "g", 0, 1, node);
  EXPECT_EQ(summary, expected);
  std::string expanded = capture_file([&](FILE* f) { params::print_expanded_params(table, f); });
  EXPECT_NE(expanded.find("(COMPARTMENT 1) alpha\n"), std::string::npos);
  EXPECT_NE(expanded.find("(COMPARTMENT 2) b\n"), std::string::npos);
  EXPECT_NE(expanded.find("(GLOBAL) g\n"), std::string::npos);

  // Names fill 15 columns, five to a line.
  std::string names = capture_file([&](FILE* f) {
    // Carries the position from one call to the next; the sixth name needs it to start a new line.
    int column = 0;
    for (int i = 0; i < 6; ++i) params::print_pname(table, f, a, column);
  });
  // A leading space and a 15-column field make 16 characters: 1 + 5 for alpha + 10 of padding.
  std::string one = " alpha" + std::string(10, ' ');
  EXPECT_EQ(names, one + one + one + one + one + "\n" + one);
}

}  // namespace
