// Scripts that asked for unbounded work, leaked what they built or ended in an internal
// error: each is said as a script error at its place, and the run never ends as done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

class BadInput : public ::testing::Test {
 protected:
  program_run run(const std::string& script) {
    work.write("f.pde", script);
    return run_program(MORVANE6C, {"-S", "f"}, home.path(), work.path());
  }

  TempFolder home;
  TempFolder work;
};

// A unit square with this equation's right side, these definitions and this end.
std::string square(const std::string& source, const std::string& definitions = "", const std::string& tail = "") {
  return "TITLE 'f'\nVARIABLES\n  u\nDEFINITIONS\n" + definitions + "EQUATIONS\n  u: div(grad(u)) = " + source +
         "\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n" +
         tail + "END\n";
}

struct fault_row {
  const char* what;
  std::string script;
  int line;
  const char* message;
};

void expect_script_error(const program_run& r, const fault_row& c) {
  const std::string head = "***** Line " + std::to_string(c.line) + " Col ";
  EXPECT_EQ(r.output.rfind(head, 0), 0u) << r.output;
  EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("internal processing error"), std::string::npos) << r.output;
  // A sanitized program that found a leak ends otherwise.
  EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output << r.errors;
}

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
