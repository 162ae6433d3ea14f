// Mistakes a new user makes in a script and in the files it reads: each is said at its
// place in the system's words, the run never ends as done, and no file is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "console/console_body.h"
#include "support/silent_script.h"
#include "support/temp_folder.h"

namespace {

class NewcomerInput : public ::testing::Test, protected silent_script_run {};

// A unit square with these select lines and definitions.
std::string square(const std::string& select, const std::string& definitions = "  k = 1\n") {
  return "TITLE 'f'\nSELECT\n  " + select + "\nVARIABLES\n  u\nDEFINITIONS\n" + definitions +
         "EQUATIONS\n  div(grad(u)) + k = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
         "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n  CONTOUR(u)\nEND\n";
}

}  // namespace

// Mended faults: STAGES = 1e10 was cut to 2147483647 stages and run for ever, a negative
// count ran as no staging, and an NGRID past the whole numbers was said as -2147483648.
TEST_F(NewcomerInput, SelectCountsOutOfRangeAreSaidAsWritten) {
  struct row {
    const char* select;
    const char* message;
  };
  const row rows[] = {
      {"stages = 1e10", "SELECT STAGES value out of range (1e+10): 0 to 1e+06"},
      {"stages = -3", "SELECT STAGES value out of range (-3): 0 to 1e+06"},
      {"ngrid = -3e9", "SELECT NGRID value out of range (-3e+09): it must be at least 0"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.select);
    expect_script_error(run(square(c.select), 30), 3, c.message);
  }
  // At the limit's own side a staged run still runs.
  EXPECT_NE(run(square("stages = 2", "  k = STAGED(1, 2)\n")).output.find("--DONE--"), std::string::npos);
}

// Mended fault: a script, an include or a table saved with the mark some editors put
// before UTF-8 text failed at its first word ("does not allow '<character>'", "Illegal
// Character"). Line ends of two characters were read already; they stay read.
TEST_F(NewcomerInput, TextMarkedAsUtf8OrWithTwoCharacterLineEndsIsRead) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string table = "x 3\n 0 0.5 1\ndata\n 1 1 1\n";
  auto crlf = [](std::string text) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    return text;
  };
  struct row {
    const char* what;
    std::string script, include, table;
  };
  const std::string with_include = square("ngrid = 1", "#INCLUDE 'k.inc'\n");
  const row rows[] = {
      {"marked script", mark + square("ngrid = 1"), "", table},
      {"marked include", with_include, mark + "  k = 1\n", table},
      {"marked table", square("ngrid = 1", "  k = TABLE('k.tbl')\n"), "", mark + table},
      {"script with CR LF", crlf(square("ngrid = 1")), "", table},
      {"table with CR LF", square("ngrid = 1", "  k = TABLE('k.tbl')\n"), "", crlf(table)},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    work.write("k.inc", c.include);
    work.write("k.tbl", c.table);
    program_run r = run(c.script);
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
  }
  // The mark takes no column: an error after it is said where an editor shows it.
  expect_script_error(run(mark + "TITLE 'f' 5\n"), 1, "Col 12: Morvane grammar does not allow '<integer>'");
}

// Mended fault: an error in an included file or a TABLE file was said at its line with no
// file named, so the line was looked for in the script.
TEST_F(NewcomerInput, AnErrorInAFileTheScriptReadsNamesThatFile) {
  work.write("defs.inc", "\n  k = zz\n");
  program_run r = run(square("ngrid = 1", "#INCLUDE 'defs.inc'\n"));
  EXPECT_EQ(r.output, "***** Line 2 Col 9 of " + work.file("defs.inc") + ": Undefined Name: ZZ\n\n");
  EXPECT_EQ(r.exit_code, console::kExitRunFailed);
  EXPECT_NE(work.read("f.log").find("Line 2 Col 9 of " + work.file("defs.inc")), std::string::npos);

  work.write("k.tbl", "x 3\n 0 0.5 1\ndata\n 1 2\n");
  r = run(square("ngrid = 1", "  k = TABLE('k.tbl')\n"));
  EXPECT_EQ(r.output, "***** Line 4 Col 6 of k.tbl: Too few data points: 2 of 3 in DATA block 1\n");
  EXPECT_EQ(r.exit_code, console::kExitRunFailed);

  // An error in the script itself is said as it always was.
  expect_script_error(run(square("ngrid = 1", "  k = zz\n")), 7, "Col 9: Undefined Name: ZZ");
}

