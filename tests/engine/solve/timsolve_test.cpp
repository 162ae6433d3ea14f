// The time integrator: backward-difference weights, guesses and the time error on
// made-up levels; fixed steps of u' = -u against the recurrences; the heat equation
// against its closed form; step control, plot events and the progress dots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "baselib/containers/dvector2.h"
#include "engine/expr/evaluator.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/timsolve.h"
#include "support/problem_stand_ins.h"
#include "support/tree_build.h"
#include "time_fixture.h"

using testing::HasSubstr;

namespace {

// u' = -u on the unit interval from u = 1 (taken as it is, not smoothed): u stays
// constant in space.
std::string decay_script(const std::string& select, const std::string& time = "TIME 0 TO 1") {
  return "TITLE 'decay'\nCOORDINATES\n  cartesian1\nSELECT\n  smoothinit = off\n  " + select +
         "\nVARIABLES\n  u\nINITIAL VALUES\n  u = 1\nEQUATIONS\n  dt(u) = -u\nBOUNDARIES\n  REGION 1\n"
         "    START(0) LINE TO (1)\n" +
         time + "\nEND\n";
}

// dt(u) = div(grad(u)) on the unit square with u = 0 on its edges from sin(pi x) sin(pi y).
std::string heat_script(const std::string& errlim) {
  return "TITLE 'heat'\nSELECT\n  smoothinit = off\n  errlim = " + errlim +
         "\nVARIABLES\n  u\nINITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\nEQUATIONS\n  dt(u) = div(grad(u))\n"
         "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
         "TIME 0 TO 0.1\nEND\n";
}

// The levels t(n-2) .. t(n+1) on the problem, oldest first.
void set_times(pderec& p, const double (&t)[4]) {
  p.time_levels[0] = t[0] - 1;
  p.time_levels[1] = t[0];
  p.time_levels[2] = t[1];
  p.time_levels[3] = t[2];
  p.time = t[3];
}

// Per node k, level values f(k, t) at t(n-2) .. t(n+1).
template <class F>
void set_levels(pderec& p, const double (&t)[4], F f) {
  for (int k = 1; k <= p.solution[1].length(); ++k) {
    p.old_levels[1][1][k] = f(k, t[0]);
    p.old_levels[2][1][k] = f(k, t[1]);
    p.old_levels[3][1][k] = f(k, t[2]);
    p.solution[1][k] = f(k, t[3]);
  }
}

}  // namespace

TEST_F(TimeRun, WeightsDifferentiatePolynomialsUpToTheirOrderOnUnevenLevels) {
  pderec& p = prepare(decay_script("errlim = 1e-4"));
  std::mt19937 random(7);
  std::uniform_real_distribution<double> gap(0.05, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    double t[4] = {0.3, 0, 0, 0};
    for (int i = 1; i < 4; ++i) t[i] = t[i - 1] + gap(random);
    set_times(p, t);
    for (int order = 1; order <= 3; ++order) {
      timsolve::time_weights(&p, order);
      // w0 goes with t(n+1), w1 with t(n) ...: the newest level's weight is stored last.
      const double w[4] = {p.time_coeffs[3], p.time_coeffs[2], p.time_coeffs[1], p.time_coeffs[0]};
      for (int degree = 0; degree <= order; ++degree) {
        double sum = 0;
        for (int i = 0; i <= 3; ++i) sum += w[i] * std::pow(t[3 - i], degree);
        const double exact = degree == 0 ? 0 : degree * std::pow(t[3], degree - 1);
        EXPECT_NEAR(sum, exact, 1e-9 * (1 + std::fabs(exact))) << "order " << order << " degree " << degree;
      }
    }
  }
  for (int order : {0, 4}) {
    CaptureLog log;
    EXPECT_THAT(raised_text([&] { timsolve::time_weights(&p, order); }), HasSubstr("Illegal Order in time_weights"));
  }
}

