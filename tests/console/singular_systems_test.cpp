// A script whose system has no unique solution: a script error at the equation of the
// variable, with the solver's message and what to change, never an internal error.
#include <gtest/gtest.h>

#include <string>

#include "support/silent_script.h"

namespace {

class SingularSystems : public ::testing::Test, protected silent_script_run {};

constexpr const char* kNoUniqueSolution =
    "Solver Failed.\nYour system appears to have no unique solution.\nIt may be overdetermined or underdetermined.\n"
    "(One common cause is all natural boundary conditions)\n";

std::string square(const std::string& equation, const std::string& condition) {
  return "TITLE 'f'\nVARIABLES\n  u\nEQUATIONS\n  u: " + equation + "\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n" +
         condition + "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
}

}  // namespace

// Mended faults: both ended in a trace of the solver's calls and "An internal processing
// error has occurred", the hint lost in the middle of it.
TEST_F(SingularSystems, AreScriptErrorsAtTheEquationThatSayWhatToChange) {
  struct row {
    const char* what;
    std::string script;
    const char* advice;
  };
  const row rows[] = {
      {"natural conditions all round", square("div(grad(u)) + 1 = 0", ""),
       "Variable U has natural conditions on all its boundaries, which fix it only up to a constant:\n"
       "give it a VALUE on some boundary."},
      // The Jacobian of div(u grad(u)) vanishes at u = 0, the start without INITIAL VALUES.
      {"a start where the Jacobian vanishes", square("div(u*grad(u)) + 4 = 0", "    VALUE(u) = 0\n"),
       "The equation of U does not change with U at its start values, so Newton iteration cannot move from "
       "them:\ngive U a start that is not zero in INITIAL VALUES."},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    const program_run r = run(c.script);
    expect_script_error(r, 5, std::string(kNoUniqueSolution) + c.advice);
    EXPECT_EQ(r.output.find("-----Called from"), std::string::npos) << r.output;
  }
  // With the start the advice asks for, the second comes to its end.
  const program_run started = run(square("div(u*grad(u)) + 4 = 0", "    VALUE(u) = 0\n").insert(
      std::string("TITLE 'f'\nVARIABLES\n  u\n").size(), "INITIAL VALUES\n  u = 0.1\n"));
  EXPECT_NE(started.output.find("--DONE--"), std::string::npos) << started.output;
}
