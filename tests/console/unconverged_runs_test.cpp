// Runs whose solution did not converge: the outputs are still written, but the run ends
// "--NOT CONVERGED--" in its log and on the console, never "--DONE--", and the program
// exits with a code of its own, also when the run is an entry of a BATCH list.
#include <gtest/gtest.h>

#include <string>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

class UnconvergedRuns : public ::testing::Test {
 protected:
  program_run run(const std::string& name) { return run_program(MORVANE6C, {"-S", name}, home.path(), work.path()); }

  TempFolder home;
  TempFolder work;
};

// div(grad(u)) + 10 exp(u) = 0 on the unit square with u = 0 on its rim has no
// solution (none exists past 6.8): Newton runs to its limit on every grid.
const char* const kBeyondTheFold =
    "TITLE 'beyond the fold'\nSELECT\n  newton = 6\n  ngrid = 6\nVARIABLES\n  u\nEQUATIONS\n"
    "  u: div(grad(u)) + 10*exp(u) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
    "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n  TABLE(u) POINTS = 3\nEND\n";

}  // namespace

// Mended fault: such runs ended "--DONE--" with exit code 0, and a user who scripts on
// exit codes took the last iterate for a solution.
TEST_F(UnconvergedRuns, EndNotConvergedWithTheirOutputsAndAnExitCodeOfTheirOwn) {
  struct row {
    const char* name;
    std::string script;
    const char* said;    // the log line that tells where the solver gave up
    const char* output;  // written all the same
  };
  const row rows[] = {
      {"beyond", kBeyondTheFold, "| NEWTON LIMIT 6: Error=", "beyond.tbl01"},
      // Backward Euler on u' = -10 u^3 from u = 1 with dt = 0.5: two Newton passes leave
      // the step's equation u - 1 + 5 u^3 = 0 far from solved.
      {"stepped",
       "TITLE 'stepped'\nSELECT\n  newton = 2\n  fixdt\n  deltat = 0.5\nCOORDINATES\n  cartesian1\n"
       "VARIABLES\n  u(threshold = 0.1)\nINITIAL VALUES\n  u = 1\nEQUATIONS\n  u: dt(u) = dxx(u) - 10*u^3\n"
       "BOUNDARIES\n  REGION 1\n    START(0) LINE TO (1)\nTIME 0 TO 1\nPLOTS\n  FOR t = 1\n"
       "  TABLE(u) POINTS = 3\nEND\n",
       "| NEWTON LIMIT 2: the step to Time=0.5 was taken with Error=", "stepped_1.tbl01"},
      // Five modes from a subspace of six: lambda5 = lambda6 = 5 pi^2 on the square, so the
      // passes close in far too slowly for the limit asked.
      {"modes",
       "TITLE 'modes'\nSELECT\n  modes = 5\n  subspace = 6\n  errlim = 1e-7\n  ngrid = 4\n  regrid = off\n"
       "VARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + lambda*u = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
       "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n",
       "| PASS LIMIT 21: Lambda Err=", "modes.eig"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    work.write(std::string(c.name) + ".pde", c.script);
    const program_run r = run(c.name);
    EXPECT_EQ(r.exit_code, console::kExitNotConverged) << r.output;
    // On a line of its own, after the dots of a time run.
    const size_t end = r.output.find("--NOT CONVERGED-- ");
    ASSERT_NE(end, std::string::npos) << r.output;
    EXPECT_TRUE(end == 0 || r.output[end - 1] == '\n') << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
    const std::string log = work.read(std::string(c.name) + ".log");
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_NE(log.find("\n--NOT CONVERGED-- "), std::string::npos) << log;
    EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
    EXPECT_FALSE(work.read(c.output).empty()) << c.output;
  }
  // Run from a BATCH list the entry tells the program's exit code all the same.
  work.write("batch.pde", "BATCH 'beyond'\nEND\n");
  EXPECT_EQ(run("batch").exit_code, console::kExitNotConverged);
}
