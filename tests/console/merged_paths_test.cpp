// A boundary path MERGEd in a layer of an extrusion, run by the console program: the
// layer closes along the merged edges where its two surfaces meet there; where they
// stand apart the MERGE is refused at its place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/printed_value.h"
#include "support/silent_script.h"

namespace {

class MergedPaths : public ::testing::Test, protected silent_script_run {
 protected:
  // A unit square extruded between the surfaces given, u = x + z held on every face,
  // its value at a point and the volume printed; line 18 is the path (no select added).
  static std::string box(const std::string& surfaces, const std::string& path, const std::string& select = "") {
    return "TITLE 'f'\nSELECT\n  ngrid = 4\n" + select + "COORDINATES\n  cartesian3\nVARIABLES\n  u\nDEFINITIONS\n"
           "  exact = x + z\nEQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = " +
           surfaces +
           "\nBOUNDARIES\n  SURFACE 1 VALUE(u) = exact\n  SURFACE 3 VALUE(u) = exact\n  REGION 1\n    " + path +
           "\nPLOTS\n  SUMMARY PRINT\n    REPORT val(u, 0.5, 0.5, 0.25) AS 'inside'\n"
           "    REPORT integral(1) AS 'volume'\nEND\n";
  }
  // The value printed after " label=" in the summary, NaN when it is missing.
  double printed(const std::string& label) {
    return printed_value(work.read("f.p01"), label);
  }
};

// Mended faults: the surface above kept its height along an edge MERGEd onto the one
// below, so the two surface meshes were split without end to make them agree there (the
// run never ended), and a whole MERGEd boundary ended in the internal error "Incomplete
// Bounding Mesh". Both are refused at the MERGE before any mesh is made.
TEST_F(MergedPaths, AMergeWhereTheSurfacesStandApartIsRefusedAtIt) {
  struct row {
    const char* what;
    std::string path;
    const char* message;
  };
  const row rows[] = {
      {"one edge", "START(0, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) LAYER 1 MERGE LINE TO CLOSE",
       "Surfaces 1 and 2 do not meet along this MERGE:\nthey are 1 apart at (0,"},
      {"whole boundary", "START(0, 0) LAYER 1 MERGE VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE",
       "Surfaces 1 and 2 do not meet along this MERGE:\nthey are 1 apart at (0,0).\nMERGE a layer only where its "
       "two surfaces meet\n(within 1e-06; SELECT MERGEDIST sets that distance)."},
      {"upper layer", "START(0, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) LAYER 2 MERGE LINE TO CLOSE",
       "Surfaces 2 and 3 do not meet along this MERGE:\nthey are 1 apart at (0,"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    const program_run r = run(box("0, 1, 2", c.path), 30);
    expect_script_error(r, 18, c.message);
  }
}

// Where the surfaces meet along the merged edges (within the merge distance, which
// SELECT MERGEDIST may widen) the layer closes there and the run holds the linear
// answer: u(1/2, 1/2, 1/4) = 3/4, and the volume is that of the layers, 1/2 + 1 for
// the wedge under z = x, 1/9 + 2 - 1/9 = 2 under the dome 4x(1-x)y(1-y).
// Mended fault: surfaces that met within the merge distance but not exactly (1e-5
// apart, MERGEDIST 2e-5) ended in the internal error "Incomplete Bounding Mesh".
TEST_F(MergedPaths, AMergeWhereTheSurfacesMeetMeshesAndSolves) {
  struct row {
    const char* what;
    const char* surfaces;
    const char* path;
    double volume;
    const char* select;
  };
  const row rows[] = {
      {"wedge closed at x = 0", "0, x, 1 + x",
       "START(0, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) LAYER 1 MERGE LINE TO CLOSE", 1.5, ""},
      {"wedge open by less than MERGEDIST", "0, x + 3e-6, 1 + x",
       "START(0, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) LAYER 1 MERGE LINE TO CLOSE", 1.5,
       "  mergedist = 1e-5\n"},
      {"wedge open by half MERGEDIST", "0, x + 1e-5, 1 + x",
       "START(0, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) LAYER 1 MERGE LINE TO CLOSE", 1.5,
       "  mergedist = 2e-5\n"},
      {"dome open all round by half MERGEDIST", "0, 4*x*(1 - x)*y*(1 - y) + 1e-5, 2",
       "START(0, 0) LAYER 1 MERGE VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE", 2,
       "  mergedist = 2e-5\n"},
      {"dome closed all round", "0, 4*x*(1 - x)*y*(1 - y), 2",
       "START(0, 0) LAYER 1 MERGE VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE", 2, ""},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    const program_run r = run(box(c.surfaces, c.path, c.select));
    ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
    // Within the run's error limit, ERRLIM 0.002: the dome's curved cells hold it only so.
    EXPECT_NEAR(printed("inside"), 0.75, 0.002);
    // The dome's top is cut into flat triangles: its volume is met to the mesh's chords.
    EXPECT_NEAR(printed("volume"), c.volume, 0.02);
  }
}

}  // namespace
