// The box grid: its size cap, boxes at the bounds, neighbourhood queries, moves,
// renumbering and the box-id list's print.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/mesh/boxarray.h"
#include "support/capture_file.h"

namespace {

std::vector<int> items_of(const lvector& v) { return std::vector<int>(v.buf + 1, v.buf + 1 + v.length()); }

}  // namespace

TEST(Boxarray, AnAxisOfMoreThanFiftyBoxesWidensTheBoxes) {
  boxarray grid;
  double d = grid.init({0, 0, 0}, {10, 1, 1}, 0.1, 0);
  // 101 boxes first: the factor 101/50 in single precision.
  EXPECT_EQ(d, 0.1 * static_cast<double>(2.02f));
  EXPECT_EQ(grid.nx, 50);
  EXPECT_EQ(grid.ny, 5);
  EXPECT_EQ(grid.delta, d);
  // A grid without a usable size still covers the bounds.
  EXPECT_EQ(grid.init({0, 0, 0}, {2, 1, 1}, 0, 0), 2);
  EXPECT_EQ(grid.nx, 2);
}

TEST(Boxarray, TheCornersOfTheBoundsFallInTheFirstAndLastBoxes) {
  boxarray grid;
  grid.init({-1, 0, 2}, {1, 3, 2.5}, 0.25, 0);
  EXPECT_EQ(grid.box_of({-1, 0, 2}), pack_box(1, 1, 1));
  EXPECT_EQ(grid.box_of({1, 3, 2.5}), pack_box(grid.nx, grid.ny, grid.nz));
  EXPECT_EQ(grid.insert(7, {1, 3, 2.5}), pack_box(grid.nx, grid.ny, grid.nz));
  // A point a rounding beyond the bounds is kept in the grid.
  EXPECT_EQ(grid.insert(8, {1.5, 3, 2.5}), pack_box(grid.nx, grid.ny, grid.nz));
  EXPECT_EQ(items_of(grid.items(pack_box(grid.nx, grid.ny, grid.nz))), (std::vector<int>{7, 8}));
}

TEST(Boxarray, NeighbourhoodsGatherEachListOnce) {
  boxarray grid;
  grid.init({0, 0, 0}, {1, 1, 1}, 0.1, 2);
  grid.insert(1, {0.01, 0.01, 0.01});
  EXPECT_EQ(grid.neighbourhood({0.01, 0.01, 0.01}, true), pack_box(1, 1, 1));
  EXPECT_EQ(grid.result.size(), 27u);
  EXPECT_EQ(grid.result[0], &grid.items(pack_box(1, 1, 1)));
  // Without the reset a second query adds only the lists not gathered yet.
  grid.neighbourhood({0.15, 0.01, 0.01}, false);
  EXPECT_EQ(grid.result.size(), 36u);
  std::set<lvector*> distinct(grid.result.begin(), grid.result.end());
  EXPECT_EQ(distinct.size(), grid.result.size());
  // Points far outside are clamped to the border boxes.
  EXPECT_EQ(grid.neighbourhood({-1e9, 5, 0.5}, true), pack_box(1, grid.ny, 6));
}

TEST(Boxarray, GatheredBoxIdsNameTheirListsAndTellWhichQueryReachedThem) {
  boxarray grid;
  grid.init({0, 0, 0}, {1, 1, 1}, 0.1, 2);
  const dpoint3 a{0.05, 0.55, 0.95}, b{0.45, 0.55, 0.95};
  const int ca = grid.neighbourhood(a, true), cb = grid.neighbourhood(b, false);
  ASSERT_EQ(grid.result_ids.size(), grid.result.size());
  int near_a = 0, near_b = 0;
  for (size_t i = 0; i < grid.result.size(); ++i) {
    const int id = grid.result_ids[i];
    EXPECT_EQ(grid.result[i], &grid.items(id));
    EXPECT_TRUE(grid.near(id, ca) || grid.near(id, cb));
    near_a += grid.near(id, ca), near_b += grid.near(id, cb);
  }
  // Eleven boxes an axis: a's box lies on the x border and next to the z border (3 x 5 x 4
  // boxes around it), b's is inside along x (5 x 5 x 4).
  EXPECT_EQ(near_a, 60);
  EXPECT_EQ(near_b, 100);
  EXPECT_FALSE(grid.near(pack_box(4, 6, 10), ca));
  EXPECT_TRUE(grid.near(pack_box(3, 8, 8), ca));
  grid.neighbourhood(a, true);
  EXPECT_EQ(grid.result_ids.size(), 60u);
}

TEST(Boxarray, MovesAndRenumbering) {
  boxarray grid;
  grid.init({0, 0, 0}, {1, 1, 1}, 0.5, 0);
  const dpoint3 low{0.1, 0.1, 0.1}, high{0.9, 0.9, 0.9};
  int a = 0;
  for (int item : {4, 5, 6, 5}) a = grid.insert(item, low);
  EXPECT_EQ(grid.move(5, a, {0.2, 0.2, 0.2}), a);
  EXPECT_EQ(items_of(grid.items(a)), (std::vector<int>{4, 5, 6, 5}));
  int b = grid.move(5, a, high);
  EXPECT_EQ(items_of(grid.items(a)), (std::vector<int>{4, 6, 5}));
  EXPECT_EQ(items_of(grid.items(b)), (std::vector<int>{5}));
  lvector map(6, 6);
  const int to[] = {0, 1, 2, 3, 0, 1, 2};
  for (int i = 1; i <= 6; ++i) map[i] = to[i];
  grid.renumber(map);
  EXPECT_EQ(items_of(grid.items(a)), (std::vector<int>{2, 1}));
  EXPECT_EQ(items_of(grid.items(b)), (std::vector<int>{1}));
  // Laying the grid again empties every list.
  grid.init({0, 0, 0}, {1, 1, 1}, 0.5, 0);
  EXPECT_EQ(grid.items(a).length(), 0);
}

TEST(Boxarray, TheBoxIdListPrintsTenToALine) {
  struct print_case {
    int n;
    const char* text;
  };
  const print_case cases[] = {
      {0, "IDS\n"},
      {2, "IDS\n 1| (1,2,3) (2,3,4)\n"},
      {11, "IDS\n 1| (1,2,3) (2,3,4) (3,4,5) (4,5,6) (5,6,7) (6,7,8) (7,8,9) (8,9,10) (9,10,11) (10,11,12)\n"
           " 11| (11,12,13)\n"},
  };
  for (const print_case& pc : cases) {
    boxitemlist ids(0, 4);
    ids.resize(pc.n);
    for (int k = 1; k <= pc.n; ++k) ids.set(k, pack_box(k, k + 1, k + 2));
    EXPECT_EQ(ids.count(), pc.n);
    if (pc.n > 0) {
      EXPECT_EQ(ids.get(pc.n), pack_box(pc.n, pc.n + 1, pc.n + 2));
    }
    CaptureFile out;
    ids.print(out.get(), "IDS");
    EXPECT_EQ(out.text(), pc.text);
  }
}
