// Step control of the time integrator: the rules as one table, retries after a failed
// linear solve, the halt tests, the HALT condition, plot events and the distortion of
// moving meshes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "baselib/containers/dvector2.h"
#include "baselib/containers/dpointvector.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/timsolve.h"
#include "engine/solve/timsolve_rules.h"
#include "engine/mesh/xfer.h"
#include "support/mesh_builders.h"
#include "time_fixture.h"

using testing::HasSubstr;

namespace {

std::string decay(const std::string& select, const std::string& rest) {
  return "TITLE 'decay'\nCOORDINATES\n  cartesian1\nSELECT\n  smoothinit = off\n  " + select +
         "\nVARIABLES\n  u\nINITIAL VALUES\n  u = 1\nEQUATIONS\n  dt(u) = -u\nBOUNDARIES\n  REGION 1\n"
         "    START(0) LINE TO (1)\n" +
         rest + "\nEND\n";
}

// The installed solve fails at the calls counted down to zero.
int fail_at = 0;
bool failing_solve(pderec* p, SparseMx& A, dvector& x, dvector& b) {
  if (--fail_at == 0) return false;
  return p->solver.cg(A, x, b);
}

}  // namespace

TEST(TimeStepRules, LandRetryAcceptAndGrowByTheTable) {
  const double dt = 0.1;
  // Landing: a time 1.2 dt ahead is reached in one step, 1.3 dt ahead is not.
  EXPECT_TRUE(timsolve::lands(dt, 1.2 * dt));
  EXPECT_TRUE(timsolve::lands(dt, 0.3 * dt));
  EXPECT_FALSE(timsolve::lands(dt, 1.3 * dt));
  EXPECT_FALSE(timsolve::lands(dt, 0));
  struct row {
    double proposal;
    bool first;
    double retry;     // 0: the step stands
    double accepted;  // what the accepted step proposes
  };
  const row rows[] = {
      {0.69 * dt, true, 0.69 * dt, 0},     // below 0.7 dt: repeat at the proposal
      {0.05 * dt, true, 0.1 * dt, 0},      // ... at most ten times smaller
      {0.7 * dt, true, 0, 0.7 * dt},       // stands, proposes itself
      {0.95 * dt, true, 0, dt},            // [0.95, 1.25] dt keeps dt
      {1.25 * dt, true, 0, dt},
      {1.3 * dt, true, 0, 1.3 * dt},
      {3 * dt, false, 0, dt},              // after a retry the step keeps its size
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.proposal / dt);
    EXPECT_DOUBLE_EQ(timsolve::retry_step(dt, r.proposal), r.retry);
    if (r.retry == 0) {
      EXPECT_DOUBLE_EQ(timsolve::accepted_step(dt, r.proposal, r.first, 0), r.accepted);
    }
  }
  EXPECT_DOUBLE_EQ(timsolve::accepted_step(dt, 3 * dt, true, 0.2), 0.2);
  // Growth: at most TGROWTH per step, but a landing step passes on only a smaller proposal.
  EXPECT_DOUBLE_EQ(timsolve::next_step(dt, 5 * dt, dt, false, 1.122), 1.122 * dt);
  EXPECT_DOUBLE_EQ(timsolve::next_step(dt, 0.5 * dt, dt, false, 1.122), 0.5 * dt);
  EXPECT_DOUBLE_EQ(timsolve::next_step(dt, 5 * dt, 0.3 * dt, true, 1.122), dt);
  EXPECT_DOUBLE_EQ(timsolve::next_step(dt, 0.2 * dt, 0.3 * dt, true, 1.122), 0.2 * dt);
}

TEST_F(TimeRun, AFailedLinearSolveRepeatsTheStepSmaller) {
  pderec& p = prepare(decay("errlim = 1e-4", "TIME 0 TO 0.5"));
  // The start-up solves three times; the fifth solve is the second step after it.
  fail_at = 5;
  cgsolve::linear_solve old = cgsolve::set_linear_solve(failing_solve);
  const int state = solve();
  cgsolve::set_linear_solve(old);
  ASSERT_EQ(state, control::state_final_plots) << message;
  EXPECT_GE(p.tstate.retries, 1);
  EXPECT_THAT(owner.log, HasSubstr("| ***** Solver Failed to Converge!\n"));
  EXPECT_THAT(owner.log, HasSubstr("| STEP FAILED. RETRY at Dt="));
  EXPECT_NEAR(p.time, 0.5, 1e-12);
  // The repeated step is the one the next step line reports.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(owner.log, m, std::regex(R"(RETRY at Dt= ?(\S+)\n[^\n]*\| Step \d+ Time= ?\S+ Dt= ?(\S+) )")))
      << owner.log;
  EXPECT_EQ(m[1], m[2]);
  for (int k = 1; k <= mesh().NODES; ++k) EXPECT_NEAR(p.solution[1][k], std::exp(-0.5), 2e-3);
}

