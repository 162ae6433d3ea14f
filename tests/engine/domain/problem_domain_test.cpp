// The domain within its problem: spline paths fitted by arc length (with the pause when the fit
// does not settle), boundary-condition lookups, and spline side walls in the evaluator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/domain/domain.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/mrvntls.h"
#include "engine/expr/bcvector.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/tree_build.h"
#include "engine/expr/basisinfo.h"
#include "tests/engine/domain/domain_build.h"

namespace {

// Checks the parts of a domain that need a problem record behind it: fitting a spline through
// joints, finding boundary conditions by tag, and evaluating the surface and gradient of side
// walls. Spline tests create joints, then edges between neighbours, then run the fit, and read any
// pause from the recording frontend. Wall tests turn a layout edge into expression trees and
// evaluate them at chosen points through the thread's engine. The expected values come from closed
// formulas for lines, circles and ellipses, or from finite differences.
constexpr double kPi = 3.14159265358979323846;

class ProblemDomain : public testing::Test {
 protected:
  ProblemDomain() : rec(std::make_unique<pderec>(&owner, bstring("spline"), bstring("."), 1, false)) {}

  // A spline path through the points: joints, one edge per pair, then the fit.
  void spline_path(domain& d, std::initializer_list<dpoint> points) {
    for (const dpoint& p : points) J.push(d.joints.add_joint(p.x, p.y, d.bounds));
    // The lists are read from 1, so n points give n - 1 edges and E[k] runs from J[k] to J[k + 1].
    for (int i = 1; i < J.length(); ++i) E.push(d.edges.new_edge(J[i], J[i + 1]));
    d.make_spline_edges(J, E);
  }

