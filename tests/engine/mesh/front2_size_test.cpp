// Target sizes of the 2-D front: the sizing law's terms, the walk of one size along a
// direction, and sizes that cannot be stepped by.
#include <cmath>

#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/mesh/feature_grid.h"
#include "support/raised.h"
#include "support/tree_build.h"
#include "tests/engine/mesh/front2_fixture.h"

namespace {

class Front2Size : public Front2 {
 protected:
  void with_bend(double fxx) {
    slope.t = vector_tree(tb::num(0), tb::num(0), tb::num(1));
    bend.t = vector_tree(tb::num(fxx), tb::num(0), tb::num(0));
    modifier m(rec.get(), 0, 0);
    treeclas::classify_value(m, slope.t);
    treeclas::classify_value(m, bend.t);
    front->surface_slope = slope.t;
    front->surface_bend = bend.t;
  }
  // One MESH_SPACING control of value v for the front's region.
  void with_spacing(double v) {
    rec->formulas->spacing_trees.resize(1, 1);
    rec->formulas->spacing_trees.set(1, tb::num(v));
    spaces.resize(1, 1);
    spaces[1] = 1;
    front->spacing_list = &spaces;
  }
  tb::owned slope, bend;
  nvector spaces;
};

TEST_F(Front2Size, FeatureNodesGradeOutward) {
  rec->GROFAC = 0.5;
  int a = node(0, 0, 0.1), b = node(1, 0, 0.3);
  front->region = 1;
  front->feature_nodes.resize(1, 1);
  front->feature_nodes[1].push(a);
  front->feature_nodes[1].push(b);
  EXPECT_DOUBLE_EQ(front->bspace_feature(dpoint3{0, 0, 0}), 0.1);
  EXPECT_DOUBLE_EQ(front->bspace_feature(dpoint3{0.4, 0, 0}), 0.1 + 0.5 * 0.4);
  EXPECT_DOUBLE_EQ(front->bspace_feature(dpoint3{1, 0, 0}), 0.3);
  EXPECT_DOUBLE_EQ(front->bspace_feature(dpoint3{9, 0, 0}), 1.0);  // the largest size
}

TEST_F(Front2Size, CurvatureWeighsTheRadiusIn) {
  rec->CURVEFACTOR = 1;
  front->max_size = 2;  // g = 2R with R = 1
  with_bend(1);
  EXPECT_NEAR(front->bspace_feature(dpoint3{0, 0, 0}), 4.0 / 3.0, 1e-15);
  front->max_size = 0.5;  // g <= R: unchanged
  EXPECT_DOUBLE_EQ(front->bspace_feature(dpoint3{0, 0, 0}), 0.5);
}

TEST_F(Front2Size, IntegrationInAUniformFieldEndsWithinOneStep) {
  for (double s : {0.01, 0.3, 1.0}) {
    front->max_size = s;
    dpoint3 end;
    double r = front->integrate_scale(dpoint3{1, 2, 0}, dpoint3{0, 1, 0}, s, end);
    EXPECT_GE(r, s);
    EXPECT_LE(r, 1.05 * s);
    EXPECT_DOUBLE_EQ(end.y - 2, r);
  }
}

TEST_F(Front2Size, SpacingControlBelowZeroStopsTheRun) {
  for (double v : {-0.2, 0.0, static_cast<double>(INFINITY)}) {
    with_spacing(v);
    EXPECT_EQ(raised_text([&] { front->bspace_feature(dpoint3{0.5, 0.5, 0}); }), "Mesh Control Size is too small!");
    dpoint3 end;
    EXPECT_EQ(raised_text([&] { front->integrate_scale(dpoint3{}, dpoint3{1, 0, 0}, 0.1, end); }),
              "Mesh Control Size is too small!");
  }
  with_spacing(0.25);
  EXPECT_DOUBLE_EQ(front->bspace_feature(dpoint3{0.5, 0.5, 0}), 0.25);
}

}  // namespace

namespace {

// Nodes filed as a front files them, with sizes of a few values so that ties occur.
struct filed_nodes {
  dpoint3vector pos;
  dvector scale;
  lvector nodes;
  unsigned seed;

