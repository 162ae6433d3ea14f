// Examples whose summaries print known answers, run by the console program: vector
// conditions of plane stress, a complex amplitude fixed at points, a constraint on a
// boundary integral, where a field is largest and smallest, integrals and extremes over
// time, the printed spectrum of a string, a spherical shell of two materials, a point
// source on the axis of a ball and loads at points in curved coordinates, the heat
// through FEATURE lines, a node at the centre of a disk, one point under two names and
// a field handed on in a TRANSFER file; and what a run shows when it stops early.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/printed_value.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

class AnsweredExamples : public ::testing::Test {
 protected:
  // The example copied into the work folder under `name`, each (from, to) pair replaced.
  void example(const std::string& file, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    std::string text = read_test_source("../examples/" + file);
    ASSERT_FALSE(text.empty()) << file;
    for (const auto& [from, to] : edits) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    work.write(name + ".pde", text);
  }
  program_run run(const std::string& name) { return run_program(MORVANE6C, {"-S", name}, home.path(), work.path()); }
  // The value printed after " label=" in a summary's print file (NaN when absent).
  static double value(const std::string& print, const std::string& label) { return printed_value(print, label); }
  static bool done(const program_run& r) { return r.output.find("--DONE-- ") != std::string::npos; }

  TempFolder home;
  TempFolder work;
};

struct answer {
  const char* label;
  double value;
};

TEST_F(AnsweredExamples, AStretchedPlateTakesVectorValueAndLoadConditions) {
  example("plane_stress.pde", "plate");
  const program_run r = run("plate");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string print = work.read("plate.p01");
  EXPECT_NEAR(value(print, "end"), 0.01, 2e-6) << print;
  EXPECT_NEAR(value(print, "top"), -0.003, 2e-6) << print;
}

// Both parts of a complex amplitude are fixed by one complex POINT VALUE at each end:
// u'' = i u gives u = sinh(k (1 - x)) / sinh(k), k = (1 + i)/sqrt(2).
TEST_F(AnsweredExamples, AComplexPointValueFixesBothPartsOfARodsAmplitude) {
  example("complex_rod.pde", "rod");
  const program_run r = run("rod");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string print = work.read("rod.p02");  // the second plot item
  EXPECT_NEAR(value(print, "real"), 0.4935559917824274, 1e-4) << print;
  EXPECT_NEAR(value(print, "imaginary"), -0.061844836525324215, 1e-4) << print;
}

TEST_F(AnsweredExamples, EveryBoundaryIntegralFixesTheConstantOfAFluxFreeSquare) {
  for (const char* integral : {"BINTEGRAL", "LINE_INTEGRAL", "SURF_INTEGRAL"}) {
    SCOPED_TRACE(integral);
    example("boundary_constraint.pde", "fixed", {{"BINTEGRAL(u) = 4", std::string(integral) + "(u) = 4"}});
    const program_run r = run("fixed");
    EXPECT_TRUE(done(r)) << r.output;
    const std::string print = work.read("fixed.p01");
    EXPECT_NEAR(value(print, "centre"), 1, 2e-3) << print;
    EXPECT_NEAR(value(print, "left"), 2, 2e-3) << print;
  }
}

TEST_F(AnsweredExamples, TheExtremesOfALinearFieldLieAtTheirCorners) {
  struct row {
    const char* file;
    std::vector<answer> answers;
  };
  const row rows[] = {
      {"extreme_places.pde",
       {{"largest", 1}, {"xmax", 1}, {"ymax", 0}, {"smallest", -1}, {"xmin", 0}, {"ymin", 1}}},
      {"cube_extremes.pde",
       {{"largest", 3}, {"xmax", 1}, {"ymax", 0}, {"zmax", 1}, {"smallest", -1}, {"xmin", 0}, {"ymin", 1},
        {"zmin", 0}}},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.file);
    example(w.file, "extremes");
    const program_run r = run("extremes");
    EXPECT_TRUE(done(r)) << r.output;
    const std::string print = work.read("extremes.p01");
    for (const answer& a : w.answers) EXPECT_NEAR(value(print, a.label), a.value, 1e-5) << a.label << "\n" << print;
  }
}

