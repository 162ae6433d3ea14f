// Tree vectors: growth, ownership of their trees, moves, copies and listings.
#include <gtest/gtest.h>

#include <string>

#include "engine/record/treevector.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/tree_build.h"

using namespace tb;

namespace {

TEST(TreeVector, PushGrowsByTenAndCreateRefusesASecondArray) {
  balance bytes;
  treevector v;
  EXPECT_EQ(v.push(num(1)), 1);
  EXPECT_EQ(v.capacity(), 10);
  for (int i = 2; i <= 11; ++i) v.push(num(i));
  EXPECT_EQ(v.capacity(), 20);
  EXPECT_EQ(v[11]->rvalue, 11.0);
  EXPECT_NE(raised_text([&] { v.create(3, 0); }).find("NEW TREEVECTOR ALREADY ALLOCATED"), std::string::npos);
  EXPECT_EQ(v.length(), 11);
}

// Mended: a long list grew by ten slots at a time, each step a copy of all it held, so
// a list of 2*10^5 values took some 20 s to read and one of 10^6 many minutes.
TEST(TreeVector, ALongListIsCopiedAFewTimesOnly) {
  treevector v;
  int moves = 0;
  tree* const* at = nullptr;
  for (int i = 1; i <= 100000; ++i) {
    v.push(nullptr);
    if (&v[1] != at) ++moves, at = &v[1];
  }
  EXPECT_EQ(v.length(), 100000);
  EXPECT_LT(moves, 60);
  EXPECT_LE(v.capacity(), 100000 + 100000 / 4);
}

TEST(TreeVector, SetAndReleaseOwnTheTrees) {
  balance bytes;
  treevector v;
  v.create(2, 4);
  v.set(1, num(1));
  v.set(1, num(2));
  EXPECT_EQ(bytes.change(), static_cast<int64_t>(sizeof(tree)));
  owned outside(num(3));
  v.set(3, outside.t);  // beyond the length: stays with the caller
  EXPECT_EQ(v[3], nullptr);

  // A shortened vector keeps its trees; lengthening shows them again.
  v.resize(1, 0);
  v.resize(2, 8);
  EXPECT_EQ(v.capacity(), 8);
  EXPECT_EQ(v[1]->rvalue, 2.0);
  treevector kept;
  kept.push(v[1]);
  v.release(false);
  EXPECT_EQ(v.capacity(), 0);
  EXPECT_EQ(kept[1]->rvalue, 2.0);
}

TEST(TreeVector, MoveAndCopy) {
  balance bytes;
  treevector a, b;
  a.push(num(1));
  b.push(add(coord(1), num(2)));
  b.push(nullptr);
  tree* held = b[1];
  treevector::move(a, b);
  EXPECT_EQ(a[1], held);
  EXPECT_EQ(a.length(), 2);
  EXPECT_EQ(b.length(), 0);
  EXPECT_EQ(b.items, nullptr);

  treevector c;
  c.push(num(9));
  treevector::copy(c, a);
  EXPECT_EQ(c.length(), 2);
  EXPECT_NE(c[1], a[1]);
  EXPECT_EQ(c[1]->child2->rvalue, 2.0);
  EXPECT_EQ(c[2], nullptr);
}

TEST(TreeVector, NestedVectorsMoveElementsAndFreeEveryTree) {
  balance bytes;
  {
    treevector2 t;
    t.resize(2, 0);
    t[1].push(num(1));
    t[2].push(num(2));
    tree** inner = t[2].items;
    t.resize(5, 20);
    EXPECT_EQ(t.capacity(), 20);
    EXPECT_EQ(t[2].items, inner);
    t[5].push(coord(3));

    treevector2 c;
    treevector2::copy(c, t);
    EXPECT_EQ(c.length(), 5);
    EXPECT_NE(c[5][1], t[5][1]);
    EXPECT_EQ(c[5][1]->op, zcoord);

    treevector3 deep;
    deep.resize(3, 0);
    deep[3].resize(2, 0);
    deep[3][2].push(num(4));
    // Shortened below an element that holds trees: the array frees them all the same.
    deep.len = 1;
  }
}

TEST(TreeVector, ListingsTitleEachElement) {
  balance bytes;
  treevector2 t;
  t.resize(2, 0);
  t[2].push(coord(1));
  std::string text = capture_file([&](FILE* f) { t.print(f, "EQ"); });
  EXPECT_EQ(text,
            "EQ[1] : 0\n"
            "EQ[2] : 1\n"
            "EQ[2][1]\n"
            "|      X  \n"
            "----------------------------------------\n");
}

}  // namespace
