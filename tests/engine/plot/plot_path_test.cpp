// Paths of 1-D plots in scripts read and gridded in process: straight segments through
// squares, an L-shape and two materials, the whole of a 1-D mesh, and boundary loops;
// distances, places, pieces, doubled nodes and lengths compared with the geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "baselib/containers/dvector2.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

class PlotPath : public testing::Test {
 protected:
  void SetUp() override {
    quadrature::init_tables();
    basisfun::node_coords();
  }

  void load(const std::string& boundaries, const std::string& plots, const char* coords = "",
            const char* select = "order=1 elevationgrid=20", const char* extrusion = "") {
    rec = std::make_unique<pderec>(nullptr, bstring("path"), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string text = std::string("TITLE 'paths'\n") + coords +
                             "SELECT ngrid=4 " + select + "\nVARIABLES\n  u\nDEFINITIONS\n  k = 1\n"
                             "EQUATIONS\n  u: div(grad(u)) = 0\n" + extrusion + "BOUNDARIES\n" +
                             boundaries + "PLOTS\n" + plots + "\nEND\n";
    const std::string path = folder.write("path.pde", text);
    CaptureLog log;
    const rt_exception error = raised([&] {
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      ASSERT_EQ(control::do_gridgen(&p), control::state_analyze);
      ASSERT_EQ(control::do_analyze(&p), control::state_solve);
    });
    ASSERT_EQ(error.kind, 0) << error.what();
    mesh = dynamic_cast<compmesh*>(p.mesh);
    ASSERT_NE(mesh, nullptr);
    for (int n = 1; n <= mesh->NODES; ++n) p.solution[1][n] = 1 + mesh->POS[n].x - 2 * mesh->POS[n].y;
  }

  plotrec& plot(int i) { return *rec->plots[i]; }
  plotbase& base(int i) { return *rec->plotbases[plot(i).base]; }

  static int count_marks(const plotmesh& m, int mark) {
    int n = 0;
    for (int i = 1; i <= m.NODES; ++i) n += m.PATHMARK[i] == mark;
    return n;
  }

  std::unique_ptr<pderec> rec;
  compmesh* mesh = nullptr;
  RecordingFrontend front_end;
  TempFolder folder;
};

constexpr double kPi = 3.141592653589793;

const char* const kSquare = "  REGION 1\n    START(0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
const char* const kLShape =
    "  REGION 1\n    START(0, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO (1, 2) TO (0, 2) TO CLOSE\n";
const char* const kTwo =
    "  REGION 1\n    START(0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
    "  REGION 2\n    k = 2\n    START(1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE\n";

TEST_F(PlotPath, StraightPathsThroughTwoDimensionalDomains) {
  struct row {
    const char* name;
    const char* boundaries;
    const char* plot;
    double length;  // of the path inside the domain
    int pieces;
    double first, last;  // distances of the first and last node
  };
  const row rows[] = {
      {"across", kSquare, "ELEVATION(u) FROM (-0.5, 0.3) TO (1.5, 0.7)", std::sqrt(1.04), 1, 0.5 * std::sqrt(1.04),
       1.5 * std::sqrt(1.04)},
      {"ends inside", kSquare, "ELEVATION(u) FROM (-1, 0.5) TO (0.6, 0.5)", 0.6, 1, 1, 1.6},
      {"starts inside", kSquare, "ELEVATION(u) FROM (0.2, 0.25) TO (0.7, 0.85)", std::hypot(0.5, 0.6), 1, 0,
       std::hypot(0.5, 0.6)},
      {"across the notch", kLShape, "ELEVATION(u) FROM (0.5, 1.8) TO (1.8, 0.5)", 2 * std::sqrt(0.5), 2, 0,
       1.3 * std::sqrt(2.0)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    load(r.boundaries, r.plot);
    plotbase& g = base(1);
    ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
    const plotmesh& m = *g.pmesh;
    ASSERT_EQ(m.basis, lin2);
    for (int n = 1; n <= m.NODES; ++n) {
      const dpoint3& p = m.MODELPOS[n];
      // x is the distance from FROM, and the node lies on the segment there.
      EXPECT_NEAR(m.POS[n].x, distance(p, g.epoint1), 1e-12);
      EXPECT_NEAR(distance(g.epoint1 + m.POS[n].x * g.edir, p), 0, 1e-12);
    }
    EXPECT_NEAR(m.POS[1].x, r.first, 1e-12);
    EXPECT_NEAR(m.POS[m.NODES].x, r.last, 1e-12);
    EXPECT_EQ(count_marks(m, 2), r.pieces);
    EXPECT_EQ(count_marks(m, 3), r.pieces);
    for (int n = 1; n <= m.NODES; ++n) {
      if (m.PATHMARK[n] >= 2) {
        EXPECT_GT(g.marknodes.find(n), 0) << "node " << n;
      }
    }
    dvector one;
    one.resize(m.NODES);
    one.fill(1.0);
    EXPECT_NEAR(m.plot_integrate(one), r.length, 1e-12);
    // Values along the path are the field at each node's place.
    dvector2 values;
    rangeinfo range;
    treevector* lists[1] = {&plot(1).regiontrees[1]};
    ASSERT_EQ(g.build_line_data(values, range, lists, 1), 1);
    for (int n = 1; n <= m.NODES; ++n) {
      EXPECT_NEAR(values[1][n], 1 + m.MODELPOS[n].x - 2 * m.MODELPOS[n].y, 1e-12) << "node " << n;
    }
  }
}

// Segments between points inside a square and a cube. The walk moves a vertex of the cut
// mesh onto the path at each step; the cut mesh holds only the cells along the path, so
// such a move could draw the cells beside it off the path and end the line short of its
// end (9 of these 80 segments, by up to a thousandth of their length).
TEST_F(PlotPath, ASegmentBetweenInnerPointsRunsItsWholeLength) {
  struct row {
    const char* name;
    const char* coords;
    const char* extrusion;
    int dim;
  };
  const row rows[] = {{"square", "", "", 2},
                      {"cube", "COORDINATES cartesian3\n", "EXTRUSION\n  z = 0, 0.5 + 0.2*x, 1\n", 3}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Ends spread evenly over the inside by fractional parts of multiples of irrationals.
    auto spread = [](int k, double a) { return 0.05 + 0.9 * (k * a - std::floor(k * a)); };
    std::string plots;
    constexpr int kPaths = 40;
    for (int k = 1; k <= kPaths; ++k) {
      const double a[3] = {spread(k, 0.6180339887), spread(k, 0.4142135624), spread(k, 0.7320508076)};
      const double b[3] = {spread(k, 0.2360679775), spread(k, 0.6457513111), spread(k, 0.3166247904)};
      char line[200];
      if (r.dim == 2)
        std::snprintf(line, sizeof line, "ELEVATION(u) FROM (%.4f, %.4f) TO (%.4f, %.4f)\n", a[0], a[1], b[0], b[1]);
      else
        std::snprintf(line, sizeof line, "ELEVATION(u) FROM (%.4f, %.4f, %.4f) TO (%.4f, %.4f, %.4f)\n", a[0], a[1],
                      a[2], b[0], b[1], b[2]);
      plots += line;
    }
    load(kSquare, plots, r.coords, "order=2 elevationgrid=400", r.extrusion);
    for (int k = 1; k <= kPaths; ++k) {
      SCOPED_TRACE(k);
      plotbase& g = base(k);
      ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
      const plotmesh& m = *g.pmesh;
      EXPECT_EQ(count_marks(m, 2), 1);
      EXPECT_NEAR(m.POS[1].x, 0, 1e-12);
      EXPECT_NEAR(m.POS[m.NODES].x, g.eleng, 1e-12);
      EXPECT_NEAR(distance(m.MODELPOS[m.NODES], g.epoint2), 0, 1e-12);
      for (int n = 2; n <= m.NODES; ++n) EXPECT_GE(m.POS[n].x, m.POS[n - 1].x) << "node " << n;
    }
  }
}

TEST_F(PlotPath, AMaterialInterfaceDoublesItsNode) {
  load(kTwo, "ELEVATION(k) FROM (0, 0.5) TO (2, 0.5)");
  plotbase& g = base(1);
  ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
  const plotmesh& m = *g.pmesh;
  dvector2 values;
  rangeinfo range;
  treevector* lists[1] = {&plot(1).regiontrees[1]};
  g.build_line_data(values, range, lists, 1);
  // Two nodes at one distance where the material changes (the walk moves cut-mesh
  // vertices onto the path, so the interface crossing lies near, not at, x = 1).
  int pairs = 0;
  for (int n = 1; n < m.NODES; ++n) {
    if (m.POS[n].x != m.POS[n + 1].x) continue;
    ++pairs;
    EXPECT_NEAR(m.POS[n].x, 1, 0.01);
    EXPECT_EQ(values[1][n], 1);
    EXPECT_EQ(values[1][n + 1], 2);
    EXPECT_GT(g.marknodes.find(n + 1), 0);
  }
  EXPECT_EQ(pairs, 1);
  EXPECT_EQ(range.ymin, 1);
  EXPECT_EQ(range.ymax, 2);
}

TEST_F(PlotPath, TheWholeOfAOneDimensionalMesh) {
  load("  REGION 1\n    START(0) LINE TO (2)\n", "ELEVATION(u)", "COORDINATES cartesian1\n");
  plotbase& g = base(1);
  ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
  const plotmesh& m = *g.pmesh;
  EXPECT_EQ(g.axistag, 1);
  EXPECT_EQ(m.POS[1].x, 0);
  EXPECT_EQ(m.POS[m.NODES].x, 2);
  for (int n = 1; n <= m.NODES; ++n) EXPECT_EQ(m.POS[n].x, m.MODELPOS[n].x);
  dvector one;
  one.resize(m.NODES);
  one.fill(1.0);
  EXPECT_NEAR(m.plot_integrate(one), 2, 1e-12);
}

TEST_F(PlotPath, AOneDimensionalSegmentEndsAtItsEnds) {
  // Inside the mesh, either way along it: the line runs from FROM to TO and no farther.
  load("  REGION 1\n    START(0) LINE TO (2)\n", "ELEVATION(u) FROM (0.3) TO (1.7)\nELEVATION(u) FROM (1.7) TO (0.3)",
       "COORDINATES cartesian1\n");
  const double ends[2][2] = {{0.3, 1.7}, {1.7, 0.3}};
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    plotbase& g = base(k);
    ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
    const plotmesh& m = *g.pmesh;
    EXPECT_NEAR(m.MODELPOS[1].x, ends[k - 1][0], 1e-12);
    EXPECT_NEAR(m.MODELPOS[m.NODES].x, ends[k - 1][1], 1e-12);
    dvector one;
    one.resize(m.NODES);
    one.fill(1.0);
    EXPECT_NEAR(m.plot_integrate(one), 1.4, 1e-12);
  }
}

TEST_F(PlotPath, AContactPointIsAZeroLengthCell) {
  load("  REGION 1\n    START(0) LINE TO (1) POINT CONTACT(u) = 0\n  REGION 2\n    START(1) LINE TO (2)\n",
       "ELEVATION(u)", "COORDINATES cartesian1\n");
  plotbase& g = base(1);
  ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
  const plotmesh& m = *g.pmesh;
  EXPECT_EQ(m.POS[1].x, 0);
  EXPECT_EQ(m.POS[m.NODES].x, 2);
  int zero = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    const int a = m.NODIX(c, 1), b = m.NODIX(c, 2);
    if (m.POS[a].x == m.POS[b].x) {
      ++zero;
      EXPECT_EQ(m.POS[a].x, 1);
    }
  }
  EXPECT_EQ(zero, 1);
}

