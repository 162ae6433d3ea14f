// Steady scripts run through the grid, analysis and solution stages, their nodal
// values compared with the closed form the script was written for, and what the
// driver shows per grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/solve/steady_display.h"
#include "steady_run.h"
#include "support/test_source.h"

namespace {

// The largest nodal distance of u from the plate's closed form x(1-x)y(1-y).
double worst_plate_error(const pderec& rec) {
  const compmesh& m = *dynamic_cast<compmesh*>(rec.mesh);
  double worst = 0;
  for (int k = 1; k <= m.NODES; ++k) {
    const double x = m.POS[k].x, y = m.POS[k].y;
    worst = std::max(worst, std::fabs(rec.solution[1][k] - x * (1 - x) * y * (1 - y)));
  }
  return worst;
}

TEST_F(SteadyRun, PoissonOnTheUnitSquareMatchesItsClosedForm) {
  auto rec = solve(
      "TITLE 'Poisson'\nSELECT ERRLIM = 1e-4\nVARIABLES\n  u\nEQUATIONS\n"
      "  div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0,0)\n"
      "    VALUE(u) = 0\n    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n");
  ASSERT_GT(rec->mesh->node_count(), 0);
  const double worst = worst_plate_error(*rec);
  // ERRLIM times the range of the answer (1/16).
  EXPECT_LE(worst, 1e-4 / 16);
  // The first grid is too coarse for ERRLIM 1e-4: the error refines it.
  EXPECT_GE(rec->grid, 2);
  EXPECT_LE(rec->rms_error, 1e-4);
}

// A loose ERRLIM on a fine fixed grid stops the first linear solve while its
// iterate is still worse than none: the solve starts again with a tighter
// tolerance instead of ending in "Solver Failed".
TEST_F(SteadyRun, ALooseErrorLimitOnAFineGridStillSolves) {
  auto rec = solve(
      "TITLE 'Poisson'\nSELECT\n  ngrid = 100\n  regrid = off\n  errlim = 1\nVARIABLES\n  u\nEQUATIONS\n"
      "  div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0,0)\n"
      "    VALUE(u) = 0\n    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n");
  ASSERT_GT(rec->mesh->node_count(), 0);
  const double worst = worst_plate_error(*rec);
  // Within the answer's range (1/16), as ERRLIM 1 asks.
  EXPECT_LE(worst, 1.0 / 16);
}

}  // namespace

namespace {

// Records what the driver shows through plot production.
class recording_display : public steady_display {
 public:
  void show_monitors(pderec* p, int interval) override {
    if (interval == 0) shown.push_back("monitors " + std::to_string(p->grid));
  }
  void redo_status(pderec* p) override { shown.push_back("status " + std::to_string(p->grid)); }
  std::vector<std::string> shown;
};

TEST_F(SteadyRun, MonitorsOncePerGridAndTheStatusRedrawnAfterEachRefinement) {
  recording_display plots;
  steady_display* before = set_display(&plots);
  auto rec = solve(read_test_source("../examples/poisson_square.pde"));
  set_display(before);
  ASSERT_GE(rec->grid, 2);
  std::vector<std::string> expected;
  for (int g = 1; g <= rec->grid; ++g) {
    expected.push_back("monitors " + std::to_string(g));
    if (g < rec->grid) expected.push_back("status " + std::to_string(g));
  }
  EXPECT_EQ(plots.shown, expected);
}

}  // namespace

namespace {

TEST_F(SteadyRun, AResidualThatIsNotFiniteEndsTheRun) {
  // Linear and nonlinear groups alike: not "Solver Failed.", not "Singular Matrix" from
  // the error factors of an overflowing coefficient, not a grid line.
  for (const char* source : {"1e300*1e300*x", "1e300*1e300*u^2", "1e300*1e300*u + 1"}) {
    SCOPED_TRACE(source);
    must_succeed = false;
    solve(std::string("COORDINATES cartesian1\nVARIABLES u\nEQUATIONS\n  u: dxx(u) + ") + source +
          " = 0\nBOUNDARIES\n  REGION 1 START(0) POINT VALUE(u) = 0 LINE TO (1) POINT VALUE(u) = 0\nEND\n");
    ASSERT_NE(failure.text(), nullptr);
    EXPECT_NE(std::string(failure.text()).find("Solution is not finite"), std::string::npos) << failure.text();
  }
}

}  // namespace
