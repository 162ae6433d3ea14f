// A region MERGEd away in a layer, run by the console program, where the middle surface
// steps down at the region's rim: a volume mesh that cannot be closed along the step is
// refused at the MERGE, saying where the surface steps and by how much.
#include <gtest/gtest.h>

#include <string>

#include "support/silent_script.h"
#include "support/test_source.h"

namespace {

class MergedRegions : public ::testing::Test, protected silent_script_run {};

// The example's box with the hole, its cells much smaller: the fronts cannot fill the
// thin wedges beside the step there (the run ended "Mesh Construction Has Failed" with no
// word of the MERGE that made the step).
TEST_F(MergedRegions, AStepTheVolumeMeshCannotCloseIsRefusedAtTheMerge) {
  std::string script = read_test_source("../examples/merged_hole.pde");
  const std::string coarse = "  ngrid = 6\n";
  ASSERT_NE(script.find(coarse), std::string::npos);
  script.replace(script.find(coarse), coarse.size(), "  ngrid = 14\n");
  const program_run r = run(script);
  // Line 30 is "    LAYER 1 MERGE"; the column stands just after the MERGE.
  expect_script_error(r, 30, "Surface 2 steps down by 1 at the rim of this MERGE");
  EXPECT_EQ(r.output.rfind("***** Line 30 Col 18: Mesh Construction Has Failed", 0), 0u) << r.output;
}

}  // namespace
