// The steady scripts of the examples folder run by the console program as the user
// runs them: every one ends done, refines, reports its Newton steps, stops refining
// at the grid limit of a batch run and draws the same grids on any number of threads.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

class ConsoleExamples : public ::testing::Test {
 protected:
  program_run run(const std::vector<std::string>& args) { return run_program(MORVANE6C, args, home.path(), work.path()); }
  // A script of the examples folder, copied into the work folder.
  std::string example(const std::string& name) {
    const std::string text = read_test_source("../examples/" + name);
    EXPECT_FALSE(text.empty()) << name;
    work.write(name, text);
    return text;
  }
  std::string log(const std::string& base) const { return work.read(base + ".log"); }

  TempFolder home;
  TempFolder work;
};

// "GRID %d Nodes=%d Cells=%d" of every grid line of a log.
std::vector<std::string> grids(const std::string& log) {
  std::vector<std::string> out;
  const std::regex line(R"(\| (GRID \d+ Nodes=\d+ Cells=\d+) RMS ERR=)");
  for (auto i = std::sregex_iterator(log.begin(), log.end(), line); i != std::sregex_iterator(); ++i)
    out.push_back((*i)[1].str());
  return out;
}

TEST_F(ConsoleExamples, EverySteadyExampleEndsDone) {
  struct row {
    const char* name;
    size_t least_grids;
  };
  const row rows[] = {
      {"poisson_square", 2},      {"lshape_corner", 2},   {"bratu", 1},          {"point_flux", 1},
      {"integral_constraint", 1}, {"periodic_strip", 1}, {"point_equation", 1}, {"vertex_variable", 1},
      {"cube_quadratic", 1},      {"cube_sine", 2},       {"periodic_wave", 3},
      {"contact_boxes", 3},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    example(std::string(w.name) + ".pde");
    const program_run r = run({w.name});
    EXPECT_EQ(r.output.rfind("--DONE-- ", 0), 0u) << r.output;
    EXPECT_EQ(r.exit_code, 0);
    const std::string text = log(w.name);
    const std::vector<std::string> seen = grids(text);
    EXPECT_GE(seen.size(), w.least_grids) << text;
    for (size_t g = 0; g < seen.size(); ++g)
      EXPECT_EQ(seen[g].rfind("GRID " + std::to_string(g + 1) + " ", 0), 0u) << text;
  }
}

