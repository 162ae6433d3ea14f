// Sections a run needs and sections it cannot carry out: each is refused as a script
// error at its place, and the run never ends as done.
#include <gtest/gtest.h>

#include <string>

#include "support/silent_script.h"

namespace {

class SectionChecks : public ::testing::Test, protected silent_script_run {};

const char* const kSquare =
    "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";

}  // namespace

// Mended fault: a script with variables but no EQUATIONS section ran one grid of nothing
// and ended "--DONE--"; only a section that was there checked its variables.
TEST_F(SectionChecks, AVariableWithNoEquationsSectionIsRefusedAtEnd) {
  struct row {
    const char* what;
    std::string script;
    int line;
    const char* message;
  };
  const row rows[] = {
      {"no section", std::string("VARIABLES\n  u\n") + kSquare + "END\n", 7,
       "Variable U is not associated with any Equation."},
      {"second variable", std::string("VARIABLES\n  u\n  v\n") + kSquare + "PLOTS\n  CONTOUR(u)\nEND\n", 10,
       "Variable U is not associated with any Equation."},
      // The check of the section itself still speaks where the section ends.
      {"section without v", std::string("VARIABLES\n  u v\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\n") + kSquare + "END\n",
       5, "Variable V is not associated with any Equation."},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    expect_script_error(run(c.script), c.line, c.message);
  }
  // Every variable with its equation, in a section before or after BOUNDARIES, runs.
  program_run r = run(std::string("VARIABLES\n  u\n") + kSquare + "EQUATIONS\n  div(grad(u)) + 4 = 0\nEND\n");
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
}

// Mended fault: INITIAL EQUATIONS were read and then left unsolved, so a run started
// from zero, as if they held, and ended "--DONE--" with the wrong answer.
TEST_F(SectionChecks, InitialEquationsAreRefusedRatherThanLeftUnsolved) {
  const std::string script = std::string("VARIABLES\n  u(0.01)\nINITIAL EQUATIONS\n  u - x*(1-x)*y*(1-y) = 0\n") +
                             "EQUATIONS\n  div(grad(u)) = dt(u)\n" + kSquare + "TIME 0 TO 0.001\nEND\n";
  expect_script_error(run(script), 4, "INITIAL EQUATIONS are not solved in this version");
  // Reading the script only (-P) tells the same.
  work.write("g.pde", script);
  program_run p = run_program(MORVANE6C, {"-P", "g"}, home.path(), work.path());
  EXPECT_NE(p.output.find("***** Line 4 Col 26: INITIAL EQUATIONS are not solved in this version\n"
                          "Give the starting values in INITIAL VALUES"),
            std::string::npos)
      << p.output;
  EXPECT_EQ(p.exit_code, console::kExitRunFailed) << p.output;
}
