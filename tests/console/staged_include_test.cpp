// A file included under a name that holds the stage number is read anew at every stage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/run_program.h"
#include "support/temp_folder.h"

// Mended fault: the script was read once, so every stage kept the file of stage 1.
TEST(StagedInclude, EachStageReadsTheFileNamedByItsNumber) {
  TempFolder home, work;
  // del2(u) + 4k = 0 on the unit disk with u = 0 on the rim: u(0, 0) = k.
  for (int s = 1; s <= 3; ++s) work.write("source" + std::to_string(s) + ".inc", "k = " + std::to_string(s * s) + "\n");
  work.write("disk.pde",
             "TITLE 'disk'\nSELECT\n  stages = 3\nVARIABLES\n  u\nDEFINITIONS\n  #INCLUDE 'source'+$STAGE+'.inc'\n"
             "EQUATIONS\n  del2(u) + 4*k = 0\nBOUNDARIES\n  REGION 1\n    START(1, 0) VALUE(u) = 0\n"
             "    ARC(CENTER = 0, 0) ANGLE = 360\nPLOTS\n  SUMMARY PRINT\n    REPORT val(u, 0, 0) AS 'centre'\nEND\n");
  const program_run run = run_program(MORVANE6C, {"-S", "disk"}, home.path(), work.path());
  ASSERT_NE(run.output.find("--DONE--"), std::string::npos) << run.output;
  for (int s = 1; s <= 3; ++s) {
    const std::string print = work.read("disk_" + std::to_string(s) + ".p01");
    const size_t at = print.find(" centre=");
    ASSERT_NE(at, std::string::npos) << "stage " << s << "\n" << print;
    EXPECT_NEAR(std::stod(print.substr(at + 8)), s * s, 1e-3 * s * s) << "stage " << s;
  }
}
