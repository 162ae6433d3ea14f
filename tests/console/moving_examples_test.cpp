// Moving-mesh examples run by the console program to their end: the motion of the nodes
// leaves the physics as it was, transport rides with the nodes, and a bar stretched at
// a constant rate keeps its closed form up to its moving end, where its table reaches;
// a melting front moved by the solution follows its similarity solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class MovingExamples : public ::testing::Test {
 protected:
  // Runs the text as the named script; fails the test unless it ends done.
  void run(const std::string& name, const std::string& text) {
    work.write(name + ".pde", text);
    const program_run r = run_program(MORVANE6C, {"-S", name}, home.path(), work.path());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  }
  // The values of a printed history block, none when the block is missing; with
  // 'opening' the title need only begin the block's title (one AT a moving point).
  std::vector<double> values(const std::string& print_file, const std::string& title, bool opening = false) {
    const std::string print = work.read(print_file);
    const size_t axis = print.find("\n T  ");
    const size_t data = print.find("\n DATA { " + title + (opening ? "" : " }\n"));
    if (axis == std::string::npos || data == std::string::npos) {
      ADD_FAILURE() << title << " in " << print;
      return {};
    }
    size_t count = 0;
    std::istringstream(print.substr(axis + 5)) >> count;
    std::istringstream in(print.substr(print.find('\n', data + 1)));
    std::vector<double> out;
    for (double v; out.size() < count && in >> v;) out.push_back(v);
    return out;
  }
  // The last value of a printed history block, or NaN when the block is missing.
  double last_value(const std::string& print_file, const std::string& title) {
    const std::vector<double> v = values(print_file, title);
    return v.empty() ? std::nan("") : v.back();
  }

  // The same problem on a mesh at rest: the script without the lines of its mover xm.
  static std::string without_mover(const std::string& script) {
    std::string still;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      const size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos || line.compare(first, 2, "xm") != 0) still += line + "\n";
    }
    return still;
  }

  // Runs a stretched bar and checks its table and history against x^2 + 2t.
  void stretched_bar(const std::string& text);

  TempFolder home, work;
};

TEST_F(MovingExamples, HeatOnAMovingSquareMeshKeepsTheClosedFormOfTheMeshAtRest) {
  const std::string script = read_test_source("../examples/moving_heat.pde");
  ASSERT_FALSE(script.empty());
  const std::string still = without_mover(script);
  run("moving_heat", script);
  run("still_heat", still);
  const double decay = std::exp(-0.2 * kPi * kPi);
  struct point {
    const char* title;
    double exact;
  };
  const point points[] = {{"u : u AT (0.5,0.5)", decay},
                          {"u : u AT (0.3,0.7)", decay * std::sin(0.3 * kPi) * std::sin(0.7 * kPi)}};
  // The run's own ERRLIM, of the range of u over the run (0 to 1).
  const size_t limit = script.find("\n  errlim = ");
  ASSERT_NE(limit, std::string::npos);
  const double errlim = std::stod(script.substr(limit + 12));
  ASSERT_GT(errlim, 0);
  for (const point& at : points) {
    SCOPED_TRACE(at.title);
    const double moving = last_value("moving_heat.p01", at.title);
    const double still_value = last_value("still_heat.p01", at.title);
    // Both within ERRLIM of the closed form, and within a tenth of it of each other.
    EXPECT_NEAR(moving, at.exact, errlim);
    EXPECT_NEAR(still_value, at.exact, errlim);
    EXPECT_NEAR(moving, still_value, errlim / 10);
  }
}

TEST_F(MovingExamples, DiffusionAndTransportOnAMovingLineMesh) {
  const std::string script = read_test_source("../examples/moving_diffusion.pde");
  ASSERT_FALSE(script.empty());
  const std::string still = without_mover(script);
  run("moving_diffusion", script);
  run("still_diffusion", still);
  const double decay = std::exp(-0.1 * kPi * kPi);
  EXPECT_NEAR(last_value("moving_diffusion.p01", "u : u AT (0.5)"), decay, 1e-3);
  EXPECT_NEAR(last_value("still_diffusion.p01", "u : u AT (0.5)"), decay, 1e-3);
  EXPECT_NEAR(last_value("moving_diffusion.p01", "u : a AT (0.5)"), 2 / kPi * std::atan(std::exp(-0.05 * kPi)), 1e-4);
}