  // Members are destroyed in reverse order, so rec goes before the owner it was given. A domain
  // local to a test body goes before both.
  test_owner owner;
  RecordingFrontend frontend;
  std::unique_ptr<pderec> rec;
  lvector J, E;
};

TEST_F(ProblemDomain, CollinearPointsGiveAStraightSpline) {
  domain d(rec.get());
  spline_path(d, {{0, 0}, {1, 0}, {3, 0}});
  EXPECT_EQ(d.joints(J[1]).kind, plain_joint);
  // Only the interior joint becomes a spline joint; the two ends of the path stay plain.
  EXPECT_EQ(d.joints(J[2]).kind, spline_joint);
  EXPECT_EQ(d.joints(J[3]).kind, plain_joint);
  for (int k = 1; k <= 2; ++k) {
    const edgerec& e = d.edges(E[k]);
    EXPECT_EQ(e.type, cubic_curve);
    EXPECT_EQ(e.spline.M0.x, 0);
    EXPECT_EQ(e.spline.M0.y, 0);
    EXPECT_EQ(e.spline.M1.y, 0);
    // A straight segment has no finite radius, and 1e37 is returned in its place.
    EXPECT_EQ(spline_radius(e.spline, {0.5, 1}), 1e37);
  }
  EXPECT_DOUBLE_EQ(d.edges(E[1]).length, 1);
  EXPECT_NEAR(d.edges(E[2]).length, 2, 1e-12);
  EXPECT_TRUE(frontend.messages.empty());
}

TEST_F(ProblemDomain, SplineSegmentsFollowTheCurveThroughThePoints) {
  domain d(rec.get());
  std::vector<dpoint> on_circle;
  // Seven points 15 degrees apart cover the quarter circle from (1,0) to (0,1).
  for (int i = 0; i <= 6; ++i) on_circle.push_back({std::cos(i * kPi / 12), std::sin(i * kPi / 12)});
  for (const dpoint& p : on_circle) J.push(d.joints.add_joint(p.x, p.y, d.bounds));
  for (int i = 1; i < J.length(); ++i) E.push(d.edges.new_edge(J[i], J[i + 1]));
  d.make_spline_edges(J, E);
  double total = 0;
  for (int k = 1; k <= E.length(); ++k) {
    const edgerec& e = d.edges(E[k]);
    total += e.length;
    // Each segment joins its two joints and stays near the circle.
    dpoint end = spline_point(e.spline, e.length);
    // on_circle counts from 0 but E from 1, so on_circle[k] is the far end of segment k.
    EXPECT_NEAR(end.x, on_circle[k].x, 1e-12);
    dpoint mid = spline_point(e.spline, e.length / 2);
    EXPECT_NEAR(mid.magnitude(), 1, 5e-3);
    EXPECT_GT(e.box.xmax, e.box.xmin);
  }
  // The segment lengths together must match a quarter of the unit circle, pi / 2. The tolerance is
  // loose because a cubic only approximates the arc.
  EXPECT_NEAR(total, kPi / 2, 2e-3);
  EXPECT_TRUE(frontend.messages.empty());
}

TEST_F(ProblemDomain, AFitThatDoesNotSettlePausesOnce) {
  domain d(rec.get());
  spline_path(d, {{-0.109, 0.290}, {-0.317, 0.688}, {0.257, -0.600}, {-0.238, 0.047}, {0.351, -0.437}, {0.507, 0.403}});
  // The points double back sharply, which keeps the lengths from settling. The size is asserted
  // because the next lines read the first message.
  ASSERT_EQ(frontend.messages.size(), 1u);
  EXPECT_EQ(frontend.messages[0].kind, "pause");
  EXPECT_EQ(frontend.messages[0].text, "Build_Spline Can't Converge on Length");
  // Continue keeps the last values: every segment is made.
  for (int e = 1; e <= d.edges.used; ++e) EXPECT_EQ(d.edges(e).type, cubic_curve);
}

TEST_F(ProblemDomain, RepeatedSplinePointsAreRefused) {
  domain d(rec.get());
  // With induction on, the repeated point would merge into joint 2. Off, it becomes a separate
  // joint at zero distance, which is the case to refuse.
  d.feature_induction = 0;
  for (double x : {0.0, 1.0, 1.0}) J.push(d.joints.add_joint(x, 0, d.bounds));
  for (int i = 1; i < J.length(); ++i) E.push(d.edges.new_edge(J[i], J[i + 1]));
  rt_exception x = raised([&] { d.make_spline_edges(J, E); });
  EXPECT_EQ(x.kind, 100);
  EXPECT_STREQ(x.text(), "Spline points must be distinct");
  // The first pair is valid on its own, yet its edge is still a line: the refusal comes before any
  // edge is converted.
  EXPECT_EQ(d.edges(1).type, line_curve);
}

TEST_F(ProblemDomain, BoundaryConditionIndicesComeFromTheTagOfTheEntity) {
  domain d(rec.get());
  bcvector& table = rec->formulas->bc_table;
  nvector tag;
  // One entry per variable, counted from 1: variable 1 has index 0, variable 2 has 3 and variable
  // 3 has 5.
  for (int v : {0, 3, 5}) tag.push(static_cast<uint16_t>(v));
  int t = bcs::add_tag(table, tag);
  ASSERT_GT(t, 0);
  int a = d.joints.new_joint(0, 0), b = d.joints.new_joint(1, 0);
  int e = d.edges.make_line_edge(d.joints, a, b, d.bounds);
  int f = d.faces.new_face(surface_face);
  d.edges(e).BCTAG = t;
  d.joints(b).BCTAG = t;
  d.faces(f).BCTAG = t;
  const formulas& fs = *rec->formulas;
  EXPECT_EQ(d.edge_bcindex(e, 2, fs), 3);
  EXPECT_EQ(d.edge_bcindex(e, 1, fs), 0);
  EXPECT_EQ(d.edge_bcindex(e, 4, fs), 0);  // beyond the tag's variables
  EXPECT_EQ(d.joint_bcindex(a, 3, fs), 0);  // no tag
  EXPECT_EQ(d.joint_bcindex(b, 3, fs), 5);
  EXPECT_EQ(d.face_bcindex(f, 3, fs), 5);
  // Dimension 1 looks up a joint, 2 an edge and 3 a face; outside that range the answer is 0, even
  // though the face passed in has a tag. The edge is asked for variable 2, hence 3 instead of 5.
  const int by_dimension[] = {0, 5, 3, 5, 0};
  for (int dim = 0; dim <= 4; ++dim) {
    d.dimension = static_cast<uint8_t>(dim);
    int entity = dim == 1 ? b : (dim == 2 ? e : f);
    EXPECT_EQ(d.bdry_bcindex(entity, dim == 2 ? 2 : 3, fs), by_dimension[dim]) << dim;
  }
}

// Side walls evaluated at points through the problem's evaluator.
class SideWalls : public ProblemDomain {
 protected:
  SideWalls() {
    rec->preset();
    engine = mrvnTLS::of_thread();
    // The evaluator reads its point through a locator, and the locator needs an element with a
    // basis, so the chain is linked before any test body evaluates.
    engine->elements[0].set_basis(tri3);
    engine->locators[0].set_element(engine->elements[0]);
    engine->evaluators[0].set_locator(&engine->locators[0]);
  }
  // The face of a wall swept by edge e of the layout.
  facerec& wall(int e) {
    facerec& f = L.d.faces(L.d.faces.new_face(sidewall_face));
    // Fills in the face's surface and gradient trees according to the type of the edge.
    mesher3::face_function(f, L.d.edges(e), mod);
    return f;
  }
  double F(const facerec& f, double x, double y) {
    evaluator& ev = engine->evaluators[0];
    ev.cur_loc->point = dpoint3{x, y, 0};
    return ev.eval(f.surface);
  }
  dpoint3 gradient(const facerec& f, double x, double y) {
    evaluator& ev = engine->evaluators[0];
    ev.cur_loc->point = dpoint3{x, y, 0};
    dpoint3 g;
    EXPECT_EQ(ev.eval_vector(g, f.gradient), 1);
    return g;
  }

