// BOUNDARIES, TIME and END scripts that pair periodic sides, mark jumps, lay out 1-D
// domains and size features, and the table of their further errors.
#include <cmath>

#include "baselib/runtime/config.h"
#include "boundary_fixture.h"
#include "support/temp_folder.h"

namespace {

// Enters one expectation, the circle's size bound, where an arc of 30 degrees on radius r has the
// length r * kPi / 6.
constexpr double kPi = 3.14159265358979323846;

TEST_F(BoundaryTest, APeriodicRightSidePairsItsJointsAndEdgesWithTheLeftSide) {
  // The right side is drawn upward as (10,0), (10,2), (10,5) and the left side downward as (0,5),
  // (0,2), (0,0). Both break at y = 2, so each right-hand joint has a partner when x - 10 is
  // applied.
  rt_exception e = build(with_u("REGION 1 START(0,0) LINE TO (10,0)\n"
                                "PERIODIC(x-10) LINE TO (10,2) TO (10,5)\n"
                                "LINE TO (0,5) TO (0,2) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  ASSERT_EQ(d().periodics.count, 1);
  // The map x-10 is held as a matrix whose first row carries the shift, hence -10 in the last
  // column. The periodic records and their edge lists count from 1, while the matrix indices count
  // from 0.
  const periodrec& map = d().periodics(1);
  EXPECT_EQ(map.sign, 1);
  EXPECT_EQ(map.warp_to.m[0][3], -10);
  ASSERT_EQ(map.ToEdge.length(), 2);
  // The map names x only, so y must pass through unchanged: (10,2) has its image at (0,2), not at
  // another joint of the left side.
  for (double y : {0.0, 2.0, 5.0}) EXPECT_EQ(d().joints(joint_at(10, y)).pimage, joint_at(0, y)) << y;
  // FromEdge is expected in the order of the right side, bottom edge first, although the left side
  // was drawn from the top down. Taking the left edges in drawing order would swap these two
  // entries.
  EXPECT_EQ(map.FromEdge[1], edge_between(0, 0, 0, 2));
  EXPECT_EQ(map.FromEdge[2], edge_between(0, 2, 0, 5));
  // The map held for its segment only: the next ones are not periodic.
  EXPECT_EQ(d().edges(edge_between(10, 5, 0, 5)).periodic, 0);
}

TEST_F(BoundaryTest, PeriodicMapsThatCannotPairStopWithTheirText) {
  struct row {
    const char* map;
    const char* text;
  };
  // Each row fails for its own reason. (x, 0) flattens every y to 0 and so has no inverse. x^2
  // gives 0 at 0 and 1 at 1, which read as a straight line is x itself, so (10,0) maps to (10,0).
  // x-9 sends (10,0) to (1,0), where the layout has no joint.
  const row rows[] = {
      {"PERIODIC(x, 0)", "Periodic Boundary Transformation is Singular\nTransformations must be invertible"},
      // Taken as the affine map through x = 0 and x = 1, the identity: the side is its own image.
      {"PERIODIC(x^2)", "Periodic Boundaries Don't Match\nThe Boundary is its own Image at (10,0)\nClick 'Domain'"},
      {"ANTIPERIODIC(x-9)", "Periodic Boundaries Don't Match\nNo Image of Point(10,0)\nClick 'Domain'"},
  };
  for (const row& r : rows) {
    // Each row starts from its own fresh() state, so no row depends on the domain left by the one
    // before it.
    fresh();
    rt_exception e = build(with_u(std::string("REGION 1 START(0,0) LINE TO (10,0)\n") + r.map +
                                  " LINE TO (10,10)\nLINE TO (0,10) TO CLOSE"));
    EXPECT_STREQ(e.text(), r.text) << r.map;
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(e.location()->line, 4) << r.map;
  }
}

TEST_F(BoundaryTest, AVariableMapIsGivenOnceAndConditionsDoNotCrossThePeriodicSegment) {
  // Reading alone is enough here: the variable map and the condition tags are already on the
  // records before any domain is built.
  rt_exception e = parse(with_u("REGION 1 START(0,0) VALUE(u)=0 LINE TO (10,0)\n"
                                "PERIODIC(x-10) MAP(u) = -u LINE TO (10,10)\nLINE TO (0,10) TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  EXPECT_NE(d().periodics(1).VMAP[1], nullptr);
  // VALUE(u)=0 would normally carry on to the segments after it. The periodic segment ends it:
  // edge 1 keeps the value, edge 2 has none, and edge 3 must not pick it up again.
  EXPECT_EQ(bc_kind(d().edges(1).BCTAG), valuebc);
  EXPECT_EQ(bc_kind(d().edges(2).BCTAG), nobc);
  EXPECT_EQ(bc_kind(d().edges(3).BCTAG), nobc);

  fresh();
  // A second MAP for the same variable in one PERIODIC is refused, here with a formula that
  // differs from the first.
  e = parse(with_u("REGION 1 START(0,0) LINE TO (10,0)\n"
                   "PERIODIC(x-10) MAP(u) = -u MAP(u) = u LINE TO (10,10)\nLINE TO (0,10) TO CLOSE"));
  EXPECT_STREQ(e.text(), "Duplicate Periodic Map");
}

TEST_F(BoundaryTest, AContactOnAnOuterEdgeStopsAndOnASharedEdgeIsListedOnce) {
  // With one region, the edge from (1,0) to (1,1) has nothing on its other side, so a jump has no
  // meaning there. NATURAL(u)=0 replaces the contact before the top edge, which leaves that one
  // edge as the cause of the error.
  rt_exception e = build(with_u("REGION 1 START(0,0) LINE TO (1,0) CONTACT(u)=0 LINE TO (1,1) NATURAL(u)=0 "
                                "LINE TO (0,1) TO CLOSE"));
  EXPECT_STREQ(e.text(), "JUMP condition on exterior boundary");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 3);

  fresh();
  // Region 2 returns along the same edge from (1,1) to (1,0) and states CONTACT again. The edge is
  // therefore marked from both sides, yet must appear once in jump_edges.
  e = build(with_u("REGION 1 START(0,0) LINE TO (1,0) CONTACT(u)=0 LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) "
                   "TO CLOSE\nREGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) CONTACT(u)=0 LINE TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  int shared = edge_between(1, 0, 1, 1);
  EXPECT_TRUE(d().edges(shared).flags & edge_jump);
  ASSERT_EQ(d().jump_edges.length(), 1);
  EXPECT_EQ(d().jump_edges[1], shared);
}

// The layout 0 .. 1 .. 2 in two regions; a condition at x = 1 or at an end.
TEST_F(BoundaryTest, OneDimensionalLayoutsMarkJumpPointsBetweenRegions) {
  const char* head = "COORDINATES cartesian1\nVARIABLES u\nBOUNDARIES\n";
  // A POINT condition belongs to the point just given. After LINE TO (1) it sits at x = 1, which
  // both regions share; directly after START(0), as in the first row below, it sits on the outer
  // end.
  rt_exception e = parse(std::string(head) +
                         "REGION 1 START(0) LINE TO (1) POINT CONTACT(u) = 0\nREGION 2 START(1) LINE TO (2)\nEND\n");
  ASSERT_EQ(e.kind, 0) << e.text();
  // The domain is built by hand here, with phoney_sheets() ahead of the build as in the other
  // hand-made builds below.
  d().phoney_sheets();
  ASSERT_EQ(raised([&] { d().build_1d_domain(); }).kind, 0);
  int middle = joint_at(1, 0);
  EXPECT_EQ(d().joints(middle).kind, jump_point);
  ASSERT_EQ(d().jump_joints.length(), 1);
  EXPECT_EQ(d().jump_joints[1], middle);

  struct row {
    const char* path;
    const char* text;
    int line;
  };
  const row rows[] = {
      {"REGION 1 START(0) POINT CONTACT(u) = 0 LINE TO (1)\nREGION 2 START(1) LINE TO (2)",
       "JUMP condition on exterior boundary", 4},
      {"REGION 1 START(0) LINE TO (1) TO CLOSE", "1D Layout should not retrace to start.", 4},
      {"REGION 1 START(0) VALUE(u) = 0 LINE TO (1)",
       "1D scripts support only POINT boundary conditions.\nDid you omit the POINT qualifier?", 4},
  };
  for (const row& r : rows) {
    fresh();
    e = parse(std::string(head) + r.path + "\nEND\n");
    // Some rows may stop in the reader and others in the build. The build runs only after a clean
    // read, so a reader error is not overwritten by a later result.
    if (e.kind == 0) {
      d().phoney_sheets();
      e = raised([&] { d().build_1d_domain(); });
    }
    EXPECT_STREQ(e.text(), r.text) << r.path;
    // An error without a location is compared by its text alone.
    if (e.location()) {
      EXPECT_EQ(e.location()->line, r.line) << r.path;
    }
  }
}

// Takes a script through reading, domain building and feature sizing with fixed mesh controls, so
// the expected sizes can be worked out by hand. An error from any of these stages comes back as
// the result.
class FeatureScripts : public BoundaryTest {
 protected:
  // Read, built and sized with the run's defaults GRIDARC 30, ASPECT 2, GROFAC 0.3.
  rt_exception features(const std::string& boundaries, int ngrid) {
    rt_exception e = parse(with_u(boundaries));
    if (e.kind) return e;
    // Set after the read, so these values replace whatever it left in the record, and before
    // build_features(). The sizes expected in the tests below hold for these numbers.
    rec->GRIDARC = 30;
    rec->ASPECT = 2;
    rec->GROFAC = 0.3;
    return raised([&] {
      d().phoney_sheets();
      d().build_2d_domain();
      d().build_features(ngrid);
    });
  }
};

TEST_F(FeatureScripts, AUnitSquareWithNgrid15HasEverySizeOneFifteenth) {
  rt_exception e = features("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE", 15);
  ASSERT_EQ(e.kind, 0) << e.text();
  // A side of length 1 divided by ngrid 15 gives 1/15, about 0.0667, on each of the four sides.
  // The size lists count from 1, so the loop includes length().
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= d().edges(i).feature_sizes.length(); ++k)
      EXPECT_NEAR(d().edges(i).feature_sizes[k], 1.0 / 15, 1e-15);
}

TEST_F(FeatureScripts, CirclesBoundariesNearbyAndMeshControls) {
  // Must equal the radius drawn by the script, from START(2,0) about the centre (0,0). With
  // GRIDARC at 30 degrees the bound is 2 * pi / 6, about 1.047; the factor just above 1 allows for
  // rounding.
  const double r = 2;
  rt_exception e = features("REGION 1 START(2,0) ARC(CENTER=0,0) ANGLE=360", 15);
  ASSERT_EQ(e.kind, 0) << e.text();
  for (int i = 1; i <= d().edges.used; ++i)
    for (int k = 1; k <= d().edges(i).feature_sizes.length(); ++k)
      EXPECT_LE(d().edges(i).feature_sizes[k], r * kPi / 6 * (1 + 1e-12));

  // Boundaries 0.25 apart across a region: the joint between them gets 2 x 0.25.
  fresh();
  // The joint at (5,0) lies in mid-side, facing the top side at y = 0.25. Dividing the length 10
  // by ngrid 2 would give 5, so the expected 0.5 shows that the nearby boundary, not the grid
  // count, decides the size.
  e = features("REGION 1 START(0,0) LINE TO (5,0) TO (10,0) TO (10,0.25) TO (0,0.25) TO CLOSE", 2);
  ASSERT_EQ(e.kind, 0) << e.text();
  EXPECT_DOUBLE_EQ(d().joints(joint_at(5, 0)).size, 0.5);

  fresh();
  e = features("REGION 1 MESH_SPACING=1e-9 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE", 15);
  EXPECT_STREQ(e.text(), "Mesh Control Size is too small!");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 3);
}

// Further errors of the boundary, TIME and END actions, with their lines.
constexpr const char* kUnplaced =
    "This boundary condition follows the last segment of the region\nand applies to no boundary: place it before the "
    "segments it is for\n(a condition on the region's face of a SURFACE goes before START)";

// One failing script with its expected error. The scripts are complete rather than wrapped by
// with_u, so line counts from the first line of the script text itself.
struct error_row {
  const char* name;
  const char* script;
  const char* text;
  int line;
  bool built;  // raised by the 2-D build rather than the reader
};

// Each row runs as a separate test with its own fixture object, so no call to fresh() is needed
// between scripts.
class ErrorRows : public BoundaryTest, public testing::WithParamInterface<error_row> {};

TEST_P(ErrorRows, StopWithTheirTextAndLine) {
  const error_row& r = GetParam();
  // A row whose error belongs to the build must set built, since parse() alone would not reach it.
  // The node point outside the domain is such a row: its script reads well and fails once the
  // domain exists.
  rt_exception e = r.built ? build(r.script) : parse(r.script);
  EXPECT_STREQ(e.text(), r.text);
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, r.line);
}

// The last argument names each test after its row, so row names must be unique and hold only
// letters, digits and underscores. In the fillet row, the joint at (0,0) has three edges: one to
// (-1,0), one to (1,0) and the closing one from (1,1).
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorRows,
    testing::Values(
        // A condition applies to the segments after it: after the region's last one it
        // was dropped without a word, and a SURFACE condition there too.
        error_row{"condition_after_the_last_segment",
                  "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) VALUE(u)=0 LINE TO (1,0) TO (1,1) TO CLOSE\n"
                  "VALUE(u)=5\nREGION 2 START(5,5) LINE TO (6,5) TO (6,6) TO CLOSE\nEND",
                  kUnplaced, 4, false},
        error_row{"surface_condition_after_the_last_segment",
                  "COORDINATES cartesian3\nVARIABLES u\nEXTRUSION z=0,1\nBOUNDARIES\nREGION 1 START(0,0) "
                  "LINE TO (1,0) TO (1,1) TO CLOSE\nSURFACE 1 VALUE(u)=1\nEND",
                  kUnplaced, 6, false},
        error_row{"point_of_one_coordinate", "VARIABLES u\nBOUNDARIES\nREGION 1 START(0) LINE TO (1,0)\nEND",
                  "Geometry is not 1D", 3, false},
        error_row{"condition_before_start",
                  "VARIABLES u\nBOUNDARIES\nREGION 1 VALUE(u)=0\nSTART(0,0) LINE TO (1,0)\nEND",
                  "Boundary conditions must be placed\ninside the boundary path\n(after START)", 3, false},
        error_row{"negative_radius",
                  "COORDINATES xcylinder('z','r')\nVARIABLES u\nBOUNDARIES\nREGION 1 START(0,-1) LINE TO (1,0)\nEND",
                  "Negative Radius is Illegal in Cylindrical Geometry.", 4, false},
        // Both ends on the axis, the half circle swung to negative radius (either way
        // is a half circle; this one turns clockwise); likewise a swept ANGLE.
        error_row{"arc_across_the_axis",
                  "COORDINATES ycylinder('r','z')\nVARIABLES u\nBOUNDARIES\nREGION 1 START(0,-1)\n"
                  "ARC(CENTER=0,0) TO (0,1) LINE TO CLOSE\nEND",
                  "Negative Radius is Illegal in Cylindrical Geometry.", 5, false},
        error_row{"swept_arc_across_the_axis",
                  "COORDINATES xcylinder('z','r')\nVARIABLES u\nBOUNDARIES\nREGION 1 START(1,0)\n"
                  "ARC(CENTER=0,0) ANGLE=270 LINE TO CLOSE\nEND",
                  "Negative Radius is Illegal in Cylindrical Geometry.", 5, false},
        error_row{"fixed_point_outside",
                  "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\nNODE POINT(5,5)\nEND",
                  "Fixed Point is Outside Domain!\nClick 'Domain'", 4, true},
        error_row{"undefined_in_region",
                  "VARIABLES u\nDEFINITIONS k\nBOUNDARIES\nREGION 1 k = 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\n"
                  "REGION 2 START(1,0) LINE TO (2,0) TO (1,1) TO CLOSE\nEND",
                  "K is undefined in region 2\nProvide a definition in that region,or declare a default value in "
                  "Definitions",
                  5, false},
        error_row{"no_boundaries", "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) LINE TO (0,0)\nEND",
                  "No BOUNDARIES Specified", 4, false},
        error_row{"no_time_range",
                  "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\nTIME FROM 0\nEND",
                  "No Time Range Has been Specified", 5, false},
        error_row{"time_range_duplication",
                  "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\nTIME FROM 0 TO 10\n"
                  "TIME FROM 5\nEND",
                  "TIME RANGE DUPLICATION", 5, false},
        error_row{"three_d_one_surface",
                  "COORDINATES cartesian3\nVARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO "
                  "CLOSE\nEND",
                  "3D Requires at least two surfaces\nin the EXTRUSION section", 3, false},
        error_row{"fixed_point_renamed", "VARIABLES u\nBOUNDARIES\nREGION 1 FIXED POINT(0,0)\nEND",
                  "FIXED POINT has been renamed NODE POINT", 3, false},
        error_row{"velocity_of_a_fixed_variable",
                  "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) VELOCITY(u)=0 LINE TO (1,0) TO (1,1) TO CLOSE\nEND",
                  "Variable is not a Mesh Mover", 3, false},
        error_row{"freeze_of_a_fixed_variable",
                  "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) FREEZE(u) LINE TO (1,0) TO (1,1) TO CLOSE\nEND",
                  "Variable is not a Mesh Mover", 3, false},
        error_row{"bad_layer", "VARIABLES u\nBOUNDARIES\nREGION 1 LAYER 1 START(0,0) LINE TO (1,0)\nEND",
                  "Bad Layer Number", 3, false},
        error_row{"fillet_at_a_crossing",
                  "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) LINE TO (-1,0)\n"
                  "START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE FILLET(0.1)\nEND",
                  "Fillet or Bevel can be applied\nonly to joints with two attached edges", 4, false}),
    [](const testing::TestParamInfo<error_row>& info) { return std::string(info.param.name); });

// A condition after one path of a region is the next path's: the hole's edge here.
TEST_F(BoundaryTest, AConditionAfterAClosedPathAppliesToTheNextPath) {
  // NATURAL follows a closed path, as in the condition_after_the_last_segment row, but here
  // another START comes in the same region. The condition thus has segments to apply to and must
  // not be refused.
  rt_exception e = parse(
      "VARIABLES u\nBOUNDARIES\nREGION 1 START(0,0) VALUE(u)=0 LINE TO (2,0) TO (2,2) TO (0,2) TO CLOSE\n"
      "NATURAL(u)=1 START(0.5,0.5) LINE TO (1,0.5) TO (1,1) TO CLOSE\nEND");
  EXPECT_EQ(e.kind, 0) << e.text();
}

TEST_F(BoundaryTest, TheTimeRangeStepsAndCriticalTimesAreKept) {
  // The critical times are separated once by a comma and once by a blank. Both must be accepted,
  // giving three entries with 3 as the last.
  rt_exception e = parse(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE",
                                "TIME 0 TO 10 BY 0.5 HALT 1e-6 LIMIT 2 CRITICAL 1, 2 3\n"));
  ASSERT_EQ(e.kind, 0) << e.text();
  EXPECT_EQ(rec->STARTTIME, 0);
  EXPECT_EQ(rec->ENDTIME, 10);
  EXPECT_EQ(rec->BY_step, 0.5);
  EXPECT_EQ(rec->HALT_step, 1e-6);
  EXPECT_EQ(rec->LIMIT_step, 2);
  ASSERT_EQ(rec->critical_times.length(), 3);
  EXPECT_EQ(rec->critical_times[3], 3);
  EXPECT_TRUE(rec->timedep);
}

// Arcs in the cylindrical systems that keep to non-negative radius are read: a half
// circle swept away from the axis, and a circle that touches the axis at one point.
TEST_F(BoundaryTest, CylindricalArcsOnTheAxisSideAreAccepted) {
  // In ycylinder the radius is the first coordinate: the first arc runs from (0,-1) through (1,0),
  // and the circle about (1,0) spans radius 0 to 2. In xcylinder it is the second: the last arc
  // turns clockwise from (-1,0) through (0,1). The same clockwise turn takes the
  // arc_across_the_axis row to negative radius.
  for (const char* script :
       {"COORDINATES ycylinder('r','z')\nVARIABLES u\nBOUNDARIES\nREGION 1 START(0,-1)\n"
        "ARC(CENTER=0,0) ANGLE=180 LINE TO CLOSE\nEND",
        "COORDINATES ycylinder('r','z')\nVARIABLES u\nBOUNDARIES\nREGION 1 START(2,0)\n"
        "ARC(CENTER=1,0) ANGLE=360\nEND",
        "COORDINATES xcylinder('z','r')\nVARIABLES u\nBOUNDARIES\nREGION 1 START(-1,0)\n"
        "ARC(CENTER=0,0) TO (1,0) LINE TO CLOSE\nEND"}) {
    fresh();
    rt_exception e = parse(script);
    EXPECT_EQ(e.kind, 0) << script << ": " << e.text();
  }
}

// FINISH stops the first run with its notice, written once to the settings, and is
// read as CLOSE from then on.
TEST_F(BoundaryTest, FinishIsExplainedOnceAndThenAccepted) {
  TempFolder home;
  // The settings are global to the test program, so path and flag are put back at the end. Checks
  // in between should stay EXPECT, because a failing ASSERT would return before the restore.
  bstring saved_path(program_settings.path);
  uint8_t saved_flag = program_settings.finish_notice_shown;
  // Sends the written notice to the temporary folder instead of the settings file in use. Clearing
  // the flag as well makes the notice due, whatever ran earlier.
  program_settings.path.assign((home.path() + "/morvane6.ini").c_str());
  program_settings.finish_notice_shown = 0;
  const std::string script = with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO FINISH");
  rt_exception e = parse(script);
  EXPECT_STREQ(e.text(),
               "\"FINISH\" has been renamed \"CLOSE\"\nto clarify its meaning.\nFINISH will still be accepted for "
               "compatibility.\n(this warning will not be repeated)");
  EXPECT_NE(home.read("morvane6.ini").find("[FINISH]"), std::string::npos);
  fresh();
  // The same script now passes because the first read marked the notice as shown. That mark has to
  // outlive fresh(), or the notice would stop this read too.
  e = parse(script);
  EXPECT_EQ(e.kind, 0) << e.text();
  // Two drawn sides plus the one FINISH adds back to (0,0) make three edges, just as CLOSE would.
  EXPECT_EQ(d().loops(1).loop_edges.length(), 3);
  program_settings.path.assign(saved_path);
  program_settings.finish_notice_shown = saved_flag;
}

}  // namespace