// How often the retry line was written, and the most such lines shown at once.
class retry_panel : public recording_panel {
 public:
  int report(int line, const char* label, const char* text) override {
    const int out = recording_panel::report(line, label, text);
    if (label && std::string(label) == "STEP FAILED. RETRY") ++written;
    shown = std::max(shown, std::count_if(lines.begin(), lines.end(),
                                          [](const auto& l) { return l.first == "STEP FAILED. RETRY"; }));
    return out;
  }
  int written = 0;
  long shown = 0;
};

TEST_F(TimeRun, TheStatusPanelTellsOfARetryUntilTheStepIsTaken) {
  retry_panel panel;
  owner.panel = &panel;
  prepare(decay("errlim = 1e-4", "TIME 0 TO 0.5"));
  fail_at = 5;
  cgsolve::linear_solve old = cgsolve::set_linear_solve(failing_solve);
  const int state = solve();
  cgsolve::set_linear_solve(old);
  // The panel goes before the problem does.
  owner.panel = rec->sidepanel = nullptr;
  ASSERT_EQ(state, control::state_final_plots) << message;
  // One line for the retries of a step, gone once the step is taken.
  EXPECT_GE(panel.written, 1);
  EXPECT_LE(panel.written, rec->tstate.retries);
  EXPECT_EQ(panel.shown, 1);
  EXPECT_EQ(panel.text_of("STEP FAILED. RETRY"), "<none>");
}

// Which panels were built once the time steps had begun.
class layout_panel : public recording_panel {
 public:
  int report(int line, const char* label, const char* text) override {
    if (line == 0 && label) {
      const std::string l = label;
      if (l == "Cycle") stepping = true;
      if (stepping && l == "Grid") ++steady_builds;
    }
    return recording_panel::report(line, label, text);
  }
  bool stepping = false;
  int steady_builds = 0;
};

// The time layout (cycle, time, step) stays up while the steps run, also when a step
// remakes the matrix structure, as a nonlinear or regridded step does.
TEST_F(TimeRun, TheStatusPanelKeepsItsTimeLayoutWhileTheStepsRun) {
  layout_panel panel;
  owner.panel = &panel;
  std::string script = decay("errlim = 1e-4", "TIME 0 TO 0.5");
  script.replace(script.find("dt(u) = -u"), 10, "dt(u) = -u*u");
  prepare(script);
  const int state = solve();
  owner.panel = rec->sidepanel = nullptr;
  ASSERT_EQ(state, control::state_final_plots) << message;
  EXPECT_TRUE(panel.stepping);
  EXPECT_EQ(panel.steady_builds, 0);
  EXPECT_NE(panel.text_of("Time"), "<none>");
}

TEST_F(TimeRun, ARestartGoesOnFromTheTimeAndStepOfItsDump) {
  pderec& p = prepare(decay("errlim = 1e-4", "TIME 0 TO 0.5"));
  // What reading a dump with TRANSFERMESHTIME leaves: its time and step with the mesh.
  xfer dump(&p);
  dump.timewanted = dump.timegiven = dump.deltatgiven = 1;
  dump.time = 0.3;
  dump.deltat = p.DELTAT = 0.0125;
  p.mesh_xfer = &dump;
  const int state = solve();
  p.mesh_xfer = nullptr;
  ASSERT_EQ(state, control::state_final_plots) << message;
  EXPECT_EQ(p.tstate.dt_initial, 0.0125);
  EXPECT_NEAR(p.time, 0.5, 1e-12);
  // u = 1 at the restart decays for 0.2, not for the whole TIME range.
  for (int k = 1; k <= mesh().NODES; ++k) EXPECT_NEAR(p.solution[1][k], std::exp(-0.2), 1e-3);
}

// Mended fault: a dump at or past the end of the TIME range was stepped on from, past
// the end, with no plot of the range, and the run ended done.
TEST_F(TimeRun, ARestartFromADumpAtOrPastTheEndIsAnErrorAtItsStatement) {
  for (double at : {0.5, 0.7, 1e299}) {
    pderec& p = prepare(decay("errlim = 1e-4", "TIME 0 TO 0.5"));
    xfer dump(&p);
    dump.timewanted = dump.timegiven = dump.deltatgiven = 1;
    dump.time = at;
    dump.deltat = p.DELTAT = 0.0125;
    dump.stmtpos = textlocator{nullptr, 12, 3};
    p.mesh_xfer = &dump;
    const int state = solve();
    p.mesh_xfer = nullptr;
    EXPECT_EQ(state, -100) << at;
    EXPECT_THAT(message, HasSubstr(format_text("Restart TIME %g out of range", at))) << at;
    EXPECT_EQ(p.tstate.step_count, 0) << at;
  }
}

