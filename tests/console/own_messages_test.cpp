// The system's own words for scripts it cannot read: each stops the run at its line with
// the message as the system writes it, whatever helpful line may follow.
#include <gtest/gtest.h>

#include <string>

#include "support/silent_script.h"

namespace {

class OwnMessages : public ::testing::Test, protected silent_script_run {};

// The unit square around these lines: `path` follows START(0, 0) on line 9, `variables`
// and `plots` take the places their names say.
std::string square(const std::string& path, const std::string& variables = "u", const std::string& plots = "") {
  return "TITLE 'm'\nSELECT\n  ngrid=1\nVARIABLES\n  " + variables +
         "\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1 START(0, 0) VALUE(u) = 0 " + path +
         "\n" + plots + "END\n";
}

const char* const kSquare = "LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";

}  // namespace

TEST_F(OwnMessages, ScriptsThatCannotBeReadStopWithTheSystemsWords) {
  struct row {
    const char* what;
    std::string script;
    int line;
    const char* message;
  };
  const std::string cube = "TITLE 'c'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nDEFINITIONS\n"
                           "  a = BINTEGRAL(x, 'top')\nEQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = 0, 1\n"
                           "BOUNDARIES\n  REGION 1 START(0, 0) VALUE(u) = 0 " +
                           std::string(kSquare) + "\nEND\n";
  const row rows[] = {
      // A further TO after an arc that would sweep a half turn or more.
      {"long continuation", square("ARC(CENTER=0.5,0) TO (1, 0) TO (0, 0) LINE TO CLOSE"), 9,
       "BAD ARC SPECIFICATION"},
      // Ends at equal heights about the centre: no one ellipse passes both.
      {"ambiguous", square("LINE TO (1, 1) ARC(CENTER=0,0) TO (2, -1) LINE TO CLOSE"), 9,
       "Arc Specification is ambiguous\n(More than one ellipse satisfies the specification)"},
      {"radius", square("LINE TO (1, 0) ARC(RADIUS=0.1) TO (1, 1) TO (0, 1) LINE TO CLOSE"), 9,
       "Radius too small for distance.\n"},
      {"surface", cube, 7, "A Surface Specification is Required"},
      {"range", square(kSquare, "u (RANGE = 1)"), 5,
       "RANGE is no longer supported.\nUse (THRESHOLD=<smallest meaningful variation>).\nor just (<smallest "
       "meaningful variation>).\nThreshold specification is unnecessary in steady state."},
      {"pair", square(kSquare, "u (0, 1)"), 5,
       "This form is no longer supported.\nUse (THRESHOLD=<smallest meaningful variation>)\nor just (<smallest "
       "meaningful variation>).Threshold specification is unnecessary in steady state."},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    expect_script_error(run(c.script), c.line, c.message);
  }
}

// The trace log says the missing path first and the plot's geometry after it; the error
// follows at the statement.
TEST_F(OwnMessages, AnElevationWithoutAPathSaysSoBeforeItsError) {
  const program_run r = run(square(kSquare, "u", "PLOTS\n  ELEVATION(u)\n"));
  expect_script_error(r, 11, "ELEVATION has no path specification\nGive FROM ... TO, ON a boundary or an ARRAY");
  const std::string trace = work.read("f.dbg");
  const size_t said = trace.find("\nELEVATION has no path specification\nplot=lineout export=0 dim=2 ");
  ASSERT_NE(said, std::string::npos) << trace;
  EXPECT_LT(said, trace.find("***** Line 11 Col ")) << trace;
}
