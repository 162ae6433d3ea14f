// The set of removed edges: either order of the ends finds an edge, clearing forgets
// every edge, and the set keeps its edges as it grows.
#include <gtest/gtest.h>

#include "engine/mesh/edge_pair_set.h"

namespace {

TEST(EdgePairSet, FindsAnEdgeByEitherEndUntilCleared) {
  edge_pair_set s;
  EXPECT_FALSE(s.contains(1, 2));
  s.insert(7, 3);
  s.insert(3, 7);
  struct probe {
    int a, b;
    bool in;
  };
  for (const probe& p : {probe{7, 3, true}, probe{3, 7, true}, probe{3, 3, false}, probe{7, 4, false},
                         probe{2000000000, 3, false}})
    EXPECT_EQ(s.contains(p.a, p.b), p.in) << p.a << "-" << p.b;
  s.clear();
  EXPECT_FALSE(s.contains(3, 7));
}

TEST(EdgePairSet, KeepsEveryEdgeAsItGrows) {
  edge_pair_set s;
  const int n = 5000;
  for (int i = 1; i <= n; ++i) s.insert(i, 3 * i + 1);
  for (int i = 1; i <= n; ++i) {
    ASSERT_TRUE(s.contains(3 * i + 1, i)) << i;
    ASSERT_FALSE(s.contains(i, 3 * i + 2)) << i;
  }
}

}  // namespace
