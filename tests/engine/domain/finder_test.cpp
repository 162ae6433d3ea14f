// The cell finder against a scan of every cell, on straight and curved meshes in two
// and three dimensions, and its special cases: one cell, coincident centroids, the
// dividing planes, resets, deleted cells and centroids the boxes cannot part.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

namespace {

class Finder : public ::testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

// The first live cell whose test accepts the point, by a scan of all.
int scan(coremesh& m, const dpoint3& p, double tol) {
  locator l(m.work_element3);
  l.point = p;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    l.point = p;
    if (m.incell(c, l) < tol) return c;
  }
  return 0;
}

// Searches random points of the box (points outside the mesh included) and compares
// with the scan: every point some cell accepts is found in a cell that accepts it.
void compare_with_scan(coremesh& m, const dpoint3& lo, const dpoint3& hi, double tol, int points) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> ux(lo.x, hi.x), uy(lo.y, hi.y), uz(lo.z, hi.z);
  element e(m.basis);
  locator loc(e);
  locator check(m.work_element3);
  int inside = 0, outside = 0;
  for (int i = 0; i < points; ++i) {
    dpoint3 p{ux(gen), uy(gen), m.dim == 3 ? uz(gen) : 0};
    int expected = scan(m, p, tol);
    loc.point = p;
    int found = m.find_cell(loc, tol);
    if (expected > 0) {
      ++inside;
      ASSERT_GT(found, 0) << "point " << p.x << " " << p.y << " " << p.z;
      check.point = p;
      EXPECT_LT(m.incell(found, check), tol);
      // The locator is left in the cell found, at the point.
      dpoint3 back;
      e.interpolate_point(back, loc.local);
      EXPECT_NEAR(distance(back, p), 0, 1e-5);
      EXPECT_EQ(e.cell, found);
    } else {
      ++outside;
      EXPECT_LE(found, 0);
    }
  }
  EXPECT_GT(inside, points / 4);
  EXPECT_GT(outside, 0);
}

dpoint3 bend2(const dpoint3& p) { return {p.x + 0.06 * std::sin(3 * p.y), p.y + 0.05 * std::sin(2 * p.x), 0}; }
dpoint3 bend3(const dpoint3& p) {
  return {p.x + 0.05 * std::sin(3 * p.y), p.y + 0.05 * std::sin(2 * p.z), p.z + 0.04 * std::sin(2 * p.x)};
}

}  // namespace

TEST_F(Finder, FindsWhatAScanFindsOnStraightAndCurvedMeshes) {
  {
    recording_mesh m(tri3);
    meshes::tri_grid(m, 40, 40);
    compare_with_scan(m, {-0.1, -0.1, 0}, {1.1, 1.1, 0}, 1e-6, 400);
  }
  {
    recording_mesh m(tet4);
    meshes::tet_grid(m, 8, 8, 8);
    compare_with_scan(m, {-0.1, -0.1, -0.1}, {1.1, 1.1, 1.1}, 1e-6, 300);
  }
  {
    // A disc whose rim cells follow the circle, then bent as a whole.
    recording_mesh m(tri3);
    meshes::disc(m, 24);
    meshes::raise(m, tri6, meshes::onto_circle());
    meshes::deform(m, bend2);
    compare_with_scan(m, {-1.2, -1.2, 0}, {1.2, 1.2, 0}, 1e-4, 300);
  }
  {
    recording_mesh m(tet4);
    meshes::tet_grid(m, 6, 6, 6);
    meshes::raise(m, tet10);
    meshes::deform(m, bend3);
    compare_with_scan(m, {-0.1, -0.1, -0.1}, {1.1, 1.1, 1.1}, 1e-4, 200);
  }
}

