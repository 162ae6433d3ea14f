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
#include "engine/expr/mrvntls.h"
#include "engine/record/bcvector.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/tree_build.h"
#include "engine/fem/basisinfo.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class ProblemDomain : public testing::Test {
 protected:
  ProblemDomain() : rec(std::make_unique<pderec>(&owner, bstring("spline"), bstring("."), 1, false)) {}

  // A spline path through the points: joints, one edge per pair, then the fit.
  void spline_path(domain& d, std::initializer_list<dpoint> points) {
    for (const dpoint& p : points) J.push(d.joints.add_joint(p.x, p.y, d.bounds));
    for (int i = 1; i < J.length(); ++i) E.push(d.edges.new_edge(J[i], J[i + 1]));
    d.make_spline_edges(J, E);
  }

  test_owner owner;
  RecordingFrontend frontend;
  std::unique_ptr<pderec> rec;
  lvector J, E;
};

TEST_F(ProblemDomain, CollinearPointsGiveAStraightSpline) {
  domain d(rec.get());
  spline_path(d, {{0, 0}, {1, 0}, {3, 0}});
  EXPECT_EQ(d.joints(J[1]).kind, plain_joint);
  EXPECT_EQ(d.joints(J[2]).kind, spline_joint);
  EXPECT_EQ(d.joints(J[3]).kind, plain_joint);
  for (int k = 1; k <= 2; ++k) {
    const edgerec& e = d.edges(E[k]);
    EXPECT_EQ(e.type, cubic_curve);
    EXPECT_EQ(e.spline.M0.x, 0);
    EXPECT_EQ(e.spline.M0.y, 0);
    EXPECT_EQ(e.spline.M1.y, 0);
    EXPECT_EQ(spline_radius(e.spline, {0.5, 1}), 1e37);
  }
  EXPECT_DOUBLE_EQ(d.edges(E[1]).length, 1);
  EXPECT_NEAR(d.edges(E[2]).length, 2, 1e-12);
  EXPECT_TRUE(frontend.messages.empty());
}

TEST_F(ProblemDomain, SplineSegmentsFollowTheCurveThroughThePoints) {
  domain d(rec.get());
  std::vector<dpoint> on_circle;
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
    EXPECT_NEAR(end.x, on_circle[k].x, 1e-12);
    dpoint mid = spline_point(e.spline, e.length / 2);
    EXPECT_NEAR(mid.magnitude(), 1, 5e-3);
    EXPECT_GT(e.box.xmax, e.box.xmin);
  }
  EXPECT_NEAR(total, kPi / 2, 2e-3);
  EXPECT_TRUE(frontend.messages.empty());
}

TEST_F(ProblemDomain, AFitThatDoesNotSettlePausesOnce) {
  domain d(rec.get());
  spline_path(d, {{-0.109, 0.290}, {-0.317, 0.688}, {0.257, -0.600}, {-0.238, 0.047}, {0.351, -0.437}, {0.507, 0.403}});
  ASSERT_EQ(frontend.messages.size(), 1u);
  EXPECT_EQ(frontend.messages[0].kind, "pause");
  EXPECT_EQ(frontend.messages[0].text, "Build_Spline Can't Converge on Length");
  // Continue keeps the last values: every segment is made.
  for (int e = 1; e <= d.edges.used; ++e) EXPECT_EQ(d.edges(e).type, cubic_curve);
}

TEST_F(ProblemDomain, RepeatedSplinePointsAreRefused) {
  domain d(rec.get());
  d.feature_induction = 0;
  for (double x : {0.0, 1.0, 1.0}) J.push(d.joints.add_joint(x, 0, d.bounds));
  for (int i = 1; i < J.length(); ++i) E.push(d.edges.new_edge(J[i], J[i + 1]));
  rt_exception x = raised([&] { d.make_spline_edges(J, E); });
  EXPECT_EQ(x.kind, 100);
  EXPECT_STREQ(x.text(), "Spline points must be distinct");
  EXPECT_EQ(d.edges(1).type, line_curve);
}

TEST_F(ProblemDomain, BoundaryConditionIndicesComeFromTheTagOfTheEntity) {
  domain d(rec.get());
  bcvector& table = rec->formulas->bc_table;
  nvector tag;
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
  const int by_dimension[] = {0, 5, 3, 5, 0};
  for (int dim = 0; dim <= 4; ++dim) {
    d.dimension = static_cast<uint8_t>(dim);
    int entity = dim == 1 ? b : (dim == 2 ? e : f);
    EXPECT_EQ(d.bdry_bcindex(entity, dim == 2 ? 2 : 3, fs), by_dimension[dim]) << dim;
  }
}

TEST_F(ProblemDomain, SplineWallsEvaluateToTheSignedDistanceAndTheNormal) {
  rec->preset();
  cubic_spec s;
  spline_init(s, {0, 0}, {2, 0}, {0, 0}, {0, 0}, 2);
  tree* f = new tree(cubicf, 0);
  tree* g = new tree(cubicg, 0);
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
  EXPECT_NEAR(ev.eval(f), 1.5, 1e-9);
  dpoint3 n;
  EXPECT_EQ(ev.eval_vector(n, g), 1);
  EXPECT_NEAR(n.x, 0, 1e-12);
  EXPECT_NEAR(n.y, -1, 1e-12);
  ev.cur_loc->point = dpoint3{1, -0.25, 0};
  EXPECT_NEAR(ev.eval(f), -0.25, 1e-9);
  trees::destruct(f);
  trees::destruct(g);
}

}  // namespace
