// REPEAT loops: the values of each pass, nesting and the growth of the loop stack.
#include <gtest/gtest.h>

#include <vector>

#include "baselib/runtime/textfile.h"
#include "engine/expr/forloops.h"
#include "support/tree_build.h"

namespace {

// The passes one loop makes, read the way the script reader reads them.
std::vector<double> passes(double start, double step, double limit) {
  forloops stack;
  stack.new_forloop("i", start, step, limit, textlocator{});
  std::vector<double> seen;
  do {
    seen.push_back(stack.innermost()->current);
  } while (!stack.end_pass() && seen.size() < 100);
  stack.pop();
  EXPECT_EQ(stack.top, 0);
  return seen;
}

TEST(ForLoops, PassValues) {
  tb::balance bytes;
  EXPECT_EQ(passes(1, 1, 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(passes(3, 1, 1), (std::vector<double>{3}));
  EXPECT_EQ(passes(1, -1, -1), (std::vector<double>{1, 0, -1}));
  // Ten additions of 0.1 stay just below 1, so the pass at (about) 1 is read.
  std::vector<double> tenths = passes(0, 0.1, 1);
  ASSERT_EQ(tenths.size(), 11u);
  EXPECT_LT(tenths.back(), 1.0);
  EXPECT_NEAR(tenths.back(), 1.0, 1e-15);
}

TEST(ForLoops, RecordsKeepTheirHeaderAndTheStackGrowsBy32) {
  tb::balance bytes;
  textfile script;
  forloops stack;
  EXPECT_EQ(stack.new_forloop("outer", 1, 2, 9, textlocator{&script, 4, 7}), 1);
  EXPECT_EQ(stack.capacity, 32);
  forlooprec* outer = stack.items[1];
  EXPECT_STREQ(outer->name.c_str(), "outer");
  EXPECT_EQ(outer->start, 1);
  EXPECT_EQ(outer->step, 2);
  EXPECT_EQ(outer->limit, 9);
  EXPECT_EQ(outer->location.file, &script);
  EXPECT_EQ(outer->location.line, 7);
  for (int i = 2; i <= 32; ++i) stack.new_forloop("inner", 0, 1, 0, textlocator{});
  EXPECT_EQ(stack.capacity, 32);
  EXPECT_EQ(stack.new_forloop("deep", 0, 1, 0, textlocator{}), 33);
  EXPECT_EQ(stack.capacity, 64);
  EXPECT_EQ(stack.items[1], outer);
  // ENDREPEAT acts on the innermost loop only.
  EXPECT_TRUE(stack.end_pass());
  stack.pop();
  EXPECT_EQ(stack.top, 32);
  EXPECT_EQ(stack.items[33], nullptr);
  EXPECT_EQ(outer->current, 1);
  stack.destruct();
  EXPECT_EQ(stack.top, 0);
  EXPECT_EQ(stack.capacity, 0);
}

}  // namespace