  mrvnTLS* engine = nullptr;
  // The base fixture is constructed first, so rec already exists when this initializer runs.
  modifier mod{rec.get(), 0, 0};
  db::layout L;
};

TEST_F(SideWalls, AStraightWallIsItsLineEquation) {
  const facerec& f = wall(L.line(L.joint(0, 0), L.joint(1, 0)));
  EXPECT_EQ(f.surface->valueclass, Scalar);
  EXPECT_EQ(f.gradient->valueclass, Vector);
  for (dpoint p : {dpoint{0.3, 2}, dpoint{-4, -1.5}, dpoint{7, 0}}) {
    // The edge runs along +x, so F is positive on its right: at (0.3, 2) it is -2. The points at x
    // = -4 and 7 lie beyond the ends and show that the wall is the whole line.
    EXPECT_DOUBLE_EQ(F(f, p.x, p.y), -p.y);
    dpoint3 g = gradient(f, p.x, p.y);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, -1);
    EXPECT_EQ(g.z, 0);
  }
}

TEST_F(SideWalls, CircularWallsVanishOnTheCircleAndTurnWithTheSweep) {
  const facerec& ccw = wall(L.centre_arc(L.joint(3, 1), L.joint(1, 3), {1, 1}, 0));
  const facerec& cw = wall(L.centre_arc(L.joint(1, -1), L.joint(-1, 1), {1, 1}, 0));
  // The sign of dang tells the sweep direction. Both are asserted first, since the signs expected
  // below depend on them.
  ASSERT_GT(L.d.edges(1).arc.dang, 0);
  ASSERT_LT(L.d.edges(2).arc.dang, 0);
  EXPECT_NEAR(F(ccw, 3, 1), 0, 1e-14);
  EXPECT_NEAR(F(ccw, 1 + std::sqrt(2.0), 1 + std::sqrt(2.0)), 0, 1e-14);
  dpoint3 g = gradient(ccw, 3, 1);
  // The gradient is (x - 1, y - 1), so on the circle its length is the radius 2, not 1.
  EXPECT_DOUBLE_EQ(g.x, 2);
  EXPECT_DOUBLE_EQ(g.y, 0);
  // ((X - 1)^2 + (Y - 1)^2 - 4) / 2, negated for the clockwise sweep.
  for (dpoint p : {dpoint{0, 0}, dpoint{4, -2}}) {
    // At (0,0) this is (1 + 1 - 4) / 2 = -1: negative inside the counterclockwise wall and +1 for
    // the clockwise one.
    double expected = ((p.x - 1) * (p.x - 1) + (p.y - 1) * (p.y - 1) - 4) / 2;
    EXPECT_NEAR(F(ccw, p.x, p.y), expected, 1e-13);
    EXPECT_NEAR(F(cw, p.x, p.y), -expected, 1e-13);
    EXPECT_NEAR(gradient(cw, p.x, p.y).x, -(p.x - 1), 1e-13);
  }
}

TEST_F(SideWalls, EllipticWallsScaleTheirAxes) {
  const facerec& f = wall(L.centre_arc(L.joint(3, -1), L.joint(1, 0), {1, -1}, 0));
  ASSERT_EQ(L.d.edges(1).type, erc_curve);
  ASSERT_EQ(L.d.edges(1).arc.rad[0], 2);
  for (dpoint p : {dpoint{0, 0}, dpoint{3, -1}, dpoint{-2, 5}}) {
    double dx = p.x - 1, dy = p.y + 1;
    // The semi-axes are 2 and 1 about (1,-1). At (0,0), 0.25 * 1 + 1 - 1 = 0.25. Unlike the
    // circular form this one is not halved, so the gradient is (0.5 dx, 2 dy).
    EXPECT_NEAR(F(f, p.x, p.y), 0.25 * dx * dx + dy * dy - 1, 1e-13);
    dpoint3 g = gradient(f, p.x, p.y);
    EXPECT_NEAR(g.x, 0.5 * dx, 1e-13);
    EXPECT_NEAR(g.y, 2 * dy, 1e-13);
  }
}

