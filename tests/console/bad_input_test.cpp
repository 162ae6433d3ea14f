// Scripts that asked for unbounded work, leaked what they built or ended in an internal
// error: each is said as a script error at its place, and the run never ends as done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "console/console_body.h"
#include "support/silent_script.h"
#include "support/temp_folder.h"

namespace {

class BadInput : public ::testing::Test, protected silent_script_run {};

// A unit square with this equation's right side, these definitions and this end.
std::string square(const std::string& source, const std::string& definitions = "", const std::string& tail = "") {
  return "TITLE 'f'\nVARIABLES\n  u\nDEFINITIONS\n" + definitions + "EQUATIONS\n  u: div(grad(u)) = " + source +
         "\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n" +
         tail + "END\n";
}

// The square of `square` asking for eigenvalue modes.
std::string modes_square(const std::string& source) {
  std::string text = square(source);
  return text.insert(text.find("VARIABLES"), "SELECT\n  modes = 2\n");
}

// The square of `square` with this load in place of the value on its first side.
std::string loaded_square(const std::string& load) {
  std::string text = square("1");
  const std::string value = "VALUE(u) = 0";
  return text.replace(text.find(value), value.size(), "LOAD(u) = " + load);
}

struct fault_row {
  const char* what;
  std::string script;
  int line;
  const char* message;
};

void expect_script_error(const program_run& r, const fault_row& c) { ::expect_script_error(r, c.line, c.message); }

}  // namespace

// Mended faults: these read or evaluated for ever (a loop to 1e308 wrote its body to the
// trace log at every pass, hundreds of megabytes in seconds; BESSJ of order 1000000
// recurred through two million orders at each evaluation).
TEST_F(BadInput, UnboundedWorkIsRefusedWhereItIsAskedFor) {
  const fault_row rows[] = {
      {"endless loop", square("1", "  REPEAT i = 1 TO 1e308\n    a = i\n  ENDREPEAT\n"), 5,
       "REPEAT loops may make at most 1000000 passes in all"},
      {"nested loops", square("1", "  REPEAT i = 1 TO 1000000\n    REPEAT j = 1 TO 1000000\n    ENDREPEAT\n  ENDREPEAT\n"),
       5, "REPEAT loops may make at most 1000000 passes in all"},
      {"huge order", square("bessj(1000000, x)"), 6, "BESSJ order 1e+06 is out of range: at most 10000"},
  };
  for (const fault_row& c : rows) {
    SCOPED_TRACE(c.what);
    program_run r = run(c.script);
    expect_script_error(r, c);
    EXPECT_LT(std::filesystem::file_size(work.file("f.dbg")), 100000u);
  }
}

// Mended faults: under the sanitizer these leaked the trees they had built (the run then
// ended otherwise than as a script error), and a TABLE value past what the integrals
// hold made the solver fail with an internal error at no place, as did the curvature of
// a table over three axes asked for in a plot.
TEST_F(BadInput, FaultsOfTheInputAreSaidWhereTheyAreWritten) {
  const std::string plots = "PLOTS\n  SUMMARY\n    REPORT ";
  const std::string cube_table = "  p = 0.5\n  k = TABLE('k3.tbl', x, y, p)\n";
  const fault_row rows[] = {
      {"equation over zero", square("1/0"), 6, "DIVIDE BY ZERO"},
      {"value at a varying point", square("1", "", plots + "val(u, 0.5, x)\n"), 13, "A Constant value is required"},
      {"value over zero", square("1", "", plots + "val(u/0, 0.5, 0.5)\n"), 13, "DIVIDE BY ZERO"},
      {"evaluation over zero", square("1", "", plots + "eval(u/0, 0.5, 0.5)\n"), 13, "DIVIDE BY ZERO"},
      {"table value", square("k", "  k = TABLE('k.tbl')\n"), 4, "Table value 1e+299 is out of range: at most 1e+150"},
      {"table coordinate", square("k", "  k = TABLE('c.tbl')\n"), 2,
       "Table coordinate 1e+299 is out of range: at most 1e+150"},
      {"curvature of a 3-D table at a point", square("1", cube_table, plots + "val(dxx(k), 0.5, 0.5)\n"), 15,
       "3D Table Curvature not implemented"},
      {"curvature of a 3-D table in a plot", square("1", cube_table, "PLOTS\n  CONTOUR(u)\n    REPORT dyy(k)\n"), 15,
       "3D Table Curvature not implemented"},
      // The time derivative's node, and a load's value, were lost with the error.
      {"staged and timed", square("dt(u)", "  k = STAGED(1, 2)\n"), 7, "Staged Problems Cannot Be Time Dependent."},
      {"modes and timed", modes_square("dt(u)"), 8, "Eigenvalue Problems Cannot Be Time Dependent."},
      {"load of no class", loaded_square("(x // 2)"), 9,
       "The Matrix Inverse Operation is undefined for the pair (Scalar,Scalar)"},
  };
  work.write("k.tbl", "x 3\n 0 0.5 1\ndata\n 1 1e308 1\n");
  work.write("k3.tbl", "x 2\n 0 1\ny 2\n 0 1\nz 2\n 0 1\ndata\n 1 2 3 4\n 5 6 7 8\n");
  work.write("c.tbl", "x 2\n 0 1e308\ndata\n 1 1\n");
  for (const fault_row& c : rows) {
    SCOPED_TRACE(c.what);
    expect_script_error(run(c.script), c);
  }
}

