// A later region laid over an arc of an earlier one, where arc and chord end at the same
// two points: meshed and solved where the point tolerance tells them apart, refused at the
// arc where it does not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/printed_value.h"
#include "support/silent_script.h"

namespace {

class OverlaidArcs : public ::testing::Test, protected silent_script_run {};

// The unit square whose right side ends in an arc from (1, 0.95) to (1, 1) (line 9) and a
// later region (line 11) over it; u = x on every outer boundary is the exact solution.
std::string overlaid(const std::string& arc, const std::string& later) {
  return "TITLE 'overlaid'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
         "    START(0, 0) VALUE(u) = x\n    LINE TO (1, 0) TO (1, 0.95) " + arc +
         " TO (1, 1) LINE TO (0, 1) TO CLOSE\n  REGION 2\n    START(1, 0.95) VALUE(u) = x " + later +
         "\nPLOTS\n  SUMMARY PRINT\n    REPORT integral(1) AS 'area'\n    REPORT globalmax(abs(u - x)) AS 'error'\n"
         "END\n";
}

// The area between a circle's arc of radius r and its chord c.
double segment(double r, double c) {
  const double angle = 2 * std::asin(c / (2 * r));
  return r * r / 2 * (angle - std::sin(angle));
}

const char* const kTriangle = "LINE TO (1, 1) TO (0.5, 0.97) TO CLOSE";

}  // namespace

// Mended faults: where the arc and the chord were each laid as one cell, the two made one
// straight segment twice, and the run ended "Region 1 Boundary is broken" with no place
// (region 2 a triangle on the chord) or "Frontal Mesh not Closed!" (region 2 the lens
// itself). The lens beside the chord is region 1's, or region 2's where that covers it.
TEST_F(OverlaidArcs, AnArcBesideALaterRegionsChordIsMeshedAndSolved) {
  struct row {
    const char* arc;
    std::string later;
    double area;
  };
  const row rows[] = {
      // The arc bulges out of the square, the triangle lies on the chord inside it.
      {"ARC(RADIUS = 0.2)", kTriangle, 1 + segment(0.2, 0.05)},
      {"ARC(RADIUS = 100)", kTriangle, 1 + segment(100, 0.05)},
      // The later region is the lens, drawn with the same arc.
      {"ARC(RADIUS = 0.2)", "ARC(RADIUS = 0.2) TO (1, 1) LINE TO CLOSE", 1 + segment(0.2, 0.05)},
      // The later region covers the lens and more outside the square.
      {"ARC(RADIUS = 0.2)", "LINE TO (1.1, 0.96) TO (1.1, 0.99) TO (1, 1) TO (0.5, 0.97) TO CLOSE", 1.004},
      // A half circle into the square, leaving the triangle just beside both ends: the
      // two slivers outside both regions are under 1e-6 together.
      {"ARC(RADIUS = -0.025)", kTriangle, 1},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(std::string(c.arc) + " / " + c.later);
    program_run r = run(overlaid(c.arc, c.later));
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output << r.errors;
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    const std::string print = work.read("f.p01");
    // The summary prints six digits.
    EXPECT_NEAR(printed_value(print, "area"), c.area, 1e-6) << print;
    EXPECT_LT(printed_value(print, "error"), 1e-6) << print;
  }
}

// An arc within the point tolerance of the chord cannot be told from it: it is refused at
// the arc, saying what to change.
TEST_F(OverlaidArcs, AnArcTheToleranceCannotTellFromTheChordIsRefusedAtTheArc) {
  expect_script_error(run(overlaid("ARC(RADIUS = 1e5)", kTriangle)), 9,
                      "Region 1 Boundary is broken at (1,0.95,0)\nThis path and another between the same two points "
                      "run closer together than the point tolerance 1e-06 and enclose nothing the mesh can fill: "
                      "part them further, or draw them as one");
}
