// Test helper: a script given as text run through the silent console program, and the
// check that it ended in a script error at its line (never "--DONE--", never an internal error).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "console/console_body.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

// A script given as text, run silently (-S) as f.pde in the work folder with a HOME of
// its own: the way most fault tests meet the console program.
struct silent_script_run {
  program_run run(const std::string& script, int seconds = 60) {
    work.write("f.pde", script);
    return run_program(MORVANE6C, {"-S", "f"}, home.path(), work.path(), {}, false, seconds);
  }

  TempFolder home;
  TempFolder work;
};

// The run said the error first, at the line given, with the message; it is not done and
// ended as a failed run (a sanitized program that found a leak or a fault ends otherwise).
inline void expect_script_error(const program_run& r, int line, const std::string& message) {
  const std::string head = "***** Line " + std::to_string(line) + " Col ";
  EXPECT_EQ(r.output.rfind(head, 0), 0u) << r.output;
  EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("internal processing error"), std::string::npos) << r.output;
  EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output << r.errors;
}