TEST_F(AnsweredExamples, TimeIntegralsOfAConstantOfTimeAndOfAFieldValue) {
  example("time_integrals.pde", "integrals");
  const program_run r = run("integrals");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string print = work.read("integrals_1.p01");
  for (const answer& a : {answer{"span", 0.5}, answer{"tsum", 0.125}, answer{"usum", 0.125}})
    EXPECT_NEAR(value(print, a.label), a.value, 2e-6) << a.label << "\n" << print;
}

// Mended fault: the extremes over the run were taken at the outputs that printed them
// alone, so a summary at the end gave the last value as the largest and the smallest.
TEST_F(AnsweredExamples, ExtremesOverTimeSeeEveryStep) {
  // u = sin(pi t) x (1 - x): the middle rises to 1/4 at t = 1/2 and falls back to 0.
  work.write("peak.pde",
             "TITLE 'peak'\nSELECT\n  smoothinit = off\nCOORDINATES\n  cartesian1\nVARIABLES\n  u(threshold=0.1)\n"
             "EQUATIONS\n  dt(u) = dxx(u) + pi*cos(pi*t)*x*(1-x) + 2*sin(pi*t)\nBOUNDARIES\n  REGION 1\n"
             "    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\nTIME 0 TO 1\nPLOTS\n"
             "  FOR t = 1\n  SUMMARY PRINT\n    REPORT TIME_MAX(val(u, 0.5)) AS 'peak'\n"
             "    REPORT TIMEMAX_T(val(u, 0.5)) AS 'peak time'\n    REPORT TIME_MIN(val(u, 0.5) - t) AS 'lowest'\n"
             "    REPORT TIMEMIN_T(val(u, 0.5) - t) AS 'lowest time'\nEND\n");
  const program_run r = run("peak");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string print = work.read("peak_1.p01");
  // The steps pass near the peak, not through it.
  EXPECT_NEAR(value(print, "peak"), 0.25, 1e-3) << print;
  EXPECT_NEAR(value(print, "peak time"), 0.5, 0.05) << print;
  EXPECT_NEAR(value(print, "lowest"), -1, 2e-3) << print;
  EXPECT_NEAR(value(print, "lowest time"), 1, 1e-9) << print;
}

TEST_F(AnsweredExamples, TheSpectrumOfAStringIsPrintedOneLinePerMode) {
  example("string_spectrum.pde", "string");
  const program_run r = run("string");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string print = work.read("spectrum");
  // The REPORT that is the same for every mode stands once, above the modes.
  EXPECT_NEAR(value(print, "length"), 1, 0) << print;
  const std::regex line(R"( Mode +(\d+): lambda=(\S+)  k2=(\S+)  \n)");
  std::vector<double> k2;
  for (auto i = std::sregex_iterator(print.begin(), print.end(), line); i != std::sregex_iterator(); ++i) {
    EXPECT_EQ(std::stoi((*i)[1].str()), static_cast<int>(k2.size()) + 1) << print;
    const double lambda = std::stod((*i)[2].str());
    k2.push_back(std::stod((*i)[3].str()));
    EXPECT_NEAR(lambda / (M_PI * M_PI), k2.back(), 1e-6 * k2.back());
  }
  ASSERT_EQ(k2.size(), 4u) << print;
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(k2[k - 1], k * k, 1e-4 * k * k) << "mode " << k;
}

