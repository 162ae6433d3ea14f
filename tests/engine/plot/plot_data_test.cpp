// Plot data of 2-D scripts read and gridded in process: the nodal values of a variable
// set to a polynomial its basis represents exactly, evaluated on the plot meshes of
// whole, zoomed, region and displaced plots and compared with the polynomial itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "baselib/containers/dvector2.h"
#include "baselib/runtime/threadrec.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "engine/expr/tree_utils.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"
#include "support/tree_build.h"

namespace {

using poly = std::function<double(const dpoint3&)>;

// Two regions on [0,2] x [0,1]: the right half is region 2 with its own k.
std::string script(const char* select, const char* plots) {
  // Region 2 is laid over the right half of region 1, with the interface at x = 1. Each region's k
  // equals its number, which lets a test compare k directly with a cell's region.
  return std::string("TITLE 'plots'\nSELECT ngrid=3 contourgrid=8 vectorgrid=6 ") + select +
         "\nVARIABLES\n  u\nDEFINITIONS\n  k = 1\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n"
         "  REGION 1\n    START(0, 0) VALUE(u) = 0 LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
         "  REGION 2\n    k = 2\n    START(1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE\nPLOTS\n" +
         plots + "\nEND\n";
}

// Each test calls load, then validates a plot's mesh, then builds data on it and compares that
// with the polynomial. Validation has to come before pmesh is read or data is built.
class PlotData : public testing::Test {
 protected:
  void SetUp() override {
    quadrature::init_tables();
    basisfun::node_coords();
  }

  // Reads and grids the script, analyses it and sets u to the polynomial at every node.
  void load(const std::string& text, const poly& f) {
    // Replaces the problem of an earlier load and destroys it, so plots, bases and meshes taken
    // from that one must not be used afterwards.
    rec = std::make_unique<pderec>(nullptr, bstring("plots"), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path = folder.write("plots.pde", text);
    CaptureLog log;
    const rt_exception error = raised([&] {
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      // Each stage returns the state that follows it. The sequence stops when the solver would be
      // next, because the nodal values are filled in below instead of being solved for.
      ASSERT_EQ(control::do_gridgen(&p), control::state_analyze);
      ASSERT_EQ(control::do_analyze(&p), control::state_solve);
    });
    ASSERT_EQ(error.kind, 0) << error.what();
    mesh = dynamic_cast<compmesh*>(p.mesh);
    ASSERT_NE(mesh, nullptr);
    // With u as the one variable, solution[1] holds its nodal values. Wherever the basis can
    // represent f, interpolating these values gives f between the nodes too.
    for (int n = 1; n <= mesh->NODES; ++n) p.solution[1][n] = f(mesh->POS[n]);
  }

  plotrec& plot(int i) { return *rec->plots[i]; }
  plotbase& base(int i) { return *rec->plotbases[plot(i).base]; }

  // The place a contour node is evaluated at: its MODELPOS pulled toward the first cell
  // (in cell order) that holds it.
  std::vector<dpoint3> pulled(const plotmesh& m) {
    // One slot more than there are nodes, because node numbers start at 1.
    std::vector<dpoint3> at(m.NODES + 1);
    std::vector<bool> done(m.NODES + 1);
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c)) continue;
      // A simplex has dim + 1 corners, three for a flat cell, and NODIX lists them first. Further
      // nodes of the cell are pulled too but do not enter S.
      const int k = m.dim + 1;
      dpoint3 S{0, 0, 0};
      for (int j = 1; j <= k; ++j) S = S + m.MODELPOS[m.NODIX(c, j)];
      for (int j = 1; j <= m.nodes_per_cell; ++j) {
        const int n = m.NODIX(c, j);
        // A node shared by several cells keeps the pull of the lowest-numbered one, so the order
        // of this loop decides the expected place.
        if (done[n]) continue;
        done[n] = true;
        // The weights add up to 1, which keeps the place inside the cell. For corners (0,0),
        // (1,0), (0,1) the sum S is (1,1), and the node at (0,0) moves to 0.001/1.003, about
        // 0.000997, in both coordinates.
        at[n] = (m.MODELPOS[n] + 0.001 * S) / (1 + 0.001 * k);
      }
    }
    return at;
  }

  std::unique_ptr<pderec> rec;
  // The problem's own mesh, not owned here; valid until the next load.
  compmesh* mesh = nullptr;
  RecordingFrontend front_end;
  TempFolder folder;
};

struct basis_case {
  const char* select;
  int basis;
  poly f;
  // Relative tolerance.
  double tol;
};