// Mended faults: a MATRIX [1e5, 1e5] used up the machine's memory until the system
// killed the run; an ARRAY [1e12] and a TABULATE grid of 1e12 points ended as out of
// memory at no place; a list or STAGED range with a step tiny beside its width grew for
// ever.
TEST_F(NewcomerInput, SizesNoMemoryCanHoldAreRefusedWhereTheyAreWritten) {
  struct row {
    const char* definition;
    int column;
    const char* message;
  };
  const row rows[] = {
      {"  a = MATRIX [1e5, 1e5]\n", 23, "MATRIX size 1e+10 is out of range: at most 1e+07 elements"},
      {"  a = ARRAY [1e12]\n", 18, "ARRAY size 1e+12 is out of range: at most 1e+07 elements"},
      {"  a = ARRAY (0 BY 1e-12 TO 1)\n", 29, "A list of 1e+12 values is out of range: at most 1e+07 values"},
      {"  a = ARRAY FOR x(0 BY 1e-12 TO 1) : x\n", 34, "A list of 1e+12 values is out of range: at most 1e+07 values"},
      {"  s = STAGED (1 BY 1e-12 TO 2)\n", 30, "STAGED list of 1e+12 values is out of range: at most 1e+06 values"},
      {"  t = TABULATE VERSUS x(0 BY 1e-6 TO 1) VERSUS y(0 BY 1e-6 TO 1) : x*y\n", 49,
       "TABULATE table of 1e+12 points is out of range: at most 1e+07 points"},
      // Added at every evaluation.
      {"  s = SUM(i, 1, 1e12, i)\n", 21, "SUM of 1e+12 terms is out of range: at most 1000000 terms"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.definition);
    const std::string message = "Col " + std::to_string(c.column) + ": " + c.message;
    expect_script_error(run(square("ngrid = 1", std::string(c.definition) + "  k = 1\n"), 30), 7, message);
  }
  // Variables, made one by one.
  std::string script = square("ngrid = 1");
  script.replace(script.find("VARIABLES\n  u\n"), 14, "VARIABLES\n  u = ARRAY [1e9]\n");
  expect_script_error(run(script, 30), 5, "Col 17: Variable ARRAY size 1e+09 is out of range: at most 65535 variables");
  // A SUM whose limits the run knows only later is left to the run.
  EXPECT_NE(run(square("ngrid = 1", "  n = 3\n  k = SUM(i, 1, n, i)\n")).output.find("--DONE--"), std::string::npos);
}

// Mended fault: an equation whose sides are vectors, written for a scalar variable, ran
// into "Singular Matrix" at no place, or, with a vector term added to a scalar one, ran
// to its end on another equation.
TEST_F(NewcomerInput, AVectorEquationForAScalarVariableIsRefusedAtIt) {
  const std::string script = square("ngrid = 1");
  const std::string equation = "div(grad(u)) + k = 0";
  const char* const wrong[] = {"grad(u) = 1", "div(grad(u)) + grad(u) = 0"};
  for (const char* e : wrong) {
    SCOPED_TRACE(e);
    std::string text = script;
    text.replace(text.find(equation), equation.size(), e);
    expect_script_error(run(text), 9, "Using a vector equation to define a scalar variable");
  }
  // A vector's dot product with itself is a scalar.
  std::string text = script;
  text.replace(text.find(equation), equation.size(), "div(grad(u)) + k*dot(vector(1, 0), vector(1, 0)) = 0");
  EXPECT_NE(run(text).output.find("--DONE--"), std::string::npos);
}

// Mended fault: an item of a TRANSFER file that could not be read was said at the file's
// line with no file named.
TEST_F(NewcomerInput, ABadItemOfATransferFileNamesTheFile) {
  std::string writer = square("ngrid = 1");
  writer.replace(writer.find("CONTOUR(u)"), 10, "TRANSFER(u) FILE 'm.xfr'");
  ASSERT_NE(run(writer).output.find("--DONE--"), std::string::npos);
  std::string text = work.read("m.xfr");
  const size_t nodes = text.find(" NODES\n");
  ASSERT_NE(nodes, std::string::npos);
  const size_t line = std::count(text.begin(), text.begin() + static_cast<long>(nodes), '\n') + 2;
  // The first node line's first coordinate made a word.
  const size_t first = nodes + 7;
  text.replace(first, text.find(' ', first) - first, "abc");
  work.write("bad.xfr", text);
  program_run r = run(square("ngrid = 1", "  TRANSFER('bad.xfr', w)\n  k = 1\n"));
  EXPECT_EQ(r.output, "***** Line " + std::to_string(line) + " Col 4 of bad.xfr" +
                          ": Bad Transfer Item\n");
  EXPECT_EQ(r.exit_code, console::kExitRunFailed);
}