// In SPHERE1 coordinates the heat through every sphere of a shell is R^2 k du/dR = -18/7
// whatever the material, and integrals are weighted by R^2.
TEST_F(AnsweredExamples, ASphericalShellOfTwoMaterialsPassesOneHeatThroughEverySphere) {
  example("spherical_shell.pde", "shell");
  const program_run r = run("shell");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string print = work.read("shell.p02");
  EXPECT_NEAR(value(print, "interface"), 1.0 / 7, 1e-6) << print;
  EXPECT_NEAR(value(print, "heat inside"), 18.0 / 7, 1e-4) << print;
  EXPECT_NEAR(value(print, "heat beyond"), 18.0 / 7, 1e-4) << print;
  EXPECT_NEAR(value(print, "volume"), 7.0 / 3, 1e-6) << print;
}

// Mended fault: a load at a point took the coordinates' weight, which is 0 on the axis,
// so a source at the centre of the ball changed nothing and u stayed 0.
TEST_F(AnsweredExamples, APointSourceOnTheAxisIsOneWholePoint) {
  example("axis_source.pde", "axis");
  const program_run r = run("axis");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string print = work.read("axis.p03");
  // u = (1/r - 1)/(4 pi) is singular at the source: the nodes away from it come within
  // a few parts in a thousand, the flux through the surface within one in a hundred.
  EXPECT_NEAR(value(print, "at r = 1/2"), 1 / (4 * M_PI), 3e-3 / (4 * M_PI)) << print;
  EXPECT_NEAR(value(print, "at r = 1/4 on the axis"), 3 / (4 * M_PI), 9e-3 / (4 * M_PI)) << print;
  EXPECT_NEAR(value(print, "leaving the ball"), 1, 0.01) << print;
}

// A POINT LOAD is the whole amount put in at its point, as INTEGRAL counts it, in every
// coordinate system: at a centre, where the weight of the coordinates is 0, and at the
// end of a spherical shell, where it is R^2 = 4.
TEST_F(AnsweredExamples, APointLoadIsItsWholeAmountInEveryCoordinateSystem) {
  struct row {
    const char* coordinates;
    const char* path;
    const char* at;
    double value, tolerance;
  };
  const row rows[] = {
      // R^2 u' = -1: u = 1/R - 1.
      {"sphere1", "START(0) POINT LOAD(u) = 1 LINE TO (1) POINT VALUE(u) = 0", "0.5", 1, 1e-5},
      // R u' = -1: u = -ln R.
      {"cylinder1", "START(0) POINT LOAD(u) = 1 LINE TO (1) POINT VALUE(u) = 0", "0.5", std::log(2.0), 1e-5},
      // R^2 u' = 1 through every sphere: u = 1 - 1/R.
      {"sphere1", "START(1) POINT VALUE(u) = 0 LINE TO (2) POINT LOAD(u) = 1", "2", 0.5, 1e-5},
      // POINT NATURAL at an end is the same load: R u' = 1 through every cylinder, u = ln R.
      {"cylinder1", "START(1) POINT VALUE(u) = 0 LINE TO (2) POINT NATURAL(u) = 1", "2", std::log(2.0), 1e-5},
      // The axis along x: u = (1/r - 1)/(4 pi).
      {"xcylinder",
       "START(-1, 0) NATURAL(u) = 0 LINE TO (0, 0) POINT LOAD(u) = 1 LINE TO (1, 0) VALUE(u) = 0 "
       "ARC(CENTER = 0, 0) ANGLE = 180",
       "0.5, 0", 1 / (4 * M_PI), 3e-3 / (4 * M_PI)},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(std::string(w.coordinates) + ": " + w.path);
    work.write("load.pde", std::string("TITLE 'load'\nCOORDINATES\n  ") + w.coordinates +
                               "\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n    " +
                               w.path + "\nPLOTS\n  SUMMARY PRINT\n    REPORT val(u, " + w.at +
                               ") AS 'there'\nEND\n");
    const program_run r = run("load");
    EXPECT_TRUE(done(r)) << r.output;
    const std::string print = work.read("load.p01");
    EXPECT_NEAR(value(print, "there"), w.value, w.tolerance) << print;
  }
}

