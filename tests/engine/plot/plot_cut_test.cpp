// Cut planes through tetrahedral meshes of the unit cube built in the test: the plane and
// its axes, the section's area measured in space and in plot coordinates, its nodes on
// the plane and its triangles counter-clockwise, and the plane that is none.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/threadrec.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "support/mesh_builders.h"
#include "support/raised.h"
#include "support/tree_build.h"

namespace {

class PlotCut : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }

  // A problem whose mesh is an n^3 grid of tetrahedra on the unit cube, of basis b.
  void cube(int n, int b) {
    rec = std::make_unique<pderec>(nullptr, bstring("cut"), bstring("/tmp/"), 1, true);
    rec->dimension = 3;
    delete rec->mesh;
    mesh = new compmesh(*rec, tet4, false, false);
    rec->mesh = mesh;
    mesh->domain = rec->domain;
    meshes::tet_grid(*mesh, n, n, n);
    if (b != tet4) meshes::raise(*mesh, b);
    boundsrec& bounds = rec->domain->bounds;
    bounds.BOX = dbox3{{0, 0, 0, 1, 1, 1}};
    bounds.fuzz = 1e-9;
  }

  // A plot on the plane a x + b y + c z + k = 0, drawn at the given density.
  plotbase& plane(double a, double b, double c, double k, int density = 4) {
    g = std::make_unique<plotbase>(rec.get());
    g->init(1, density, 1, textlocator{});
    g->oncutplane = 1;
    g->fullgrid = 0;
    g->cutplanenormal.push(tb::num(a));
    g->cutplanenormal.push(tb::num(b));
    g->cutplanenormal.push(tb::num(c));
    g->cutplanetree = tb::add(tb::add(tb::mul(tb::num(a), tb::coord(1)), tb::mul(tb::num(b), tb::coord(2))),
                              tb::add(tb::mul(tb::num(c), tb::coord(3)), tb::num(k)));
    return *g;
  }

  // The section's area in plot coordinates, with every triangle counter-clockwise.
  static double plot_area(const plotmesh& m) {
    double sum = 0;
    for (int c = 1; c <= m.NCELLS; ++c) {
      const dpoint3 &p = m.POS[m.NODIX(c, 1)], &q = m.POS[m.NODIX(c, 2)], &r = m.POS[m.NODIX(c, 3)];
      const double a = 0.5 * ((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y));
      EXPECT_GT(a, 0) << "cell " << c;
      sum += a;
    }
    return sum;
  }

  std::unique_ptr<pderec> rec;
  compmesh* mesh = nullptr;
  std::unique_ptr<plotbase> g;
};

TEST_F(PlotCut, PlanesAndTheirAxes) {
  cube(1, tet4);
  struct row {
    double a, b, c, k;
    double n[4];  // the normalised coefficients
    int tag;
    double U[3], V[3];
  };
  const row rows[] = {
      {2, 0, 0, -4, {1, 0, 0, -2}, 1, {0, 1, 0}, {0, 0, 1}},
      {0, 1, 0, -3, {0, -1, 0, 3}, 2, {1, 0, 0}, {0, 0, 1}},
      {0, 0, 1, -0.5, {0, 0, 1, -0.5}, 3, {1, 0, 0}, {0, 1, 0}},
  };
  for (const row& r : rows) {
    plotbase& b = plane(r.a, r.b, r.c, r.k);
    b.infer_cutplane();
    EXPECT_EQ(b.normaltag, r.tag);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b.pcoef[i + 1], r.n[i], 1e-15) << r.tag;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(b.pmatrix[i + 1], r.U[i], 1e-15) << r.tag;
      EXPECT_NEAR(b.pmatrix[i + 4], r.V[i], 1e-15) << r.tag;
    }
  }
  // unproject undoes project on an oblique plane.
  plotbase& b = plane(1, 2, -0.5, 0.25);
  b.infer_cutplane();
  for (const dpoint3& p0 : {dpoint3{0.1, 0.2, 0.3}, dpoint3{-1, 4, 2}}) {
    dpoint3 p;
    b.cutplane.project_point(p, p0);
    dpoint q;
    b.project(q, p);
    dpoint3 back;
    b.unproject(back, q);
    EXPECT_NEAR(distance(back, p), 0, 1e-12);
  }
  // Captions from the projection rows.
  rec->coord_names.resize(0);
  for (const char* name : {"X", "Y", "Z"}) rec->coord_names.append(name);
  const double rows2[7] = {0, 1, 0, 0, 0, 0.5, 0.5};
  std::copy(rows2, rows2 + 7, b.pmatrix);
  b.fix_labels();
  EXPECT_STREQ(b.axlabel.c_str(), "X");
  EXPECT_STREQ(b.aylabel.c_str(), "0.5*Y+0.5*Z");
}