// A bar held at its steady state by a source while the mesh sways under it: every printed
// value keeps the closed form within the run's ERRLIM, the source taken on the nodes where
// each pass has them (taken where the step found them it drifted by several ERRLIM).
TEST_F(MovingExamples, ASourceOnASwayingMeshKeepsTheSteadyState) {
  const std::string script = read_test_source("../examples/moving_source.pde");
  ASSERT_FALSE(script.empty());
  const size_t limit = script.find("\n  errlim = ");
  ASSERT_NE(limit, std::string::npos);
  const double errlim = std::stod(script.substr(limit + 12));
  run("moving_source", script);
  for (const auto& [title, exact] : {std::pair<std::string, double>{"u : u AT (0.5)", 0.25}, {"u : u AT (0.25)", 0.1875}}) {
    SCOPED_TRACE(title);
    const std::vector<double> u = values("moving_source.p01", title);
    EXPECT_GT(u.size(), 10u);
    for (size_t i = 0; i < u.size(); ++i) EXPECT_NEAR(u[i], exact, errlim) << "value " << i;
  }
}

// The bar as written, and with a mover that only follows its ends, smoothed by
// div(grad(xm)) = 0 on the mesh where it stood: an even stretch too.
TEST_F(MovingExamples, AStretchedBarTablesItsClosedFormUpToTheMovedEnd) {
  std::string pulled = read_test_source("../examples/stretched_bar.pde");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"xm: dt(xm) = x/(1 + t)", "xm: div(grad(xm)) = 0"},
           {"POINT VALUE(u) = 2*t", "POINT VALUE(u) = 2*t POINT VALUE(xm) = 0"},
           {"POINT NATURAL(u) = -2*x", "POINT NATURAL(u) = -2*x POINT VALUE(xm) = 1 + t"}}) {
    const size_t at = pulled.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    pulled.replace(at, from.size(), to);
  }
  for (const std::string& text : {read_test_source("../examples/stretched_bar.pde"), pulled}) {
    SCOPED_TRACE(text.find("grad(xm)") == std::string::npos ? "carried" : "smoothed");
    stretched_bar(text);
  }
}

// The moving end given its rate by a VELOCITY condition instead: a rate that depends on
// the place or the solution made the end's row an equation with no diagonal of its own
// (its derivative by the rate was never put in the time matrix), and the run fell below
// the halt threshold in its first step. The end moves at 1 whichever form says so.
TEST_F(MovingExamples, AnEndMovedAtARateThatDependsOnTheSolutionStretchesTheBarAlike) {
  for (const std::string rate : {"1", "x/(1 + t)", "xm/(1 + t)", "(u - 2*t)/(x*(1 + t))"}) {
    SCOPED_TRACE(rate);
    std::string text = read_test_source("../examples/stretched_bar.pde");
    const std::string end = "POINT NATURAL(u) = -2*x";
    const size_t at = text.find(end);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + end.size(), " POINT VELOCITY(xm) = " + rate);
    stretched_bar(text);
  }
}

// A front moved by the flux that reaches it, through a mover whose equation has no time
// derivative: the singular block of the VELOCITY row stopped the run before its first
// step. The front and the melt follow the similarity solution.
TEST_F(MovingExamples, AMeltingFrontFollowsTheSimilaritySolution) {
  run("stefan_front", read_test_source("../examples/stefan_front.pde"));
  const std::string print = work.read("stefan_front_1.p01");
  const size_t front = print.find(" front=");
  const size_t inside = print.find(" inside=");
  ASSERT_NE(front, std::string::npos) << print;
  ASSERT_NE(inside, std::string::npos) << print;
  const double lambda = 0.6200626333135955;
  EXPECT_NEAR(lambda * std::exp(lambda * lambda) * std::erf(lambda), 1 / std::sqrt(kPi), 1e-12);
  const double s = 2 * lambda * std::sqrt(2.0);
  const double u = 1 - std::erf(0.8 / (2 * std::sqrt(2.0))) / std::erf(lambda);
  EXPECT_NEAR(std::stod(print.substr(front + 7)), s, 1e-3 * s);
  EXPECT_NEAR(std::stod(print.substr(inside + 8)), u, 1e-3);
}