TEST_F(SideWalls, TiltedEllipticWallsFollowTheirEdge) {
  // Radii 3 and 1.5 about (2, 1), turned by 30 degrees, clockwise.
  double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  // p0 is the end of the short axis and p1 the end of the long one, about (1.25, 2.30) and (4.60,
  // 2.50). Going from the first to the second is a clockwise quarter turn.
  dpoint p0{2 - 1.5 * s, 1 + 1.5 * c}, p1{2 + 3 * c, 1 + 3 * s};
  int e = L.centre_arc(L.joint(p0.x, p0.y), L.joint(p1.x, p1.y), {2, 1}, 30);
  const edgerec& edge = L.d.edges(e);
  ASSERT_EQ(edge.type, erc_curve);
  ASSERT_LT(edge.arc.dang, 0);
  const facerec& f = wall(e);
  for (int k = 0; k <= 10; ++k) {
    dpoint3 q;
    // Walks the edge by arc length in tenths, both ends included, so the wall is compared with the
    // edge's own geometry and not with a second formula.
    edges::move_dist(edge, L.d.joints, edge.length * k / 10, q);
    EXPECT_NEAR(F(f, q.x, q.y), 0, 1e-12) << k;
  }
  // The gradient is F's, and F is positive inside the clockwise wall's ellipse.
  for (dpoint p : {dpoint{2, 1}, dpoint{0, 0}, dpoint{5, 3}, dpoint{-1, 2}}) {
    double h = 1e-6;
    dpoint3 g = gradient(f, p.x, p.y);
    // F is quadratic, so a central difference has no truncation error and the tolerance only has
    // to cover rounding.
    EXPECT_NEAR(g.x, (F(f, p.x + h, p.y) - F(f, p.x - h, p.y)) / (2 * h), 1e-6);
    EXPECT_NEAR(g.y, (F(f, p.x, p.y + h) - F(f, p.x, p.y - h)) / (2 * h), 1e-6);
  }
  EXPECT_GT(F(f, 2, 1), 0);
  EXPECT_LT(F(f, 6, 5), 0);
}

TEST_F(SideWalls, SplineWallsReadTheirSegment) {
  int a = L.joint(0, 0), b = L.joint(2, 0);
  int e = L.d.edges.new_edge(a, b);
  edgerec& edge = L.d.edges(e);
  // The edge is made cubic by hand, without the fit: a straight segment from (0,0) to (2,0) whose
  // length must be set as well.
  edge.type = cubic_curve;
  spline_init(edge.spline, {0, 0}, {2, 0}, {0, 0}, {0, 0}, 2);
  edge.length = 2;
  const facerec& f = wall(e);
  EXPECT_EQ(f.surface->op, cubicf);
  EXPECT_NEAR(F(f, 0.5, 1.5), 1.5, 1e-9);
  EXPECT_NEAR(gradient(f, 0.5, 1.5).y, -1, 1e-12);
}

TEST_F(SideWalls, OtherCurvesHaveNoWall) {
  int a = L.d.joints.new_joint(0, 0, 0), b = L.d.joints.new_joint(0, 0, 1);
  int v = L.d.edges.make_vline_edge(L.d.joints, a, b, L.d.bounds);
  // The face is created here and not through wall(), because the test still needs it after the
  // exception.
  facerec& f = L.d.faces(L.d.faces.new_face(sidewall_face));
  EXPECT_THAT(raised_text([&] { mesher3::face_function(f, L.d.edges(v), mod); }),
              testing::HasSubstr("Illegal Boundary Shape"));
  // The refusal leaves no half-built function on the face.
  EXPECT_EQ(f.surface, nullptr);
  EXPECT_EQ(f.gradient, nullptr);
}

TEST_F(ProblemDomain, SplineWallsEvaluateToTheSignedDistanceAndTheNormal) {
  rec->preset();
  cubic_spec s;
  spline_init(s, {0, 0}, {2, 0}, {0, 0}, {0, 0}, 2);
  tree* f = new tree(cubicf, 0);
  tree* g = new tree(cubicg, 0);
  // Both nodes are built by hand from the same spline, without a face or an edge. The value
  // classes are therefore set by hand too, and s outlives both trees.
  set_spline_node(f, &s);
  set_spline_node(g, &s);
  f->valueclass = Scalar;
  g->valueclass = Vector;
  mrvnTLS* engine = mrvnTLS::of_thread();
  evaluator& ev = engine->evaluators[0];
  element& el = engine->elements[0];
  el.set_basis(tri3);
  engine->locators[0].set_element(el);
  ev.set_locator(&engine->locators[0]);
  ev.cur_loc->point = dpoint3{0.5, 1.5, 0};
  // The value is the signed height over the segment, positive on the left of its direction, while
  // the vector is the unit normal to the right.
  EXPECT_NEAR(ev.eval(f), 1.5, 1e-9);
  dpoint3 n;
  EXPECT_EQ(ev.eval_vector(n, g), 1);
  EXPECT_NEAR(n.x, 0, 1e-12);
  EXPECT_NEAR(n.y, -1, 1e-12);
  ev.cur_loc->point = dpoint3{1, -0.25, 0};
  EXPECT_NEAR(ev.eval(f), -0.25, 1e-9);
  // No face owns these trees, so the test releases them itself.
  trees::destruct(f);
  trees::destruct(g);
}

}  // namespace
