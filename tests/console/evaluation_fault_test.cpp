// A script whose expression cannot be evaluated anywhere in the domain: every worker of
// the pool meets the fault, yet the program tells it once, at its place in the script.
// The faults: a function outside its domain, and a derivative without a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ln(x - 2) is the log of a negative number on the whole unit square.
std::string script(const std::string& equation, const std::string& rest) {
  return "TITLE 'fault'\nSELECT\n  ngrid = 10\nVARIABLES\n  u(threshold = 1)\nDEFINITIONS\n  k = ln(x - 2)\n" + rest +
         "EQUATIONS\n  " + equation +
         "\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
         "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
}

TEST(EvaluationFaults, AreToldOnceWhateverTheNumberOfThreads) {
  struct row {
    const char* pass;
    std::string text;
    const char* where;
    const char* what = "Log of negative number";
    // A pass of values item by item (a SAVE, an integral) runs again on the caller when
    // the workers fail, and tells the fault with the values one worker finds.
    bool told_alike = false;
  };
  const std::vector<row> rows = {
      {"matrix", script("div(k*grad(u)) + 1 = 0", "") + "END\n", "***** Line 9 Col "},
      {"source", script("div(grad(u)) + k = 0", "") + "END\n", "***** Line 9 Col "},
      {"time step", script("dt(u) = div(grad(u)) + (if t < 0.01 then 1 else k)", "INITIAL VALUES\n  u = 0\n") +
                        "TIME 0 TO 1\nEND\n",
       "***** Line 11 Col "},
      // The nodal values of a SAVE, found by a pass of their own.
      {"save", script("div(grad(u)) + save(k) + 1 = 0", "") + "END\n", "***** Line 9 Col ", "Log of negative number",
       true},
      // A reported integral, a pass over the cells of its own.
      {"integral", script("div(grad(u)) + 1 = 0", "") + "PLOTS\n  SUMMARY\n    REPORT integral(k)\nEND\n",
       "***** Line 17 Col ", "Log of negative number", true},
      // The Jacobian of sqrt(u) where u = 0.
      {"derivative", script("div(grad(u)) + sqrt(u) + 1 = 0", "") + "END\n", "***** Line 9 Col ", "DIVIDE BY ZERO"},
  };
  TempFolder home;
  TempFolder work;
  for (const row& r : rows) {
    std::string told_alone;
    for (const char* threads : {"-T1", "-T4"}) {
      SCOPED_TRACE(std::string(r.pass) + " " + threads);
      work.write("fault.pde", r.text);
      const program_run run = run_program(MORVANE6C, {threads, "fault"}, home.path(), work.path());
      EXPECT_EQ(count(run.output, r.what), 1u) << run.output;
      EXPECT_EQ(count(run.output, r.where), 1u) << run.output;
      const std::string log = work.read("fault.log");
      EXPECT_EQ(count(log, r.what), 1u) << log;
      EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
      if (!r.told_alike) continue;
      const size_t at = run.output.find(r.where);
      const std::string told = at == std::string::npos ? "" : run.output.substr(at, run.output.find('\n', at) - at);
      if (told_alone.empty()) told_alone = told;
      else EXPECT_EQ(told, told_alone);
    }
  }
}

}  // namespace
