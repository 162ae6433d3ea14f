// Extrusions under a wavy lid: meshed where the cells can follow the lid's bends, and
// refused at the lid's EXTRUSION item, saying what to change, where they cannot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/printed_value.h"
#include "support/silent_script.h"
#include "support/test_source.h"

namespace {

class BentSurface : public ::testing::Test, protected silent_script_run {
 protected:
  // The script run as name.pde with the given number of workers.
  program_run run_on(const std::string& script, int workers, const std::string& name = "f") {
    work.write(name + ".pde", script);
    return run_program(MORVANE6C, {"-S", "-T" + std::to_string(workers), name}, home.path(), work.path(), {}, false,
                       120);
  }
};

// Laplace's equation under the lid z = 1 + 0.2 sin(k x), held at u = x + z on every wall:
// u = x + z inside. The lid's item stands at line 9 (line 11 with two select lines).
std::string wavy(const std::string& wave, const std::string& plan, const std::string& select = "") {
  return "TITLE 'wavy lid'\n" + (select.empty() ? "" : "SELECT\n" + select) +
         "COORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n  z = 0, 1 + 0.2*" +
         wave + "\nBOUNDARIES\n  REGION 1\n    SURFACE 1 VALUE(u) = x + z\n    SURFACE 2 VALUE(u) = x + z\n" +
         plan +
         "\nPLOTS\n  SUMMARY PRINT\n    REPORT integral(1) AS 'volume'\n    REPORT integral(abs(u - x - z)) AS "
         "'miss'\nEND\n";
}

const char kSquare[] = "    START(0, 0) VALUE(u) = x + z LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";
const char kDisk[] = "    START(1, 0) VALUE(u) = x + z ARC(CENTER = 0, 0) ANGLE = 360";

}  // namespace

// The example's square under sin(10 x): volume 1 + 0.02 (1 - cos 10), and the linear u
// exactly.
TEST_F(BentSurface, AWavyLidTheCellsFollowIsMeshedAndSolvedExactly) {
  const std::string script = read_test_source("../examples/wavy_lid.pde");
  ASSERT_FALSE(script.empty());
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    program_run r = run_on(script, workers, "wavy_lid");
    ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output << r.errors;
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    const std::string print = work.read("wavy_lid.p01");
    EXPECT_NEAR(printed_value(print, "volume"), 1 + 0.02 * (1 - std::cos(10.0)), 1e-4) << print;
    EXPECT_NEAR(printed_value(print, "miss"), 0, 1e-6) << print;
  }
}

// Mended faults: a lid that bends within the cells asked for ended in "Recursive
// Gridding" (at a point outside the domain), in "Cell 20 Nabor 642 Nonreciprocal! Mesh is
// tangled", in a front not closed blamed on the boundary, or in a run that split cells
// until memory ran out. They are refused at the lid's item, on one worker or four.
TEST_F(BentSurface, ALidTooBentForItsCellsIsRefusedAtItsItem) {
  struct row {
    const char* wave;
    const char* plan;
    const char* select;
    int line;
  };
  const row rows[] = {
      {"sin(20*x)", kSquare, "", 9},                // was "Recursive Gridding"
      {"sin(20*x)", kSquare, "  ngrid = 1\n", 11},  // was endless splitting
      {"sin(15*x)", kDisk, "", 9},                  // was a front not closed
      {"sin(15*x)", kSquare, "  ngrid = 1\n", 11},
  };
  const std::string said =
      "Surface 2 bends too sharply for the cells of Region 1 near (";
  const std::string advice =
      "its mesh there could not be made\nAsk for smaller cells in the region (MESH_SPACING, or a larger NGRID), or "
      "make the surface smoother";
  for (const row& c : rows)
    for (int workers : {1, 4}) {
      SCOPED_TRACE(std::string(c.wave) + " " + c.plan + " " + c.select + std::to_string(workers));
      program_run r = run_on(wavy(c.wave, c.plan, c.select), workers);
      expect_script_error(r, c.line, said);
      EXPECT_NE(r.output.find(advice), std::string::npos) << r.output;
      // The place told lies in the plan of the region.
      const size_t at = r.output.find(said);
      ASSERT_NE(at, std::string::npos);
      double x = NAN, y = NAN;
      ASSERT_EQ(std::sscanf(r.output.c_str() + at + said.size(), "%lf,%lf", &x, &y), 2) << r.output;
      if (c.plan == kSquare) EXPECT_TRUE(x >= 0 && x <= 1 && y >= 0 && y <= 1) << r.output;
      else EXPECT_LE(std::hypot(x, y), 1 + 1e-6) << r.output;
    }
}