TEST_F(TimeRun, GuessesReproduceLinesAndParabolas) {
  pderec& p = prepare(decay_script("errlim = 1e-4"));
  timsolve::size_time(&p);
  const double t[4] = {0.1, 0.25, 0.7, 1.3};
  set_times(p, t);
  auto line = [](int k, double s) { return 2.0 * k - 3.0 * s; };
  auto parabola = [](int k, double s) { return k + 0.5 * s - 2.0 * k * s * s; };
  struct row {
    int order;
    bool stagger;
    bool quadratic;
  };
  // Order 1 draws its line through t(n-1) and t(n); STAGGER through t(n-2) and t(n);
  // order 2 without it the parabola through all three.
  const row rows[] = {{1, false, false}, {1, true, false}, {2, true, false}, {2, false, true}, {3, false, true}};
  dvector2 guess;
  guess.resize(1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.order * 10 + r.stagger);
    p.STAGGER = r.stagger;
    if (r.quadratic) set_levels(p, t, parabola);
    else set_levels(p, t, line);
    timsolve::guess_u(&p, guess, 1.9, r.order);
    for (int k = 1; k <= guess[1].length(); ++k)
    {
      const double want = r.quadratic ? parabola(k, 1.9) : line(k, 1.9);
      EXPECT_NEAR(guess[1][k], want, 1e-12 * (1 + std::fabs(want)));
    }
  }
  // Without a time derivative the variable keeps U(n).
  p.variables[1]->time_deriv = 0;
  timsolve::guess_u(&p, guess, 1.9, 2);
  EXPECT_EQ(guess[1][1], p.old_levels[3][1][1]);
}

TEST_F(TimeRun, TimeErrorVanishesOnParabolasAndSetsTheNextStep) {
  pderec& p = prepare(decay_script("errlim = 1e-4"));
  timsolve::size_time(&p);
  p.evals[0]->eval_time_params();
  const double terrlim = p.time_params[2];
  ASSERT_GT(terrlim, 0);
  p.variables[1]->scale = 1.0;
  const double t[4] = {0.0, 0.2, 0.5, 0.6};
  set_times(p, t);
  p.dt = 0.1;
  CaptureLog log;
  // The third-order estimate compares U(n+1) with the parabola of the older levels.
  set_levels(p, t, [](int k, double s) { return 1 + k * s - 3 * s * s; });
  timsolve::check_dt(&p, 3, 0);
  EXPECT_LT(p.rms_terror, 1e-12);
  // No change at all: the step grows by 1.3.
  set_levels(p, t, [](int k, double) { return 2.0 * k; });
  EXPECT_DOUBLE_EQ(timsolve::check_dt(&p, 2, 0), 1.3 * p.dt);
  set_levels(p, t, [](int, double s) { return s * s * s; });
  timsolve::check_dt(&p, 3, 0);
  EXPECT_GT(p.rms_terror, 1e-4);
  // TPOWER 3: an error of 8 TERRLIM halves the step; the correction size counts too.
  set_levels(p, t, [&](int, double s) { return s >= 0.6 ? 8 * terrlim : 0.0; });
  EXPECT_NEAR(timsolve::check_dt(&p, 2, 0), p.dt / 2, 1e-12);
  EXPECT_NEAR(p.rms_terror, 8 * terrlim, 1e-15);
  EXPECT_NEAR(timsolve::check_dt(&p, 2, 64), p.dt / 4, 1e-12);
  p.TPOWER = 2;
  EXPECT_NEAR(timsolve::check_dt(&p, 2, 0), p.dt / std::sqrt(8.0), 1e-12);
}

