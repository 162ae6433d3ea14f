// Steady scripts run through the grid, analysis and solution stages, their nodal
// values compared with the closed form the script was written for, and what the
// driver shows and solves per grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "engine/solve/cgsolve.h"
#include "engine/solve/steady_display.h"
#include "steady_run.h"
#include "support/problem_stand_ins.h"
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

// The largest ITERATE a script can give solves as any other: the solver's last-resort
// bound of four times the limit overflowed an int.
TEST_F(SteadyRun, TheLargestIterationLimitSolvesAsAnyOther) {
  auto rec = solve(
      "TITLE 'Poisson'\nSELECT ERRLIM = 1e-4\n  ITERATE = 2147483647\nVARIABLES\n  u\nEQUATIONS\n"
      "  div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0,0)\n"
      "    VALUE(u) = 0\n    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n");
  ASSERT_GT(rec->mesh->node_count(), 0);
  EXPECT_LE(worst_plate_error(*rec), 1e-4 / 16);
}

// Four workers give every bit of one, run after run: the same grids and the same
// solution, every cell pass on the pool however small.
TEST_F(SteadyRun, FourWorkersGiveEveryBitOfOne) {
  const std::string script =
      "TITLE 'bits'\nSELECT ERRLIM = 1e-4\nVARIABLES\n  u\nEQUATIONS\n  div((1 + u^2)*grad(u)) + 4 + x = 0\n"
      "BOUNDARIES\n  REGION 1\n    START(0,0)\n    VALUE(u) = 0\n    LINE TO (1,0)\n    NATURAL(u) = -u^2\n"
      "    LINE TO (1,1)\n    VALUE(u) = 0\n    LINE TO (0,1) TO CLOSE\nEND\n";
  auto bits = [&](pdeowner* owner) {
    auto rec = solve(script, owner, [](compmesh& m) { m.problem->pool_least_cells = 0; });
    std::vector<uint64_t> out{static_cast<uint64_t>(rec->grid), std::bit_cast<uint64_t>(rec->rms_error)};
    const compmesh& m = mesh_of(*rec);
    for (int k = 1; k <= m.NODES; ++k) {
      out.push_back(std::bit_cast<uint64_t>(m.POS[k].x));
      out.push_back(std::bit_cast<uint64_t>(rec->solution[1][k]));
    }
    return out;
  };
  const std::vector<uint64_t> alone = bits(nullptr);
  ASSERT_GE(alone[0], 2u);
  for (int run = 1; run <= 2; ++run) {
    pool_owner four(4);
    const std::vector<uint64_t> shared = bits(&four);
    ASSERT_EQ(shared.size(), alone.size()) << "run " << run;
    size_t at = 0;
    while (at < alone.size() && shared[at] == alone[at]) ++at;
    EXPECT_EQ(at, alone.size()) << "run " << run << ": first difference at word " << at;
  }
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

// The run starts its status plots over: two convergence traces down to ERRLIM x OVERSHOOT
// for the run and again for each solve, and the error plot with ERRLIM as its target line
// and a third trace only for FRONT or RESOLVE items; the mesh builder's node plot has two.
TEST_F(SteadyRun, StatusPlotsStartOverWithTheirTracesLimitsAndTarget) {
  struct {
    const char* extra;
    int error_traces;
  } cases[] = {{"", 2}, {"RESOLVE (u)\n", 3}};
  for (const auto& c : cases) {
    recording_panel panel;
    test_owner owner;
    owner.panel = &panel;
    auto rec = solve(std::string("TITLE 'Poisson'\nSELECT\n  errlim = 1e-3\n  overshoot = 1e-4\n  regrid = off\n"
                                 "VARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\n") +
                         c.extra +
                         "BOUNDARIES\n  REGION 1\n    START(0,0)\n    VALUE(u) = 0\n"
                         "    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n",
                     &owner);
    SCOPED_TRACE(c.extra);
    const auto& conv = panel.status[SidePanel::conv_plot].restarts;
    ASSERT_GE(conv.size(), 2u);
    for (const auto& r : conv) {
      EXPECT_EQ(r.traces, 2);
      EXPECT_DOUBLE_EQ(r.ymin, 1e-7);
    }
    const auto& error = panel.status[SidePanel::error_plot].restarts;
    ASSERT_EQ(error.size(), 1u);
    EXPECT_EQ(error[0].traces, c.error_traces);
    EXPECT_DOUBLE_EQ(error[0].ymin, 1e-7);
    EXPECT_DOUBLE_EQ(error[0].target, 1e-3);
    const auto& nodes = panel.status[SidePanel::nodes_plot].restarts;
    ASSERT_GE(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].traces, 2);
  }
}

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


