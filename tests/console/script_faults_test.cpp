// Values a script may write but the run cannot use: each is refused as a script error
// at its line and column, and the run never ends as done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_body.h"
#include "support/silent_script.h"
#include "support/temp_folder.h"

namespace {

class ScriptFaults : public ::testing::Test, protected silent_script_run {};

// A unit square whose select lines, boundary path and time line the rows give.
std::string square(const std::string& select, const std::string& path, const std::string& time = "") {
  return "TITLE 'f'\nSELECT\n  " + select + "\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = " +
         (time.empty() ? "0" : "dt(u)") + "\n" + time +
         "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    " + path + "\nEND\n";
}

const char* const kSquare = "LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";

// The text with its first `from` replaced by `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The square of `square` with these definitions before its variables.
std::string defining(const std::string& definitions, const std::string& select = "ngrid=1") {
  return with(square(select, kSquare), "VARIABLES\n", "DEFINITIONS\n" + definitions + "VARIABLES\n");
}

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
       "Radius too small for distance.\nArc RADIUS 0.1 is less than half the distance between its ends (0.5)"},
      {"arc angle", square("ngrid=1", "LINE TO (1, 0) ARC(CENTER=0,0) ANGLE=360000 TO CLOSE", steady), 13,
       "ARC ANGLE 360000 is out of range: at most 360 degrees"},
      {"order 0", square("ORDER=0", kSquare, steady), 3, "SELECT ORDER value out of range (0): 1 to 3"},
      {"order 4", square("ORDER=4", kSquare, steady), 3, "SELECT ORDER value out of range (4): 1 to 3"},
      {"order huge", square("ORDER=1e308", kSquare, steady), 3, "SELECT ORDER value out of range (1e+299): 1 to 3"},
      {"time order", square("TORDER=9", kSquare, steady), 3, "SELECT TORDER value out of range (9): 1 to 3"},
      {"text", square("NGRID='ten'", kSquare, steady), 3, "SELECT NGRID requires a number, not a text"},
      // The error norm's power of two: an "UNCLE" error at no place when the first
      // residual was measured, or a shift by a negative count.
      {"norm 5", square("ENORM=5", kSquare), 3, "SELECT ENORM value out of range (5): 0 to 4"},
      {"norm negative", square("ENORM=-1", kSquare), 3, "SELECT ENORM value out of range (-1): 0 to 4"},
      // A negative cell ratio: an internal error of the mesher, or a mesh past NODELIMIT.
      {"growth", square("GROFAC=-0.1", kSquare), 3, "SELECT GROFAC value out of range (-0.1): it must be at least 0"},
      {"aspect", square("ASPECT=-1", kSquare), 3, "SELECT ASPECT value out of range (-1): it must be at least 0"},
      // Past what a vector holds, the history plots of the modes were refused as an
      // "UNCLE" error of the reading at no place.
      // A negative count made negative cell sizes; a huge one a mesh past the limit,
      // said at no place.
      {"ngrid negative", square("NGRID=-1", kSquare), 3, "SELECT NGRID value out of range (-1): it must be at least 0"},
      // A plot density past what a plot's geometry holds was cut to 32767 unsaid: a
      // surface plot of a billion points that ran for hours.
      {"surface grid", square("SURFACEGRID=100000", kSquare), 3, "SELECT SURFACEGRID value out of range (100000): 0 to 32767"},
      {"contour grid", square("CONTOURGRID=-5", kSquare), 3, "SELECT CONTOURGRID value out of range (-5): 0 to 32767"},
      {"ngrid past the boundary", square("NGRID=1e9", kSquare), 3, "The mesh needs more than "},
      {"ngrid past the area", square("NGRID=1e6", kSquare), 3, "The mesh needs more than "},
      {"modes huge", square("MODES=2147483648", kSquare), 3,
       "SELECT MODES value out of range (2.14748e+09): 0 to 134217719"},
      // A text size of 2147483647 overflowed as its second size was made; one past 248,
      // or a font number past a byte, came back in the plot as another one.
      {"text size huge", square("TEXTSIZE=2147483647", kSquare), 3,
       "SELECT TEXTSIZE value out of range (2.14748e+09): 0 to 248"},
      {"text size", square("TEXTSIZE=300", kSquare), 3, "SELECT TEXTSIZE value out of range (300): 0 to 248"},
      {"font", square("FONT=-2147483648", kSquare), 3, "SELECT FONT value out of range (-2.14748e+09): 0 to 255"},
      {"time backwards", square("ngrid=1", kSquare, "TIME 1 TO 0\n"), 8,
       "End TIME 0 out of range: it must be a finite time after the start TIME 1"},
      {"time negative", square("ngrid=1", kSquare, "TIME 0 TO -1\n"), 8,
       "End TIME -1 out of range: it must be a finite time after the start TIME 0"},
      {"time empty", square("ngrid=1", kSquare, "TIME 0 TO 0\n"), 8,
       "End TIME 0 out of range: it must be a finite time after the start TIME 0"},
      // A constant over zero was held at 1e37 where no unknown stood beside it.
      {"boundary value", with(square("ngrid=1", kSquare), "VALUE(u) = 0", "VALUE(u) = 1/0"), 11, "DIVIDE BY ZERO"},
      {"folded divisor", with(square("ngrid=1", kSquare), "VALUE(u) = 0", "VALUE(u) = 2/(1-1)"), 11,
       "DIVIDE BY ZERO"},
      {"definition", with(defining("  k = 1/0\n"), "VALUE(u) = 0", "VALUE(u) = k"), 5, "DIVIDE BY ZERO"},
      // Raised while the plot was built, it leaked the plot's copy of its argument.
      {"plot", with(square("ngrid=1", kSquare), "END\n", "PLOTS\n  CONTOUR(u/0)\nEND\n"), 14, "DIVIDE BY ZERO"},
      // Meshed for ever with 1e37 cells a side.
      {"select value", square("ngrid=1/0", kSquare), 3, "DIVIDE BY ZERO"},
      // No limit below what the error measure can tell stopped after one grid as done.
      {"no error limit", square("ERRLIM = 0", kSquare), 3, "ERRLIM value out of range (0): it must be at least 1e-12"},
      {"tiny error limit", square("ERRLIM = 1e-13", kSquare), 3,
       "ERRLIM value out of range (1e-13): it must be at least 1e-12"},
      {"tiny space limit", square("XERRLIM = 1e-20", kSquare), 3,
       "XERRLIM value out of range (1e-20): it must be at least 1e-12"},
      // A path left open: a lone region had no area, a second one was left out of the mesh.
      {"open path", square("ngrid=1", "LINE TO (1, 0) TO (1, 1) TO (0, 1)"), 12,
       "Region 1 Boundary is not closed at (0,1)\nEnd each of its paths where it started (CLOSE)"},
      {"open second path",
       with(square("ngrid=1", kSquare), "END\n", "  REGION 2 'right'\n    START(1, 0)\n    LINE TO (2, 0) TO (2, 1) TO (1, 1)\nEND\n"),
       15, "Region 2 'right' Boundary is not closed at (1,1)"},
      // An integral over regions that do not exist stood as 0.
      {"no such region", with(square("ngrid=1", kSquare), "END\n", "PLOTS\n  SUMMARY\n    REPORT integral(u, 5)\nEND\n"),
       15, "No Evaluation Regions Found for Volume Integral"},
      {"no such layer",
       with(with(with(square("ngrid=1", kSquare), "VARIABLES\n", "COORDINATES\n  cartesian3\nVARIABLES\n"),
                 "BOUNDARIES\n", "EXTRUSION\n  z = 0, 1\nBOUNDARIES\n"),
            "END\n", "PLOTS\n  SUMMARY\n    REPORT integral(u, 1, 2)\nEND\n"),
       19, "No Evaluation Regions Found for Volume Integral"},
      // A vector's component named as a derivative of the coordinates (DX): an internal error.
      {"component named as a derivative",
       with(square("ngrid=1", kSquare), "VARIABLES\n  u\n", "VARIABLES\n  u\n  d = vector(dx, dy)\n"), 6,
       "Name has already been defined"},
      // A name defined again on the very next line was read ahead as a new name before the
      // first definition listed it: an internal error, "SCOPE ALREADY HOLDS THE NAME".
      {"function named like the definition above it", defining("  f = 1\n  f(a) = a\n"), 6,
       "Name has already been defined"},
      {"array named like the definition above it", defining("  f = 1\n  f = ARRAY(1, 2)\n"), 6,
       "Name has already been defined"},
      // A TABLEDEF name past the file's last DATA block stood for a table of zeros.
      {"tabledef name without data", with(defining("  TABLEDEF('k.tbl', a, b)\n"), "+ 4 = 0", "+ a + b = 0"), 5,
       "No Data For This Name\nThe TABLE file holds 1 DATA block"},
  };
  work.write("k.tbl", "x 2\n 0 1\nDATA\n 1 2\n");
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    expect_script_error(run(c.script), c.line, c.message);
  }
}

