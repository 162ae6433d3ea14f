// Periodic boundaries that cross each other: the point where they meet would be the
// image of two maps at once, which the script must be told at the boundary it wrote.
#include "boundary_fixture.h"

namespace {

TEST_F(BoundaryTest, PeriodicBoundariesOfTwoMapsThatCrossStopAsAScriptError) {
  rt_exception e = build(with_u(
      "REGION 1 START(0,0) VALUE(u)=0 LINE TO (10,0) PERIODIC(x-10) LINE TO (10,10)\n"
      "VALUE(u)=0 LINE TO (0,10) TO CLOSE\n"
      "REGION 2 START(8,5) PERIODIC(x-4) LINE TO (12,5) LINE TO (12,6) TO (8,6) TO CLOSE"));
  // A script error at its line, not the internal fault that asks the user to report it.
  EXPECT_EQ(e.kind, 100) << e.text();
  EXPECT_STREQ(e.text(), "Intersecting Periodic Boundaries");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 3);
}

}  // namespace
