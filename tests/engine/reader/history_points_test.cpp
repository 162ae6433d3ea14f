// HISTORY points must lie in the domain the script builds.
#include "boundary_fixture.h"
#include "engine/expr/evaluator.h"

namespace {

TEST_F(BoundaryTest, HistoryPointsOutsideTheDomainStopTheBuild) {
  auto script = [](const char* points) {
    return std::string("SELECT STAGES = 2\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n"
                       "  REGION 1 START(0,0) VALUE(u) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\n"
                       "HISTORIES\n  HISTORY(u) AT (0.5,0.5)\n  HISTORY(u + 1) AT ") +
           points + "\nEND\n";
  };
  // Within a hundredth of the domain's extent of its boundary is near enough.
  rt_exception e = build(script("(0.2,0.2) (1.005,0.5)"));
  EXPECT_EQ(e.kind, 0) << (e.text() ? e.text() : "");
  fresh();
  e = build(script("(0.2,0.2) (2,0.5)"));
  EXPECT_EQ(e.kind, 100);
  // The point is shown as last tried, a fuzz below where it was written.
  EXPECT_EQ(std::string(e.text() ? e.text() : ""), "History point is outside domain.\n(2,0.499999)\nClick 'Domain'");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 9);
}

}  // namespace