TEST_F(PlotPath, ZeroLengthPaths) {
  load(kSquare, "ELEVATION(u) FROM (0.5, 0.5) TO (0.5, 0.5)");
  EXPECT_STREQ(raised([&] { base(1).validate_1dplot_mesh(*mesh); }).what(), "ZERO Length Plot Axis");
}

TEST_F(PlotPath, TheNormalOfALoopPointsOutOfItsListedRegion) {
  struct row {
    const char* loop;
    int rightnormal;
  };
  // Counter-clockwise the region lies on the loop's left: the outward normal is the
  // tangent turned right; clockwise it is turned left.
  const row rows[] = {{"(1, 0) TO (1, 1) TO (0, 1)", 1}, {"(0, 1) TO (1, 1) TO (1, 0)", 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.loop);
    load(std::string("  REGION 1\n    START 'outer' (0, 0) LINE TO ") + r.loop + " TO CLOSE\n",
         "ELEVATION(u) ON 'outer' ON REGION 1");
    plotbase& g = base(1);
    ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
    EXPECT_EQ(g.rightnormal, r.rightnormal);
    EXPECT_NEAR(g.pmesh->POS[g.pmesh->NODES].x, 4, 1e-12);
  }
}

TEST_F(PlotPath, OneDimensionalProblemsHaveNoTwoDimensionalPlots) {
  load("  REGION 1\n    START(0) LINE TO (2)\n", "ELEVATION(u)", "COORDINATES cartesian1\n");
  EXPECT_STREQ(raised([&] { base(1).validate_plot_mesh(*mesh); }).what(), "This Plot Form is not supported in 1D");
}