TEST_F(PlotCut, SectionsOfTheUnitCube) {
  struct row {
    const char* name;
    int basis;
    double a, b, c, k;
    double area, tol;
  };
  const row rows[] = {
      {"x = 0.3, tet4", tet4, 1, 0, 0, -0.3, 1, 1e-12},
      {"x = 0.3, tet10", tet10, 1, 0, 0, -0.3, 1, 1e-12},
      {"x + y + z = 1.5", tet4, 1, 1, 1, -1.5, 3 * std::sqrt(3.0) / 4, 1e-3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    cube(3, r.basis);
    plotbase& b = plane(r.a, r.b, r.c, r.k);
    ASSERT_EQ(b.validate_plot_mesh(*mesh), 1);
    const plotmesh& m = *b.pmesh;
    dvector one;
    one.resize(m.NODES);
    one.fill(1.0);
    EXPECT_NEAR(m.plot_integrate(one), r.area, r.tol);
    EXPECT_NEAR(plot_area(m), r.area, r.tol);
    const double length = std::sqrt(r.a * r.a + r.b * r.b + r.c * r.c);
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3& p = m.MODELPOS[n];
      EXPECT_NEAR((r.a * p.x + r.b * p.y + r.c * p.z + r.k) / length, 0, 1e-12);
      dpoint q;
      b.project(q, p);
      EXPECT_NEAR(q.x, m.POS[n].x, 1e-12);
      EXPECT_NEAR(q.y, m.POS[n].y, 1e-12);
    }
    for (int c = 1; c <= m.NCELLS; ++c) EXPECT_GT(m.SOURCECELL[c], 0);
  }
}

TEST_F(PlotCut, AFaceInThePlaneGivesOneTriangle) {
  // Grid faces lie on x = 0.5: both tetrahedra beside a face give it, once; those that
  // touch the plane at an edge give nothing.
  cube(2, tet4);
  plotbase& b = plane(1, 0, 0, -0.5);
  b.splittable = 0;
  ASSERT_EQ(b.validate_plot_mesh(*mesh), 1);
  EXPECT_EQ(b.pmesh->NCELLS, 8);
  EXPECT_NEAR(plot_area(*b.pmesh), 1, 1e-12);
}

TEST_F(PlotCut, GeometryGivesBackEveryByteItCounted) {
  cube(2, tet10);
  threadrec* t = thread_record();
  ASSERT_NE(t, nullptr);
  plotbase& b = plane(1, 1, 0, -1);
  // The first validation sets up the problem's plot evaluator for the plane's
  // expressions, which stays; every rebuild after it gives back what it took.
  ASSERT_EQ(b.validate_plot_mesh(*mesh), 1);
  const int64_t before = t->allocated_bytes;
  for (int i = 0; i < 3; ++i) {
    b.pvalid = 0;
    ASSERT_EQ(b.validate_plot_mesh(*mesh), 1);
  }
  b.drop_meshes();
  const int64_t dropped = t->allocated_bytes;
  b.pvalid = 0;
  ASSERT_EQ(b.validate_plot_mesh(*mesh), 1);
  EXPECT_GT(t->allocated_bytes, dropped);
  b.drop_meshes();
  EXPECT_EQ(t->allocated_bytes, dropped);
  EXPECT_LT(dropped, before);
  // The abscissa of a path node by its axis tag; any other tag is refused.
  plotbase p;
  p.pmesh = new plotmesh(lin2, nullptr);
  const int n = p.pmesh->new_node(2.5, 0);
  p.pmesh->MODELPOS[n] = dpoint3{1, 2, 3};
  for (int tag : {0, 1, 2, 3, 9}) {
    p.axistag = tag;
    EXPECT_EQ(p.plot_spot(n, false), tag == 0 || tag == 9 ? 2.5 : tag);
  }
  p.axistag = 4;
  EXPECT_EQ(raised([&] { p.plot_spot(n, false); }).kind, 1);
}