TEST_F(TimeRun, AnOverflowingOperatorEndsTheRunAsNotFinite) {
  // Not "Singular Matrix" from the error factors of a start-up that went on regardless.
  std::string text = decay("errlim = 1e-4", "TIME 0 TO 0.5");
  text.replace(text.find("dt(u) = -u"), 10, "dt(u) = -1e300*1e300*u + 1");
  prepare(text);
  EXPECT_LT(solve(), 0);
  EXPECT_THAT(message, HasSubstr("Solution is not finite"));
}

TEST_F(TimeRun, HaltTestsStopShrinkingSteps) {
  pderec& p = prepare(decay("errlim = 1e-4", "TIME 0 TO 1 HALT 0.01"));
  CaptureLog log;
  p.dt = 0.001;
  EXPECT_THAT(raised_text([&] { timsolve::check_halt(&p); }),
              HasSubstr("Timestep has fallen below halt threshold!"));
  p.dt = 0.02;
  EXPECT_EQ(raised_text([&] { timsolve::check_halt(&p); }), "<none>");
  // Without a threshold: below 1e-9 of the initial step, with the longer advice.
  p.HALT_step = 0;
  p.tstate.dt_initial = 1;
  p.dt = 1e-10;
  const std::string text = raised_text([&] { timsolve::check_halt(&p); });
  EXPECT_THAT(text, HasSubstr("You may have a temporal discontinuity in parameters"));
  EXPECT_THAT(text, HasSubstr("in the TIME section."));
  p.dt = 1e-8;
  EXPECT_EQ(raised_text([&] { timsolve::check_halt(&p); }), "<none>");
}

TEST_F(TimeRun, AHaltConditionForcesThePlotsAndEndsTheRun) {
  pderec& p = prepare(decay("errlim = 1e-4\n  fixdt = 0.1",
                            "TIME 0 TO 1 HALT t > 0.35\nPLOTS\n  FOR t = 0.9\n    ELEVATION(u) FROM (0) TO (1)\n"
                            "MONITORS\n  FOR cycle = 1\n    ELEVATION(u) FROM (0) TO (1)"));
  EXPECT_EQ(solve(), control::state_final_plots) << message;
  // The condition holds at the start of the cycle after t = 0.4: asked before the levels
  // rotate, it leaves the solution at 0.4 and the level one step back at 0.3.
  EXPECT_NEAR(p.time, 0.4, 1e-12);
  EXPECT_NEAR(p.time_levels[3], 0.3, 1e-12);
  EXPECT_THAT(owner.log, HasSubstr("| Halt on User Condition\n"));
  // The plots were drawn once, out of turn; monitors are not forced.
  ASSERT_EQ(display.drawn.size(), 1u);
  EXPECT_NEAR(display.drawn[0].time, 0.4, 1e-12);
  // The batch child shows no message box.
  for (const auto& m : front_end.messages) EXPECT_NE(m.title, "Halt");
}

