// Extrusions of a region left in parts that touch at a point of the plan: the layer's
// volume front cannot pass along the vertical edge there, and the script is told so.
#include <gtest/gtest.h>

#include <string>

#include "support/silent_script.h"

namespace {

class PinchedBrick : public ::testing::Test, protected silent_script_run {};

// The unit square with an arc bulging out of its right side, and a second region drawn
// over the triangle on the arc's chord: region 1 keeps the lens beyond the chord, which
// touches the rest of it only at (1, 0) and (1, 1). Region 2's item stands at line 14.
std::string lens(const std::string& surfaces) {
  return "TITLE 'lens'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = " +
         surfaces +
         "\nBOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = x + z LINE TO (1, 0) ARC(RADIUS = 2) TO (1, 1) LINE TO "
         "(0, 1) TO CLOSE\n  REGION 2\n    START(1, 0) LINE TO (1, 1) TO (0.5, 0.5) TO CLOSE\nPLOTS\n  SUMMARY "
         "PRINT\n    REPORT integral(1) AS 'volume'\nEND\n";
}

}  // namespace

// Mended fault: the layer's bounding mesh had sides held by four triangles along the
// vertical edge at the touching point, and the run ended in "Cell 367 Nabor 1542
// Nonreciprocal! Mesh is tangled near ...", an internal message with no place.
TEST_F(PinchedBrick, ARegionInPartsTouchingAtAPointIsRefusedAtThePoint) {
  for (const char* surfaces : {"0, 1", "0.1*x - 0.05*y, 1 + 0.2*x, 1.5 + 0.1*y"}) {
    SCOPED_TRACE(surfaces);
    expect_script_error(run(lens(surfaces)), 14,
                        "Region 1 is left in parts that meet only at (1,1): the volume mesh cannot pass between them "
                        "there\nLet the boundaries meet away from that point, or draw each part as a region of its own");
  }
}