// Mended fault: an evaluation error in a plot was said twice, the second time with the
// first one's whole line as its message ("***** Line 12 Col 13: ***** Line 12 Col 13: ...").
TEST_F(BadInput, AnErrorOfAPlotsValueIsSaidOnceAtItsPlace) {
  const fault_row rows[] = {
      {"contour", square("1", "", "PLOTS\n  CONTOUR(ln(x-5))\n"), 12, "Log of negative number"},
      {"elevation", square("1", "", "PLOTS\n  ELEVATION(ln(x-5)) FROM (0,0) TO (1,1)\n"), 12, "Log of negative number"},
      {"vector", square("1", "", "PLOTS\n  VECTOR(ln(x-5), 1)\n"), 12, "Log of negative number"},
  };
  for (const fault_row& c : rows) {
    SCOPED_TRACE(c.what);
    program_run r = run(c.script);
    expect_script_error(r, c);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    const std::string log = work.read("f.log");
    EXPECT_EQ(log.find("***** Line 12"), log.rfind("***** Line 12")) << log;
  }
}

// Mended fault: two 1-D paths that meet head on, or a region run back over another,
// gave a point two cells both starting there: "Bad 1D Nabors", an internal error. With
// u'' = 0 the answers are straight lines between the points where u is given.
TEST_F(BadInput, OneDimensionalPathsMayRunEitherWay) {
  struct row {
    const char* what;
    const char* regions;
    double at_075, at_125;
  };
  const row rows[] = {
      // u = 1 at 0, 0 at 2.
      {"head on", "  REGION 1 START(0) POINT VALUE(u) = 1 LINE TO (1)\n"
                  "  REGION 2 START(2) POINT VALUE(u) = 0 LINE TO (1)\n", 0.625, 0.375},
      // The domain is 0.5 to 1.5: u = 0 at 0.5, 1 at 1, and no flux beyond.
      {"run back", "  REGION 1 START(1) POINT VALUE(u) = 1 LINE TO (1.5)\n"
                   "  REGION 2 START(1.5) LINE TO (0.5) POINT VALUE(u) = 0\n", 0.5, 1.0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    program_run r = run(std::string("TITLE 'f'\nCOORDINATES\n  cartesian1\nVARIABLES\n  u\nEQUATIONS\n  dxx(u) = 0\n"
                                    "BOUNDARIES\n") +
                        c.regions + "PLOTS\n  SUMMARY PRINT\n    REPORT val(u, 0.75)\n    REPORT val(u, 1.25)\nEND\n");
    ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
    const std::string summary = work.read("f.p01");
    for (auto [name, want] : {std::pair<const char*, double>{"val(u, 0.75)=", c.at_075}, {"val(u, 1.25)=", c.at_125}}) {
      const size_t at = summary.find(name);
      ASSERT_NE(at, std::string::npos) << summary;
      EXPECT_NEAR(std::stod(summary.substr(at + std::strlen(name))), want, 1e-6) << summary;
    }
  }
}

// Mended fault: a circle of definitions that runs through an array or matrix element or
// a call of the script's own function was said as "Recursive Definition of " naming
// nothing; it names the definition met again, as a circle of plain definitions does.
TEST_F(BadInput, CircleOfDefinitionsNamesTheDefinition) {
  // c is 1 but in region 1, where it is f(1): the equation's source goes round.
  auto circle = [](const std::string& definitions, const std::string& source) {
    return "TITLE 'f'\nVARIABLES\n  u\nDEFINITIONS\n  c = 1\n" + definitions + "EQUATIONS\n  u: div(grad(u)) = " +
           source + "\nBOUNDARIES\n  REGION 1\n    c = f(1)\n    START(0, 0) VALUE(u) = 0\n" +
           "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  };
  const fault_row rows[] = {
      {"array element", circle("  a = ARRAY(c, 1)\n  f(x) = a[1]*x\n", "a[1]"), 7, "Recursive Definition of A\n"},
      {"matrix element", circle("  a = MATRIX((c, 1))\n  f(x) = a[1, 1]*x\n", "a[1, 1]"), 7,
       "Recursive Definition of A\n"},
      {"own function", circle("  f(x) = c*x\n", "c"), 6, "Recursive Definition of F\n"},
  };
  for (const fault_row& c : rows) {
    SCOPED_TRACE(c.what);
    expect_script_error(run(c.script), c);
  }
}