TEST_F(TimeRun, FixedStepsFollowTheBackwardDifferenceRecurrences) {
  // Uniform backward differences of orders 1 to 3 (newest value first).
  const double bdf[4][4] = {{}, {1, -1}, {1.5, -2, 0.5}, {11.0 / 6, -3, 1.5, -1.0 / 3}};
  const double dt = 0.1;
  for (int torder = 1; torder <= 3; ++torder) {
    SCOPED_TRACE(torder);
    pderec& p = prepare(decay_script("errlim = 1e-5\n  fixdt = 0.1\n  torder = " + std::to_string(torder)));
    ASSERT_EQ(solve(), control::state_final_plots) << message;
    std::vector<double> u = {1.0};
    for (int step = 1; step <= 10; ++step) {
      const int q = std::min(torder, step);
      // (sum of c_i u_(n+1-i)) / dt = -u_(n+1).
      double known = 0;
      for (int i = 1; i <= q; ++i) known += bdf[q][i] * u[step - i];
      u.push_back(-known / (bdf[q][0] + dt));
    }
    EXPECT_EQ(p.cycle, 10);
    EXPECT_NEAR(p.time, 1.0, 1e-12);
    EXPECT_EQ(display.events.size(), 11u);
    for (int k = 1; k <= mesh().NODES; ++k) EXPECT_NEAR(p.solution[1][k], u[10], 1e-7 * u[10]) << k;
    if (torder == 1) {
      EXPECT_NEAR(u[10], std::pow(1 / 1.1, 10), 1e-15);
    }
    display.events.clear();
  }
}

TEST_F(TimeRun, HeatEquationOnTheSquareMatchesItsClosedForm) {
  const double exact = std::exp(-0.2 * M_PI * M_PI);
  double errors[2] = {};
  const char* limits[2] = {"1e-3", "1e-4"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(limits[i]);
    pderec& p = prepare(heat_script(limits[i]));
    ASSERT_EQ(solve(), control::state_final_plots) << message;
    EXPECT_EQ(p.time, 0.1);
    // The evaluator placed in the cell that holds the centre.
    evaluator& ev = *p.evals[0];
    ev.locate(*p.elements[0], *p.locators[0], p.mesh);
    ev.values = &p.solution;
    ev.cur_loc->point = dpoint3{0.5, 0.5, 0};
    ASSERT_GT(std::abs(mesh().find_cell(*ev.cur_loc, 0.01)), 0);
    bstring name("u");
    tb::owned u(tb::var(name, 1));
    const double centre = ev.value(u.t);
    errors[i] = std::fabs(centre - exact);
    EXPECT_LT(errors[i], 10 * std::atof(limits[i])) << centre;
    std::printf("ERRLIM %s: %d steps, %d retries, %d nodes, u(0.5,0.5) = %.6f (exact %.6f)\n", limits[i], p.cycle,
                p.tstate.retries, mesh().NODES, centre, exact);
  }
  EXPECT_LT(errors[1], errors[0]);
}

TEST_F(TimeRun, StepsLandOnPlotTimesWithinAQuarterStep) {
  // A plot time 1.2 dt ahead is reached in one lengthened step; 1.3 dt ahead takes two.
  struct row {
    const char* at;
    std::vector<double> steps;
  };
  const row rows[] = {{"0.12", {0.12, 0.1}}, {"0.13", {0.1, 0.03, 0.1}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.at);
    prepare(decay_script("errlim = 1e-4\n  fixdt = 0.1", std::string("TIME 0 TO 0.3\nPLOTS\n  FOR t = ") + r.at +
                                                               "\n    ELEVATION(u) FROM (0) TO (1)"));
    ASSERT_EQ(solve(), control::state_final_plots) << message;
    ASSERT_GE(display.events.size(), r.steps.size() + 1);
    for (size_t k = 0; k < r.steps.size(); ++k) EXPECT_NEAR(display.events[k + 1].dt, r.steps[k], 1e-12) << k;
    ASSERT_EQ(display.drawn.size(), 1u);
    EXPECT_NEAR(display.drawn[0].time, std::atof(r.at), 1e-12);
    display.events.clear();
    display.drawn.clear();
  }
}

