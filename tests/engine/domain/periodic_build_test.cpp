// Periodic maps in the build: transforms from the map expressions, pairs of joints and
// edges, and the failures of maps that are singular, not affine or inconsistent.
#include <gtest/gtest.h>

#include "support/capture_log.h"
#include "support/tree_build.h"
#include "tests/engine/domain/build_fixture.h"

namespace {

class PeriodicBuild : public DomainBuild {
 protected:
  // A map record over (x', y') with the edges declared periodic, as the reader leaves it.
  int map(tree* x, tree* y, std::initializer_list<int> declared, int line = 4) {
    int m = d.periodics.one_more();
    periodrec& r = d.periodics(m);
    r.sign = 1;
    r.PMAP = new tree(x, y, tb::coord(3));
    r.PMAP->loc = at(line);
    for (int e : declared) {
      r.ToEdge.push(static_cast<uint16_t>(e));
      d.edges(e).periodic = m;
    }
    return m;
  }
  // The rectangle 0..10 x 0..5 with its right side in two pieces (a joint at y = 2).
  void rectangle() {
    int l = polygon({{0, 0}, {10, 0}, {10, 2}, {10, 5}, {0, 5}, {0, 2}});
    region(includereg, {l});
  }
};

TEST_F(PeriodicBuild, TheRightSideOfARectangleMapsOntoTheLeftSide) {
  rectangle();
  int right1 = edge_between(joint(10, 0), joint(10, 2)), right2 = edge_between(joint(10, 2), joint(10, 5));
  int m = map(tb::sub(tb::coord(1), tb::num(10)), tb::coord(2), {right1, right2});
  d.phoney_sheets();
  d.build_2d_domain();
  const periodrec& r = d.periodics(m);
  EXPECT_EQ(r.warp_to.m[0][3], -10);
  EXPECT_EQ(r.warp_to.m[0][0], 1);
  EXPECT_EQ(r.warp_to.m[1][1], 1);
  EXPECT_EQ(r.warp_from.m[0][3], 10);
  for (double y : {0.0, 2.0, 5.0}) {
    int right = joint(10, y), left = joint(0, y);
    EXPECT_EQ(d.joints(right).pimage, left) << y;
    EXPECT_EQ(d.joints(right).periodic, m);
    EXPECT_EQ(d.joints(left).rimage, right);
  }
  ASSERT_EQ(r.FromEdge.length(), 2);
  EXPECT_EQ(r.FromEdge[1], edge_between(joint(0, 0), joint(0, 2)));
  EXPECT_EQ(r.FromEdge[2], edge_between(joint(0, 2), joint(0, 5)));
  EXPECT_EQ(d.edges(right1).pimage, r.FromEdge[1]);
  EXPECT_EQ(d.edges(r.FromEdge[2]).rimage, right2);
}

TEST_F(PeriodicBuild, MapsThatCannotPairStopAtTheMap) {
  struct row {
    const char* name;
    tree* (*x)();
    tree* (*y)();
    const char* text;
  };
  const row rows[] = {
      {"reflection", [] { return tb::coord(2); }, [] { return tb::coord(1); }, nullptr},
      {"singular", [] { return tb::coord(1); }, [] { return tb::num(0); },
       "Periodic Boundary Transformation is Singular\nTransformations must be invertible"},
      {"not affine", [] { return tb::op1(square, tb::coord(1)); }, [] { return tb::coord(2); },
       "Periodic Boundary Transformation is not Affine"},
      {"no image", [] { return tb::sub(tb::coord(1), tb::num(9)); }, [] { return tb::coord(2); },
       "Periodic Boundaries Don't Match\nNo Image of Point(10,0)\nClick 'Domain'"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    CaptureLog log;
    rec = std::make_unique<pderec>(&owner, bstring("build"), bstring("."), 1, false);
    domain& D = *rec->domain;
    rec->n_vars = rec->n_fieldvars = 2;
    auto J = [&](double x, double y) { return D.joints.add_joint(x, y, D.bounds); };
    int j[4] = {J(0, 0), J(10, 0), J(10, 10), J(0, 10)};
    int l = D.loops.new_loop(), right = 0;
    for (int k = 0; k < 4; ++k) {
      int e = D.edges.make_line_edge(D.joints, j[k], j[(k + 1) % 4], D.bounds);
      D.loops.add_edge(l, e);
      if (k == 1) right = e;
    }
    D.regions(D.regions.new_region(includereg, 0, 1)).loops.push(l);
    int m = D.periodics.one_more();
    D.periodics(m).PMAP = new tree(r.x(), r.y(), tb::coord(3));
    D.periodics(m).PMAP->loc = at(6);
    D.periodics(m).ToEdge.push(static_cast<uint16_t>(right));
    D.edges(right).periodic = m;
    D.phoney_sheets();
    rt_exception e = raised([&] { D.build_2d_domain(); });
    if (!r.text) {
      EXPECT_EQ(e.kind, 0) << (e.text() ? e.text() : "");
      EXPECT_DOUBLE_EQ(D.periodics(m).warp_to.m[0][1], 1);
      continue;
    }
    EXPECT_STREQ(e.text(), r.text);
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(e.location()->line, 6);
  }
}

TEST_F(PeriodicBuild, ACornerUnderTwoMapsPassesOnlyWhenBothSendItToOneJoint) {
  // A unit square whose right side maps onto the left one (x - 1) and whose top side
  // maps onto the left one too, sending the corner (1,1) where the first map does or not.
  for (bool agree : {true, false}) {
    SCOPED_TRACE(agree);
    CaptureLog log;
    rec = std::make_unique<pderec>(&owner, bstring("build"), bstring("."), 1, false);
    domain& D = *rec->domain;
    rec->n_vars = rec->n_fieldvars = 2;
    auto J = [&](double x, double y) { return D.joints.add_joint(x, y, D.bounds); };
    int j[4] = {J(0, 0), J(1, 0), J(1, 1), J(0, 1)};
    int e[4];
    int l = D.loops.new_loop();
    for (int k = 0; k < 4; ++k) D.loops.add_edge(l, e[k] = D.edges.make_line_edge(D.joints, j[k], j[(k + 1) % 4], D.bounds));
    D.regions(D.regions.new_region(includereg, 0, 1)).loops.push(l);
    auto declare = [&](tree* x, tree* y, int edge) {
      int m = D.periodics.one_more();
      D.periodics(m).PMAP = new tree(x, y, tb::coord(3));
      D.periodics(m).ToEdge.push(static_cast<uint16_t>(edge));
      D.edges(edge).periodic = m;
    };
    declare(tb::sub(tb::coord(1), tb::num(1)), tb::coord(2), e[1]);
    // (x, y) -> (y - 1, x) sends (1,1) to (0,1) as the first map does; (y - 1, 1 - x) to (0,0).
    if (agree) declare(tb::sub(tb::coord(2), tb::num(1)), tb::coord(1), e[2]);
    else declare(tb::sub(tb::coord(2), tb::num(1)), tb::sub(tb::num(1), tb::coord(1)), e[2]);
    D.phoney_sheets();
    rt_exception x = raised([&] { D.build_2d_domain(); });
    if (agree) EXPECT_EQ(x.kind, 0) << (x.text() ? x.text() : "");
    else EXPECT_STREQ(x.text(), "Multiple Periodic Images of Point(1,1)\n\nClick 'Domain'");
  }
}

TEST_F(PeriodicBuild, AnArcWhoseMappedCentreMissesTheImageCentreStops) {
  CaptureLog log;
  // Left arc from (0,0) to (0,2) bulging left about (0,1); right arc about (1.001,1).
  int a = joint(0, 0), b = joint(0, 2), c = joint(1, 0), e = joint(1, 2);
  int left = d.edges.make_arc_edge(d.joints, b, a, 0, 1, dpoint{0, 1}, 0, 0, d.bounds, textlocator{});
  int right = d.edges.make_arc_edge(d.joints, c, e, 0, 1, dpoint{1.001, 1}, 0, 0, d.bounds, textlocator{});
  int l = loop({line(a, c), right, line(e, b), left});
  region(includereg, {l});
  map(tb::sub(tb::coord(1), tb::num(1)), tb::coord(2), {std::abs(right)});
  d.phoney_sheets();
  rt_exception x = raised([&] { d.build_2d_domain(); });
  EXPECT_STREQ(x.text(), "Periodic Arc Centers Don't Match\nClick 'Domain'");
  EXPECT_NE(log.text().find("ARC CENTER (1.001,1) MAPS TO (0.001,1) IMAGE CENTER IS (0,1)"), std::string::npos)
      << log.text();
}

TEST_F(PeriodicBuild, ALineWhoseImageJointsAreJoinedByAnArcHasNoImageEdge) {
  int a = joint(0, 0), b = joint(0, 2), c = joint(1, 0), e = joint(1, 2);
  int left = d.edges.make_arc_edge(d.joints, b, a, 0, 1, dpoint{0, 1}, 0, 0, d.bounds, textlocator{});
  int right = line(c, e);
  int l = loop({line(a, c), right, line(e, b), left});
  region(includereg, {l});
  int m = map(tb::sub(tb::coord(1), tb::num(1)), tb::coord(2), {right});
  d.phoney_sheets();
  EXPECT_EQ(raised([&] { d.build_2d_domain(); }).kind, 0);
  EXPECT_EQ(d.periodics(m).FromEdge[1], 0);
  EXPECT_EQ(d.edges(right).pimage, 0);
  EXPECT_EQ(d.joints(c).pimage, a);
}

}  // namespace