TEST_F(PlotCut, ANormalThatIsNoneIsRefused) {
  cube(1, tet4);
  for (double bad : {0.0, std::nan("")}) {
    plotbase& b = plane(bad, 0, 0 * bad, 1);
    EXPECT_STREQ(raised([&] { b.validate_plot_mesh(*mesh); }).what(), "Planar Surface Required");
    EXPECT_EQ(b.pvalid, 0);
  }
}

// A point expression, as FROM and TO give one.
tree* point_tree(const dpoint3& p) {
  tree* t = new tree(pointval, 0);
  t->child1 = tb::num(p.x);
  t->child2 = tb::num(p.y);
  t->child3 = tb::num(p.z);
  return t;
}

// Straight paths through the cube: each node's x is its distance from FROM and its place
// lies on the segment, the path runs from where it enters the cube to where it leaves,
// the integral of 1 is the length inside, and a field's values are those at the places.
TEST_F(PlotCut, StraightPathsThroughTheCube) {
  struct row {
    const char* name;
    dpoint3 from, to;
    double first, last;  // fractions of the segment where the path starts and ends
  };
  const row rows[] = {
      {"across", {-0.5, 0.2, 0.3}, {1.5, 0.6, 0.9}, 0.25, 0.75},
      {"starts inside", {0.2, 0.3, 0.4}, {0.8, 0.7, 0.5}, 0, 1},
      {"ends inside", {0.5, 0.4, -1}, {0.5, 0.4, 0.5}, 2.0 / 3, 1},
  };
  auto f = [](const dpoint3& p) { return 1 + p.x + 2 * p.y - 3 * p.z; };
  // The cut mesh as it is, and refined to twenty points along the path.
  for (int density : {0, 20})
    for (int basis : {tet4, tet10})
      for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " basis " << basis << " density " << density);
        cube(4, basis);
        g = std::make_unique<plotbase>(rec.get());
        g->init(1, density, 1, textlocator{});
        g->fromto = 1;
        g->fromtree = point_tree(r.from);
        g->totree = point_tree(r.to);
        ASSERT_EQ(g->validate_1dplot_mesh(*mesh), 1);
        const plotmesh& m = *g->pmesh;
        const double L = distance(r.from, r.to);
        const dpoint3 dir = (r.to - r.from) / L;
        for (int n = 1; n <= m.NODES; ++n) {
          const dpoint3& p = m.MODELPOS[n];
          EXPECT_NEAR(m.POS[n].x, distance(p, r.from), 1e-12) << n;
          EXPECT_NEAR(distance(r.from + m.POS[n].x * dir, p), 0, 1e-12) << n;
        }
        EXPECT_NEAR(m.POS[1].x, r.first * L, 1e-12);
        EXPECT_NEAR(m.POS[m.NODES].x, r.last * L, 1e-12);
        // One line cell per crossed cell, none past the end.
        for (int c = 1; c <= m.NCELLS; ++c) EXPECT_GT(m.POS[m.NODIX(c, 2)].x, m.POS[m.NODIX(c, 1)].x) << c;
        dvector one;
        one.resize(m.NODES);
        one.fill(1.0);
        EXPECT_NEAR(m.plot_integrate(one), (r.last - r.first) * L, 1e-12);
        treevector field;
        field.push(tb::add(tb::add(tb::num(1), tb::coord(1)),
                           tb::add(tb::mul(tb::num(2), tb::coord(2)), tb::mul(tb::num(-3), tb::coord(3)))));
        treevector* lists[1] = {&field};
        dvector2 values;
        rangeinfo range;
        ASSERT_EQ(g->build_line_data(values, range, lists, 1), 1);
        for (int n = 1; n <= m.NODES; ++n) EXPECT_NEAR(values[1][n], f(m.MODELPOS[n]), 1e-12) << n;
      }
}

}  // namespace
