// Boundary features far smaller than the domain: meshed where the domain's point
// tolerance can tell their ends apart, refused where the script made them otherwise,
// and never a fault of the mesher.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/console_body.h"
#include "support/silent_script.h"

namespace {

class SmallFeatures : public ::testing::Test, protected silent_script_run {};

// A region whose path (line 11 without more select lines) the rows give, from (0, 0).
std::string region(const std::string& path, const std::string& select = "") {
  return "TITLE 'small'\nSELECT\n  ngrid = 1\n" + select + "VARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 4 = 0\n"
         "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n    " + path +
         "\nPLOTS\n  SUMMARY PRINT\n    REPORT integral(1) AS 'area'\nEND\n";
}

// The area the run's summary printed (NaN when none).
double printed_area(const std::string& print) {
  const size_t at = print.find(" area=");
  return at == std::string::npos ? NAN : std::stod(print.substr(at + 6));
}

}  // namespace

// Mended faults: a fillet of a millionth at a corner of the unit square merged the
// boundary nodes along it into one front node and the front then read and freed memory
// outside its tables ("free(): invalid pointer"); a short arc or a small bevel left the
// region's boundary "broken" or the front open.
TEST_F(SmallFeatures, FeaturesTheToleranceTellsApartAreMeshed) {
  struct row {
    const char* path;
    double area;
  };
  const double kPi = 3.14159265358979323846;
  const row rows[] = {
      // The square less the corner outside the quarter circle, (1 - pi/4) r^2.
      {"LINE TO (1, 0) FILLET(1e-6) TO (1, 1) TO (0, 1) TO CLOSE", 1 - (1 - kPi / 4) * 1e-12},
      {"LINE TO (1, 0) FILLET(2e-6) TO (1, 1) TO (0, 1) TO CLOSE", 1 - (1 - kPi / 4) * 4e-12},
      // The square less the triangle cut off, d^2 / 4.
      {"LINE TO (1, 0) BEVEL(2e-6) TO (1, 1) TO (0, 1) TO CLOSE", 1 - 1e-12},
      // Half the square and the sector of 1e-4 degrees on the radius sqrt(2).
      {"LINE TO (1, 0) TO (1, 1) ARC(CENTER = 0, 0) ANGLE = 1e-4 LINE TO CLOSE", 0.5 + 1e-4 * kPi / 180},
      // A short piece at a narrow spike whose next side folds across the side before it
      // near its end: the crossing was taken for the end, the piece tagged the wrong way
      // round, and the front ended in "Bad 1D Nabors", an internal error. The polygon's
      // area by its corners.
      {"LINE TO (-0.863442, 0.463791) TO (-0.863342, 0.463819453052) TO (-0.018412, -0.764886) "
       "TO (-0.098404, -0.408487) TO (-0.184608, -0.278934) TO CLOSE",
       0.27655929},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.path);
    program_run r = run(region(c.path));
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output << r.errors;
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    // The summary prints six digits.
    EXPECT_NEAR(printed_area(work.read("f.p01")), c.area, 1e-6);
  }
}

// Mended fault: a NODE POINT on the boundary was left an interior point of the region
// beside the edge's own nodes ("Region 1 Boundary is broken", "Frontal Mesh not Closed!",
// or a node duplicating it). It is a node of the edge's row now.
TEST_F(SmallFeatures, ANodePointOnTheBoundaryIsANodeOfTheEdge) {
  for (const char* at : {"(1, 0.001)", "(1, 0.5)", "(0.3, 0)"}) {
    SCOPED_TRACE(at);
    program_run r = run(region(std::string("LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n    NODE POINT ") + at));
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output << r.errors;
    EXPECT_NEAR(printed_area(work.read("f.p01")), 1, 1e-6);
  }
}

// Mended faults: pieces whose ends lie closer than the point tolerance were a broken
// boundary, a hang in the front, or "Mesh Generation Failed" at line 0. They are
// refused where the script made them, saying what to change.
TEST_F(SmallFeatures, PiecesShorterThanThePointToleranceAreRefusedWhereTheyAreWritten) {
  struct row {
    const char* path;
    const char* said;
  };
  const row rows[] = {
      {"LINE TO (1, 0) FILLET(1e-15) TO (1, 1) TO (0, 1) TO CLOSE",
       "FILLET(1e-15) ends 1.41e-15 from where it starts, closer than the point tolerance 1e-06 of this domain: the "
       "mesh takes its ends as one point\nMake it at least 7.1e-07, or leave it out"},
      {"LINE TO (1, 0) BEVEL(2e-7) TO (1, 1) TO (0, 1) TO CLOSE",
       "BEVEL(2e-07) ends 2e-07 from where it starts, closer than the point tolerance 1e-06 of this domain: the mesh "
       "takes its ends as one point\nMake it at least 1e-06, or set FUZZDIST below 2e-07, or leave it out"},
      {"LINE TO (1, 0) TO (1, 1) ARC(CENTER = 0, 0) ANGLE = 3.81e-05 LINE TO CLOSE",
       "This boundary piece is 9.4e-07 long, shorter than the point tolerance 1e-06 of this domain: the mesh takes "
       "its ends as one point\nMake it at least 1e-06 long, or set FUZZDIST below 9.4e-07, or leave it out"},
      // The side after a short piece folds back over it within the point tolerance.
      {"LINE TO (-0.505585, 0.064364) TO (-0.505583, 0.064364293544) TO (-1.634005, -0.521827) TO CLOSE",
       "Region 1 Boundary is broken at (-0.505585,0.064364,0)\nIt folds back on itself here, closer than the point "
       "tolerance 1e-06: open the fold, or leave its short pieces out"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.path);
    expect_script_error(run(region(c.path)), 11, c.said);
  }
}

// The tolerance FUZZDIST asks for is the one the pieces are measured against: a bevel
// refused at the tolerance the domain's size gives is meshed under a finer one.
TEST_F(SmallFeatures, AFinerPointToleranceMeshesAPieceTheCoarserOneRefuses) {
  program_run r = run(region("LINE TO (1, 0) BEVEL(5e-7) TO (1, 1) TO (0, 1) TO CLOSE", "  FUZZDIST = 2e-7\n"));
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output << r.errors;
  EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
