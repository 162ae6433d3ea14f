// Mistakes a new user makes in a script and in the files it reads: each is said at its
// place in the system's words, the run never ends as done, and no file is lost.
#include <gtest/gtest.h>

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