TEST_F(PlotPath, TheOuterLoopOfASquare) {
  load("  REGION 1\n    START 'outer' (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n", "ELEVATION(u) ON 'outer'");
  plotbase& g = base(1);
  ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
  const plotmesh& m = *g.pmesh;
  EXPECT_NEAR(m.POS[m.NODES].x, 4, 1e-12);
  for (int n = 1; n <= m.NODES; ++n) {
    const dpoint3& p = m.MODELPOS[n];
    const double edge = std::min({p.x, p.y, 1 - p.x, 1 - p.y});
    EXPECT_NEAR(edge, 0, 1e-12) << "node " << n;
  }
  // The three corners passed each double their node.
  int corners = 0;
  for (int i = 1; i <= g.endnodes.length(); ++i) {
    const double x = m.POS[g.endnodes[i]].x;
    if (x > 1e-9 && x < 4 - 1e-9) ++corners;
  }
  EXPECT_EQ(corners, 3);
  // A count of 0 or below keeps the mesh's own sides (it once split every cell for ever).
  for (int count : {0, -3}) {
    g.pvalid = 0;
    g.npointx = static_cast<int16_t>(count);
    ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
    EXPECT_NEAR(g.pmesh->POS[g.pmesh->NODES].x, 4, 1e-12);
  }
  // A region list no loop edge borders leaves no side to follow.
  g.pvalid = 0;
  g.OnRegion.push(7);
  EXPECT_STREQ(raised([&] { g.validate_1dplot_mesh(*mesh); }).what(), "No Edges on Requested Elevation");
}