TEST_F(Finder, OneCellStaysInTheRootAndEveryPointOnADividingPlaneGoesLow) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 1, 1);
  m.delete_cell(2);
  finder::build_finder(m.finder, &m, 0);
  EXPECT_EQ(m.finder.box_cells.length(), 1);
  EXPECT_EQ(m.finder.box_cells[1], 1);
  locator loc(m.work_element2);
  loc.point = dpoint3{0.7, 0.2, 0};
  EXPECT_EQ(m.find_cell(loc, 1e-6), 1);

  recording_mesh g(tri3);
  meshes::tri_grid(g, 4, 4);
  finder::build_finder(g.finder, &g, 0);
  const dpoint3 c = g.finder.box_centres[1];
  EXPECT_EQ(g.finder.box_extents[1].x, 1.01);
  ASSERT_EQ(g.finder.box_cells[1], -1);
  // On both dividing lines: the lower half on each axis, child 1.
  int child = g.finder.box_children(1, 1);
  int leaf = finder::descend(g.finder, c, 1);
  int b = leaf;
  // The leaf reached lies inside child 1's box.
  dpoint3 lc = g.finder.box_centres[b];
  dpoint3 cc = g.finder.box_centres[child];
  double half = g.finder.box_extents[child].x / 2;
  EXPECT_LE(std::fabs(lc.x - cc.x), half);
  EXPECT_LE(std::fabs(lc.y - cc.y), half);
  EXPECT_LT(lc.x, c.x);
  EXPECT_LT(lc.y, c.y);
  // No leaf stays empty after the build.
  for (int i = 1; i <= g.finder.box_cells.length(); ++i) EXPECT_NE(g.finder.box_cells[i], 0);
}

TEST_F(Finder, CoincidentCentroidsIndexOnlyTheFirstCell) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 2, 2);
  // A copy of cell 3 on nodes of its own, at the same place.
  int nodes[3];
  for (int j = 0; j < 3; ++j) nodes[j] = m.new_node(m.POS[m.NODIX(3, j + 1)], 1);
  int copy = m.new_tri(nodes[0], nodes[1], nodes[2], 1);
  // And a cell on the same nodes as cell 5.
  int twin = m.new_tri(m.NODIX(5, 2), m.NODIX(5, 3), m.NODIX(5, 1), 1);
  finder::build_finder(m.finder, &m, 0);
  for (int i = 1; i <= m.finder.box_cells.length(); ++i) {
    EXPECT_NE(m.finder.box_cells[i], copy);
    EXPECT_NE(m.finder.box_cells[i], twin);
  }
  locator loc(m.work_element2);
  loc.point = m.cell_centroid(3, tri3);
  EXPECT_EQ(m.find_cell(loc, 1e-6), 3);
}

TEST_F(Finder, AResetFinderIsBuiltAgainAndAStaleOneStillEndsInTheWalk) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 10, 10);
  locator loc(m.work_element2);
  loc.point = dpoint3{0.33, 0.71, 0};
  int before = m.find_cell(loc, 1e-6);
  ASSERT_GT(before, 0);
  int boxes = m.finder.box_cells.length();
  // Moved by one cell width: the stale tree starts the walk in the wrong cell.
  for (int n = 1; n <= m.NODES; ++n) m.POS[n].x += 0.1;
  loc.point = dpoint3{0.43, 0.71, 0};
  EXPECT_EQ(m.find_cell(loc, 1e-6), before);
  EXPECT_EQ(m.finder.box_cells.length(), boxes);
  m.finder.reset();
  EXPECT_FALSE(m.finder.built);
  loc.point = dpoint3{1.05, 0.71, 0};
  EXPECT_GT(m.find_cell(loc, 1e-6), 0);
  EXPECT_TRUE(m.finder.built);
  EXPECT_NEAR(m.finder.box_centres[1].x, 0.6, 1e-12);
  // A finder never built and without a mesh cannot search.
  finderec lone;
  EXPECT_EQ(finder::find_cell(lone, loc, 1e-6), meshview::kNoCell);
}

TEST_F(Finder, DeletedCellsAreNeitherIndexedNorScanned) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 6, 6);
  // Cells gone as a collapse leaves them: the flag cleared, their rows still in place.
  std::vector<int> gone = {1, 14, 15, 16, 40};
  for (int c : gone) {
    for (int k = 1; k <= 3; ++k) m.replace_nabor(m.NABOR(c, k), c, 0);
    m.CELLFLAGS[c] = 0;
  }
  finder::build_finder(m.finder, &m, 0);
  for (int i = 1; i <= m.finder.box_cells.length(); ++i)
    for (int c : gone) EXPECT_NE(m.finder.box_cells[i], c);
  locator loc(m.work_element2);
  for (int c : gone) {
    loc.point = m.cell_centroid(c, tri3);
    EXPECT_LE(m.find_cell(loc, 1e-6), 0) << "cell " << c;
  }
  // Far outside: the scan runs over live cells only and nothing accepts the point.
  loc.point = dpoint3{5, 5, 0};
  EXPECT_LE(m.find_cell(loc, 1e-6), 0);
  loc.point = dpoint3{0.55, 0.55, 0};
  EXPECT_GT(m.find_cell(loc, 1e-6), 0);
}

