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
