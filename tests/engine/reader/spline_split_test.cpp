// A path of another region that starts on a SPLINE: the spline is never cut there, and
// the meeting is told at the joint's line as a joint too close to a boundary.
#include "boundary_fixture.h"

namespace {

TEST_F(BoundaryTest, AJointOnASplineStopsAtItsLineAndTheSplineIsNotCut) {
  rt_exception e = parse(with_u(
      "REGION 1 START(0,0) VALUE(u)=0 SPLINE TO (5,0) TO (10,0) LINE TO (10,10) TO (0,10) TO CLOSE\n"
      "REGION 2 START(2.5,0) LINE TO (4,3) TO (1,3) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  rec->GRIDARC = 30;
  rec->ASPECT = 2;
  rec->GROFAC = 0.3;
  e = raised([&] {
    d().phoney_sheets();
    d().build_2d_domain();
  });
  // The build went through: the spline kept its two segments, no internal fault.
  ASSERT_EQ(e.kind, 0) << e.text();
  int splines = 0;
  for (int i = 1; i <= d().edges.used; ++i) splines += d().edges(i).type == cubic_curve;
  EXPECT_EQ(splines, 2);
  e = raised([&] { d().build_features(15); });
  EXPECT_EQ(e.kind, 100) << e.text();
  EXPECT_EQ(std::string(e.text()).rfind("A Boundary Joint is too close to a Boundary", 0), 0u) << e.text();
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 4);
}

}  // namespace