// The order=3 row stays quadratic: a full cubic in x and y has ten coefficients, one more than
// tri9 has nodes, so not every cubic could be reproduced.
const basis_case kBases[] = {
    {"order=1", tri3, [](const dpoint3& p) { return 1 + p.x + 2 * p.y; }, 1e-12},
    {"order=2", tri6, [](const dpoint3& p) { return p.x * p.x + p.x * p.y - 0.5 * p.y * p.y; }, 1e-12},
    {"order=3", tri9, [](const dpoint3& p) { return p.x * p.x - 2 * p.x * p.y + 0.25 * p.y * p.y + p.x; }, 1e-12},
};

TEST_F(PlotData, ContourValuesAreTheFieldAtTheirPulledPlaces) {
  for (const basis_case& b : kBases) {
    SCOPED_TRACE(b.select);
    load(script(b.select, "CONTOUR(u)  CONTOUR(u) ZOOM(0.3, 0.2, 0.9, 0.5)  CONTOUR(u) ON REGION 2  CONTOUR(k)"),
         b.f);
    ASSERT_EQ(mesh->basis, b.basis);
    // The field's spread over the mesh scales the tolerances. For order=1, f runs from 1 at (0,0)
    // to 5 at (2,1), so values must agree within 4e-12.
    double lo = 1e300, hi = -1e300;
    for (int n = 1; n <= mesh->NODES; ++n) {
      lo = std::min(lo, b.f(mesh->POS[n]));
      hi = std::max(hi, b.f(mesh->POS[n]));
    }
    // Plots 1 to 3 show u on the whole domain, in a zoom box and on region 2. Plot 4 shows k and
    // is checked separately below.
    for (int i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      plotbase& g = base(i);
      ASSERT_EQ(g.validate_plot_mesh(*mesh), 1);
      const plotmesh& m = *g.pmesh;
      dvector values;
      rangeinfo range;
      ASSERT_EQ(g.build_contour_data(values, range, plot(i).regiontrees[1], false, false), 1);
      ASSERT_EQ(values.length(), m.NODES);
      const std::vector<dpoint3> at = pulled(m);
      double vmin = 1e300, vmax = -1e300;
      for (int n = 1; n <= m.NODES; ++n) {
        EXPECT_NEAR(values[n], b.f(at[n]), b.tol * (hi - lo)) << "node " << n;
        vmin = std::min(vmin, values[n]);
        vmax = std::max(vmax, values[n]);
      }
      EXPECT_EQ(range.ymin, vmin);
      EXPECT_EQ(range.ymax, vmax);
      // The positions of the extremes are those of nodes holding them.
      EXPECT_NEAR(b.f(dpoint3{range.xspan, range.yspan, 0}), vmin, 0.01 * (hi - lo));
      // In this range, xspan and yspan give the place of the minimum, xcentre and ycentre that of
      // the maximum. The margin is 1% of the spread, far wider than for the values themselves.
      EXPECT_NEAR(b.f(dpoint3{range.xcentre, range.ycentre, 0}), vmax, 0.01 * (hi - lo));
      if (i == 2) {
        for (int n = 1; n <= m.NODES; ++n) {
          // ZOOM takes a corner and a size: x runs from 0.3 to 0.3 + 0.9 = 1.2, and y ends at 0.2
          // + 0.5 = 0.7.
          EXPECT_GE(m.POS[n].x, 0.3 - 1e-3);
          EXPECT_LE(m.POS[n].x, 1.2 + 1e-3);
          EXPECT_LE(m.POS[n].y, 0.7 + 1e-3);
        }
      }
      if (i == 3) {
        for (int n = 1; n <= m.NODES; ++n) EXPECT_GE(m.POS[n].x, 1 - 1e-12);
      }
    }
    // The whole-domain plot integrates 1 to the area.
    dvector one;
    one.resize(base(1).pmesh->NODES);
    one.fill(1.0);
    EXPECT_NEAR(base(1).pmesh->plot_integrate(one), 2, 1e-12);
    // A regional parameter takes its own region's value on either side of the interface.
    plotbase& g = base(4);
    ASSERT_EQ(g.validate_plot_mesh(*mesh), 1);
    dvector k;
    rangeinfo range;
    g.build_contour_data(k, range, plot(4).regiontrees[1], false, false);
    const plotmesh& m = *g.pmesh;
    // A node at x = 1 can hold just one value, so this passes only if cells on the two sides of
    // the interface do not share nodes. SOURCECELL leads from the plot cell to the mesh cell whose
    // region is expected.
    for (int c = 1; c <= m.NCELLS; ++c)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(k[m.NODIX(c, j)], mesh->CELLREG[m.SOURCECELL[c]]) << "cell " << c;
    EXPECT_EQ(range.ymin, 1);
    EXPECT_EQ(range.ymax, 2);
  }
}

