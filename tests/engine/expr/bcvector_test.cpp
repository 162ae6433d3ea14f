// The boundary-condition table: unique conditions, tags and the precedence that merges them.
#include <gtest/gtest.h>

#include <string>

#include "baselib/runtime/bstringvector.h"
#include "engine/expr/bcvector.h"
#include "support/capture_file.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/tree_build.h"

using namespace tb;

namespace {

// Exercises the table that stores boundary conditions and the tags that list one condition index
// per position. condition() creates a record and fills it, returning an index from 1 upward, while
// 0 in a tag means no condition. tag() rewrites a vector with such indices for merge_tags, add_tag
// and combine_tags. The tests go from merging two tags, through storing and combining them, to
// sharing equal conditions and printing the table.
class BcTable : public testing::Test {
 protected:
  int condition(int kind, int priority, double value = 0) {
    int i = bcs::new_bc(table);
    bcs::set_bc(table, i, num(value), kind, 1, priority);
    return i;
  }
  // The vector is emptied first and returned by reference, so one v can serve many calls in a row.
  static nvector& tag(nvector& v, std::initializer_list<int> entries) {
    v.resize(0, -1);
    for (int e : entries) v.push(static_cast<uint16_t>(e));
    return v;
  }

  // Members are destroyed in reverse order, so this one outlives the table and the trees the table
  // holds.
  balance bytes;
  bcvector table;
};

TEST_F(BcTable, MergePrecedence) {
  const int none = 0;
  const int val2 = condition(valuebc, 2), val2b = condition(valuebc, 2, 1), val3 = condition(valuebc, 3);
  const int nat = condition(naturalbc, 0), nrm = condition(normalbc, 0), tan = condition(tanglbc, 0);
  const int jmp = condition(jumpbc, 0), load = condition(loadpt, 3), fix = condition(freezebc, 1);
  struct merge_case {
    const char* what;
    int target, source, result, count;
  };
  // Kind decides before priority: a jump of priority 0 replaces a value of priority 2, and a load
  // point replaces a value of equal priority, where a second value would not. The count is 1 in
  // the two cases where a value in the target holds out against a source of kind valuebc or
  // freezebc; a natural source that loses gives 0.
  const merge_case cases[] = {
      {"equal-priority values keep the target", val2, val2b, val2, 1},
      {"a higher priority replaces", val2, val3, val3, 0},
      {"a lower priority keeps the target", val3, fix, val3, 1},
      {"natural into none takes", none, nat, nat, 0},
      {"natural into a value keeps", val2, nat, val2, 0},
      {"normal into none leaves none", none, nrm, none, 0},
      {"tangential into none leaves none", none, tan, none, 0},
      {"jump replaces a value", val2, jmp, jmp, 0},
      {"a value never replaces a jump", jmp, val3, jmp, 0},
      {"a value replaces a natural", nat, val2, val2, 0},
      {"a load point always replaces", val3, load, load, 0},
      {"no source keeps the target", val2, none, val2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nvector target, source;
    tag(target, {c.target});
    tag(source, {c.source});
    EXPECT_EQ(bcs::merge_tags(table, target, source), c.count);
    EXPECT_EQ(target[1], c.result);
  }
  // A shorter target is lengthened to the source.
  nvector target, source;
  // The target starts empty, so its three entries are all added as none and then merged; the third
  // takes val2.
  tag(source, {0, 0, val2});
  EXPECT_EQ(bcs::merge_tags(table, target, source), 0);
  EXPECT_EQ(target.length(), 3);
  EXPECT_EQ(target[3], val2);
}

TEST_F(BcTable, TagsAreStoredOnceAndCombined) {
  const int val = condition(valuebc, 2), nat = condition(naturalbc, 0);
  nvector v;
  // A tag without conditions is index 0 and takes no space in the table.
  EXPECT_EQ(bcs::add_tag(table, tag(v, {0, 0, 0})), 0);
  EXPECT_EQ(table.tags.length(), 0);
  int t1 = bcs::add_tag(table, tag(v, {0, 3, 0}));
  EXPECT_EQ(bcs::add_tag(table, tag(v, {0, 3, 0})), t1);
  EXPECT_EQ(table.tags.length(), 1);
  EXPECT_EQ(table.tags.capacity(), 8);
  int t2 = bcs::add_tag(table, tag(v, {val, 0, 0}));
  int t3 = bcs::add_tag(table, tag(v, {nat, nat, 0}));
  EXPECT_EQ(bcs::combine_tags(table, 0, t2), t2);
  EXPECT_EQ(bcs::combine_tags(table, t2, 0), t2);
  EXPECT_EQ(bcs::combine_tags(table, t2, t2), t2);
  // Position 1 has a value against a natural and keeps the value; position 2 has none against a
  // natural and takes it. The result (val, nat, 0) is new, so it is stored as tag 4, and the
  // repeated call below finds it again.
  int both = bcs::combine_tags(table, t2, t3);
  EXPECT_EQ(both, 4);
  EXPECT_EQ(table.tags[both][1], val);
  EXPECT_EQ(table.tags[both][2], nat);
  EXPECT_EQ(bcs::combine_tags(table, t2, t3), both);
  // Six more distinct tags make ten, which exceeds the capacity of 8 and doubles it. The check of
  // t2 afterwards shows that stored tags survive the growth.
  for (int i = 0; i < 6; ++i) bcs::add_tag(table, tag(v, {0, 0, 10 + i}));
  EXPECT_EQ(table.tags.capacity(), 16);
  EXPECT_EQ(table.tags[t2][1], val);
}

TEST_F(BcTable, UniqueConditionsShareOneIndex) {
  int first = bcs::unique_bc(table, add(coord(1), num(2)), valuebc, 1, 0);
  // The operands are swapped, yet the formula counts as equal. On such a match the caller keeps
  // its tree, so owned releases it.
  owned same(add(num(2), coord(1)));
  EXPECT_EQ(bcs::unique_bc(table, same.t, valuebc, 1, 0), first);
  // The same formula with another priority is a separate condition, and the table takes over the
  // tree.
  owned other_priority(add(coord(1), num(2)));
  int second = bcs::unique_bc(table, other_priority.t, valuebc, 1, 3);
  other_priority.t = nullptr;  // the table took it
  EXPECT_EQ(second, 2);
  EXPECT_EQ(table.used, 2);
  EXPECT_EQ(table.capacity, 8);
}

TEST_F(BcTable, UnlistedRegionIsLoggedAndRaised) {
  int i = bcs::new_bc(table);
  bcrec& rec = *table.items[i];
  rec.regions.push(4);
  rec.regions.push(7);
  // Slots count from 1 in the order the regions were pushed.
  EXPECT_EQ(rec.region_slot(7), 2);
  // The capture must be in place before the failing lookup, which logs the region, the number
  // listed and the list, and then raises.
  CaptureLog log;
  std::string text = raised_text([&] { rec.region_slot(5); });
  EXPECT_NE(text.find("Look Up BC in Unlisted Region"), std::string::npos);
  EXPECT_NE(log.text().find("UNLISTED REGION 5 OF 2: 4 7\n"), std::string::npos);
}

TEST_F(BcTable, TagListing) {
  const int val = condition(valuebc, 2);
  // A kind outside the named ones, which the listing shows as question marks.
  const int odd = condition(velocitypt + 3, 0);
  nvector v;
  bcs::add_tag(table, tag(v, {val, 0, odd}));
  bstringvector names;
  names.append("u");
  std::string text = capture_file([&](FILE* f) { bcs::print_tags(table, f, names); });
  // A result of 0 from rfind at position 0 means the text begins with this string. The escaped
  // question marks keep two of them and a parenthesis from being read as a trigraph.
  EXPECT_EQ(text.rfind("\nBOUNDARY CONDITION TAGS with associated BC INDEX\n"
                       "BC TAG   1: val(1) nat(0) ?\?\?(2)\n"
                       "\nBOUNDARY CONDITION FORMULAS [BCINDEX]\n"
                       "BC INDEX 1 VAL(u)\n|",
                       0),
            0u);
  EXPECT_NE(text.find("BC INDEX 2 ?\?\?(u)\n"), std::string::npos);
}

}  // namespace
