// Moving meshes in the time integrator: the run stage's Newton settings for them, nodes
// carried where their mover's equation takes them, and the physics unchanged by the motion.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/expr/evaluator.h"
#include "support/tree_build.h"
#include "time_fixture.h"

namespace {

// Diffusion of sin(pi x) on the unit interval while the mover pulls the interior nodes
// to the right with the speed 0.5 sin(pi x), which vanishes at both ends.
std::string moving_diffusion(const std::string& select) {
  return "TITLE 'moving diffusion'\nCOORDINATES cartesian1\nSELECT\n" + select +
         "\nVARIABLES\n  u (threshold = 1e-3)\n  xm = MOVE(x)\n"
         "INITIAL VALUES\n  u = sin(pi*x)\n  xm = x\n"
         "EQUATIONS\n  u: dt(u) = dxx(u)\n  xm: dt(xm) = 0.5*sin(pi*x)\n"
         "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\n"
         "TIME 0 TO 0.1\nEND\n";
}

// Where dx/dt = 0.5 sin(pi x) takes x0 in the time t: tan(pi x / 2) grows as exp(pi t / 2).
double carried(double x0, double t) {
  if (x0 <= 0 || x0 >= 1) return x0;
  return 2 / M_PI * std::atan(std::tan(M_PI * x0 / 2) * std::exp(M_PI * t / 2));
}

class MovingMesh : public TimeRun {
 protected:
  // u of the solution at x, by the evaluator placed in the cell that holds it.
  double u_at(double x) {
    pderec& p = *rec;
    evaluator& ev = *p.evals[0];
    ev.locate(*p.elements[0], *p.locators[0], p.mesh);
    ev.values = &p.solution;
    ev.cur_loc->point = dpoint3{x, 0, 0};
    EXPECT_GT(std::abs(mesh().find_cell(*ev.cur_loc, 0.01)), 0);
    bstring name("u");
    tb::owned u(tb::var(name, 1));
    return ev.value(u.t);
  }
};

TEST_F(MovingMesh, AMovingRunSolvesEachStepWithThreeNewtonPassesOnFreshMatrices) {
  struct row {
    const char* select;
    int newton;
    int rematrix;
  };
  // The script's own larger NEWTON stands; speed first leaves the settings alone.
  const row rows[] = {{"  smoothinit = off", 3, 1}, {"  newton = 5", 5, 1}, {"  prefer_speed", -1, -1}};
  for (const row& w : rows) {
    SCOPED_TRACE(w.select);
    pderec& p = prepare(moving_diffusion(w.select));
    ASSERT_EQ(p.MOVING, 1);
    const int newton = p.NEWTON, rematrix = p.REMATRIX;
    ASSERT_EQ(solve(), control::state_final_plots) << message;
    EXPECT_EQ(p.NEWTON, w.newton >= 0 ? w.newton : newton);
    EXPECT_EQ(p.REMATRIX, w.rematrix >= 0 ? w.rematrix : rematrix);
  }
}

TEST_F(MovingMesh, NodesGoWhereTheMoverTakesThemAndTheDiffusionIsUnchanged) {
  pderec& p = prepare(moving_diffusion("  smoothinit = off\n  errlim = 1e-3"));
  std::vector<double> start;
  for (int k = 1; k <= mesh().NODES; ++k) start.push_back(mesh().POS[k].x);
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  ASSERT_NEAR(p.time, 0.1, 1e-12);
  ASSERT_EQ(static_cast<size_t>(mesh().NODES), start.size());
  double moved = 0;
  for (int k = 1; k <= mesh().NODES; ++k) {
    const double x0 = start[static_cast<size_t>(k - 1)];
    EXPECT_NEAR(mesh().POS[k].x, carried(x0, 0.1), 1e-4) << "node " << k << " from " << x0;
    // The mover's values are the node positions themselves.
    EXPECT_EQ(p.solution[2][k], mesh().POS[k].x) << k;
    moved = std::max(moved, mesh().POS[k].x - x0);
  }
  EXPECT_GT(moved, 0.04);
  // The diffusion does not see the mesh move: exp(-pi^2 t) sin(pi x) wherever the nodes are.
  for (double x : {0.25, 0.5, 0.8})
    EXPECT_NEAR(u_at(x), std::exp(-M_PI * M_PI * 0.1) * std::sin(M_PI * x), 2e-3) << "x = " << x;
}

// The square's nodes slide along x with the speed 0.5 sin(pi x) sin(pi y): each keeps its
// y and ends where dx/dt = 0.5 sin(pi x) sin(pi y0) takes it. REGRID is off so that the
// nodes are the ones that started.
TEST_F(MovingMesh, OnTheSquareEachNodeKeepsItsRowAndSlidesWhereTheMoverSays) {
  const std::string script =
      "TITLE 'moving square'\nSELECT\n  errlim = 1e-3\n  smoothinit = off\n  regrid = off\n"
      "VARIABLES\n  u\n  xm = MOVE(x)\nINITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\n  xm = x\n"
      "EQUATIONS\n  u: dt(u) = div(grad(u))\n  xm: dt(xm) = 0.5*sin(pi*x)*sin(pi*y)\n"
      "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO 0.1\nEND\n";
  prepare(script);
  std::vector<dpoint3> start;
  for (int k = 1; k <= mesh().NODES; ++k) start.push_back(mesh().POS[k]);
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  ASSERT_EQ(static_cast<size_t>(mesh().NODES), start.size());
  double moved = 0;
  for (int k = 1; k <= mesh().NODES; ++k) {
    const dpoint3& a = start[static_cast<size_t>(k - 1)];
    const double factor = std::exp(M_PI * std::sin(M_PI * a.y) * 0.1 / 2);
    const double x = a.x <= 0 || a.x >= 1 ? a.x : 2 / M_PI * std::atan(std::tan(M_PI * a.x / 2) * factor);
    EXPECT_NEAR(mesh().POS[k].x, x, 5e-4) << "node " << k << " from (" << a.x << ", " << a.y << ")";
    EXPECT_EQ(mesh().POS[k].y, a.y) << k;
    moved = std::max(moved, mesh().POS[k].x - a.x);
  }
  EXPECT_GT(moved, 0.04);
}

// A frozen edge keeps its place while the mover slides the nodes inside: here the
// right edge at x = 2, where the mover's own speed vanishes too.
TEST_F(MovingMesh, AFrozenEdgeStaysWhereItIs) {
  const std::string script =
      "TITLE 'frozen edge'\nSELECT\n  errlim = 1e-3\n  smoothinit = off\n  regrid = off\n"
      "VARIABLES\n  u\n  xm = MOVE(x)\nINITIAL VALUES\n  u = 1\n  xm = x\n"
      "EQUATIONS\n  u: dt(u) = div(grad(u))\n  xm: dt(xm) = 0.5*sin(pi*(x - 1))*sin(pi*y)\n"
      "BOUNDARIES\n  REGION 1\n    START(1, 0)\n    NATURAL(u) = 0\n    LINE TO (2, 0)\n"
      "    FREEZE(xm)\n    LINE TO (2, 1)\n    NOBC(xm)\n    LINE TO (1, 1) TO CLOSE\nTIME 0 TO 0.1\nEND\n";
  prepare(script);
  std::vector<double> start;
  for (int k = 1; k <= mesh().NODES; ++k) start.push_back(mesh().POS[k].x);
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  ASSERT_EQ(static_cast<size_t>(mesh().NODES), start.size());
  int frozen = 0;
  double moved = 0;
  for (int k = 1; k <= mesh().NODES; ++k) {
    const double x0 = start[static_cast<size_t>(k - 1)];
    if (x0 == 2) {
      EXPECT_NEAR(mesh().POS[k].x, 2.0, 1e-12) << "node " << k;
      ++frozen;
    }
    moved = std::max(moved, mesh().POS[k].x - x0);
  }
  EXPECT_GT(frozen, 2);
  EXPECT_GT(moved, 0.04);
}

// The mesh display follows the moving nodes after every step, whether or not the step
// was followed by a regrid (REGRID is on here, as by default).
TEST_F(MovingMesh, TheMeshDisplayIsRedrawnAfterEveryStep) {
  struct redraws : recording_display {
    void redo_status(pderec* p) override { cycles.push_back(p->cycle); }
    std::vector<int> cycles;
  } shown;
  pderec& p = prepare(moving_diffusion("  smoothinit = off"));
  ASSERT_EQ(p.REGRID, 1);
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  ASSERT_GT(p.cycle, 4);
  for (int c = 3; c <= p.cycle; ++c)
    EXPECT_NE(std::find(shown.cycles.begin(), shown.cycles.end(), c), shown.cycles.end()) << "cycle " << c;
}

}  // namespace