// Mended fault: a file of the user's bearing the name of the run's log, trace log or plot
// file (a table kept as f.log, say) was emptied as the run started, before the script
// could read it. The run's outputs of an earlier run are replaced as ever.
TEST_F(NewcomerInput, AFileOfTheUsersNamedLikeAnOutputOfTheRunIsLeftAsItWas) {
  const std::string table = "x 3\n 0 0.5 1\ndata\n 1 1 1\n";
  struct row {
    const char* file;
    const char* says;  // empty: the run goes on
  };
  const row rows[] = {
      {"f.log", "Can't Open Log File %s\nThe file holds no log of a run: it was left as it was."},
      {"f.pg6", "Can't Open Plot File %s\nThe file holds no plots of a run: it was left as it was."},
      {"f.dbg", ""},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.file);
    for (const char* name : {"f.log", "f.pg6", "f.dbg"}) std::filesystem::remove(work.file(name));
    work.write(c.file, table);
    program_run r = run(square("ngrid = 1", "  k = TABLE('" + std::string(c.file) + "')\n"));
    EXPECT_EQ(work.read(c.file), table);
    if (*c.says) {
      char says[512];
      std::snprintf(says, sizeof says, c.says, work.file(c.file).c_str());
      EXPECT_NE(r.output.find(says), std::string::npos) << r.output;
      EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
      EXPECT_NE(r.exit_code, 0);
    } else {
      EXPECT_NE(r.output.find("holds no trace of a run: it was left as it was"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
    }
  }
  // Outputs of an earlier run are replaced.
  for (const char* name : {"f.log", "f.pg6", "f.dbg"}) std::filesystem::remove(work.file(name));
  ASSERT_NE(run(square("ngrid = 1")).output.find("--DONE--"), std::string::npos);
  program_run again = run(square("ngrid = 1"));
  EXPECT_NE(again.output.find("--DONE--"), std::string::npos) << again.output;
  EXPECT_EQ(again.output.find("holds no"), std::string::npos) << again.output;
}

// Mended faults: a misspelled section was said on the next line as "does not allow
// '<:>'" and nothing more, a misspelled SELECT name was only "Undefined SELECTOR", a
// region's name without quotes got the grammar's message at the next line's START, and
// a decimal comma or "==" got the token list alone. The grammar's message stands at its
// place as before; a line after it names the word, its own place and what was meant.
TEST_F(NewcomerInput, BeginnersSlipsAreSaidAfterTheGrammarsMessageWithWhatWasMeant) {
  auto with = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct row {
    std::string script;
    int line;
    const char* message;
  };
  const row rows[] = {
      {with(square("ngrid = 1"), "EQUATIONS\n", "EQUATONS\n  u:"), 9,
       "does not allow '<:>' in this location.\nEQUATONS (Line 8 Col 1) is not a section name: did you mean EQUATIONS?\n"},
      {with(square("ngrid = 1"), "DEFINITIONS\n", "DEFINITONS\n"), 7,
       "DEFINITONS (Line 6 Col 1) is not a section name: did you mean DEFINITIONS?\n"},
      {square("errlimit = 1e-3"), 3, "Undefined SELECTOR\nERRLIMIT: did you mean ERRLIM?"},
      {with(square("ngrid = 1"), "REGION 1", "REGION sq"), 12,
       "A region's name is a text in quotes: REGION 'SQ' (Line 11 Col 10).\n"},
      {square("ngrid = 1", "  k = 4,5\n"), 7, "does not allow '<integer>' in this location.\nA number takes a decimal point, never "
                                             "a comma: 4.5, not 4,5.\n"},
      {square("ngrid = 1", "  k == 1\n"), 7, "does not allow '<equal>' in this location.\n'==' is not an operator"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.message);
    expect_script_error(run(c.script), c.line, c.message);
  }
  // A name that is near no SELECT name is said as before, without a guess.
  program_run far = run(square("qqqqq = 1"));
  expect_script_error(far, 3, "Undefined SELECTOR\n");
  EXPECT_EQ(far.output.find("did you mean"), std::string::npos) << far.output;
}

// Mended fault: a MOVE variable in a problem with no time ended in "a Singular Diagonal
// Block", an internal error with its call trace. The mesh moves only in time: the
// mover is refused where it is declared, and the same mover in a time run still runs.
TEST_F(NewcomerInput, AMeshMoverInAProblemWithoutTimeIsRefusedAtTheMover) {
  const std::string head = "TITLE 'f'\nSELECT\n  ngrid = 1\nVARIABLES\n  u(threshold = 0.1)\n  xm = MOVE(x)\nINITIAL VALUES\n  xm = x\nEQUATIONS\n";
  const std::string tail =
      "  xm: div(grad(xm)) = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0 FREEZE(xm)\n"
      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
  program_run steady = run(head + "  u: div(grad(u)) + 1 = 0\n" + tail + "END\n");
  expect_script_error(steady, 6, "Variable XM moves the mesh, and the mesh moves only in time:");
  EXPECT_EQ(steady.output.find("Called from"), std::string::npos) << steady.output;
  program_run timed = run(head + "  u: dt(u) = div(grad(u)) + 1\n" + tail + "TIME 0 TO 0.01\nEND\n");
  EXPECT_NE(timed.output.find("--DONE--"), std::string::npos) << timed.output;
}