// Values at their limits still run (a full turn is in the examples).
TEST_F(ScriptFaults, ValuesAtTheirLimitsStillRun) {
  const std::string rows[] = {
      square("ERRLIM = 1e-12\n  NGRID = 1\n  NODELIMIT = 200", kSquare),
      // A limit of the space error that is not positive stands for ERRLIM.
      square("XERRLIM = 0", kSquare),
      // Nought over anything is nought.
      with(square("ngrid=1", kSquare), "VALUE(u) = 0", "VALUE(u) = 0/0"),
      square("ORDER=3", "LINE TO (1, 0) ARC(CENTER=0,0) ANGLE=90 LINE TO CLOSE"),
      // A radius of exactly half the distance: a half circle.
      square("TORDER=1", "LINE TO (1, 0) TO (1, 1) ARC(RADIUS=0.5) TO (0, 1) LINE TO CLOSE"),
      square("ENORM=0\n  NGRID=1", kSquare),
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

// Mended fault: a front that does not close (a smallest feature larger than the domain
// around a hole) ended a silent run at its pause, and the failure, left for the next
// traced call, was raised in the front's destructor: the program was killed. It is
// refused at the boundary nearest to where the front stopped, saying what to change.
TEST_F(ScriptFaults, AFrontThatDoesNotCloseEndsTheRunAndNotTheProgram) {
  program_run r = run(
      "SELECT\n  MIN_FEATURE = 1e299\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\nBOUNDARIES\n"
      "  REGION 1\n    START(2, 0) VALUE(u) = 0\n    ARC(CENTER = 0, 0) ANGLE = 360\n"
      "  REGION 2\n    START(1, 0)\n    ARC(CENTER = 0, 0) ANGLE = 360\nEND\n");
  EXPECT_EQ(r.output.rfind("***** Line ", 0), 0u) << r.output;
  EXPECT_NE(r.output.find(": Frontal Mesh not Closed!\nThe mesh of Region 1 could not be closed near ("),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("Unknown Signal"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_EQ(r.errors.find("terminate called"), std::string::npos) << r.errors;
  EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output << r.errors;
}

// Mended fault: a 1-D region that was only its START point left that point linked to
// nothing, and the run ended in "UNCLE: UNLINKED NODE" while the matrix was numbered.
TEST_F(ScriptFaults, AOneDimensionalRegionOfOnlyItsStartPointIsRefusedThere) {
  program_run r = run(
      "COORDINATES\n  cartesian1\nVARIABLES\n  u\nEQUATIONS\n  dx(dx(u)) = 0\nBOUNDARIES\n"
      "  REGION 'left' START(0) POINT VALUE(u) = 0\n  REGION 'right' START(1) LINE TO (2) POINT VALUE(u) = 1\nEND\n");
  EXPECT_EQ(r.output.rfind("***** Line 8 Col 25: This point bounds no LINE: a 1-D region runs from its START point "
                           "by LINE TO",
                           0),
            0u)
      << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
}

// Parameter numbers are 16 bits wide: the definition past the last one ended in an
// internal error or a memory fault in the analysis.
TEST_F(ScriptFaults, DefinitionsPastTheLastNumberAreRefusedWhereTheyStand) {
  for (const int count : {65535, 65536}) {
    SCOPED_TRACE(count);
    std::string definitions;
    for (int i = 1; i <= count; ++i) definitions += "  a" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    program_run r = run(defining(definitions));
    if (count == 65535) {
      EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
      continue;
    }
    EXPECT_EQ(r.output.rfind("***** Line 65540 Col ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("Too Many Definitions: at most 65535"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  }
}

// An eigenvalue run on a mesh with fewer free unknowns than MODES ended in an
// internal error of the reduced problem; the error then came without its place: it is
// said at the MODES that asked for them.
TEST_F(ScriptFaults, MoreModesThanTheMeshHoldsAreNamed) {
  const std::string script = with(square("ngrid=1\n  modes=4", kSquare), "div(grad(u)) + 4 = 0",
                                  "div(grad(u)) + lambda*u = 0");
  program_run r = run(script);
  EXPECT_EQ(r.output.rfind("***** Line 4 Col 8: Only ", 0), 0u) << r.output;
  EXPECT_NE(r.output.find(" of the 4 MODES have a finite eigenvalue"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("internal processing error"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
}

// A subspace that cannot be what is asked is refused before the run. One past the mesh's
// unknowns (MODES = 100000 on a coarse square) made gigabytes of trial vectors and ran on
// for hours before the reduced problem could tell. Each is said at the switch that asked
// for it (these came without a place).
TEST_F(ScriptFaults, ASubspaceThatCannotBeIsRefusedAtOnce) {
  struct row {
    const char* select;
    const char* said;
  };
  for (const row& c : {row{"ngrid=1\n  modes=100000",
                           "Line 4 Col 8: MODES = 100000 needs a subspace of 100008 vectors, more than the "},
                       row{"ngrid=1\n  modes=2\n  subspace=50000", "Line 5 Col 11: SUBSPACE = 50000 is more than the "},
                       // One that cannot hold every mode gave fewer than asked for, silently.
                       row{"modes=4\n  subspace=1",
                           "Line 4 Col 11: SUBSPACE = 1 is less than MODES = 4: the subspace holds the modes"}}) {
    SCOPED_TRACE(c.select);
    program_run r = run(with(square(c.select, kSquare), "div(grad(u)) + 4 = 0", "div(grad(u)) + lambda*u = 0"));
    EXPECT_EQ(r.output.rfind(std::string("***** ") + c.said, 0), 0u) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  }
}

// A TABLE naming a folder ended in a system error without its line.
TEST_F(ScriptFaults, ATableFileThatIsAFolderIsRefusedAtItsName) {
  std::filesystem::create_directory(work.file("data"));
  program_run r = run(with(defining("  k = TABLE('data')\n"), "+ 4 = 0", "+ k = 0"));
  EXPECT_EQ(r.output.rfind("***** Line 5 Col ", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("TABLE File is a folder\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("data"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("System Error"), std::string::npos) << r.output;
}

// Mended fault: a 1-D elevation along a tiny piece of the line split the whole line to
// the piece's point spacing, without end.
TEST_F(ScriptFaults, AnElevationAlongATinyPieceOfALineEnds) {
  program_run r = run(
      "TITLE 'rod'\nCOORDINATES\n  cartesian1\nSELECT\n  ngrid = 10\nVARIABLES\n  u\nEQUATIONS\n  u: dxx(u) + 2 = 0\n"
      "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u) = 0\n    LINE TO (2) POINT VALUE(u) = 0\nPLOTS\n"
      "  ELEVATION(u) FROM (1e-9) TO (0)\nEND\n");
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
}

// Mended: the solver thread's stack followed the shell's limit, so a deeply nested
// definition that runs with the usual limit stopped at a memory fault under
// "ulimit -s unlimited" (where a new thread gets 2 MB) or a small limit.
TEST(ScriptDepth, ADeeplyNestedDefinitionRunsWhateverTheShellsStackLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's frames are several times larger";
#endif
  TempFolder home, work;
  std::string nested = "x";
  for (int i = 0; i < 12000; ++i) nested = "(1+" + nested + ")";
  work.write("deep.pde", "TITLE 'deep'\nSELECT\n  ngrid = 5\nVARIABLES\n  u\nDEFINITIONS\n  k = " + nested +
                             "\nEQUATIONS\n  div(grad(u)) + k = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
                             "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  for (const char* limit : {"unlimited", "1024"}) {
    SCOPED_TRACE(limit);
    const program_run r = run_program("/bin/sh", {"-c", std::string("ulimit -s ") + limit + "; exec " + MORVANE6C + " -S deep"},
                                      home.path(), work.path(), {}, true, 120);
    EXPECT_EQ(r.output.rfind("--DONE-- ", 0), 0u) << r.output.substr(0, 300);
  }
}

// Mended fault: a definition or equation nested deeper than the stack holds (a chain
// of sums, nested IFs, a chain of terms in the equation) ended in a memory fault while
// the script was analysed. It is now a script error inside the expression.
TEST(ScriptDepth, AnExpressionNestedPastTheStackIsAnErrorInsideIt) {
  TempFolder home, work;
  // `count` times `item` on lines of their own, as many to a line as fit.
  auto lines = [](const std::string& item, int count) {
    const int per_line = 60000 / static_cast<int>(item.size());
    std::string text = "\n";
    for (int i = 0; i < count; ++i) text += (i > 0 && i % per_line == 0 ? "\n" : "") + item;
    return text + "\n";
  };
  struct row {
    const char* what;
    std::string definition, equation;
  };
  const row rows[] = {
      {"nested sums", lines("(1+", 200000) + "x" + lines(")", 200000), "div(grad(u)) + k = 0"},
      {"chain of sums", "x" + lines("+1", 400000), "div(grad(u)) + k = 0"},
      {"nested conditions", lines("IF x>0 THEN ", 120000) + "1" + lines(" ELSE 0", 120000), "div(grad(u)) + k = 0"},
      {"chain in the equation", "1", "div(grad(u)) + u" + lines("+u", 400000) + " = k"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    const std::string script = "TITLE 'deep'\nSELECT\n  ngrid = 1\nVARIABLES\n  u\nDEFINITIONS\n  k = " + c.definition +
                               "\nEQUATIONS\n  " + c.equation +
                               "\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
                               "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
    work.write("deep.pde", script);
    const program_run r = run_program(MORVANE6C, {"-S", "deep"}, home.path(), work.path(), {}, true, 120);
    EXPECT_EQ(r.output.rfind("***** Line ", 0), 0u) << r.output.substr(0, 300);
    EXPECT_NE(r.output.find(": Expression nested too deeply\n"), std::string::npos) << r.output.substr(0, 300);
    // The place lies within the expression's lines, past the definitions' heading.
    const int line = std::atoi(r.output.c_str() + std::strlen("***** Line "));
    EXPECT_GE(line, 7);
    EXPECT_LT(line, static_cast<int>(std::count(script.begin(), script.end(), '\n')) - 5);
    EXPECT_EQ(r.output.find("Memory Protection Fault"), std::string::npos) << r.output.substr(0, 300);
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output.substr(0, 300);
    EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output.substr(0, 300);
  }
}