// Mended fault: a FEATURE line inside one region counted half from the cells on each
// side, their normals opposed, so any flux through it came out near 0.
TEST_F(AnsweredExamples, TheHeatThroughAClosedFeatureIsTheHeatMadeInside) {
  struct row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<answer> answers;
  };
  const row rows[] = {
      {"as written",
       {},
       {{"through the middle circle", -M_PI / 4},
        {"through the corner circle", -M_PI / 25},
        {"length of the middle circle", M_PI}}},
      // Drawn clockwise, its normal points in.
      {"clockwise", {{"ANGLE = 360", "ANGLE = -360"}}, {{"through the middle circle", M_PI / 4}}},
      {"in the region named", {{"'middle') AS", "'middle', 'plate') AS"}}, {{"through the middle circle", -M_PI / 4}}},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    example("feature_flux.pde", "feature", w.edits);
    const program_run r = run("feature");
    EXPECT_TRUE(done(r)) << r.output;
    const std::string print = work.read("feature.p02");
    for (const answer& a : w.answers)
      EXPECT_NEAR(value(print, a.label), a.value, 1e-3 * std::fabs(a.value)) << a.label << "\n" << print;
  }
}

// Open FEATURE lines, and a sphere drawn in R and Z around the centre of a ball that
// makes heat at the rate 1: the heat through it is its volume, pi/6, over its area
// pi (SURF_INTEGRAL takes the weight 2 pi R).
TEST_F(AnsweredExamples, AFeatureLineIsCrossedFromItsLeftToItsRight) {
  struct row {
    const char* script;
    std::vector<answer> answers;
    double tolerance;
  };
  const row rows[] = {
      // u = x/2 across a strip; a cut up through x = 1, a quarter circle of radius 1/2.
      {"VARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\nBOUNDARIES\n  REGION 'strip'\n"
       "    START(0, 0) NATURAL(u) = 0 LINE TO (2, 0) VALUE(u) = 1 LINE TO (2, 1) NATURAL(u) = 0 LINE TO (0, 1)\n"
       "    VALUE(u) = 0 LINE TO CLOSE\n  FEATURE 'cut'\n    START(1, 0) LINE TO (1, 1)\n"
       "  FEATURE 'arc'\n    START(0.5, 0) ARC(CENTER = 0, 0) ANGLE = 90\nPLOTS\n  SUMMARY PRINT\n"
       "    REPORT bintegral(normal(grad(u)), 'cut') AS 'cut'\n"
       "    REPORT bintegral(normal(grad(u)), 'arc') AS 'arc'\n",
       {{"cut", 0.5}, {"arc", 0.25}}, 1e-6},
      {"SELECT\n  errlim = 1e-5\nCOORDINATES\n  ycylinder('R', 'Z')\nVARIABLES\n  u\nEQUATIONS\n"
       "  div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 'ball'\n"
       "    START(0, -1) VALUE(u) = 0 ARC(CENTER = 0, 0) ANGLE = 180 NATURAL(u) = 0 LINE TO CLOSE\n"
       "  FEATURE 'sphere'\n    START(0, -0.5) ARC(CENTER = 0, 0) ANGLE = 180\nPLOTS\n  SUMMARY PRINT\n"
       "    REPORT surf_integral(normal(grad(u)), 'sphere') AS 'heat'\n"
       "    REPORT surf_integral(1, 'sphere') AS 'area'\n",
       {{"heat", -M_PI / 6}, {"area", M_PI}}, 1e-3},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.script);
    work.write("line.pde", std::string("TITLE 'line'\n") + w.script + "END\n");
    const program_run r = run("line");
    EXPECT_TRUE(done(r)) << r.output;
    const std::string print = work.read("line.p01");
    for (const answer& a : w.answers)
      EXPECT_NEAR(value(print, a.label), a.value, w.tolerance * std::fabs(a.value)) << a.label << "\n" << print;
  }
}

