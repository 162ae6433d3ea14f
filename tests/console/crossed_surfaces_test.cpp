// Extrusion surfaces that cross, run by the silent console program: the run stops at the
// crossing, naming the two surfaces, the point and the EXTRUSION item of the upper one.
#include <gtest/gtest.h>

#include <string>

#include "support/silent_script.h"

namespace {

class CrossedSurfaces : public ::testing::Test, protected silent_script_run {};

// A unit square plan under the extrusion given (from line 6 on).
std::string square_under(const std::string& extrusion) {
  return "TITLE 'crossed'\nCOORDINATES cartesian3\nVARIABLES u\nEQUATIONS\n  div(grad(u)) + 1 = 0\n" + extrusion +
         "\nBOUNDARIES\n  REGION 1\n    START(0,0) value(u)=0 LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n";
}

// Mended gap: the crossing was reported with no word of where in the script it stands.
// The thickness is sampled at 1/32 of the plan's first side, (1,0) from (0,0): a surface
// below the one under it from x = 0 on is caught there, one that meets it at x = 0.5 is
// caught where it meets it. The position is the end of the upper surface's item.
TEST_F(CrossedSurfaces, TheRunStopsAtTheUpperSurfaceOfTheCrossing) {
  const std::string split = "\nYou should split this region into merged and unmerged subregions";
  struct crossing {
    const char* extrusion;
    std::string said;
  };
  const crossing cases[] = {
      {"EXTRUSION z = 1, 0", "Line 6 Col 19: Surfaces 1 and 2 are crossed at (0.03125,0)" + split},
      {"EXTRUSION\n  z = 0,\n      -0.5 + x,\n      1", "Line 8 Col 15: Surfaces 1 and 2 are crossed at (0.03125,0)" + split},
      {"EXTRUSION z = 0, 0.5, x", "Line 6 Col 24: Surfaces 2 and 3 are crossed at (0.03125,0)" + split},
      {"EXTRUSION\n  SURFACE 'base' z = 0\n  SURFACE 'top' z = 0.5 - x",
       "Line 8 Col 18: Surfaces 1 and 2 merge mid-segment at (0.5,0)" + split},
  };
  for (const crossing& c : cases) {
    SCOPED_TRACE(c.extrusion);
    const program_run r = run(square_under(c.extrusion));
    EXPECT_EQ(r.output.rfind("***** " + c.said, 0), 0u) << r.output;
    EXPECT_NE(work.read("f.log").find(c.said), std::string::npos) << work.read("f.log");
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
    EXPECT_EQ(r.exit_code, console::kExitRunFailed) << r.output << r.errors;
  }
}

}  // namespace