void MovingExamples::stretched_bar(const std::string& text) {
  run("stretched_bar", text);
  const std::string table = work.read("stretched_bar_1.tbl");
  const size_t axis = table.find("\n X ");
  const size_t data = table.find("\n DATA { u }\n");
  ASSERT_NE(axis, std::string::npos) << table;
  ASSERT_NE(data, std::string::npos) << table;
  size_t count = 0;
  std::istringstream(table.substr(axis + 4)) >> count;
  ASSERT_GE(count, 11u) << table;
  std::istringstream xs(table.substr(table.find('\n', axis + 1)));
  std::istringstream us(table.substr(data + 13));
  std::vector<double> x(count), u(count);
  for (double& v : x) xs >> v;
  for (double& v : u) us >> v;
  ASSERT_TRUE(xs && us) << table;
  // The table spans the bar as stretched: its end has moved from 1 to 1 + t = 2.
  EXPECT_NEAR(x.front(), 0.0, 1e-6);
  EXPECT_NEAR(x.back(), 2.0, 2e-3 * 2);
  for (size_t i = 0; i < count; ++i) EXPECT_NEAR(u[i], x[i] * x[i] + 2, 1e-3 * 6) << "x = " << x[i];
  // At the moving end: x^2 + 2t = 6.
  EXPECT_NEAR(u.back(), 6.0, 6e-3);
  EXPECT_NEAR(last_value("stretched_bar.p01", "u : u AT (0.5)"), 0.25 + 2, 1e-3 * 6);
}

// MOVEJAC adds the node motion to the Jacobian, not to the equations: the answers stay,
// and the Newton passes of the whole run do not grow.
TEST_F(MovingExamples, TheMeshMotionJacobianChangesTheStepsNotTheAnswers) {
  struct row {
    const char* example;
    const char* history;
  };
  const row rows[] = {{"stretched_bar", "u : u AT (0.5)"}, {"moving_heat", "u : u AT (0.3,0.7)"}};
  for (const row& w : rows) {
    SCOPED_TRACE(w.example);
    const std::string script = read_test_source(std::string("../examples/") + w.example + ".pde");
    ASSERT_FALSE(script.empty());
    double answer[2];
    size_t passes[2];
    for (int on = 0; on < 2; ++on) {
      std::string text = script;
      const size_t at = text.find("VARIABLES");
      ASSERT_NE(at, std::string::npos);
      text.insert(at, std::string("SELECT\n  movejac = ") + (on ? "on" : "off") + "\n");
      const std::string name = std::string(w.example) + (on ? "_on" : "_off");
      run(name, text);
      answer[on] = last_value(name + ".p01", w.history);
      const std::string trace = work.read(name + ".dbg");
      passes[on] = 0;
      for (size_t p = trace.find(" PASS "); p != std::string::npos; p = trace.find(" PASS ", p + 1)) ++passes[on];
    }
    EXPECT_NEAR(answer[1], answer[0], 1e-4 * std::max(1.0, std::fabs(answer[0])));
    EXPECT_GT(passes[0], 0u);
    EXPECT_LE(passes[1], passes[0]);
  }
}