TEST_F(PlotData, VectorValuesAreTheFieldAtTheirPlaces) {
  for (const basis_case& b : kBases) {
    SCOPED_TRACE(b.select);
    load(script(b.select, "VECTOR(u, 2*u)"), b.f);
    plotbase& g = base(1);
    ASSERT_EQ(g.validate_plot_mesh(*mesh), 1);
    EXPECT_GT(g.samplepts.length(), 0);
    dpointvector v;
    rangeinfo range;
    ASSERT_EQ(g.build_vector_data(v, range, plot(1).regiontrees[1]), 1);
    const plotmesh& m = *g.pmesh;
    // Arrows are compared at MODELPOS itself, without the pull that contour values get. The 1 in
    // the tolerance keeps it from vanishing where f is near zero.
    for (int n = 1; n <= m.NODES; ++n) {
      const double f = b.f(m.MODELPOS[n]);
      EXPECT_NEAR(v[n].x, f, b.tol * (1 + std::fabs(f)));
      EXPECT_NEAR(v[n].y, 2 * f, b.tol * (1 + std::fabs(f)));
    }
    // Not zoomed: square sample cells over a window twice as wide as high.
    EXPECT_NEAR(g.vxspace, 2.0 / 5, 1e-9);
    // With vectorgrid=6 the width of 2 is split into five steps of 0.4. The height of 1 takes the
    // same step instead of five of its own.
    EXPECT_EQ(g.vxspace, g.vyspace);
  }
}

TEST_F(PlotData, DisplacedGridsIntegrateAtTheirProblemPlaces) {
  // The grid expression contains u, so the plotted places in POS depend on the solution, while
  // MODELPOS keeps the places in the problem.
  load(script("order=1", "CONTOUR(u) ON GRID(x + 0.1*u, y*y)"), kBases[0].f);
  plotbase& g = base(1);
  ASSERT_EQ(g.validate_plot_mesh(*mesh), 1);
  const plotmesh& m = *g.pmesh;
  bool moved = false;
  for (int n = 1; n <= m.NODES; ++n) {
    const dpoint3& q = m.MODELPOS[n];
    EXPECT_NEAR(m.POS[n].x, q.x + 0.1 * kBases[0].f(q), 1e-12);
    EXPECT_NEAR(m.POS[n].y, q.y * q.y, 1e-12);
    moved = moved || m.POS[n].x != q.x;
  }
  // Also fails for a mesh without nodes, on which the loop above would check nothing.
  EXPECT_TRUE(moved);
  dvector one;
  one.resize(m.NODES);
  one.fill(1.0);
  // The map's Jacobian is 1.1 * 2y, which would give the displaced shape an area of 2.2. Getting 2
  // shows that the integral is taken over the undisplaced domain.
  EXPECT_NEAR(m.plot_integrate(one), 2, 1e-12);
  // Validation keeps the mesh until the geometry is invalidated.
  const plotmesh* kept = g.pmesh;
  EXPECT_EQ(g.validate_plot_mesh(*mesh), 1);
  EXPECT_EQ(g.pmesh, kept);
  plotbase_table::invalidate_ongrids(rec->plotbases);
  EXPECT_EQ(g.pvalid, 0);
}

