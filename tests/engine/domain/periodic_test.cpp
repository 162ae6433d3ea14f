// The periodic map table: growth, copies with renumbered or dropped lists, release and dump.
#include <gtest/gtest.h>

#include <string>

#include "engine/domain/periodic.h"
#include "support/capture_file.h"
#include "support/tree_build.h"

using namespace tb;

namespace {

// Exercises the table of periodic maps: its growth, the release of the trees its records own,
// copying into another table, and the dump. The helper fills a record with distinct edge numbers,
// 1 to 3 on one side and 4 to 6 on the other, plus one face each, so that every number can be
// followed through a renumbering. The lists are read from index 1.
void fill_lists(periodrec& r) {
  for (int e : {1, 2, 3}) r.FromEdge.push(static_cast<uint16_t>(e));
  for (int e : {4, 5, 6}) r.ToEdge.push(static_cast<uint16_t>(e));
  r.FromFace.push(7);
  r.ToFace.push(8);
}

TEST(Periodic, GrowsBySixFifthsPlusFour) {
  balance bytes;
  periodic table;
  // In integers, 0 * 6 / 5 + 4 = 4 serves the first four records; the fifth needs 4 * 6 / 5 + 4 =
  // 8.
  const int capacities[] = {4, 4, 4, 4, 8};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table.one_more(), i + 1);
    EXPECT_EQ(table.capacity, capacities[i]);
  }
  EXPECT_EQ(table.count, 5);
  EXPECT_EQ(table(5).sign, 0);
  EXPECT_EQ(table(5).PMAP, nullptr);
  table.destruct();
  EXPECT_EQ(table.capacity, 0);
  table.destruct();  // an empty table stays empty
  EXPECT_EQ(table.items, nullptr);
}

TEST(Periodic, RecordsOwnTheirMaps) {
  balance bytes;
  periodic table;
  table.one_more();
  table(1).PMAP = new tree(coord(2), coord(1), num(0));
  table(1).VMAP.create(2, 2);
  table(1).VMAP[2] = num(-1);
  // Nothing is released by hand: the table goes out of scope before bytes, which was declared
  // first.
  fill_lists(table(1));
}

TEST(Periodic, CopiesRenumberOrDropTheEdgeLists) {
  balance bytes;
  periodic source;
  source.one_more();
  periodrec& s = source(1);
  s.kind = 1;
  s.sign = -1;
  s.point = 1;
  s.joint = 3;
  s.PMAP = new tree(coord(2), coord(1), num(0));
  s.VMAP.create(2, 2);
  s.VMAP[1] = num(5);
  fill_lists(s);

  nvector map;
  for (int e : {0, 11, 12, 13, 0, 15, 16}) map.push(static_cast<uint16_t>(e));  // edges 1 and 5 go
  periodic target;
  target.one_more();
  target.one_more();
  periodic::copy(target, source, false, map);
  // The two records already in the target are replaced, not added to.
  ASSERT_EQ(target.count, 1);
  const periodrec& t = target(1);
  EXPECT_EQ(t.kind, 1);
  EXPECT_EQ(t.sign, -1);
  EXPECT_EQ(t.point, 0);
  EXPECT_EQ(t.joint, 0);
  // The map is indexed by old edge number from 1, and 0 drops the edge: 1, 2, 3 become 11, 12, and
  // 4, 5, 6 become 13, 15.
  ASSERT_EQ(t.FromEdge.length(), 2);
  EXPECT_EQ(t.FromEdge[1], 11);
  EXPECT_EQ(t.FromEdge[2], 12);
  ASSERT_EQ(t.ToEdge.length(), 2);
  EXPECT_EQ(t.ToEdge[1], 13);
  EXPECT_EQ(t.ToEdge[2], 15);
  EXPECT_EQ(t.FromFace[1], 7);
  EXPECT_EQ(t.ToFace[1], 8);
  ASSERT_NE(t.PMAP, nullptr);
  // The copy has its own tree, so each table can release its maps independently.
  EXPECT_NE(t.PMAP, s.PMAP);
  EXPECT_EQ(t.PMAP->child2->op, xcoord);
  EXPECT_EQ(t.VMAP.length(), 2);
  EXPECT_EQ(t.VMAP[1]->rvalue, 5);
  EXPECT_EQ(t.VMAP[2], nullptr);

  // An empty map means no renumbering, so edges 1 and 5 survive here.
  periodic::copy(target, source, false, periodic::empty_map());
  EXPECT_EQ(target(1).FromEdge.length(), 3);
  EXPECT_EQ(target(1).ToEdge[3], 6);

  // With true, the edge and face lists are dropped whatever the map says, while the expressions
  // are still copied.
  periodic::copy(target, source, true, map);
  EXPECT_EQ(target(1).FromEdge.length(), 0);
  EXPECT_EQ(target(1).ToFace.length(), 0);
  EXPECT_NE(target(1).PMAP, nullptr);
  EXPECT_EQ(target(1).VMAP[1]->rvalue, 5);
}

TEST(Periodic, TheDumpListsEveryPart) {
  balance bytes;
  periodic table;
  table.one_more();
  fill_lists(table(1));
  table(1).PMAP = new tree(coord(2), coord(1), num(0));
  std::string text = capture_file([&](FILE* f) { table.print(f, "PERIODIC MAPS"); });
  EXPECT_EQ(text.rfind("\n        PERIODIC MAPS\nPERIODIC 1 \n", 0), 0u) << text;
  size_t at = 0;
  for (const char* part : {"FromEdge", "ToEdge", "FromFace", "ToFace", "PMAP", "WARP FROM", "WARP TO"}) {
    // Each search starts where the previous part was found, so the order of the parts is checked
    // too.
    size_t next = text.find(part, at);
    EXPECT_NE(next, std::string::npos) << part;
    at = next;
  }
  EXPECT_EQ(text.find("VAR "), std::string::npos);
}

}  // namespace