namespace {

// Centroids that lie beyond the root box, on one side, or that are not numbers.
class far_mesh : public recording_mesh {
 public:
  using recording_mesh::recording_mesh;
  dpoint3 cell_centroid(int cell, int b) override {
    if (cell <= 2) return dpoint3{5.0 + cell, 5.0, 0};
    if (cell <= 4) return dpoint3{std::nan(""), 0.5, 0};
    return recording_mesh::cell_centroid(cell, b);
  }
};

}  // namespace

TEST_F(Finder, CentroidsTheBoxesCannotPartStopAtTheDepthLimit) {
  far_mesh m(tri3);
  meshes::tri_grid(m, 3, 3);
  finder::build_finder(m.finder, &m, 0);
  ASSERT_TRUE(m.finder.built);
  int far = 0, nan = 0;
  for (int i = 1; i <= m.finder.box_cells.length(); ++i) {
    int c = m.finder.box_cells[i];
    far += c == 1 || c == 2;
    nan += c == 3 || c == 4;
  }
  // One of each pair is indexed (it may fill empty leaves too), never both.
  bool both_far = false, both_nan = false;
  for (int i = 1; i <= m.finder.box_cells.length(); ++i)
    for (int j = 1; j <= m.finder.box_cells.length(); ++j) {
      both_far = both_far || (m.finder.box_cells[i] == 1 && m.finder.box_cells[j] == 2);
      both_nan = both_nan || (m.finder.box_cells[i] == 3 && m.finder.box_cells[j] == 4);
    }
  EXPECT_GT(far, 0);
  EXPECT_GT(nan, 0);
  EXPECT_FALSE(both_far);
  EXPECT_FALSE(both_nan);
  EXPECT_LT(m.finder.box_cells.length(), 4 * 4 * (finderec::kDepthLimit + 4));
  // Searches still end in the cell that holds the point.
  locator loc(m.work_element2);
  loc.point = dpoint3{0.51, 0.49, 0};
  int found = m.find_cell(loc, 1e-6);
  ASSERT_GT(found, 0);
  EXPECT_LT(m.incell_linear(found, loc.point), 1e-6);
}

TEST_F(Finder, TheListShowsEveryBoxWithItsChildren) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 1, 1);
  finder::build_finder(m.finder, &m, 0);
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  finder::print(m.finder, f, "TEST");
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  EXPECT_EQ(out.rfind("\nTEST FINDER LIST\n box  | cell |       center       |       delta     |    tree\n", 0), 0u);
  EXPECT_NE(out.find("     1%|      0 |"), std::string::npos);
  EXPECT_NE(out.find("     2 |      1 |"), std::string::npos);
  EXPECT_NE(out.find("     2     3     4     5\n"), std::string::npos);
}

TEST_F(Finder, TheMeshAnswersJustOutsideWithTheCellNegatedAndFarOutsideWithNone) {
  recording_mesh m(tri3);
  meshes::tri_grid(m, 4, 4);
  locator loc(m.work_element2);
  loc.point = dpoint3{0.6, -0.01, 0};
  int near = m.find_cell(loc, 1e-6);
  EXPECT_LT(near, 0);
  EXPECT_LT(m.incell_linear(-near, loc.point), 0.1);
  EXPECT_EQ(loc.elem->cell, -near);
  loc.point = dpoint3{0.6, -3, 0};
  EXPECT_EQ(m.find_cell(loc, 1e-6), 0);
  // The finder itself still names the last cell of its walk.
  loc.point = dpoint3{0.6, -3, 0};
  EXPECT_LT(finder::find_cell(m.finder, loc, 1e-6), 0);
}

// A wide tolerance is for points just outside the mesh; a point inside is still found
// in the cell that holds it, not in a neighbour it lies within the tolerance of.
TEST_F(Finder, AWideToleranceStillFindsTheCellThatHoldsThePoint) {
  for (int basis : {tri3, tet4}) {
    recording_mesh m(basis);
    if (basis == tri3)
      meshes::tri_grid(m, 6, 6);
    else
      meshes::tet_grid(m, 4, 4, 4);
    element e(m.basis);
    locator loc(e);
    locator check(m.work_element3);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0.02, 0.98);
    for (int i = 0; i < 300; ++i) {
      dpoint3 p{u(gen), u(gen), m.dim == 3 ? u(gen) : 0};
      loc.point = p;
      int found = m.find_cell(loc, 0.1);
      ASSERT_GT(found, 0);
      check.point = p;
      EXPECT_LT(m.incell(found, check), 1e-6) << "basis " << basis << " point " << p.x << " " << p.y << " " << p.z;
    }
  }
}
