// The 2-D front's lookups through its node grid find what the walks over the whole
// front find: the same meshes, node for node and triangle for triangle, on regions
// with holes, pinches, curved and graded boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/node_hash.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"
#include "support/mesh_builders.h"
#include "support/problem_stand_ins.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct grown {
  std::vector<double> coords;
  std::vector<int> cells;
  bool closed = false;
};

// Grows the front of one boundary layout; with use_grid off the acceptance tests walk
// the whole front.
grown grow(int layout, bool use_grid) {
  test_owner owner;
  auto rec = std::make_unique<pderec>(&owner, bstring("lookup"), bstring("."), 1, false);
  rec->GROFAC = 0;
  auto target = std::make_unique<compmesh>(*rec, tri3, true, true);
  auto front = std::make_unique<nodefront2>(rec.get(), target.get(), nullptr, 0.1, 4.0);
  front->use_grid = use_grid;
  lvector all;
  // A closed loop through the points, counter-clockwise for a region, clockwise for a hole.
  auto loop = [&](const std::vector<dpoint>& pts, const std::vector<double>& sizes) {
    std::vector<int> v;
    for (size_t k = 0; k < pts.size(); ++k) {
      int n = target->new_node(dpoint3{pts[k].x, pts[k].y, 0}, 0);
      target->NODEKIND[n] = edge_node;
      target->SCALE[n] = sizes[k];
      v.push_back(n);
      all.push(n);
    }
    node_hash found;
    found.reset(1e-12);
    for (size_t k = 0; k < v.size(); ++k) front->activate(v[k], v[(k + 1) % v.size()], found, 0);
  };
  // The box's sides in m segments each, counter-clockwise (clockwise when cw).
  auto box = [&](double x0, double y0, double x1, double y1, int m, bool cw) {
    std::vector<dpoint> pts;
    const dpoint c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int s = 0; s < 4; ++s)
      for (int k = 0; k < m; ++k) {
        const dpoint &a = c[s], &b = c[(s + 1) % 4];
        const double t = static_cast<double>(k) / m;
        pts.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      }
    if (cw) std::reverse(pts.begin() + 1, pts.end());
    loop(pts, std::vector<double>(pts.size(), (x1 - x0) / m));
  };
  switch (layout) {
    case 0:  // the unit square
      box(0, 0, 1, 1, 40, false);
      break;
    case 1: {  // a disk
      std::vector<dpoint> pts;
      for (int k = 0; k < 150; ++k) pts.push_back({0.5 * std::cos(2 * kPi * k / 150), 0.5 * std::sin(2 * kPi * k / 150)});
      loop(pts, std::vector<double>(pts.size(), kPi / 150));
      break;
    }
    case 2:  // a square with a finer square hole off its middle
      box(0, 0, 1, 1, 20, false);
      box(0.3, 0.35, 0.55, 0.6, 16, true);
      break;
    case 3:  // two squares touching at a corner: the front pinches there
      box(0, 0, 1, 1, 16, false);
      box(1, 1, 2, 2, 16, false);
      break;
    default: {  // a strip graded from fine at its left end to coarse at its right
      std::vector<dpoint> pts;
      std::vector<double> sizes;
      double x = 0, h = 0.004;
      for (; x < 1; x += h, h *= 1.08) pts.push_back({x, 0});
      const double right = x;
      for (int k = 0; k < 4; ++k) pts.push_back({right, 0.1 * k});
      for (size_t k = pts.size() - 4; k-- > 0;) pts.push_back({pts[k].x, 0.4});
      pts.pop_back();
      for (int k = 4; k > 0; --k) pts.push_back({0, 0.1 * k});
      for (size_t k = 0; k < pts.size(); ++k) {
        const dpoint& b = pts[(k + 1) % pts.size()];
        sizes.push_back(std::hypot(b.x - pts[k].x, b.y - pts[k].y));
      }
      loop(pts, sizes);
    }
  }
  grown g;
  if (!front->bifurcate()) return g;
  front->front_mesh->resolve_nabors1();
  front->feature_nodes.resize(1, 1);
  front->feature_nodes[1].copy(all);
  g.closed = front->growfront2(nullptr, 1);
  for (int n = 1; n <= target->NODES; ++n)
    for (double c : {target->POS[n].x, target->POS[n].y, target->POS[n].z}) g.coords.push_back(c);
  for (int c = 1; c <= target->NCELLS; ++c)
    for (int k = 1; k <= 3; ++k) g.cells.push_back(target->cell_in_use(c) ? target->NODIX(c, k) : 0);
  return g;
}

}  // namespace

TEST(Front2Lookup, GridFindsTheMeshesOfTheWholeFrontWalk) {
  meshes::startup_tables();
  for (int layout = 0; layout <= 4; ++layout) {
    SCOPED_TRACE(layout);
    const grown walked = grow(layout, false), looked = grow(layout, true);
    EXPECT_TRUE(walked.closed);
    EXPECT_GT(walked.cells.size(), 3 * 100u);
    EXPECT_EQ(looked.closed, walked.closed);
    // Bit for bit: the same points in the same order, the same triangles.
    EXPECT_EQ(looked.coords, walked.coords);
    EXPECT_EQ(looked.cells, walked.cells);
  }
}
