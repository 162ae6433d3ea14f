// Exports of a staged run whose domain is built anew at every stage: the netCDF file
// gains a record per stage on the grid of its first stage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/ncdump_values.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// Disks of radius 1, 2 and 3: u = R^2 - r^2, R^2 at the centre.
const char* const kGrowingDisk =
    "TITLE 'Growing disk'\nVARIABLES\n  u\nDEFINITIONS\n  R = STAGED(1, 2, 3)\nEQUATIONS\n"
    "  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 'disk'\n    START(R, 0) VALUE(u) = 0\n"
    "    ARC(CENTER = 0, 0) ANGLE = 360\nPLOTS\n  CDF(u) POINTS = 5\nEND\n";

}  // namespace

// Mended fault: each stage opened the file afresh, so it held the last stage alone
// under a header that counted three records, and the earlier datasets stayed open.
TEST(StagedExports, ANetCdfFileOfAStagedDomainHoldsARecordPerStageOnTheFirstGrid) {
  if (!ncdump_installed()) GTEST_SKIP() << "ncdump is not installed";
  TempFolder home, work;
  work.write("disk.pde", kGrowingDisk);
  program_run run = run_program(MORVANE6C, {"-S", "disk"}, home.path(), work.path());
  ASSERT_NE(run.output.find("--DONE--"), std::string::npos) << run.output;
  const std::string text = run_tool("ncdump " + work.file("disk_01.cdf") + " 2>&1");
  EXPECT_NE(text.find("Stage = UNLIMITED ; // (3 currently)"), std::string::npos) << text.substr(0, 400);
  const std::vector<double> stage = ncdump_values(text, "Stage"), x = ncdump_values(text, "X"),
                            y = ncdump_values(text, "Y"), u = ncdump_values(text, "u");
  ASSERT_EQ(stage, (std::vector<double>{1, 2, 3})) << text;
  // The first disk's box, which the file's coordinates hold.
  ASSERT_EQ(x, (std::vector<double>{-1, -0.5, 0, 0.5, 1})) << text;
  ASSERT_EQ(y, x);
  ASSERT_EQ(u.size(), 75u) << text;
  for (int s = 1; s <= 3; ++s)
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        const double r2 = x[i] * x[i] + y[j] * y[j], value = u[25 * (s - 1) + 5 * i + j];
        SCOPED_TRACE(testing::Message() << "stage " << s << " at " << x[i] << ", " << y[j]);
        if (r2 > s * s + 1e-9) {
          EXPECT_NEAR(value / 1e37, 1, 1e-6);  // missing
        } else if (r2 < s * s - 0.3) {
          EXPECT_NEAR(value, s * s - r2, 1e-4);
        }
      }
}
