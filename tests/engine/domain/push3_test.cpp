// Points moved onto the faces and edges of a 3-D domain: onto a curved face, onto an
// edge of a layer surface, onto the meeting line of two faces, and points where the
// surfaces cannot be computed, which are given back unchanged.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/domain/domainspec.h"
#include "engine/expr/treedif.h"
#include "support/surface_trees.h"

using namespace tb;

namespace {

class Push3 : public testing::Test {
 protected:
  Push3() : d3(problem.rec.get()) {}
  // A live surface face F = 0 with its symbolic gradient.
  int face(tree* F, int kind = surface_face) {
    const int f = d3.faces.new_face(kind);
    facerec& r = d3.faces(f);
    modifier m(problem.rec.get(), 0, 0);
    r.surface = F;
    r.gradient = treedif::gradient3(m, F);
    treeclas::classify_value(m, r.gradient);
    r.live = 1;
    return f;
  }
  // An edge of the 3-D domain between two points, its first base the layout edge.
  int edge(const dpoint3& a, const dpoint3& b, int type, int layout_edge) {
    const int e = d3.edges.new_edge(d3.joints.new_joint(a), d3.joints.new_joint(b));
    d3.edges(e).type = type;
    d3.edges(e).base.resize(0, -1);
    if (layout_edge) d3.edges(e).base.push(layout_edge);
    return e;
  }
  surface_problem problem;
  domain d3;
};

TEST_F(Push3, APointLandsOnACurvedFaceAndStaysThere) {
  const int f = face(sheet(1, 0, 0));
  for (double L : {1.0, 0.1}) {
    dpoint3 p{1, 0, 0};
    d3.push_to_face(f, p, L);
    EXPECT_NEAR(p.z, p.x * p.x, 1e-7) << L;
    dpoint3 again = p;
    d3.push_to_face(f, again, L);
    EXPECT_LT(distance(again, p), 1e-6 * L) << L;
  }
}

TEST_F(Push3, LiftingOntoAnEdgeFollowsItsSurfaceButAVerticalEdgeKeepsZ) {
  domainspec& layout = *problem.rec->domainspec;
  const int a = layout.joints.new_joint(0, 0), b = layout.joints.new_joint(1, 0);
  const int base = layout.edges.make_line_edge(layout.joints, a, b, layout.bounds);
  const int f = face(sub(coord(3), add(num(2), coord(1))));
  const int e = edge({0, 0, 2}, {1, 0, 3}, line_curve, base);
  d3.edges(e).faces.push(f);
  dpoint3 p{0.3, 0.1, 0};
  d3.lift_to_edge(e, p);
  EXPECT_NEAR(p.x, 0.3, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(p.z, 2.3, 1e-12);

  const int v = edge({0, 0, 0}, {0, 0, 1}, vline_curve, 0);
  d3.edges(v).faces.push(f);
  dpoint3 q{0, 0, 0.4};
  d3.lift_to_edge(v, q);
  EXPECT_EQ(q.z, 0.4);
}

TEST_F(Push3, APointGoesOntoTheMeetingLineOfTwoFaces) {
  const int top = face(sub(coord(3), num(1)));
  const int wall = face(sub(coord(1), num(0.5)), sidewall_face);
  const int e = edge({0.5, 0, 1}, {0.5, 1, 1}, line_curve, 0);
  d3.edges(e).faces.push(top);
  d3.edges(e).faces.push(wall);
  dpoint3 p{0.3, 0.2, 0.7};
  d3.push_to_edge(e, p, 1);
  EXPECT_NEAR(p.x, 0.5, 1e-3);
  EXPECT_NEAR(p.y, 0.2, 1e-9);
  EXPECT_NEAR(p.z, 1, 1e-3);
}

TEST_F(Push3, SurfacesThatCannotBeComputedLeaveThePointWhereItWas) {
  // The square root of a negative number has no value anywhere.
  const int f = face(sub(coord(3), op1(sqrtop, sub(num(-1), mul(coord(1), coord(1))))));
  const int e = edge({0, 0, 0}, {1, 0, 0}, line_curve, 0);
  d3.edges(e).faces.push(f);
  const dpoint3 start{0.25, 0.5, 0.75};
  dpoint3 p = start;
  d3.push_to_edge(e, p, 1);
  EXPECT_EQ(distance(p, start), 0);
  p = start;
  d3.push_to_face(f, p, 1);
  EXPECT_EQ(distance(p, start), 0);
}

}  // namespace
