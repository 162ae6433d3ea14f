// Exports of a run whose domain changes, built anew at every stage or moved by its
// mesh: the netCDF file gains a record per output on the grid of its first record, and
// the run is told once when the domain reaches beyond that grid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/ncdump_values.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

// Disks of radius 1, 2 and 3: u = R^2 - r^2, R^2 at the centre.
const char* const kGrowingDisk =
    "TITLE 'Growing disk'\nVARIABLES\n  u\nDEFINITIONS\n  R = STAGED(1, 2, 3)\nEQUATIONS\n"
    "  div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 'disk'\n    START(R, 0) VALUE(u) = 0\n"
    "    ARC(CENTER = 0, 0) ANGLE = 360\nPLOTS\n  CDF(u) POINTS = 5\nEND\n";

const char* const kOutgrown = "The domain now reaches beyond the grid of the first record of ";

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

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
  EXPECT_EQ(occurrences(run.output, kOutgrown), 1) << run.output;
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

// The square grows into e^t by e^t (growing_square.pde), exported at t = 0, 0.5 and 1.
// The records keep the grid of the first, over the unit square, where u = x y holds;
// the domain beyond it went unsaid, the file passed off as the whole field.
TEST(StagedExports, ANetCdfFileOfAGrowingMeshSaysTheDomainLeftItsGrid) {
  if (!ncdump_installed()) GTEST_SKIP() << "ncdump is not installed";
  TempFolder home, work;
  std::string text = read_test_source("../examples/growing_square.pde");
  const size_t at = text.find("HISTORIES");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, "PLOTS\n  FOR t = 0 BY 0.5 TO 1\n    CDF(u) POINTS = 3\n");
  work.write("grow.pde", text);
  program_run run = run_program(MORVANE6C, {"-S", "grow"}, home.path(), work.path());
  ASSERT_NE(run.output.find("--DONE--"), std::string::npos) << run.output;
  EXPECT_EQ(occurrences(run.output, kOutgrown), 1) << run.output;
  EXPECT_EQ(occurrences(work.read("grow.log"), kOutgrown), 1);
  const std::string dump = run_tool("ncdump " + work.file("grow_01.cdf") + " 2>&1");
  const std::vector<double> t = ncdump_values(dump, "T"), x = ncdump_values(dump, "X"), y = ncdump_values(dump, "Y"),
                            u = ncdump_values(dump, "u");
  ASSERT_EQ(t, (std::vector<double>{0, 0.5, 1})) << dump;
  ASSERT_EQ(x, (std::vector<double>{0, 0.5, 1})) << dump;
  ASSERT_EQ(y, x);
  ASSERT_EQ(u.size(), 27u) << dump;
  for (size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(u[k], x[k / 3 % 3] * y[k % 3], 1e-5) << k;
}