TEST_F(PlotData, ErrorsInTheSystemsOwnWords) {
  load(script("order=1", "CONTOUR(u) ZOOM(5, 0, 1, 1)  CONTOUR(u) ZOOM(0, 3, 1, 1)  CONTOUR(u)  VECTOR(u, u)"),
       kBases[0].f);
  // The boxes cover x from 5 to 6 and y from 3 to 4, while the domain ends at x = 2 and y = 1.
  EXPECT_STREQ(raised([&] { base(1).validate_plot_mesh(*mesh); }).what(), "Empty ZOOM Box(X)");
  EXPECT_STREQ(raised([&] { base(2).validate_plot_mesh(*mesh); }).what(), "Empty ZOOM Box(Y)");
  plotbase& g = base(3);
  ASSERT_EQ(g.validate_plot_mesh(*mesh), 1);
  dvector values;
  rangeinfo range;
  // A vector is no contour value.
  treevector vectors;
  tree* v = plot(4).regiontrees[1][1];
  // The list needs as many entries as the plot's own, one per region, so the same tree is pushed
  // repeatedly.
  for (int r = 1; r <= plot(3).regiontrees[1].length(); ++r) vectors.push(v);
  EXPECT_STREQ(raised([&] { g.build_contour_data(values, range, vectors, false, false); }).what(),
               "Invalid Plot Data");
  // Empties the list without destroying its trees: this one still belongs to plot 4.
  vectors.release(false);
  // An expression that fails while it is evaluated is shown, then raised at itself.
  tree* bad = new tree(pointval, 0);
  // Three numbers make a point, which cannot be evaluated as the scalar a contour needs.
  bad->child1 = tb::num(1);
  bad->child2 = tb::num(2);
  bad->child3 = tb::num(3);
  // Borrows the place of a real argument, so the error has a spot in the script to be raised at.
  bad->loc = plot(3).args[1]->loc;
  treevector failing;
  for (int r = 1; r <= plot(3).regiontrees[1].length(); ++r) failing.push(bad);
  {
    CaptureLog log;
    const rt_exception e = raised([&] { g.build_contour_data(values, range, failing, false, false); });
    EXPECT_EQ(e.kind, 100);
    EXPECT_NE(log.text().find("BUILD_CONTOUR_DATA: EXCEPTION EVALUATING"), std::string::npos) << log.text();
  }
  failing.release(false);
  // Destroyed once, by hand, after the list that held it several times has let go of it.
  trees::destruct(bad);
  // A vector whose components are not scalars.
  plotbase& vg = base(4);
  ASSERT_EQ(vg.validate_plot_mesh(*mesh), 1);
  tree* inner = new tree(tb::num(1), tb::num(2), tb::num(0));
  inner->valueclass = Vector;
  // The vector becomes the first component of another vector, so the outer tree passes as vector
  // data and the fault lies in its component.
  tree* outer = new tree(inner, tb::num(1), tb::num(0));
  outer->valueclass = Vector;
  outer->loc = plot(4).args[1]->loc;
  treevector nested;
  for (int r = 1; r <= plot(4).regiontrees[1].length(); ++r) nested.push(outer);
  dpointvector arrows;
  EXPECT_STREQ(raised([&] { vg.build_vector_data(arrows, range, nested); }).what(), "Vector components must be scalar");
  nested.release(false);
  trees::destruct(outer);
}

}  // namespace

// Cut planes through an extruded unit cube: every value is the field at its node's
// place pulled toward its flat cell, in tet4 with a linear field and tet10 with a
// quadratic one.
TEST_F(PlotData, CutPlaneValuesAreTheFieldAtTheirPulledPlaces) {
  struct row {
    const char* order;
    int basis;
    poly f;
  };
  const row rows[] = {
      {"order=1", tet4, [](const dpoint3& p) { return 1 + p.x + 2 * p.y - 3 * p.z; }},
      {"order=2", tet10, [](const dpoint3& p) { return p.x * p.x + p.y * p.z - 0.5 * p.z * p.z + p.x; }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.order);
    // The unit square extruded from z = 0 to 1 gives the unit cube. The first plane is parallel to
    // a face; the second is oblique and passes through the centre.
    load(std::string("TITLE 'cuts'\nCOORDINATES cartesian3\nSELECT ngrid=3 ") + r.order +
             "\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION\n  z = 0, 1\nBOUNDARIES\n"
             "  REGION 1\n    START(0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
             "  CONTOUR(u) ON x = 0.3  CONTOUR(u) ON x + y + z = 1.5\nEND\n",
         r.f);
    ASSERT_EQ(mesh->basis, r.basis);
    // Sets the scale of the tolerance again: the linear field runs from -2 at (0,0,1) to 4 at
    // (1,1,0), which allows 6e-12.
    double lo = 1e300, hi = -1e300;
    for (int n = 1; n <= mesh->NODES; ++n) {
      lo = std::min(lo, r.f(mesh->POS[n]));
      hi = std::max(hi, r.f(mesh->POS[n]));
    }
    for (int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(i);
      plotbase& g = base(i);
      ASSERT_EQ(g.validate_plot_mesh(*mesh), 1);
      const plotmesh& m = *g.pmesh;
      dvector values;
      rangeinfo range;
      ASSERT_EQ(g.build_contour_data(values, range, plot(i).regiontrees[1], false, false), 1);
      // The pull uses the corners of the flat cell, not those of the tetrahedron it was cut from,
      // so the expected places stay in the cutting plane.
      const std::vector<dpoint3> at = pulled(m);
      for (int n = 1; n <= m.NODES; ++n) EXPECT_NEAR(values[n], r.f(at[n]), 1e-12 * (hi - lo)) << "node " << n;
    }
  }
}
