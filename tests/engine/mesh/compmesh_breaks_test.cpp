// Breaks of a surface along an edge row: a crease z = |x - c| across the bottom edge of a
// square moves the second node of its pair onto it, moves nothing when it lies within 1%
// of a node, and adds a node when both ends must stay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "support/tree_build.h"
#include "tests/engine/fem/grid_fixture.h"

namespace {

class CellBreaks : public GridTest {
 protected:
  // Region 1's surface becomes F = z - |x - c| with its gradient.
  void crease(double c) {
    modifier mod(rec.get(), 0, 0);
    tree* F = tb::sub(tb::coord(3), tb::op1(absop, tb::sub(tb::coord(1), tb::num(c))));
    d().region_surfaces.set(1, F);
    tree* G = treedif::gradient3(mod, F);
    treeclas::classify_value(mod, G);
    d().region_gradients.set(1, G);
  }
  // The bottom edge; positions along it are measured from its start joint.
  int bottom() {
    const int e = edge_between(0, 0, 1, 0);
    forward = d().edges(e).from_joint == joint_at(0, 0);
    return e;
  }
  double X(double along) const { return forward ? along : 1 - along; }
  // The edge's row: its joints with nodes 0.2 and 0.6 along it between.
  void fill_row(int e) {
    const edgerec& E = d().edges(e);
    lvector& row = mesh->blist[e];
    row.resize(0);
    row.push(mesh->jnodes[E.from_joint]);
    for (double s : {0.2, 0.6}) {
      const int n = mesh->new_node(X(s), 0.0, e);
      mesh->NODEKIND[n] = edge_node;
      mesh->SCALE[n] = 0.1;
      row.push(n);
    }
    row.push(mesh->jnodes[E.to_joint]);
  }
  bool forward = true;
};

TEST_F(CellBreaks, ACreaseMovesTheSecondNodeOrAddsOneOrLeavesTheRow) {
  struct row {
    double crease;
    std::vector<double> xs;  // the row's places along the edge after the search
  };
  const row rows[] = {
      {0.203, {0, 0.2, 0.6, 1}},        // within 1% of the node at 0.2: nothing moves
      {0.32, {0, 0.2, 0.32, 1}},        // 30% into the pair: the second node moves
      {0.8, {0, 0.2, 0.6, 0.8, 1}},     // mid-pair before a joint: a node is added
  };
  for (const row& r : rows) {
    fresh();
    ASSERT_EQ(layout2(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE"), 2).kind, 0);
    const int e = bottom();
    crease(X(r.crease));
    fill_row(e);
    ASSERT_EQ(raised([&] { compmesh1::find_breaks(*mesh, e); }).kind, 0);
    const lvector& out = mesh->blist[e];
    ASSERT_EQ(out.length(), static_cast<int>(r.xs.size())) << r.crease;
    for (int i = 1; i <= out.length(); ++i)
      EXPECT_NEAR(mesh->POS[out[i]].x, X(r.xs[static_cast<size_t>(i - 1)]), 1e-3) << r.crease << " node " << i;
  }
}

}  // namespace