// Nodes a regrid put on a side with a prescribed value kept what the old cells
// interpolate there: the values were put in by the last grid's tables, and the value
// rows keep what the solution holds. Linear cells missed sin(3x) by up to 5e-3, so
// their error stayed above 4e-3 however fine the grid (quadratic ones by 6e-5).
TEST_F(SteadyRun, NodesARegridPutsOnAValueSideHoldTheSidesValue) {
  for (const char* order : {"1", "2"}) {
    SCOPED_TRACE(order);
    int first_grid_nodes = 0;
    auto on_side = [](const compmesh& m, int k) { return std::fabs(m.POS[k].y) < 1e-12; };
    auto rec = solve(std::string("TITLE 'side values'\nSELECT\n  order = ") + order +
                         "\n  errlim = 1e-4\n  gridlimit = 2\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\n"
                         "BOUNDARIES\n  REGION 1\n    START(0,0)\n    VALUE(u) = sin(3*x)\n    LINE TO (1,0)\n"
                         "    VALUE(u) = 0\n    LINE TO (1,1) TO (0,1) TO CLOSE\nEND\n",
                     nullptr, [&](compmesh& m) {
                       for (int k = 1; k <= m.NODES; ++k) first_grid_nodes += on_side(m, k);
                     });
    ASSERT_EQ(rec->grid, 2);
    const compmesh& m = mesh_of(*rec);
    int nodes = 0;
    double worst = 0;
    for (int k = 1; k <= m.NODES; ++k) {
      if (!on_side(m, k)) continue;
      ++nodes;
      worst = std::max(worst, std::fabs(rec->solution[1][k] - std::sin(3 * m.POS[k].x)));
    }
    EXPECT_GT(nodes, first_grid_nodes);
    EXPECT_LT(worst, 1e-12);
  }
}
}  // namespace

namespace {

// What each linear solve of a run was given, and the solution it started from.
struct solve_seen {
  int grid;
  double tolerance;
  int limit;
  int size;
  bool from_zero;
  double carried;    // largest change of a node's value since the grid before was solved
  double new_nodes;  // largest distance of a new node's value from the closed form
};
std::vector<solve_seen> solves_seen;
std::vector<double> last_grid;  // the solution as the last grid left it

double plate(double x, double y) { return x * (1 - x) * y * (1 - y); }

bool seen_solve(pderec* p, SparseMx& A, dvector& x, dvector& b) {
  const compmesh& m = mesh_of(*p);
  solve_seen s{p->grid, p->solver.rel_tol, p->solver.max_iterations, b.length(), true, 0, 0};
  for (int i = 1; i <= x.length(); ++i) s.from_zero = s.from_zero && x[i] == 0;
  const dvector& u = p->solution[1];
  for (int k = 1; k <= m.NODES; ++k) {
    if (k <= static_cast<int>(last_grid.size())) s.carried = std::max(s.carried, std::fabs(u[k] - last_grid[k - 1]));
    else s.new_nodes = std::max(s.new_nodes, std::fabs(u[k] - plate(m.POS[k].x, m.POS[k].y)));
  }
  solves_seen.push_back(s);
  return p->solver.cg(A, x, b);
}

// The monitors of a grid are shown once its groups are solved.
class grid_ends : public steady_display {
 public:
  void show_monitors(pderec* p, int interval) override {
    if (interval == 0) last_grid.assign(p->solution[1].buf + 1, p->solution[1].buf + 1 + mesh_of(*p).NODES);
  }
};

// Each grid solves for the correction of the solution carried onto it, from zero, to
// OVERSHOOT x XERRLIM; the first grid's solve takes ten times that and a quarter of the
// iterations, whose limit is chosen once from the first system. With LINUPDATE 1 every
// grid solves once.
TEST_F(SteadyRun, EachGridSolvesFromTheSolutionCarriedOntoItToTheLimitsTolerance) {
  solves_seen.clear();
  last_grid.clear();
  grid_ends ends;
  steady_display* before = set_display(&ends);
  const cgsolve::linear_solve solver = cgsolve::set_linear_solve(seen_solve);
  auto rec = solve(
      "TITLE 'Poisson'\nSELECT\n  errlim = 1e-4\n  linupdate = 1\nVARIABLES\n  u\nEQUATIONS\n"
      "  div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0,0)\n"
      "    VALUE(u) = 0\n    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n");
  cgsolve::set_linear_solve(solver);
  set_display(before);
  ASSERT_GE(rec->grid, 3);
  ASSERT_EQ(static_cast<int>(solves_seen.size()), rec->grid);
  const double tol = 0.0005 * 1e-4;
  const int limit = static_cast<int>(std::sqrt(static_cast<double>(solves_seen[0].size))) + 1000;
  EXPECT_EQ(rec->ITERATE, limit);
  for (const solve_seen& s : solves_seen) {
    SCOPED_TRACE(s.grid);
    EXPECT_EQ(s.grid, &s - solves_seen.data() + 1);
    EXPECT_DOUBLE_EQ(s.tolerance, s.grid == 1 ? 10 * tol : tol);
    EXPECT_EQ(s.limit, s.grid == 1 ? limit / 4 : limit);
    EXPECT_TRUE(s.from_zero);
    if (s.grid == 1) continue;
    // The nodes of the grid before keep their values, the new ones take the values
    // interpolated there: near the answer (largest 1/16), not zero.
    EXPECT_LE(s.carried, 1e-12);
    EXPECT_LE(s.new_nodes, 1e-4);
  }
}

}  // namespace