// TMOVEJ adds the time integral's change as the nodes move to the step's matrix. Here
// the mover follows the solution, so the two are coupled both ways: the answer stays (the
// diffusion does not see the motion: exp(-pi^2 t) sin(pi x)), and Newton needs no more
// passes with it than without.
TEST_F(MovingExamples, TheTimeMeshJacobianChangesTheStepsNotTheAnswers) {
  const std::string script =
      "TITLE 'a mover that follows the heat'\nCOORDINATES cartesian1\nSELECT\n  smoothinit = off\n  tmovej = {on}\n"
      "VARIABLES\n  u (threshold = 1e-3)\n  xm = MOVE(x)\nINITIAL VALUES\n  u = sin(pi*x)\n  xm = x\n"
      "EQUATIONS\n  u: dt(u) = dxx(u)\n  xm: dt(xm) = 2*u*sin(pi*x)\n"
      "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\n"
      "TIME 0 TO 0.1\nHISTORIES\n  HISTORY(u) AT (0.5) PRINT\nEND\n";
  double answer[2];
  size_t passes[2];
  for (int on = 0; on < 2; ++on) {
    std::string text = script;
    text.replace(text.find("{on}"), 4, on ? "on" : "off");
    const std::string name = on ? "follower_on" : "follower_off";
    run(name, text);
    answer[on] = last_value(name + ".p01", "u : u AT (0.5)");
    const std::string trace = work.read(name + ".dbg");
    passes[on] = 0;
    for (size_t p = trace.find(" PASS "); p != std::string::npos; p = trace.find(" PASS ", p + 1)) ++passes[on];
  }
  EXPECT_NEAR(answer[0], std::exp(-0.1 * kPi * kPi), 1e-3);
  EXPECT_NEAR(answer[1], answer[0], 1e-6);
  EXPECT_GT(passes[0], 0u);
  EXPECT_LE(passes[1], passes[0]);
}

// A mover that grows the mesh as dt(xm) = x stretches it by e^t. The step matrix is
// built on the cells where the nodes stood, so it must be built again as they move,
// also when no equation is nonlinear on its own: a field at steady state on a line or a
// square, or heat written in the moving frame. The mover's own equation must leave the
// passes converging: with the change of its source as the nodes move but not that of
// its time term, a square's steps failed and shrank to 1e-4 (2060 steps, 2.7025), a
// line's and the moving frame's were retried. The steps then grow by TGROWTH each and
// every step's time error stays below TERRLIM (the default, 2e-3): the length (area) at
// t = 1 is e within TERRLIM of it (2.72137, as the two-step backward differences over
// these steps give), and no step is retried.
TEST_F(MovingExamples, AGrowingMeshIsRematchedAtEveryStep) {
  struct row {
    const char* name;
    const char* coordinates;
    const char* equation;
    const char* layout;
  };
  const row rows[] = {
      {"steady_line", "cartesian1", "EQUATIONS\n  u: dxx(u) = 0",
       "START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 1"},
      {"steady_square", "cartesian2", "EQUATIONS\n  u: div(grad(u)) = 0",
       "START(0, 0) VALUE(u) = x\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"},
      {"moving_frame_heat", "cartesian2", "LAGRANGIAN EQUATIONS\n  u: dt(u) = div(grad(u))",
       "START(0, 0) VALUE(u) = x\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"},
  };
  const double terrlim = 2e-3;
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    const std::string script = std::string("TITLE 'a growing mesh'\nCOORDINATES\n  ") + w.coordinates +
                               "\nSELECT\n  smoothinit = off\nVARIABLES\n  u (threshold = 0.1)\n  xm = MOVE(x)\n"
                               "INITIAL VALUES\n  u = x\n  xm = x\n" +
                               w.equation + "\n  xm: dt(xm) = x\nBOUNDARIES\n  REGION 1\n    " + w.layout +
                               "\nTIME 0 TO 1\nHISTORIES\n  HISTORY(integral(1)) PRINT\nEND\n";
    run(w.name, script);
    const double size = last_value(std::string(w.name) + ".p01", "integral(1) : integral(1)");
    EXPECT_NEAR(size, std::exp(1.0), terrlim * std::exp(1.0));
    const std::string log = work.read(std::string(w.name) + ".log");
    EXPECT_EQ(log.find("STEP FAILED"), std::string::npos) << log;
  }
}