TEST_F(AnsweredExamples, ANodeAtTheCentreOfADiskDrawnFromTheAxis) {
  example(
      "disk_source.pde", "disk",
      {{"ANGLE = 360\n", "ANGLE = 360\n  NODE POINT (0, 0)\n  NODE POINT (-0.5, 0)\n"},
       {"PLOTS\n",
        "PLOTS\n  SUMMARY PRINT\n    REPORT val(temp, 0, 0) AS 'centre'\n    REPORT val(temp, -0.5, 0) AS 'half'\n"}});
  const program_run r = run("disk");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string print = work.read("disk.p01");
  EXPECT_NEAR(value(print, "centre"), 1, 0.01) << print;
  EXPECT_NEAR(value(print, "half"), 0.75, 0.01) << print;
}

// Up to `count` numbers of the lines after the first line starting with `head` in a
// print file, passing over the notes in braces among them.
std::vector<double> numbers_after(const std::string& print, const std::string& head, size_t count) {
  std::vector<double> out;
  const size_t at = print.find("\n" + head);
  if (at == std::string::npos) return out;
  std::istringstream lines(print.substr(at + 1));
  std::string line;
  std::getline(lines, line);
  while (out.size() < count && std::getline(lines, line)) {
    if (line.find('{') != std::string::npos) continue;
    std::istringstream in(line);
    for (double x; out.size() < count && in >> x;) out.push_back(x);
  }
  return out;
}

// Mended: a cascade that ended in a POINT was a syntax error. Both names are the
// point, u = k*(x + 2*y) is 1.5*k there, and the elevation from it to (1, 1) is
// sqrt(0.65) long.
TEST_F(AnsweredExamples, APointNamedTwiceIsThePointUnderEitherName) {
  example("named_points.pde", "named");
  const program_run r = run("named");
  ASSERT_TRUE(done(r)) << r.output;
  const std::string history = work.read("named.p03");
  EXPECT_EQ(numbers_after(history, " STAGE  2", 2), (std::vector<double>{1, 2})) << history;
  // One history at each name: both at the point's coordinates.
  const std::string data = "\n DATA { u : u AT (0.3,0.6) }\n";
  const size_t first = history.find(data);
  ASSERT_NE(first, std::string::npos) << history;
  ASSERT_NE(history.find(data, first + 1), std::string::npos) << history;
  for (size_t at : {first, history.find(data, first + 1)}) {
    const std::vector<double> u = numbers_after(history.substr(at), " DATA", 2);
    ASSERT_EQ(u.size(), 2u) << history;
    EXPECT_NEAR(u[0], 1.5, 1e-6) << history;
    EXPECT_NEAR(u[1], 3, 1e-6) << history;
  }
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    const std::string stage = "named_" + std::to_string(k);
    const std::string summary = work.read(stage + ".p01");
    for (const answer& a : {answer{"probe", 1.5 * k}, answer{"centre", 1.5 * k}, answer{"x", 0.3}, answer{"y", 0.6}})
      EXPECT_NEAR(value(summary, a.label), a.value, 1e-6) << a.label << "\n" << summary;
    const std::string elevation = work.read(stage + ".p02");
    EXPECT_NE(elevation.find("\nFROM probe\n"), std::string::npos) << elevation;
    const size_t head = elevation.find("\n Distance ");
    ASSERT_NE(head, std::string::npos) << elevation;
    const size_t n = std::stoul(elevation.substr(head + 11));
    const std::vector<double> distance = numbers_after(elevation, " Distance", n);
    const std::vector<double> u = numbers_after(elevation, " DATA { u }", n);
    ASSERT_EQ(distance.size(), n) << elevation;
    ASSERT_EQ(u.size(), n) << elevation;
    EXPECT_NEAR(distance.front(), 0, 1e-9);
    EXPECT_NEAR(distance.back(), std::sqrt(0.65), 1e-6);
    EXPECT_NEAR(u.front(), 1.5 * k, 1e-6);
    EXPECT_NEAR(u.back(), 3.0 * k, 1e-6);
    // u is linear along the path: its integral is the mean of its ends times the length.
    const size_t integral = elevation.find("{ Integral=");
    ASSERT_NE(integral, std::string::npos) << elevation;
    EXPECT_NEAR(std::stod(elevation.substr(integral + 11)), 2.25 * k * std::sqrt(0.65), 1e-6);
  }
}

