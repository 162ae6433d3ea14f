// Extrusions of a plan bounded by an elliptic arc: its side wall is meshed where the arc
// keeps going forward along its chord, and the ARC is refused, saying what to change,
// where it turns back across the chord at an end.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "support/printed_value.h"
#include "support/silent_script.h"

namespace {

class EllipticWall : public ::testing::Test, protected silent_script_run {};

// Laplace's equation held at u = x + z on every wall, lid and floor: u = x + z inside.
// The plan runs from the centre (0, 0) down to (0, -1) and along the ellipse
// x^2/9 + y^2 = 1 to (2.4, 0.6); the boundary's item stands at line 14.
std::string sector(const std::string& arcs, const std::string& surfaces) {
  return "TITLE 'elliptic wall'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\n"
         "EXTRUSION\n  z = " +
         surfaces +
         "\nBOUNDARIES\n  REGION 1\n    SURFACE 1 VALUE(u) = x + z\n    SURFACE 2 VALUE(u) = x + z\n"
         "    START(0, 0) VALUE(u) = x + z LINE TO (0, -1) " +
         arcs +
         " LINE TO CLOSE\nPLOTS\n  SUMMARY PRINT\n    REPORT integral(1) AS 'volume'\n    REPORT integral(abs(u - x - "
         "z)) AS 'miss'\nEND\n";
}

}  // namespace

// Mended fault: the nodes of the second arc's edge were put in order of their distance
// from its start, which falls again before the end of an elliptic arc, and the wall's
// boundary came out broken ("Region 1 Boundary is broken at (2.4,0.6,-0)", an internal
// message with no place). The sector sweeps the parametric angle pi/2 + atan(3/4) of the
// ellipse with axes 3 and 1: its area is 3/2 of that.
TEST_F(EllipticWall, AnEllipseDrawnInTwoArcsIsExtrudedToItsVolume) {
  const double area = 1.5 * (std::numbers::pi / 2 + std::atan(0.75));
  const struct {
    const char* surfaces;
    double height;
  } cases[] = {{"0, 1", 1}, {"-0.5, 1.5", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.surfaces);
    program_run r = run(sector("ARC(CENTER = 0, 0) TO (1.8, -0.8) ARC(CENTER = 0, 0) TO (2.4, 0.6)", c.surfaces), 120);
    ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output << r.errors;
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    const std::string print = work.read("f.p01");
    EXPECT_NEAR(printed_value(print, "volume"), area * c.height, 1e-4 * area * c.height) << print;
    EXPECT_NEAR(printed_value(print, "miss"), 0, 1e-6) << print;
  }
}

// Mended fault: drawn as one arc, the ellipse's way at (2.4, 0.6) points back across its
// chord, the wall folds over itself where its mesh is laid out, and the run ended in
// "Frontal Mesh not Closed!" and an internal error.
TEST_F(EllipticWall, AnArcTurningBackAcrossItsChordIsRefusedAtTheArc) {
  expect_script_error(run(sector("ARC(CENTER = 0, 0) TO (2.4, 0.6)", "0, 1")), 14,
                      "The side wall of this elliptic ARC cannot be meshed: at one end the arc turns back across its "
                      "chord\nSplit it into two ARCs about the same CENTER, meeting at a point between its ends, or "
                      "bring its two radii closer together");
}
