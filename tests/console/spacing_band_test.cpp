// A unit cube with MESH_SPACING that shrinks from 0.3 to 0.02 in a band at mid-height:
// the run meshes it and holds the quadratic answer. For a band finer still, either it
// meshes too, or the failure says where the front could not be closed and what cell size
// was wanted there, and the run does not end done.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/printed_value.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// The band is 0.28 deep; the test writes other depths in its place.
const char* const kBand = R"(TITLE 'Finer cells at mid-height'
{ div(grad(u)) = 6 in the unit cube, u = x^2 + y^2 + z^2 on every face: the answer is
  u = x^2 + y^2 + z^2, held exactly by quadratic cells. }
SELECT
  ngrid = 1
  regrid = off
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 6
EXTRUSION
  z = 0, 1
BOUNDARIES
  REGION 'cube'
    MESH_SPACING = 0.3 - 0.28*exp(-20*(z-0.5)^2)
    SURFACE 1 VALUE(u) = x^2 + y^2
    SURFACE 2 VALUE(u) = x^2 + y^2 + 1
    START(0, 0)
    VALUE(u) = x^2 + y^2 + z^2
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT integral(abs(u - (x^2 + y^2 + z^2))) AS 'error'
    REPORT integral(1) AS 'volume'
END
)";

double reported(const std::string& print, const std::string& label) { return printed_value(print, label); }

TEST(SpacingBand, AFineBandAtMidHeightMeshesOrSaysWhereItCouldNotClose) {
  struct row {
    const char* depth_text;
    double depth;
    bool meshes;  // else it may mesh, or say where it could not close
  };
  // Where the fronts from above and below met in the band, two sheets a quarter of a cell
  // apart, a front node smoothed toward its neighbours passed the sheet facing it and
  // left a cavity turned inside out that could not be closed.
  for (const row c : {row{"0.28", 0.28, true}, row{"0.29", 0.29, false}}) {
    SCOPED_TRACE(c.depth);
    TempFolder home, work;
    std::string script = kBand;
    const size_t depth_at = script.find("0.28*");
    script.replace(depth_at, 4, c.depth_text);
    work.write("band.pde", script);
    const program_run r = run_program(MORVANE6C, {"band"}, home.path(), work.path(), {}, false, 300);
    ASSERT_NE(r.exit_code, -1) << "killed or died\n" << r.output;
    const std::string log = work.read("band.log");
    if (c.meshes) {
      EXPECT_NE(log.find("--DONE--"), std::string::npos) << r.output;
    }
    if (log.find("--DONE--") != std::string::npos) {
      const std::string print = work.read("band.p01");
      EXPECT_LT(reported(print, "error"), 1e-6) << print;
      EXPECT_NEAR(reported(print, "volume"), 1, 1e-6) << print;
      continue;
    }
    if (c.meshes) continue;
    const size_t at = r.output.find("Mesh Construction Has Failed\nin Layer 1 Region 1!");
    ASSERT_NE(at, std::string::npos) << r.output;
    // The place lies in the band, where the wanted size is near its least.
    const size_t near = r.output.find("It could not be closed near (", at);
    ASSERT_NE(near, std::string::npos) << r.output;
    double x = 0, y = 0, z = 0, size = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + near, "It could not be closed near (%lf, %lf, %lf), where the cell size is %lf",
                          &x, &y, &z, &size),
              4)
        << r.output;
    EXPECT_NEAR(z, 0.5, 0.2) << r.output;
    EXPECT_NEAR(size, 0.3 - c.depth * std::exp(-20 * (z - 0.5) * (z - 0.5)), 0.001) << r.output;
    EXPECT_NE(r.output.find("a MESH_SPACING that changes more gradually there, or a larger one, may let it close."),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Please contact"), std::string::npos) << r.output;
  }
}

}  // namespace
