// Plots of a staged run on one grid: each stage draws on the window and path that its
// own stage values give.
#include <gtest/gtest.h>

#include <string>

#include "support/path_print.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

// Mended: a stage that kept its grid kept the plot geometry of the stage before it,
// so the second stage's path still ran to the first stage's end point.
TEST(StagedPlots, EachStageDrawsOnItsOwnPath) {
  TempFolder home, work;
  work.write("staged_window.pde", read_test_source("../examples/staged_window.pde"));
  const program_run r = run_program(MORVANE6C, {"-S", "staged_window"}, home.path(), work.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const struct {
    const char* print;
    double end;
  } stages[] = {{"staged_window_1.p02", 1}, {"staged_window_2.p02", 0.5}};
  for (const auto& s : stages) {
    SCOPED_TRACE(s.print);
    expect_path_print(work.read(s.print), 5, s.end, [](double x) { return x * (1 - x) / 4; }, 2e-3);
  }
}