// A step of the weight the step matrix was built with solves with the matrix and the
// preconditioner as they stand; another weight or a rebuilt Jacobian makes them anew.
// The Jacobian is changed here behind the integrator's back, so that only a matrix
// made anew sees the change.
TEST_F(TimeRun, AStepOfTheSameWeightKeepsTheStepMatrixUntilAJacobianIsRebuilt) {
  pderec& p = prepare(heat_script("1e-3"));
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  CaptureLog quiet;
  // The weight of the second-order step from the run's last levels.
  timsolve::time_weights(&p, 2);
  const double w0 = p.time_coeffs[3], tol = 1e-8;
  auto increment = [&](double w) {
    p.residual.fill(1.0);
    EXPECT_TRUE(timsolve::tsolve(&p, w, 1.0, tol, 0, true));
    return std::vector<double>(p.increment.buf + 1, p.increment.buf + 1 + p.increment.length());
  };
  auto double_jacobian = [&] {
    SparseMx& A = p.system_matrix;
    for (int i = 1; i <= A.nrows; ++i)
      for (int k = 1; k <= A.row[i].len; ++k) A.row[i].values[k] *= 2;
  };
  const std::vector<double> built = increment(w0);
  double_jacobian();
  EXPECT_EQ(increment(w0), built);
  EXPECT_NE(increment(2 * w0), built);
  EXPECT_NE(increment(w0), built);
  // A step of that weight that rebuilds the set's matrix leaves a step matrix made
  // from it: the same as one made anew after another weight.
  double_jacobian();
  timsolve::singlestep(&p, 2, tol, true, false);
  const std::vector<double> after_step = increment(w0);
  increment(2 * w0);
  EXPECT_EQ(increment(w0), after_step);
}

namespace {

// Counts the status redraws made before the first time step or regrid was logged.
class init_watch : public recording_display {
 public:
  explicit init_watch(const std::string& log) : log_(log) {}
  void redo_status(pderec* p) override {
    recording_display::redo_status(p);
    if (log_.find(" Step ") == std::string::npos && log_.find("Refine:") == std::string::npos) {
      ++before_steps;
      nodes = problem_mesh(p).NODES;
    }
  }
  int before_steps = 0;
  int nodes = 0;

 private:
  const std::string& log_;
};

// A start-up that is too long is retried shorter; each rejected try shows its two
// errors: the time error and the largest node error. u stays constant in space here, so
// the largest squared node error is the square of the time error.
TEST_F(TimeRun, ARejectedStartUpShowsBothOfItsErrors) {
  recording_panel panel;
  owner.panel = &panel;
  prepare(decay_script("deltat = 0.5\n  errlim = 1e-4"));
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  const auto& points = panel.status[SidePanel::error_plot].points;
  std::vector<double> largest, rms;
  // The tries come before the first step's errors (trace 0 onwards).
  for (const auto& q : points) {
    if (q.trace == 0) break;
    (q.trace == 2 ? largest : rms).push_back(q.y);
  }
  ASSERT_GE(rms.size(), 1u);
  ASSERT_EQ(largest.size(), rms.size());
  for (size_t k = 0; k < rms.size(); ++k) EXPECT_NEAR(largest[k], rms[k] * rms[k], 1e-12 * rms[k] * rms[k]) << k;
  // The panel goes before the record does.
  rec->sidepanel = nullptr;
  owner.panel = nullptr;
}

}  // namespace

// A steep initial front is resolved by refinement before the first step, and the status
// display is drawn again on each finer mesh; before, it kept the mesh of the first grid
// until the time integrator's first regrid.
TEST_F(TimeRun, RefiningForTheInitialValuesRedrawsTheStatusDisplay) {
  init_watch watch(owner.log);
  pderec& p = prepare(
      "TITLE 'front'\nCOORDINATES\n  cartesian1\nSELECT\n  ngrid = 10\n  errlim = 1e-3\n  smoothinit = off\n"
      "VARIABLES\n  u\nINITIAL VALUES\n  u = tanh(100*(x - 0.5))\nEQUATIONS\n  dt(u) = 1e-4*dxx(u)\n"
      "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = -1 LINE TO (1) POINT VALUE(u) = 1\nTIME 0 TO 1e-4\nEND\n");
  const int first_nodes = problem_mesh(&p).NODES;
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  EXPECT_GE(watch.before_steps, 1) << owner.log;
  EXPECT_GT(watch.nodes, first_nodes);
}
