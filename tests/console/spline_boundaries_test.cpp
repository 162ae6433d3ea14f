// Regions bounded by spline paths mesh and solve: a linear field held on the whole
// boundary of a Laplace problem must come back exactly, whatever the curve's shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "support/silent_script.h"

namespace {

struct spline_case {
  const char* name;
  const char* path;  // the region's path, from START(0,0)
};

class SplineBoundaries : public ::testing::TestWithParam<spline_case>, protected silent_script_run {};

TEST_P(SplineBoundaries, MeshesAndHoldsALinearField) {
  const spline_case& c = GetParam();
  for (const char* ngrid : {"5", "12", "40"}) {
    const std::string script = std::string("TITLE 'spline'\nSELECT ngrid=") + ngrid +
                               "\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
                               "    START(0,0) VALUE(u) = 1 + 2*x - 3*y\n    " +
                               c.path +
                               "\nPLOTS\n  SUMMARY EXPORT FILE 'r.txt'\n"
                               "    REPORT globalmax(abs(u - (1 + 2*x - 3*y)))\nEND\n";
    const program_run r = run(script);
    ASSERT_EQ(r.exit_code, 0) << c.name << " ngrid " << ngrid << "\n" << r.output << r.errors;
    const std::string text = work.read("r.txt");
    const std::string key = "globalmax(abs(u - (1 + 2*x - 3*y)))=";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(std::strtod(text.c_str() + at + key.size(), nullptr), 1e-5) << c.name << " ngrid " << ngrid;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplineBoundaries,
    ::testing::Values(
        spline_case{"two_pieces", "LINE TO (2,0) TO (2,1) SPLINE TO (1,1.3) TO (0,1) LINE TO CLOSE"},
        spline_case{"two_pieces_below", "LINE TO (1,0) TO (1,1) TO (0,1) SPLINE TO (-0.3,0.6) TO (0,0)"},
        spline_case{"three_pieces", "LINE TO (1,0) SPLINE TO (1.2,0.3) TO (1.2,0.7) TO (1,1) LINE TO (0,1) TO CLOSE"},
        spline_case{"three_pieces_inward",
                    "LINE TO (1,0) TO (1,1) SPLINE TO (0.7,0.8) TO (0.3,0.8) TO (0,1) LINE TO CLOSE"},
        spline_case{"four_pieces",
                    "LINE TO (1,0) SPLINE TO (1.25,0.3) TO (1.25,0.5) TO (1.25,0.7) TO (1,1) LINE TO (0,1) TO CLOSE"},
        spline_case{"four_pieces_wavy",
                    "LINE TO (2,0) TO (2,1) SPLINE TO (1.5,1.3) TO (1,0.9) TO (0.5,1.3) TO (0,1) LINE TO CLOSE"},
        spline_case{"closing_spline", "LINE TO (1,0) TO (1,1) SPLINE TO (0.4,1.2) TO (-0.2,0.5) TO CLOSE"},
        spline_case{"closing_spline_bulging", "LINE TO (1,0) TO (1,1) SPLINE TO (0.5,1.3) TO (0,1.3) TO CLOSE"}),
    [](const ::testing::TestParamInfo<spline_case>& i) { return std::string(i.param.name); });

// A spline that bulges above its highest joint: a TABLE without a window spans the
// domain's bounds, which must hold the curve, so its last row lies at or above the
// highest point of the domain (2 is the highest joint; the curve rises above it).
class SplineBounds : public ::testing::Test, protected silent_script_run {};

TEST_F(SplineBounds, TableRangeHoldsTheBulge) {
  const program_run r = run(
      "TITLE 'bulge'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\nBOUNDARIES\n  REGION 1\n"
      "    START(0,0) VALUE(u) = 0 LINE TO (4,0) TO (4,1) SPLINE TO (3.5,2) TO (0,1) LINE TO CLOSE\n"
      "PLOTS\n  TABLE(y) POINTS=5 FILE 't.tbl'\n  SUMMARY EXPORT FILE 'r.txt' REPORT globalmax(y)\nEND\n");
  ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
  const std::string report = work.read("r.txt");
  const std::string key = "globalmax(y)=";
  const size_t at = report.find(key);
  ASSERT_NE(at, std::string::npos) << report;
  const double top = std::strtod(report.c_str() + at + key.size(), nullptr);
  EXPECT_GT(top, 2.1);
  const std::string table = work.read("t.tbl");
  const size_t y = table.find(" Y 5");
  ASSERT_NE(y, std::string::npos) << table;
  std::istringstream rows(table.substr(y + 4));
  double v = 0, last = 0;
  for (int k = 0; k < 5 && rows >> v; ++k) last = v;
  EXPECT_GE(last, top - 1e-9) << table;
}

// A boundary that crosses a spline between its points cannot meet it at a joint (a
// spline is never cut): the run says so at the spline's piece, where the user adds the
// crossing as a point of the spline, which then runs.
class SplineCrossing : public ::testing::Test, protected silent_script_run {};

TEST_F(SplineCrossing, IsToldAtTheSplineAndRunsWithTheCrossingAsAPoint) {
  auto script = [](const char* spline) {
    return std::string("TITLE 'crossing'\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\nBOUNDARIES\n"
                       "  REGION 1\n    START(0,0) VALUE(u) = 0 LINE TO (2,0) TO (2,1) SPLINE TO ") +
           spline +
           " TO (0,1) LINE TO CLOSE\n  REGION 2\n    START(0.5,0.5) LINE TO (1.5,0.5) TO (1.5,2) TO (0.5,2) TO CLOSE\n"
           "END\n";
  };
  const program_run bad = run(script("(1,1.3)"));
  expect_script_error(bad, 8, "A boundary crosses this SPLINE at (1.5,");
  const program_run good = run(script("(1.5,1.25) TO (1,1.3) TO (0.5,1.2)"));
  EXPECT_EQ(good.exit_code, 0) << good.output << good.errors;
  EXPECT_NE(good.output.find("--DONE--"), std::string::npos) << good.output;
  // A FEATURE path bounds no region: it may cross a spline as it crosses anything.
  std::string feature = script("(1,1.3)");
  feature.replace(feature.find("  REGION 2"), std::string::npos, "  FEATURE\n    START(1.5,0.5) LINE TO (1.5,2)\nEND\n");
  const program_run crossed = run(feature);
  EXPECT_EQ(crossed.exit_code, 0) << crossed.output << crossed.errors;
  EXPECT_NE(crossed.output.find("--DONE--"), std::string::npos) << crossed.output;
}

}  // namespace
