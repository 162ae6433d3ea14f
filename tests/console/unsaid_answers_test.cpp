// Answers a run gave without a word although they were not what the script asked for:
// u#1 at a HALT, a VAL outside the domain, a plot time after the end of TIME, paths
// that cross themselves, a REGION painted over another that reaches out of it, and a
// FEATURE or EXCLUDE outside the domain. Each is now right, refused at its place or said
// in the log.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/printed_value.h"
#include "support/silent_script.h"

namespace {

class UnsaidAnswers : public ::testing::Test, protected silent_script_run {
 protected:
  // The value printed after " label=" in a summary's print file (NaN when absent).
  static double value(const std::string& print, const std::string& label) { return printed_value(print, label); }
  std::string log() const { return work.read("f.log"); }
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The unit square held at u = 0 on its rim, with these further paths and plots.
std::string square(const std::string& paths, const std::string& plots) {
  return "TITLE 'f'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n"
         "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n" +
         paths + plots + "END\n";
}

// A rod without flux at its ends decaying as u = exp(-t) from u = 1.
std::string decay(const std::string& time, const std::string& plots) {
  return "TITLE 'f'\nSELECT\n  smoothinit = off\nCOORDINATES\n  cartesian1\nVARIABLES\n  u(threshold = 0.1)\n"
         "INITIAL VALUES\n  u = 1\nEQUATIONS\n  u: dt(u) = dxx(u) - u\nBOUNDARIES\n  REGION 1\n"
         "    START(0) LINE TO (1)\n" + time + "PLOTS\n" + plots + "END\n";
}

}  // namespace

// Mended fault: the plots a HALT forces were drawn after the levels had moved on a step,
// so u#1 there was u itself.
TEST_F(UnsaidAnswers, AtAHaltTheOldValueIsOneStepBack) {
  const program_run r = run(decay("TIME 0 TO 10 HALT (u < 0.5)\n",
                                  "  FOR t = 5\n  SUMMARY PRINT\n    REPORT val(u, 0.5) AS 'now'\n"
                                  "    REPORT val(u#1, 0.5) AS 'before'\n    REPORT t AS 'time'\n"));
  ASSERT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  ASSERT_NE(log().find("Halt on User Condition"), std::string::npos) << log();
  const std::string print = work.read("f_1.p01");
  const double now = value(print, "now"), before = value(print, "before"), t = value(print, "time");
  EXPECT_NEAR(now, std::exp(-t), 2e-3) << print;
  EXPECT_LT(now, 0.5) << print;
  // One step back u was still above the halt's 0.5.
  EXPECT_GE(before, 0.5) << print;
  EXPECT_LT(before, 0.6) << print;
}

// Mended faults: a VAL outside the domain (its value 0) and a plot time past the end of
// TIME (nothing drawn then) passed without a word.
TEST_F(UnsaidAnswers, AValueOutsideTheDomainOrAPlotTimeAfterTheEndIsSaidOnceInTheLog) {
  program_run r = run(square("", "PLOTS\n  SUMMARY PRINT\n    REPORT val(u, 2, 2) AS 'far'\n"
                                 "    REPORT val(u, 2, 2) + 1 AS 'far and one'\n"));
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_EQ(value(work.read("f.p01"), "far"), 0.0);
  EXPECT_EQ(count(log(), "| Line 13 Col 17: VAL point (2, 2) lies outside the domain: its value is taken as 0\n"), 1)
      << log();

  r = run(decay("TIME 0 TO 0.1\n", "  FOR t = 0.05 0.5\n  ELEVATION(u) FROM (0) TO (1)\n"));
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_NE(log().find("| Line 18 Col 12: plot time 0.5 lies after the end of TIME (0.1): nothing is drawn at it\n"),
            std::string::npos)
      << log();
}

// Mended faults: a figure eight was taken as two lobes (area 1/2) without a word; a
// REGION painted over part of the square and reaching out of it made the domain larger
// (area 1.1). The domain is the union of the regions, so the second stays, said.
TEST_F(UnsaidAnswers, APathCrossingItselfIsRefusedAndARegionReachingOutIsSaid) {
  expect_script_error(run("TITLE 'f'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n"
                          "  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 1) TO (1, 0) TO (0, 1) TO CLOSE\n"
                          "END\n"),
                      10, "Region 1 Boundary crosses itself at (0.5,0.5)");
  const program_run r = run(square(
      "  REGION 2\n    START(0.5, 0.5) LINE TO (1.1, 0.5) TO (1.1, 1) TO (0.5, 1) TO CLOSE\n", ""));
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  EXPECT_EQ(count(log(), "| Line 12 Col 39: Region 2 is drawn over an earlier region and reaches out of it at "
                         "(1.05,0.5): the domain grows by the part outside\n"),
            1)
      << log();
  // Regions side by side, or one inside another, or one covering another whole, are
  // nothing to say.
  const char* const kept[] = {
      "  REGION 2\n    START(1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE\n",
      "  REGION 2\n    START(0.2, 0.2) LINE TO (0.8, 0.2) TO (0.8, 0.8) TO (0.2, 0.8) TO CLOSE\n",
      "  REGION 2\n    START(-1, -1) VALUE(u) = 0 LINE TO (2, -1) TO (2, 2) TO (-1, 2) TO CLOSE\n",
  };
  for (const char* paths : kept) {
    SCOPED_TRACE(paths);
    const program_run kept_run = run(square(paths, ""));
    EXPECT_NE(kept_run.output.find("--DONE--"), std::string::npos) << kept_run.output;
    EXPECT_EQ(log().find("reaches out of it"), std::string::npos) << log();
  }
}

// Mended fault: a FEATURE or EXCLUDE drawn wholly outside the domain changed nothing,
// without a word.
TEST_F(UnsaidAnswers, AFeatureOrExcludeWhollyOutsideTheDomainIsSaidInTheLog) {
  const program_run r = run(square("  FEATURE\n    START(2, 2) LINE TO (3, 2)\n"
                                   "  EXCLUDE\n    START(5, 5) LINE TO (6, 5) TO (6, 6) TO CLOSE\n"
                                   "  EXCLUDE\n    START(0.5, 0.5) LINE TO (2, 0.5) TO (2, 2) TO CLOSE\n",
                                   ""));
  EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  const std::string said = log();
  EXPECT_NE(said.find("| Line 12 Col 31: this FEATURE lies wholly outside the domain: it changes nothing\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("| Line 14 Col 31: this EXCLUDE lies wholly outside the domain: it changes nothing\n"),
            std::string::npos)
      << said;
  // The EXCLUDE that cuts into the square is no such one.
  EXPECT_EQ(count(said, "lies wholly outside the domain"), 2) << said;
}