TEST_F(AnsweredExamples, ABatchHandsTheFieldOfOneScriptToTheNextInATransferFile) {
  for (const char* name : {"transfer_write", "transfer_read", "transfer_batch"})
    example(std::string(name) + ".pde", name);
  const program_run r = run("transfer_batch");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string print = work.read("transfer_read.p01");
  // ERRLIM 1e-4 of the first script, relative to u's range 1/16.
  for (const answer& a : {answer{"u0 centre", 1.0 / 16}, answer{"w centre", 1.0 / 256}, answer{"u0 total", 1.0 / 36}})
    EXPECT_NEAR(value(print, a.label), a.value, 1e-4 / 16) << a.label << "\n" << print;
  EXPECT_NE(work.read("transfer_batch.log").find("--DONE--"), std::string::npos);
}

// A steady script on the unit square, held at 0, with the given lines added.
std::string square(const std::string& select, const std::string& definitions, const std::string& plots) {
  return "TITLE 'square'\n" + select + "VARIABLES\n  u\n" + definitions +
         "EQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n"
         "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n" + plots + "END\n";
}

TEST_F(AnsweredExamples, AScriptErrorShowsItsMessageAsWritten) {
  // "Undefined Name: %s\n" ends in a line feed of its own.
  work.write("undefined.pde", square("", "DEFINITIONS\n  k = zz + 1\n", ""));
  const program_run r = run("undefined");
  EXPECT_EQ(r.output, "***** Line 5 Col 9: Undefined Name: ZZ\n\n");
}

TEST_F(AnsweredExamples, InitTwoShowsTheInitialValuesUnsolved) {
  work.write("initial.pde", square("SELECT\n  DEBUG(INIT = 2)\n", "INITIAL VALUES\n  u = 0.25 + x\n",
                                   "  SUMMARY PRINT\n    REPORT val(u, 0.5, 0.5) AS 'middle'\n"));
  const program_run r = run("initial");
  EXPECT_NE(r.output.find("INIT=2 Halts."), std::string::npos) << r.output;
  EXPECT_TRUE(done(r)) << r.output;
  EXPECT_NEAR(value(work.read("initial.p01"), "middle"), 0.75, 1e-6);
  EXPECT_EQ(work.read("initial.log").find("| GRID 1 "), std::string::npos);
}

TEST_F(AnsweredExamples, ASilentRunEndsWhereItsPrintFileCannotBeOpened) {
  work.write("lost.pde", square("", "", "  SUMMARY PRINT FILE 'absent/out.txt'\n    REPORT val(u, 0.5, 0.5)\n"));
  const program_run r = run("lost");
  EXPECT_FALSE(done(r)) << r.output;
  const std::string log = work.read("lost.log");
  EXPECT_NE(log.find("| Can't open Export FILE "), std::string::npos) << log;
  EXPECT_EQ(log.find("--DONE--"), std::string::npos) << log;
}

// Mended: an equation far from 1 in size (the plate's times 1e120 or 1e150, or 1e-170)
// ended "no unique solution" or "Singular Matrix": its scale and its error factors came
// from sums of squares that overflowed or fell to 0, the acceptance of a solve compared
// squares past the range of doubles, and the solver took the stand-in of its first
// residual norms for the least one and aborted. A factor leaves the solution as it is:
// 1/16 at the centre, 1/36 in all.
TEST_F(AnsweredExamples, APlateEquationTimesAFactorFarFromOneKeepsItsAnswer) {
  for (const char* factor : {"1e-200", "1e-170", "1e120", "1e150"}) {
    SCOPED_TRACE(factor);
    example("plate.pde", "plate", {{"u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0",
                                    std::string("u: ") + factor + "*(div(grad(u)) + 2*(x*(1-x) + y*(1-y))) = 0"}});
    const program_run r = run("plate");
    ASSERT_TRUE(done(r)) << r.output;
    const std::string print = work.read("plate.p01");
    EXPECT_NEAR(value(print, "centre"), 1.0 / 16, 1e-4) << print;
    EXPECT_NEAR(value(print, "total"), 1.0 / 36, 1e-4) << print;
  }
}

}  // namespace

