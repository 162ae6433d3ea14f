// The smoothing of a time-dependent run's INITIAL VALUES, read at t = 0 in the middle of
// a square that starts from sin(pi x/a) sin(pi y/a): a length L given by SMOOTHINIT
// solves u - 4 L^2 div(grad(u)) = start, which scales that sine by 1/(1 + 8 pi^2 L^2/a^2);
// the length chosen by the run takes the same share of the square at any size.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The square of side a, with the diffusivity a^2 so that every size runs the same steps,
// and the middle's history printed; the first printed value is the start.
std::string square(const std::string& side, const std::string& select) {
  return "TITLE 'start'\nSELECT\n  errlim = 1e-3\n" + select + "VARIABLES\n  u\nDEFINITIONS\n  a = " + side +
         "\nINITIAL VALUES\n  u = sin(pi*x/a)*sin(pi*y/a)\nEQUATIONS\n  dt(u) = a^2*div(grad(u))\n"
         "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
         "    LINE TO (a, 0) TO (a, a) TO (0, a) TO CLOSE\nTIME 0 TO 1e-4\n"
         "HISTORIES\n  HISTORY(u) AT (a/2, a/2) PRINT\nEND\n";
}

// The middle of the square at t = 0 as the run prints it; NaN when the run failed.
double start_in_the_middle(const std::string& script) {
  TempFolder home, work;
  work.write("start.pde", script);
  const program_run r = run_program(MORVANE6C, {"-S", "start"}, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string print = work.read("start.p01");
  const size_t data = print.find("\n DATA {");
  if (data == std::string::npos) {
    ADD_FAILURE() << print;
    return NAN;
  }
  std::istringstream in(print.substr(print.find('\n', data + 1)));
  double value = NAN;
  in >> value;
  return value;
}

}  // namespace

TEST(SmoothedStart, AGivenLengthDampsTheSineByItsClosedForm) {
  const double L = 0.05;
  const double damped = 1 / (1 + 8 * kPi * kPi * L * L);  // 0.83515
  EXPECT_NEAR(start_in_the_middle(square("1", "  smoothinit = 0.05\n")), damped, 2e-3);
  EXPECT_NEAR(start_in_the_middle(square("1", "  smoothinit = off\n")), 1.0, 1e-3);
}

// Mended fault: the chosen length grew as the square root of the cell size, so it took a
// larger share of a smaller domain: a square of 1 mm given in metres started at 0.036 in
// the middle instead of near 1, one of 1 km at 0.99997.
TEST(SmoothedStart, TheChosenLengthIsTheSameShareOfTheSquareAtAnySize) {
  const double unit = start_in_the_middle(square("1", ""));
  EXPECT_LT(unit, 1.0);  // the default smooths
  EXPECT_GT(unit, 0.95);  // over a short length only
  for (const char* side : {"1e-3", "1e3"}) {
    SCOPED_TRACE(side);
    EXPECT_NEAR(start_in_the_middle(square(side, "")), unit, 1e-3);
  }
}

// Mended fault: the smoothed fit was solved only until the norm of its iterate settled,
// which a uniform start does while the nodes far along the mesh are still off: an
// insulated bar that starts at 1 everywhere, and so stays there, started between
// 0.99991 and 1.0005.
TEST(SmoothedStart, AUniformStartStaysUniform) {
  struct row {
    const char* name;
    const char* script;
  };
  const row rows[] = {
      {"bar",
       "TITLE 'bar'\nCOORDINATES\n  cartesian1\nVARIABLES\n  u (threshold = 1)\nINITIAL VALUES\n  u = 1\n"
       "EQUATIONS\n  u: dt(u) = dxx(u)\nBOUNDARIES\n  REGION 1\n    START(0) LINE TO (1)\nTIME 0 TO 0.001\n"},
      {"plate",
       "TITLE 'plate'\nVARIABLES\n  u (threshold = 1)\nINITIAL VALUES\n  u = 1\nEQUATIONS\n  u: dt(u) = div(grad(u))\n"
       "BOUNDARIES\n  REGION 1\n    START(0, 0) NATURAL(u) = 0\n    LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
       "TIME 0 TO 0.001\n"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    TempFolder home, work;
    work.write("start.pde", std::string(w.script) +
                                "PLOTS\n  FOR t = 0.001\n  SUMMARY PRINT\n    REPORT globalmax(u) AS 'most'\n"
                                "    REPORT globalmin(u) AS 'least'\nEND\n");
    const program_run r = run_program(MORVANE6C, {"-S", "start"}, home.path(), work.path());
    ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
    const std::string print = work.read("start_1.p01");
    for (const char* label : {" most=", " least="}) {
      const size_t at = print.find(label);
      ASSERT_NE(at, std::string::npos) << print;
      EXPECT_NEAR(std::stod(print.substr(at + std::string(label).size())), 1, 1e-6) << label << "\n" << print;
    }
  }
}
