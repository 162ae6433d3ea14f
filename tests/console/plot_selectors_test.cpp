// What a script's plot clauses and periodic maps select, read from the files a silent run
// writes: the window of a HISTORY, a plot every 0 cycles, and a map taken as affine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/silent_script.h"

namespace {

class PlotSelectors : public ::testing::Test, protected silent_script_run {};

// A rod warmed by a source that keeps the time steps small, u = 0 at both ends; the
// given SELECT line and output sections.
std::string rod(const std::string& select, const std::string& outputs) {
  return "TITLE 'rod'\nCOORDINATES\n  cartesian1\nSELECT\n  " + select +
         "\nVARIABLES\n  u (threshold = 0.01)\nEQUATIONS\n  u: dt(u) = dxx(u) + sin(20*t)\n"
         "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\n"
         "TIME 0 TO 1\n" + outputs + "END\n";
}

// The times a printed history lists after " T  <count>".
std::vector<double> printed_times(const std::string& print) {
  std::vector<double> out;
  const size_t axis = print.find("\n T  ");
  if (axis == std::string::npos) return out;
  std::istringstream in(print.substr(axis + 5));
  size_t count = 0;
  in >> count;
  out.resize(count);
  for (double& v : out) in >> v;
  if (!in) out.clear();
  return out;
}

}  // namespace

// A WINDOW pair keeps the width of SELECT HISTORY_WINDOW: the width wins, and the history
// shows its last 0.3 time units; without a width the pair selects its own times.
TEST_F(PlotSelectors, AHistoryWindowPairKeepsTheSelectedWidth) {
  struct row {
    const char* select;
    double from, to;
  };
  const row rows[] = {{"HISTORY_WINDOW = 0.3", 0.7, 1}, {"ngrid = 10", 0.1, 0.4}};
  for (const row& c : rows) {
    SCOPED_TRACE(c.select);
    const program_run r = run(rod(c.select, "HISTORIES\n  HISTORY(u) AT (0.5) WINDOW (0.1, 0.4) PRINT\n"));
    ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
    const std::vector<double> times = printed_times(work.read("f.p01"));
    ASSERT_GE(times.size(), 2u) << work.read("f.p01");
    EXPECT_GE(times.front(), c.from - 1e-9);
    EXPECT_LE(times.back(), c.to + 1e-9);
    EXPECT_GT(times.back() - times.front(), 0.5 * (c.to - c.from));
  }
}

// FOR CYCLE = 0 is a list of no times: the run goes to its end without drawing its
// items, and a HALT condition, which forces every plot, draws them at the halt.
TEST_F(PlotSelectors, PlotsEveryZeroCyclesWaitForAHalt) {
  const std::string plots = "PLOTS\n  FOR CYCLE = 0\n  ELEVATION(u) PRINT\n";
  program_run r = run(rod("ngrid = 10", plots));
  ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(work.file("f.p01")) || std::filesystem::exists(work.file("f_1.p01")));
  std::string halted = rod("ngrid = 10", plots);
  halted.replace(halted.find("TIME 0 TO 1\n"), 12, "TIME 0 TO 1 HALT (t > 0.5)\n");
  r = run(halted);
  ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  // The forced plot is numbered as a frame of its own.
  const std::string print = work.read("f_1.p01");
  EXPECT_NE(print.find("\n Time 0.5"), std::string::npos) << print;
}

// A map that is not affine stands for the affine map through its values at the origin and
// the unit points; the log says so once. The map x - 2 + x (x - 1)/10 is taken as x - 2,
// which makes the strip 0 < x < 2 periodic, and the field keeps its closed form
// u = y (1 - y) (1 + sin(pi x)/2).
TEST_F(PlotSelectors, APeriodicMapThatIsNotAffineIsTakenAsAffineAndLoggedOnce) {
  const std::string script =
      "TITLE 'strip'\nSELECT\n  errlim = 1e-4\nVARIABLES\n  u\nDEFINITIONS\n"
      "  f = 2*(1 + sin(pi*x)/2) + pi^2*y*(1 - y)*sin(pi*x)/2\nEQUATIONS\n  u: div(grad(u)) + f = 0\n"
      "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0 LINE TO (2, 0)\n"
      "    PERIODIC(x - 2 + x*(x - 1)/10) LINE TO (2, 1)\n"
      "    VALUE(u) = 0 LINE TO (0, 1)\n    NATURAL(u) = 0 LINE TO CLOSE\n"
      "PLOTS\n  SUMMARY PRINT\n    REPORT val(u, 1.5, 0.5) AS 'inside'\n    REPORT val(u, 0, 0.5) AS 'edge'\n"
      "END\n";
  const program_run r = run(script);
  ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  const std::string log = work.read("f.log");
  const std::string note = "Periodic Boundary Transformation is not Affine (line 13)\n";
  const size_t said = log.find(note);
  ASSERT_NE(said, std::string::npos) << log;
  EXPECT_EQ(log.find(note, said + 1), std::string::npos) << log;
  const std::string print = work.read("f.p01");
  for (const auto& [name, exact] : {std::pair<const char*, double>{"inside", 0.25 * 0.5}, {"edge", 0.25}}) {
    SCOPED_TRACE(name);
    const size_t at = print.find(std::string(" ") + name + "=");
    ASSERT_NE(at, std::string::npos) << print;
    EXPECT_NEAR(std::stod(print.substr(at + std::string(name).size() + 2)), exact, 1e-3) << print;
  }
}

// An eigenvalue run takes a HISTORY without STAGES: AT points, its modes are its rows;
// one function only, as there is one row per mode.
TEST_F(PlotSelectors, AnEigenvalueRunRecordsItsModesInAHistory) {
  const std::string string_modes =
      "TITLE 'modes'\nCOORDINATES\n  cartesian1\nSELECT\n  modes = 3\nVARIABLES\n  u\n"
      "EQUATIONS\n  u: dxx(u) + lambda*u = 0\nBOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n"
      "    LINE TO (1) POINT VALUE(u) = 0\nHISTORIES\n";
  program_run r = run(string_modes + "  HISTORY(u) AT (0.25) (0.5)\n  HISTORY(u)\nEND\n");
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  expect_script_error(run(string_modes + "  HISTORY(u, dx(u)) AT (0.25)\nEND\n"), 15,
                      "Plot is too complex.\nEither Modes, Functions and ATs must have one or zero selections.");
}