TEST_F(ConsoleExamples, NewtonStepsAreCountedFromOneToTheTolerance) {
  example("bratu.pde");
  const program_run r = run({"bratu"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string text = log("bratu");
  const std::regex step(R"(\| Newton Step (\d+) Error= ?(\S+)\n)");
  int expected = 1;
  double last = -1;
  for (auto i = std::sregex_iterator(text.begin(), text.end(), step); i != std::sregex_iterator(); ++i) {
    const int k = std::stoi((*i)[1].str());
    // A new grid starts its count again.
    if (k == 1) expected = 1;
    EXPECT_EQ(k, expected++) << text;
    last = std::stod((*i)[2].str());
  }
  ASSERT_GE(last, 0) << text;
  // OVERSHOOT x ERRLIM of the defaults.
  EXPECT_LE(last, 0.0005 * 0.002) << text;
}

// Mended fault: Newton stopped at its step limit without a word, and the last iterate
// of an equation that has no solution passed for one: on the unit square
// div(grad(u)) + L exp(u) = 0 with u = 0 on the edges has none past L = 6.8.
TEST_F(ConsoleExamples, NewtonAtItsStepLimitSaysTheSolutionHasNotConverged) {
  example("bratu.pde");
  const program_run solved = run({"bratu"});
  ASSERT_EQ(solved.exit_code, 0) << solved.output;
  EXPECT_EQ(log("bratu").find("NEWTON LIMIT"), std::string::npos);
  work.write("beyond.pde",
             "TITLE 'beyond the fold'\nSELECT\n  newton = 6\n  ngrid = 6\nVARIABLES\n  u\nEQUATIONS\n"
             "  u: div(grad(u)) + 10*exp(u) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  const program_run r = run({"beyond"});
  EXPECT_EQ(r.exit_code, console::kExitNotConverged) << r.output;
  EXPECT_NE(log("beyond").find("| NEWTON LIMIT 6: Error="), std::string::npos) << log("beyond");
}

// A batch run stops refining at GRIDLIMIT; a silent run answers the question whether to
// go on with its default, Yes, and refines on.
TEST_F(ConsoleExamples, ABatchRunStopsRefiningAtTheGridLimitAndASilentRunGoesOn) {
  std::string text = example("poisson_square.pde");
  text.replace(text.find("errlim = 1e-4"), 13, "errlim = 1e-5\n  gridlimit = 2");
  work.write("limited.pde", text);
  work.write("batch.pde", "BATCH 'limited'\nEND\n");
  program_run r = run({"batch"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string text_log = log("batch");
  EXPECT_EQ(grids(text_log).size(), 2u) << text_log;
  EXPECT_NE(text_log.find("| GRID LIMIT\n"), std::string::npos) << text_log;
  EXPECT_NE(text_log.find("\n--DONE-- "), std::string::npos) << text_log;

  r = run({"-S", "limited"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Regrid Limit (2) has been reached."), std::string::npos) << r.output;
  text_log = log("limited");
  EXPECT_GT(grids(text_log).size(), 2u) << text_log;
  EXPECT_NE(text_log.find("\n--DONE-- "), std::string::npos) << text_log;
}

TEST_F(ConsoleExamples, AnyNumberOfThreadsDrawsTheSameGrids) {
  example("poisson_square.pde");
  std::vector<std::string> first;
  for (const char* threads : {"-T1", "-T2", "-T8"}) {
    SCOPED_TRACE(threads);
    const program_run r = run({threads, "poisson_square"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::string> seen = grids(log("poisson_square"));
    EXPECT_GE(seen.size(), 2u);
    if (first.empty()) first = seen;
    else EXPECT_EQ(seen, first);
  }
}

// The values of a contour's print file after " DATA", in print order.
std::vector<double> printed_values(const std::string& print) {
  std::vector<double> out;
  const size_t at = print.find(" DATA");
  if (at == std::string::npos) return out;
  std::istringstream in(print.substr(print.find('\n', at)));
  for (double v; in >> v;) out.push_back(v);
  return out;
}

// A monitor drawn on the first grid once kept its plot cells through the regrids: the
// final plot then showed the last grid's solution on the first grid's cells.
TEST_F(ConsoleExamples, AMonitorOnEveryGridLeavesTheFinalPlotOnTheLastGrid) {
  const std::string text = example("monitored_square.pde");
  const program_run r = run({"monitored_square"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_GE(grids(log("monitored_square")).size(), 2u) << log("monitored_square");
  const std::vector<double> shown = printed_values(work.read("monitored_square.p01"));
  ASSERT_EQ(shown.size(), 51u * 51u);
  // The print grid runs over x, then y, in steps of 1/50 from 0.
  for (size_t k = 0; k < shown.size(); ++k) {
    const double x = (k % 51) / 50.0, y = (k / 51) / 50.0;
    ASSERT_NEAR(shown[k], x * (1 - x) * y * (1 - y), 1e-4) << "at " << x << "," << y;
  }
  // Without the monitor the same grids print the same plot.
  std::string quiet = text;
  const std::string monitor = "MONITORS\n  CONTOUR(u)\n";
  ASSERT_NE(quiet.find(monitor), std::string::npos);
  quiet.erase(quiet.find(monitor), monitor.size());
  work.write("unmonitored.pde", quiet);
  ASSERT_EQ(run({"unmonitored"}).exit_code, 0);
  EXPECT_EQ(printed_values(work.read("unmonitored.p01")), shown);
}

}  // namespace