namespace {

struct closed_form {
  const char* label;
  double value, tolerance;
};

// Solids with curved walls, refined to ERRLIM 1e-4 with every new boundary node on its
// wall: heat straight out through a pipe wall, ln(r)/ln(2); a ball heated inside,
// 1 - r^2. Values within 1e-4 of their range, volumes within 1e-5 of themselves.
TEST_F(AnsweredExamples, CurvedSolidsComeToTheirClosedForms) {
  const double pi = std::acos(-1.0);
  struct solid {
    const char* file;
    const char* name;
    std::vector<closed_form> answers;
  };
  const solid solids[] = {
      {"pipe_wall.pde",
       "pipe",
       {{"at r = 1.5", std::log(1.5) / std::log(2.0), 1e-4},
        {"normal gradient over the bore", -2 * pi / std::log(2.0), 1e-3},
        {"volume", 3 * pi, 1e-4}}},
      {"ball_source.pde",
       "ball",
       {{"centre", 1, 1e-4}, {"at z = 1/2", 0.75, 1e-4}, {"volume", 4 * pi / 3, 4e-5},
        {"integral of u", 8 * pi / 15, 5e-5}}},
  };
  for (const solid& s : solids) {
    SCOPED_TRACE(s.file);
    example(s.file, s.name);
    const program_run r = run(s.name);
    EXPECT_TRUE(done(r)) << r.output;
    const std::string print = work.read(std::string(s.name) + ".p02");
    for (const closed_form& a : s.answers) EXPECT_NEAR(value(print, a.label), a.value, a.tolerance) << a.label << "\n" << print;
  }
}

}  // namespace

namespace {

// Mended: refined on two or more workers, a curved side wall crashed ("Memory Protection
// Fault") as its new nodes went onto the wall: the evaluator that places them had been
// bound without a locator. A disk refined once, and the pipe examples, come out the same
// on one worker and on four.
TEST_F(AnsweredExamples, CurvedWallsRefinedOnFourWorkersKeepTheOneWorkerAnswers) {
  struct script {
    const char* file;
    const char* print;
    std::vector<const char*> labels;
  };
  const script scripts[] = {
      {"pipe_wall.pde", "p02", {"at r = 1.5", "normal gradient over the bore", "volume"}},
      {"relaxed_pipe.pde", "p01", {"at r = 1.5", "at r = 1.2", "volume"}},
  };
  for (const script& s : scripts) {
    std::vector<double> one;
    for (const char* threads : {"-T1", "-T4"}) {
      SCOPED_TRACE(std::string(s.file) + " " + threads);
      TempFolder own_home;
      example(s.file, "pipe");
      const program_run r = run_program(MORVANE6C, {threads, "-S", "pipe"}, own_home.path(), work.path());
      ASSERT_TRUE(done(r)) << r.output;
      const std::string print = work.read(std::string("pipe.") + s.print);
      for (size_t k = 0; k < s.labels.size(); ++k) {
        const double v = value(print, s.labels[k]);
        ASSERT_TRUE(std::isfinite(v)) << s.labels[k] << "\n" << print;
        if (one.size() < s.labels.size()) one.push_back(v);
        else EXPECT_NEAR(v, one[k], 1e-6 * (1 + std::fabs(one[k]))) << s.labels[k];
      }
    }
  }
  const char* disk =
      "TITLE 'disk'\nSELECT\n  ngrid = 2\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n"
      "  div(grad(u)) + 4 = 0\nEXTRUSION\n  z = 0, 1\nBOUNDARIES\n  REGION 1\n    START (1, 0)\n"
      "    VALUE(u) = 0\n    ARC(CENTER = 0, 0) ANGLE = 360\nPLOTS\n  SUMMARY PRINT\n"
      "    REPORT val(u, 0, 0, 0.5) AS 'centre'\nEND\n";
  work.write("disk.pde", disk);
  const program_run r = run_program(MORVANE6C, {"-T2", "-S", "disk"}, home.path(), work.path());
  ASSERT_TRUE(done(r)) << r.output;
  // u = 1 - r^2 on the unit disk.
  EXPECT_NEAR(value(work.read("disk.p01"), "centre"), 1, 2e-3);
}

}  // namespace

