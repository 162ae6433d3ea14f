// The placement and evaluation path allocates nothing once a locator has been placed:
// global operator new is replaced in this test program to count calls.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/expr/locator.h"
#include "support/counting_new.h"
#include "tests/engine/expr/fem_cells.h"

using counting_new::counting;
using counting_new::news;

namespace {

// Cells of one basis with jittered node positions, so that curved cells differ.
std::vector<std::vector<dpoint3>> make_cells(int basis, int count) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> jitter(-0.03, 0.03);
  std::vector<dpoint3> vertices = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  vertices.resize(basisinfo.dim[basis] + 1);
  std::vector<std::vector<dpoint3>> cells;
  for (int c = 0; c < count; ++c) {
    std::vector<dpoint3> pos = straight_nodes(basis, vertices);
    for (dpoint3& p : pos) p = p + dpoint3{c + jitter(gen), jitter(gen), basisinfo.dim[basis] == 3 ? jitter(gen) : 0};
    cells.push_back(pos);
  }
  return cells;
}

TEST(HotPath, PlacingAndEvaluatingAllocatesNothingAfterTheFirstPlacement) {
  fem_tables();
  for (int basis : {lin3, tri3, tri6, tri9, tet4, tet10, tet20}) {
    std::vector<std::vector<dpoint3>> cells = make_cells(basis, 1000);
    cell_set set(basis);
    for (const auto& pos : cells) set.add(pos);
    element e(basis);
    locator loc(e);
    // Nodal values by global node number: one for every node of the set's mesh.
    dvector u(set.mesh.NODES, 0), kernel, xx;
    u.fill(1.5);
    const quadrature& rule = basis_quadrature[basis];
    auto sweep = [&](int first, int last) {
      double sum = 0;
      for (int c = first; c <= last; ++c) {
        set.fill(e, basis, c + 1);
        for (int q = 1; q <= rule.count; ++q) {
          loc.localize(rule.points[q]);
          loc.eval_basis();
          loc.eval_gradients();
          sum += loc.value(u) + loc.deriv_x(u) + loc.deriv_xx(u) + loc.derivative(1, 1, 0, u);
          loc.derivative_kernel(kernel, 1, 0);
          loc.kernel_xx(xx, e.nodes, basis);
          loc.eval_basis_as(basisinfo.dim[basis] == 1 ? linerr2 : basisinfo.dim[basis] == 2 ? trierr3 : teterr4);
          sum += kernel[1] + xx[1] + loc.weight;
          loc.locate(loc.point);
        }
        sum += loc.cell_measure(e.dim);
      }
      return sum;
    };
    sweep(0, 0);  // the first placement sizes every list
    counting = true;
    news = 0;
    double sum = sweep(1, 999);
    counting = false;
    EXPECT_EQ(news, 0) << basisinfo.name[basis];
    EXPECT_TRUE(std::isfinite(sum));
  }
}

}  // namespace
