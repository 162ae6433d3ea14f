// SPLINE tables run by the console program: a bicubic table through a grid of two
// points each way gives the values and derivatives of the function it holds, in
// reports and in the boundary values of the problem.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

// The value printed after " label=" in a summary's print file (NaN when absent).
double value(const std::string& print, const std::string& label) {
  const size_t at = print.find(" " + label + "=");
  return at == std::string::npos ? NAN : std::stod(print.substr(at + label.size() + 2));
}

// The fit of so small a grid broke down and gave values of some 1e11.
TEST(SplineTableExamples, ABicubicTableThroughTwoByTwoPointsIsTheFunction) {
  TempFolder home, work;
  const std::string text = read_test_source("../examples/spline_surface.pde");
  ASSERT_FALSE(text.empty());
  work.write("spline_surface.pde", text);
  const program_run r = run_program(MORVANE6C, {"-S", "spline_surface"}, home.path(), work.path());
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string print = work.read("spline_surface.p01");
  EXPECT_NEAR(value(print, "s"), 1.875, 1e-6) << print;
  EXPECT_NEAR(value(print, "dx"), 2.5, 1e-6) << print;
  EXPECT_NEAR(value(print, "dy"), -1.25, 1e-6) << print;
  EXPECT_NEAR(value(print, "dxy"), 1, 1e-6) << print;
  EXPECT_NEAR(value(print, "u"), 0.1875, 1e-6) << print;
}

// Mended: a spline table of three coordinates was refused at "Line 0 Col 0", a line
// that does not exist: it is refused at the SPLINETABLE that reads it.
TEST(SplineTableExamples, AThreeDimensionalSplineTableIsRefusedWhereItIsRead) {
  TempFolder home, work;
  work.write("t3.tbl", "x 2\n 0 1\ny 2\n 0 1\nz 2\n 0 1\nDATA\n 1 2 3 4 5 6 7 8\n");
  work.write("s.pde", "TITLE 's'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nDEFINITIONS\n"
                      "  k = SPLINETABLE('t3.tbl')\nEQUATIONS\n  div(grad(u)) + k = 0\nEXTRUSION\n  z = 0, 1\n"
                      "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
                      "END\n");
  const program_run r = run_program(MORVANE6C, {"-S", "s"}, home.path(), work.path());
  EXPECT_EQ(r.output.rfind("***** Line 7 Col 18: 3D Spline Tables are not supported\n", 0), 0u) << r.output;
  EXPECT_EQ(r.output.find("Line 0"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
}

}  // namespace
