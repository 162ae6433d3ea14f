// Values a script may write but the run cannot use: each is refused as a script error
// at its line and column, and the run never ends as done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

class ScriptFaults : public ::testing::Test {
 protected:
  program_run run(const std::string& script) {
    work.write("f.pde", script);
    return run_program(MORVANE6C, {"-S", "f"}, home.path(), work.path());
  }

  TempFolder home;
  TempFolder work;
};

// A unit square whose select lines, boundary path and time line the rows give.
std::string square(const std::string& select, const std::string& path, const std::string& time = "") {
  return "TITLE 'f'\nSELECT\n  " + select + "\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = " +
         (time.empty() ? "0" : "dt(u)") + "\n" + time +
         "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    " + path + "\nEND\n";
}

const char* const kSquare = "LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";

}  // namespace

// Mended faults: these crashed, ran for ever, ended in an internal error or ran to
// "--DONE--" on a domain or a setting that makes no sense.
TEST_F(ScriptFaults, ValuesTheRunCannotUseAreErrorsWhereTheyAreWritten) {
  struct row {
    const char* what;
    std::string script;
    int line;
    const char* message;
  };
  const std::string steady = "TIME 0 TO 1\n";
  const row rows[] = {
      // The reader holds a number written past 1e299 at 1e299.
      {"infinite", square("ngrid=1", "LINE TO (1, 0) TO (1e400, 1) TO (0, 1) TO CLOSE", steady), 13,
       "Coordinate 1e+299 is out of range: at most 1e+150 in size"},
      {"huge", square("ngrid=1", "LINE TO (1, 0) TO (1, -1.797e308) TO (0, 1) TO CLOSE", steady), 13,
       "Coordinate -1e+299 is out of range: at most 1e+150 in size"},
      {"overflowing", square("ngrid=1", "LINE TO (1, 0) TO (1e200*1e200, 1) TO (0, 1) TO CLOSE", steady), 13,
       "Coordinate is not a finite number"},
      {"arc radius", square("ngrid=1", "LINE TO (1, 0) ARC(RADIUS=0.1) TO (1, 1) TO (0, 1) TO CLOSE", steady), 13,
       "Arc RADIUS 0.1 is less than half the distance between its ends (0.5)"},
      {"arc angle", square("ngrid=1", "LINE TO (1, 0) ARC(CENTER=0,0) ANGLE=360000 TO CLOSE", steady), 13,
       "ARC ANGLE 360000 is out of range: at most 360 degrees"},
      {"order 0", square("ORDER=0", kSquare, steady), 3, "SELECT ORDER value out of range (0): 1 to 3"},
      {"order 4", square("ORDER=4", kSquare, steady), 3, "SELECT ORDER value out of range (4): 1 to 3"},
      {"order huge", square("ORDER=1e308", kSquare, steady), 3, "SELECT ORDER value out of range (1e+299): 1 to 3"},
      {"time order", square("TORDER=9", kSquare, steady), 3, "SELECT TORDER value out of range (9): 1 to 3"},
      {"text", square("NGRID='ten'", kSquare, steady), 3, "SELECT NGRID requires a number, not a text"},
      {"time backwards", square("ngrid=1", kSquare, "TIME 1 TO 0\n"), 8,
       "End TIME 0 out of range: it must be a finite time after the start TIME 1"},
      {"time negative", square("ngrid=1", kSquare, "TIME 0 TO -1\n"), 8,
       "End TIME -1 out of range: it must be a finite time after the start TIME 0"},
      {"time empty", square("ngrid=1", kSquare, "TIME 0 TO 0\n"), 8,
       "End TIME 0 out of range: it must be a finite time after the start TIME 0"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    program_run r = run(c.script);
    const std::string head = "***** Line " + std::to_string(c.line) + " Col ";
    EXPECT_EQ(r.output.rfind(head, 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("internal processing error"), std::string::npos) << r.output;
  }
}

// Values at their limits still run (a full turn is in the examples).
TEST_F(ScriptFaults, ValuesAtTheirLimitsStillRun) {
  const std::string rows[] = {
      square("ORDER=3", "LINE TO (1, 0) ARC(CENTER=0,0) ANGLE=90 LINE TO CLOSE"),
      // A radius of exactly half the distance: a half circle.
      square("TORDER=1", "LINE TO (1, 0) TO (1, 1) ARC(RADIUS=0.5) TO (0, 1) LINE TO CLOSE"),
  };
  for (const std::string& script : rows) {
    SCOPED_TRACE(script);
    program_run r = run(script);
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  }
}

// Mended fault: such regions ran to "--DONE--" with a mesh of no node.
TEST_F(ScriptFaults, ADomainThatEnclosesNothingIsNeverSolved) {
  const char* const paths[] = {"LINE TO (1, 0) TO (2, 0) TO CLOSE", "LINE TO (1, 1) TO CLOSE"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    program_run r = run(square("ngrid=1", path));
    EXPECT_NE(r.output.find("***** The domain has no area: its mesh has no cells\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  }
}