TEST_F(PlotPath, APeriodicEndEndsTheLine) {
  load("  REGION 1\n    START(0) LINE TO (2) POINT PERIODIC(x-2)\n", "ELEVATION(u)", "COORDINATES cartesian1\n");
  plotbase& g = base(1);
  ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
  const plotmesh& m = *g.pmesh;
  // The chain stops at x = 2 instead of going on to the periodic image at x = 0.
  EXPECT_EQ(m.POS[1].x, 0);
  EXPECT_EQ(m.POS[m.NODES].x, 2);
  for (int n = 2; n <= m.NODES; ++n) EXPECT_GT(m.POS[n].x, m.POS[n - 1].x) << n;
  EXPECT_EQ(m.NCELLS, m.NODES - 1);
  EXPECT_EQ(count_marks(m, 2), 1);
  EXPECT_EQ(count_marks(m, 3), 1);
}

// A disc's loop follows the curved sides: refined finer than the mesh, its length lies
// between the sum of the mesh's boundary chords through the side nodes and the circle's.
TEST_F(PlotPath, ADiscLoopLiesBetweenItsChordsAndTheCircle) {
  load("  REGION 1\n    START 'rim' (1, 0) ARC(CENTER=0, 0) ANGLE=360\n", "ELEVATION(u) ON 'rim'", "",
       "order=2 elevationgrid=400");
  plotbase& g = base(1);
  ASSERT_EQ(g.validate_1dplot_mesh(*mesh), 1);
  const plotmesh& m = *g.pmesh;
  for (int n = 1; n <= m.NODES; ++n) EXPECT_NEAR(m.MODELPOS[n].magnitude(), 1, 1e-3) << n;
  std::vector<double> angles;
  for (int n = 1; n <= mesh->NODES; ++n)
    if (std::fabs(mesh->POS[n].magnitude() - 1) < 1e-9) angles.push_back(std::atan2(mesh->POS[n].y, mesh->POS[n].x));
  std::sort(angles.begin(), angles.end());
  ASSERT_GT(angles.size(), 8u);
  double chords = 0;
  for (size_t i = 0; i < angles.size(); ++i) {
    const double step = (i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2 * kPi) - angles[i];
    chords += 2 * std::sin(step / 2);
  }
  const double length = m.POS[m.NODES].x;
  EXPECT_GT(length, chords);
  EXPECT_LE(length, 2 * kPi);
}

}  // namespace