TEST_F(TimeRun, PlotEventsFireAtTheirTimesAndCycles) {
  pderec& p = prepare(decay("errlim = 1e-3", "TIME 0 TO 1\nPLOTS\n  FOR t = 0 BY 0.25 TO 1\n"
                                             "    ELEVATION(u) FROM (0) TO (1)\nMONITORS\n  FOR cycle = 5\n"
                                             "    ELEVATION(u) FROM (0) TO (1)"));
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  // Each plot time is drawn once, on the step that landed on it.
  ASSERT_EQ(display.drawn.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(display.drawn[k].time, 0.25 * k) << k;
  int landed = 0;
  for (const auto& e : display.events)
    for (int k = 1; k <= 4; ++k) landed += e.time == 0.25 * k ? 1 : 0;
  EXPECT_EQ(landed, 4);
  // The cycle selector fires at cycle 0 and then every 5 cycles.
  ASSERT_GE(display.monitored.size(), 2u);
  for (size_t k = 0; k < display.monitored.size(); ++k) EXPECT_EQ(display.monitored[k].cycle, 5 * static_cast<int>(k));
  // Past stop level 106 every selector fires at its next event.
  display.drawn.clear();
  display.monitored.clear();
  p.tstate.cursors.fill(1);
  p.stoplevel = 107;
  timsolve::showplots(&p, 0.3, 0.01, 7, false);
  p.stoplevel = 0;
  EXPECT_EQ(display.drawn.size(), 1u);
  EXPECT_EQ(display.monitored.size(), 1u);
  EXPECT_EQ(p.tstate.cursors[1] + p.tstate.cursors[2], 3);
}

TEST_F(TimeRun, PlotTimesListedOutOfOrderAreEachDrawnAtTheirTime) {
  // A list out of time order, and a BY run whose end lies below its start, which adds
  // only that end.
  prepare(decay("errlim = 1e-3", "TIME 0 TO 1\nPLOTS\n  FOR t = 0.5, 0.25, 0.75 BY 0.25 TO 0.125\n"
                                 "    ELEVATION(u) FROM (0) TO (1)"));
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  const double expected[] = {0.125, 0.25, 0.5, 0.75};
  ASSERT_EQ(display.drawn.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(display.drawn[k].time, expected[k]) << k;
}

namespace {

// A problem record with a mesh of the builders and the positions before and after a map.
class Distortion : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
  compmesh& make(int basis, int dimension) {
    delete rec.mesh;
    auto* m = new compmesh(rec, basis, true, true);
    rec.mesh = m;
    rec.dimension = dimension;
    return *m;
  }
  double distortion(compmesh& m, dpoint3 (*f)(const dpoint3&), int& worst) {
    before.copy(m.POS);
    after.copy(m.POS);
    for (int k = 1; k <= m.NODES; ++k) after[k] = f(m.POS[k]);
    return timsolve::mesh_distortion(&rec, before, after, worst);
  }
  pderec rec{nullptr, bstring("distort"), bstring("/tmp/"), 1, true};
  dpoint3vector before, after;
};

dpoint3 stretch(const dpoint3& x) { return dpoint3{1.1 * x.x, 1.1 * x.y, 1.1 * x.z}; }
dpoint3 mirror(const dpoint3& x) { return dpoint3{-x.x, x.y, x.z}; }

}  // namespace

TEST_F(Distortion, AUniformStretchIsItsRatioAndTurningInsideOutIsCapped) {
  int worst = 0;
  compmesh& line = make(lin3, 1);
  meshes::line(line, 4, 1.0, lin3);
  EXPECT_NEAR(distortion(line, stretch, worst), 0.1, 1e-12);
  EXPECT_NEAR(distortion(line, mirror, worst), 3, 1e-12);
  compmesh& tris = make(tri3, 2);
  meshes::tri_grid(tris, 3, 2);
  EXPECT_NEAR(distortion(tris, stretch, worst), 0.1, 1e-12);
  EXPECT_NEAR(distortion(tris, mirror, worst), 1, 1e-12);
  // Ties go to the last cell that reached the largest value.
  EXPECT_EQ(worst, tris.NCELLS);
  compmesh& tets = make(tet4, 3);
  meshes::tet_grid(tets, 1, 1, 1);
  EXPECT_NEAR(distortion(tets, stretch, worst), 0.1, 1e-12);
  EXPECT_NEAR(distortion(tets, mirror, worst), std::cbrt(4.0) - 1, 1e-12);
}

TEST_F(Distortion, AFoldedCellIsFoundAndAStretchedOneIsNot) {
  compmesh& tris = make(tri3, 2);
  meshes::tri_grid(tris, 3, 2);
  int worst = 0;
  distortion(tris, stretch, worst);
  EXPECT_EQ(timsolve::folded_cell(&rec, before, after), 0);
  distortion(tris, mirror, worst);
  EXPECT_GT(timsolve::folded_cell(&rec, before, after), 0);
  // One corner pushed through the side across it folds a cell that holds it, however
  // little the rest moved; squeezed flat counts as folded too.
  for (double beyond : {1.5, 1.0}) {
    SCOPED_TRACE(beyond);
    after.copy(before);
    const int cell = 1, corner = tris.NODIX(cell, 1);
    const dpoint3 a = before[tris.NODIX(cell, 2)], b = before[tris.NODIX(cell, 3)];
    const dpoint3 foot = (a + b) / 2.0;
    after[corner] = before[corner] + beyond * (foot - before[corner]);
    const int folded = timsolve::folded_cell(&rec, before, after);
    ASSERT_GT(folded, 0);
    bool holds = false;
    for (int k = 1; k <= 3; ++k) holds = holds || tris.NODIX(folded, k) == corner;
    EXPECT_TRUE(holds) << folded;
  }
}
