// Values at points: the point entries, point expressions, and EVAL at another point of a
// mesh of one triangle, nested EVAL included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval_fixture.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_mesh.h"

using namespace tb;
using testing::HasSubstr;

namespace {

const std::vector<dpoint3> kCell = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};

// A mesh of one straight triangle in region (and compartment) 2, found by its finder.
class triangle_mesh : public recording_mesh {
 public:
  triangle_mesh() : recording_mesh(tri3) {
    int a = new_node(kCell[0], 0), b = new_node(kCell[1], 0), c = new_node(kCell[2], 0);
    new_tri(a, b, c, 2);
  }
};

tree* point(tree* x, tree* y) {
  tree* p = new tree(pointval, 0);
  p->child1 = x;
  p->child2 = y;
  p->child3 = num(0);
  return p;
}
tree* evalat_node(tree* value, tree* where) {
  tree* t = new tree(evalop, 0);
  t->child1 = value;
  t->child2 = where;
  return t;
}

class PointValues : public EvalFixture {
 protected:
  PointValues() {
    rec->mesh = &mesh;
    // u = x + 2 y at the nodes: linear, so every placement interpolates it exactly.
    u = add_variable(0, {0, 2, 4});
  }
  void caller_at(double x, double y) { place(tri3, kCell, lcoords{{1 - x / 2 - y / 2, x / 2, y / 2, 0}}); }

  triangle_mesh mesh;
  int u = 0;
  bstring un{"u"};
};

}  // namespace

TEST_F(PointValues, PointEntriesMoveThePointAndKeepTheCell) {
  owned sum(add(coord(1), coord(2)));
  free_point(5, 5);
  ev->cur_loc->point.z = 7;
  EXPECT_EQ(ev->value_at2(sum.t, dpoint{1, 2}), 3);
  EXPECT_EQ(ev->cur_loc->point.z, 0);
  EXPECT_EQ(ev->root, nullptr);
  owned field(var(un, u));
  CaptureLog log;
  EXPECT_THAT(raised_text([&] { ev->value_at3(field.t, dpoint3{1, 1, 0}); }),
              HasSubstr("A Scalar Evaluation has encountered\na Field value with no Location Specified"));
  EXPECT_EQ(ev->value_at_node(sum.t, dpoint3{1, 1, 1}, 3), 2);
  EXPECT_EQ(ev->cur_elem->region, 3);

  dpoint3 p;
  owned pt(point(num(4), num(5)));
  ev->eval_point(p, pt.t, 1);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(p.y, 0);
  ev->eval_point(p, pt.t, 2);
  EXPECT_EQ(p.y, 5);
  EXPECT_THAT(raised_text([&] { ev->eval_point(p, sum.t, 2); }), HasSubstr("Coordinate Point Expected"));
}

TEST_F(PointValues, EvalFindsTheCellOfAPointGivenAtTheCallersPoint) {
  caller_at(1, 0.5);
  // EVAL(u, (X/2, 0.5)) at x = 1: the point (0.5, 0.5), where u = 1.5.
  owned t(evalat_node(var(un, u), point(op2(divop, coord(1), num(2)), num(0.5))));
  EXPECT_DOUBLE_EQ(ev->eval(t.t), 1.5);
  EXPECT_EQ(engine->elements[3].region, 2);
  EXPECT_DOUBLE_EQ(ev->cur_loc->point.x, 1);
  owned here(var(un, u));
  EXPECT_DOUBLE_EQ(ev->eval(here.t), 2.0);
}

TEST_F(PointValues, EvalAtAPointInNoCellIsAnErrorNamingThePoint) {
  caller_at(1, 0.5);
  owned t(evalat_node(var(un, u), point(num(3), num(3))));
  CaptureLog log;
  std::string text = raised_text([&] { ev->eval(t.t); });
  EXPECT_THAT(text, HasSubstr("EVAL Point (3, 3, 0)"));
}

TEST_F(PointValues, NestedEvalKeepsTheOuterPointForTheRestOfTheOuterExpression) {
  caller_at(1, 0.5);
  // EVAL(EVAL(u, (Y, 1.5)) + u, (0.5, 0.25)): the inner point (0.25, 1.5) gives u = 3.25,
  // the outer u at (0.5, 0.25) is 1, together 4.25.
  tree* inner = evalat_node(var(un, u), point(coord(2), num(1.5)));
  owned t(evalat_node(add(inner, var(un, u)), point(num(0.5), num(0.25))));
  EXPECT_DOUBLE_EQ(ev->eval(t.t), 4.25);
  // The caller's own point is untouched.
  owned here(var(un, u));
  EXPECT_DOUBLE_EQ(ev->eval(here.t), 2.0);
}

TEST_F(PointValues, EvalSeesTheCallersTime) {
  caller_at(1, 0.5);
  ev->time = 3.5;
  owned t(evalat_node(new tree(4), point(num(0.5), num(0.5))));
  EXPECT_EQ(ev->eval(t.t), 3.5);
}