  explicit filed_nodes(unsigned s) : seed(s) {
    pos.resize(0, 4000);
    scale.resize(0, 4000);
  }
  double next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xffff) / 65536.0;
  }
  void add(const dpoint3& p) {
    const int i = nodes.length() + 1;
    pos.push(p);
    scale.push(0.05 * (1 + i % 3));
    nodes.push(i);
  }
  // The grid's answer at 500 points from `ask`, at three gradings, is the full scan's,
  // bit for bit, ties included.
  template <class Ask>
  void expect_full_scan(const Ask& ask) {
    feature_grid grid;
    grid.build(nodes, pos, scale);
    for (double grading : {0.0, 0.3, 2.0}) {
      for (int k = 0; k < 500; ++k) {
        const dpoint3 p = ask();
        double expect = 0.4;
        for (int i = 1; i <= nodes.length(); ++i) expect = std::min(expect, scale[i] + grading * distance(pos[i], p));
        ASSERT_EQ(grid.smallest(p, grading, 0.4, nodes, pos, scale), expect)
            << grading << " " << p.x << " " << p.y << " " << p.z;
      }
    }
  }
};

TEST(FeatureGrid, AnswersAsTheFullScan) {
  filed_nodes f(12345);
  for (int i = 1; i <= 300; ++i) {
    // Points on a circle and a few inside.
    const double a = 6.283185307179586 * f.next();
    const double r = i % 10 == 0 ? f.next() : 1.0;
    f.add(dpoint3{r * std::cos(a), r * std::sin(a), 0});
  }
  f.expect_full_scan([&f] { return dpoint3{3 * f.next() - 1.5, 3 * f.next() - 1.5, 0}; });
}

// The boundary nodes of a tall wall standing in a solid, filed as a front on that wall
// files them (by z as well as x and y): the answers at points about it are the full scan's.
TEST(FeatureGrid, AnswersAsTheFullScanOnAStandingWall) {
  filed_nodes f(99);
  for (int i = 0; i < 2000; ++i) {
    const double z = 0.05 * (i / 2), x = i % 2;  // the two long sides of the wall
    f.add(dpoint3{x, 0.3 * x, z});
  }
  f.expect_full_scan([&f] {
    const double x = f.next();
    return dpoint3{x, 0.3 * x + 0.2 * (f.next() - 0.5), 60 * f.next() - 5};
  });
}

// Filed in three dimensions, nodes on the surface of a box; sizes falling between
// searches, as the passes of the 3-D sizes lower them, are told to the grid.
TEST(FeatureGrid, AnswersAsTheFullScanInASolidWhileSizesFall) {
  dpoint3vector pos;
  dvector size;
  lvector nodes;
  unsigned seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xffff) / 65536.0;
  };
  pos.resize(0, 600);
  for (int i = 1; i <= 600; ++i) {
    dpoint3 p{2 * next(), next(), 3 * next()};
    // Onto one of the six faces of [0,2] x [0,1] x [0,3].
    if (i % 3 == 0) p.x = i % 2 ? 0 : 2;
    else if (i % 3 == 1) p.y = i % 2 ? 0 : 1;
    else p.z = i % 2 ? 0 : 3;
    pos.push(p);
    size.push(0.1 * (1 + i % 4));
    nodes.push(i);
  }
  for (double grading : {0.0, 0.25, 3.0}) {
    SCOPED_TRACE(grading);
    dvector sizes;
    sizes.copy(size);
    feature_grid grid;
    grid.build(nodes, pos, sizes, true);
    for (int k = 0; k < 600; ++k) {
      const dpoint3 p{4 * next() - 1, 3 * next() - 1, 5 * next() - 1};
      auto term = [&](int i) { return sizes[i] + grading * distance(pos[nodes[i]], p); };
      double expect = 0.5;
      for (int i = 1; i <= nodes.length(); ++i) expect = std::min(expect, term(i));
      ASSERT_EQ(grid.smallest(p, grading, 0.5, term), expect) << p.x << " " << p.y << " " << p.z;
      const int fall = 1 + k % nodes.length();
      sizes[fall] *= 0.9;
      grid.lower(sizes[fall]);
    }
  }
}

}  // namespace
