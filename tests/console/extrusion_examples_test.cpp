// Periodic and antiperiodic extrusions run by the console program: the top surface the
// image of the bottom one, the summaries held to their closed forms, whatever the shape
// of the two surfaces or the layers between them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/silent_script.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

class ExtrusionExamples : public ::testing::Test {
 protected:
  program_run run(const std::string& name) { return run_program(MORVANE6C, {"-S", name}, home.path(), work.path()); }
  // The value printed after " label=" in a summary's print file (NaN when absent).
  static double value(const std::string& print, const std::string& label) {
    const size_t at = print.find(" " + label + "=");
    return at == std::string::npos ? NAN : std::stod(print.substr(at + label.size() + 2));
  }

  TempFolder home;
  TempFolder work;
};

struct answer {
  const char* label;
  double value;
};

TEST_F(ExtrusionExamples, ColumnsPeriodicAndAntiperiodicInZHoldTheirClosedForms) {
  struct row {
    const char* file;
    std::vector<answer> answers;
  };
  const row rows[] = {
      {"periodic_column.pde", {{"quarter", 1.5}, {"three quarters", 0.5}, {"bottom", 1}, {"top", 1}}},
      {"antiperiodic_column.pde", {{"quarter", std::sqrt(2.0)}, {"three quarters", 0}, {"bottom", 1}, {"top", -1}}},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.file);
    work.write("column.pde", read_test_source(std::string("../examples/") + w.file));
    const program_run r = run("column");
    ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
    const std::string print = work.read("column.p02");  // the summary is the second plot
    // ERRLIM 0.01 of the answer's range (1.5 and 2.8).
    for (const answer& a : w.answers) EXPECT_NEAR(value(print, a.label), a.value, 0.015) << a.label << "\n" << print;
    // Bottom and top share their values (antiperiodic: with the sign turned).
    const double sign = std::string(w.file).rfind("anti", 0) == 0 ? -1 : 1;
    EXPECT_NEAR(value(print, "top"), sign * value(print, "bottom"), 1e-6) << print;
  }
}

// A region MERGEd in the lower layer: the middle surface lies on the bottom there and
// the upper layer fills the whole height. The region has no mesh on the bottom to copy,
// so the middle surface meshes it itself (it used to stop in the internal error
// "Boundary Mismatch"). The quadratic answer is met to round-off.
TEST_F(ExtrusionExamples, ALayerMergedOverHalfThePlanHoldsTheQuadraticAnswer) {
  work.write("merged.pde", read_test_source("../examples/merged_layer.pde"));
  const program_run r = run("merged");
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string print = work.read("merged.p02");  // the summary is the second plot
  const answer answers[] = {
      {"left middle", 0.9375}, {"right middle", 0.4375}, {"left bottom", -0.0625}, {"right lower layer", -0.5}};
  for (const answer& a : answers) EXPECT_NEAR(value(print, a.label), a.value, 1e-5) << a.label << "\n" << print;
}

// A lower layer MERGEd away under a square hole: at the hole's rim the middle surface
// steps down to the bottom with no width in the plan. The middle surface's front grows as
// seen on its own surface and the step is taken within its first row of cells; the run
// used to end "Frontal Mesh not Closed!". A step across the whole plan meets the side
// walls, whose edges on the middle surface climb from the step (that run split the
// surfaces' cells without end to match their nodes along the step). The quadratic answer
// is met to round-off with flat surfaces, and to the curved cells' own error under a middle
// surface that bends, refined or not.
TEST_F(ExtrusionExamples, ALayerMergedUnderAHoleHoldsTheQuadraticAnswerAcrossTheStep) {
  // The script with its surfaces' line replaced; empty when the line is not there.
  const auto with_surfaces = [](const std::string& file, const std::string& from, const std::string& to) {
    std::string script = read_test_source("../examples/" + file);
    const size_t at = script.find(from);
    if (at == std::string::npos) return std::string();
    script.replace(at, from.size(), to);
    return script;
  };
  const auto refined = [](std::string script) {
    const std::string from = "  ngrid = 6\n";
    const size_t at = script.find(from);
    if (at == std::string::npos) return std::string();
    return script.replace(at, from.size(), from + "  errlim = 1e-5\n");
  };
  const std::vector<answer> hole = {
      {"hole bottom", -0.25}, {"above the hole", 0}, {"lower layer", 0.24}, {"upper layer", 2.21}};
  const std::vector<answer> half = {
      {"left middle", 0.9375}, {"right middle", 0.4375}, {"left bottom", -0.0625}, {"right lower layer", -0.5}};
  struct row {
    const char* what;
    std::string script;
    std::vector<answer> answers;
    double tolerance;
  };
  const row rows[] = {
      {"flat middle surface", with_surfaces("merged_hole.pde", "", ""), hole, 1e-9},
      {"bent middle surface", with_surfaces("merged_hole.pde", "  z = 0, 1, 2\n", "  z = 0, 0.8 + 0.3*x*y, 2\n"), hole,
       1e-3},
      {"a step across the plan", with_surfaces("merged_layer.pde", "  z = 0, 2*(x - 0.5), 2\n", "  z = 0, 1, 2\n"),
       half, 1e-9},
      // Refined: the cuts of sides up the step stay on them rather than going onto the
      // bent face (the refinement split cells around them without end).
      {"bent middle surface, refined",
       refined(with_surfaces("merged_hole.pde", "  z = 0, 1, 2\n", "  z = 0, 0.8 + 0.3*x*y, 2\n")), hole, 1e-4},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    ASSERT_FALSE(w.script.empty());
    work.write("step.pde", w.script);
    const program_run r = run("step");
    ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
    const std::string print = work.read("step.p02");  // the summary is the second plot
    for (const answer& a : w.answers)
      EXPECT_NEAR(value(print, a.label), a.value, w.tolerance) << a.label << "\n" << print;
  }
}