// Two movers grow the unit square into e^t by e^t while a field without time derivative
// is solved where the nodes are: the area and the integral of u = x y against their
// closed forms within ERRLIM (the default) of their size, and u = 1 at (1, 1) throughout.
TEST_F(MovingExamples, ASteadyFieldOnAGrowingSquareKeepsItsClosedForm) {
  const std::string script = read_test_source("../examples/growing_square.pde");
  ASSERT_FALSE(script.empty());
  run("growing_square", script);
  const double errlim = 2e-3, area = std::exp(2.0), moment = std::exp(4.0) / 4;
  EXPECT_NEAR(last_value("growing_square.p01", "integral(1) : integral(1)"), area, errlim * area);
  EXPECT_NEAR(last_value("growing_square.p01", "integral(1) : integral(u)"), moment, errlim * moment);
  const std::vector<double> corner = values("growing_square.p02", "u : u AT (1,1)");
  EXPECT_GT(corner.size(), 10u);
  for (size_t i = 0; i < corner.size(); ++i) EXPECT_NEAR(corner[i], 1.0, 1e-6) << "value " << i;
  EXPECT_EQ(work.read("growing_square.log").find("STEP FAILED"), std::string::npos);
}

// The named corner of the growing square lies on a joint, so it rides with the joint's
// node to (e^t, e^t): a HISTORY AT it, its XCOMP, and EVAL and VAL at it all read the
// moving corner within ERRLIM, while a named point off the joints stays where it is.
TEST_F(MovingExamples, ANamedPointOnAJointMovesWithTheMesh) {
  const std::string script = read_test_source("../examples/growing_corner.pde");
  ASSERT_FALSE(script.empty());
  run("growing_corner", script);
  const double errlim = 2e-3;
  // The times of the history points, printed before the blocks.
  std::vector<double> axis;
  const std::string corner = work.read("growing_corner.p01");
  const size_t start = corner.find("\n T  ");
  ASSERT_NE(start, std::string::npos) << corner;
  std::istringstream in(corner.substr(start + 5));
  size_t count = 0;
  in >> count;
  for (double t; axis.size() < count && in >> t;) axis.push_back(t);
  ASSERT_GT(axis.size(), 10u);
  struct series {
    const char* file;
    const char* title;
    bool opening;
    double power;  // the closed form is e^(power t)
  };
  const series all[] = {
      {"growing_corner.p01", "x : x AT (", true, 1},
      {"growing_corner.p01", "x : y AT (", true, 1},
      {"growing_corner.p01", "x : u AT (", true, 2},
      {"growing_corner.p02", "xcomp(corner) : xcomp(corner)", false, 1},
      {"growing_corner.p02", "xcomp(corner) : eval(u, corner)", false, 2},
      {"growing_corner.p02", "xcomp(corner) : val(u, corner)", false, 2},
  };
  for (const series& s : all) {
    const std::vector<double> v = values(s.file, s.title, s.opening);
    ASSERT_EQ(v.size(), axis.size()) << s.title;
    for (size_t i = 0; i < v.size(); ++i) {
      const double exact = std::exp(s.power * axis[i]);
      EXPECT_NEAR(v[i], exact, errlim * exact) << s.title << " at t = " << axis[i];
    }
  }
  // The block's title shows where the corner went.
  EXPECT_NE(corner.find("x : x AT (2.71"), std::string::npos) << corner;
  const std::vector<double> middle = values("growing_corner.p03", "x : x AT (0.5,0.5)");
  ASSERT_EQ(middle.size(), axis.size());
  for (double v : middle) EXPECT_NEAR(v, 0.5, 1e-9);
}