namespace {

// Classes of problem each example shows once: the section of a pipe turned about an
// axis along x, a source at one point inside a plate, equations solved one group after
// another, and the round drum whose modes are the zeros of Bessel functions.
TEST_F(AnsweredExamples, AxisAlongXPointSourceAndSequencedFieldsComeToTheirClosedForms) {
  const double pi = std::acos(-1.0);
  struct script {
    const char* file;
    const char* name;
    std::vector<closed_form> answers;
  };
  const script scripts[] = {
      {"pipe_along_x.pde",
       "pipe",
       {{"at r = 1.5", std::log(1.5) / std::log(2.0), 1e-4},
        // A gradient on the wall, one order less exact than the field.
        {"normal gradient over the bore", -2 * pi / std::log(2.0), 1e-2},
        {"volume", 3 * pi, 1e-5}}},
      // -ln r is singular at the source: the nodes away from it come within a few parts
      // in ten thousand, the gradient on the rim within one in a hundred.
      {"point_source_disk.pde",
       "source",
       {{"at r = 1/2", std::log(2.0), 3e-4}, {"at r = 1/4", std::log(4.0), 5e-4}, {"leaving the rim", 2 * pi, 0.06}}},
      {"sequenced_fields.pde",
       "sequenced",
       {{"u middle", 0.25, 1e-6}, {"v middle", 5.0 / 192, 1e-6}, {"w middle", 0.25 + 5.0 / 192, 1e-6}}},
  };
  for (const script& s : scripts) {
    SCOPED_TRACE(s.file);
    example(s.file, s.name);
    const program_run r = run(s.name);
    EXPECT_TRUE(done(r)) << r.output;
    const std::string print = work.read(std::string(s.name) + ".p02");
    for (const closed_form& a : s.answers)
      EXPECT_NEAR(value(print, a.label), a.value, a.tolerance) << a.label << "\n" << print;
  }
}

TEST_F(AnsweredExamples, TheModesOfARoundDrumAreTheSquaresOfBesselZeros) {
  example("disk_drum_modes.pde", "drum");
  const program_run r = run("drum");
  EXPECT_TRUE(done(r)) << r.output;
  const std::string list = work.read("drum.eig");
  // j(0,1), j(1,1) twice, j(2,1) twice, j(0,2): the modes that turn come in pairs.
  const double zeros[] = {2.404825557695773, 3.831705970207512, 3.831705970207512,
                          5.135622301840683, 5.135622301840683, 5.520078110286311};
  const std::regex line(R"(\n +(\d+): (\S+))");
  size_t k = 0;
  for (auto i = std::sregex_iterator(list.begin(), list.end(), line); i != std::sregex_iterator(); ++i, ++k) {
    ASSERT_LT(k, 6u) << list;
    EXPECT_EQ(std::stoi((*i)[1].str()), static_cast<int>(k) + 1) << list;
    const double lambda = zeros[k] * zeros[k];
    EXPECT_NEAR(std::stod((*i)[2].str()), lambda, 1e-4 * lambda) << "mode " << k + 1 << "\n" << list;
  }
  EXPECT_EQ(k, 6u) << list;
}

}  // namespace