// With no source that varies in z the answer is the square's: the series value 0.0736713
// at the centre, at every height. The top surface need not be flat, nor be meshed alike:
// wavy, or over two layers sized apart, the bottom's mesh is laid on the top, so the two
// pair node for node.
TEST_F(ExtrusionExamples, AColumnWithNoSourceInZIsTheSquaresAnswerAtEveryHeight) {
  struct row {
    const char* what;
    std::string surfaces;
    std::string region;
  };
  const row rows[] = {
      {"flat", "z = 0, 1", ""},
      {"wavy", "z = 0.1*sin(pi*x), 1 + 0.1*sin(pi*x)", ""},
      {"two layers, the upper finer", "z = 0, 0.5, 1", "    LAYER 2 MESH_SPACING = 0.08\n"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    work.write("square.pde", "TITLE 'periodic extrusion'\nCOORDINATES\n  CARTESIAN3\nVARIABLES\n  u\nEQUATIONS\n"
                             "  u: div(grad(u)) + 1 = 0\nPERIODIC EXTRUSION\n  " +
                                 w.surfaces + "\nBOUNDARIES\n  REGION 1\n" + w.region +
                                 "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
                                 "PLOTS\n  SUMMARY PRINT\n    REPORT val(u, 0.5, 0.5, 0.5) AS 'centre'\n"
                                 "    REPORT val(u, 0.5, 0.5, 0.1) AS 'low'\n    REPORT val(u, 0.25, 0.5, 0.9) AS 'side'\n"
                                 "END\n");
    const program_run r = run("square");
    ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
    const std::string print = work.read("square.p01");
    EXPECT_NEAR(value(print, "centre"), 0.0736713, 0.0736713 * 0.005) << print;
    EXPECT_NEAR(value(print, "low"), 0.0736713, 0.0736713 * 0.005) << print;
    // The series at (1/4, 1/2).
    EXPECT_NEAR(value(print, "side"), 0.0573349, 0.0736713 * 0.005) << print;
  }
}

// A side wall periodic across x in a column periodic in z: the top corners would have two
// images, one across the wall and one across the extrusion. The run stops at the wall's
// PERIODIC statement, as a plane domain does for a point with two images, and meshes
// nothing (it used to stop in the layer mesher with an internal error).
class PeriodicWallInPeriodicExtrusion : public ::testing::Test, protected silent_script_run {};

TEST_F(PeriodicWallInPeriodicExtrusion, IsRefusedAtTheWallsPeriodicStatement) {
  const program_run r = run(
      "TITLE 'column periodic in x and z'\nCOORDINATES\n  CARTESIAN3\nVARIABLES\n  u\nEQUATIONS\n"
      "  u: div(grad(u)) + 1 = 0\nPERIODIC EXTRUSION\n  z = 0, 1\nBOUNDARIES\n  REGION 'column'\n"
      "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0)\n"
      "    PERIODIC(x - 1, y)\n    LINE TO (1, 1)\n"
      "    VALUE(u) = 0\n    LINE TO (0, 1) TO CLOSE\nEND\n");
  expect_script_error(r, 15, "Multiple Periodic Images of Point");
  EXPECT_EQ(r.output.find("Bounding Mesh"), std::string::npos) << r.output;
}

// A vector plot's print file, with no FORMAT of its own, gives each point of a 3-D cut
// plane its z too: x and y alone do not place the point. u = x + y + z is met exactly.
TEST_F(ExtrusionExamples, AVectorPrintOnACutPlaneGivesEachPointItsZ) {
  work.write("cube.pde",
             "TITLE 'linear cube'\nCOORDINATES\n  CARTESIAN3\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\n"
             "EXTRUSION\n  z = 0, 1\nBOUNDARIES\n  SURFACE 1 VALUE(u) = x + y\n  SURFACE 2 VALUE(u) = x + y + 1\n"
             "  REGION 1\n    START(0, 0)\n    VALUE(u) = x + y + z\n"
             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
             "PLOTS\n  VECTOR(u, 2*u) ON z = 0.25 PRINT POINTS = 3\nEND\n");
  const program_run r = run("cube");
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string print = work.read("cube.p01");
  EXPECT_NE(print.find("<X>  <Y>  <Z>"), std::string::npos) << print;
  std::istringstream in(print.substr(print.find("}\n", print.find("<X>")) + 2));
  int points = 0;
  for (double x, y, z, a, b; in >> x >> y >> z >> a >> b; ++points) {
    EXPECT_NEAR(z, 0.25, 1e-9) << print;
    EXPECT_NEAR(a, x + y + z, 1e-3) << print;
    EXPECT_NEAR(b, 2 * (x + y + z), 2e-3) << print;
  }
  EXPECT_EQ(points, 9) << print;
}

}  // namespace