// A growing line dumped at t = 0.5 by a TRANSFER and restarted from the dump by a copy of
// its script that reads it with TRANSFERMESHTIME, its TIME range kept. u = t everywhere
// (held at both ends, du/dt = d2u/dx2 + 1), which the steps give exactly. The restart
// goes on from the dump's time, and so must its boundary values: taken at the start of
// the TIME range they put 0 at the ends, and the first steps failed on the jump.
TEST_F(MovingExamples, ARestartedMovingMeshGoesOnFromItsDumpsTime) {
  const std::string script =
      "TITLE 'growing line'\nCOORDINATES cartesian1\nSELECT\n  smoothinit = off\n{read}"
      "VARIABLES\n  u (threshold = 0.1)\n  xm = MOVE(x)\nINITIAL VALUES\n  u = {u}\n  xm = {x}\n"
      "EQUATIONS\n  u: dt(u) = dxx(u) + 1\n  xm: dt(xm) = x\n"
      "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = t\n    LINE TO (1) POINT VALUE(u) = t\n"
      "TIME 0 TO {end}\n{dump}HISTORIES\n  HISTORY(u) AT (0) (0.5) PRINT\nEND\n";
  auto filled = [&](std::vector<std::pair<std::string, std::string>> fields) {
    std::string text = script;
    for (const auto& [key, value] : fields) text.replace(text.find(key), key.size(), value);
    return text;
  };
  run("first", filled({{"{read}", ""}, {"{u}", "t"}, {"{x}", "x"}, {"{end}", "0.5"},
                       {"{dump}", "PLOTS\n  FOR t = 0.5\n    TRANSFER(u, xm) FILE 'half.dat'\n"}}));
  run("again", filled({{"{read}", "DEFINITIONS\n  TRANSFERMESHTIME('half_1.dat', u0, x0)\n"},
                       {"{u}", "u0"},
                       {"{x}", "x0"},
                       {"{end}", "1"},
                       {"{dump}", ""}}));
  const std::string print = work.read("again.p01");
  const size_t axis = print.find("\n T  ");
  ASSERT_NE(axis, std::string::npos) << print;
  size_t count = 0;
  std::istringstream times(print.substr(axis + 5));
  times >> count;
  std::vector<double> t(count);
  for (double& v : t) times >> v;
  ASSERT_GT(count, 2u);
  EXPECT_NEAR(t.front(), 0.5, 1e-12);
  EXPECT_NEAR(t.back(), 1.0, 1e-12);
  for (const char* title : {"u : u AT (0)", "u : u AT (0.5)"}) {
    SCOPED_TRACE(title);
    const std::vector<double> u = values("again.p01", title);
    ASSERT_EQ(u.size(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_NEAR(u[i], t[i], 1e-6) << "t = " << t[i];
  }
  EXPECT_EQ(work.read("again.log").find("STEP FAILED"), std::string::npos);
}

// The right end of a bar is driven back through the nodes held at rest. With the step
// free the step control shrinks the step until it halts; with a fixed step the first
// step that turns a cell inside out ends the run. Neither ends done.
TEST_F(MovingExamples, AMeshTurnedInsideOutEndsTheRun) {
  const std::string squeezed =
      "TITLE 'squeezed bar'\nCOORDINATES cartesian1\nSELECT\n  smoothinit = off\n  {fixed}\n"
      "VARIABLES\n  u (threshold = 1e-3)\n  xm = MOVE(x)\nINITIAL VALUES\n  u = 1\n  xm = x\n"
      "EQUATIONS\n  u: dt(u) = dxx(u)\n  xm: dt(xm) = 0\n"
      "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 1 POINT VALUE(xm) = 0\n"
      "    LINE TO (1) POINT VALUE(u) = 1 POINT VALUE(xm) = 1 - 2*t\nTIME 0 TO 1 BY 0.1\nEND\n";
  struct row {
    const char* fixed;
    const char* message;
  };
  const row rows[] = {{"fixdt", "Moving mesh folded:\na cell turned inside out near ("},
                      {"", "Timestep has fallen below halt threshold!"}};
  for (const row& w : rows) {
    SCOPED_TRACE(w.fixed);
    std::string text = squeezed;
    text.replace(text.find("{fixed}"), 7, w.fixed);
    work.write("squeezed.pde", text);
    const program_run r = run_program(MORVANE6C, {"-S", "squeezed"}, home.path(), work.path());
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
    const std::string log = work.read("squeezed.log");
    EXPECT_NE(log.find(w.message), std::string::npos) << log;
    EXPECT_NE(log.find("Run Halted."), std::string::npos) << log;
    EXPECT_EQ(log.find("nan"), std::string::npos) << log;
  }
}

}  // namespace
