// Scripts whose answers are known in closed form, run by the console program: a 1-D
// ring closed by a periodic point, derivatives by a variable inside the fit operators,
// boundary positions, functions that integrate their argument, plane vectors and SUM
// indices in the fit operators.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/printed_value.h"
#include "support/silent_script.h"
#include "support/test_source.h"

namespace {

class LanguageAnswers : public ::testing::Test, protected silent_script_run {
 protected:
  // The example with each (from, to) pair replaced.
  static std::string example(const std::string& file, const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text = read_test_source("../examples/" + file);
    for (const auto& [from, to] : edits) {
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
  }
  // The value printed after " label=" in a print file (NaN when absent).
  static double value(const std::string& print, const std::string& label) { return printed_value(print, label); }
  static bool done(const program_run& r) { return r.output.find("--DONE-- ") != std::string::npos; }
};

struct answer {
  const char* label;
  double value;
};

// Mended fault: the joint and its image each carried its equation onto the other, so
// only the slopes were tied: cos(2 pi x) + A sinh(x - 1/2) came out, 0.799 and 1.201
// at the ends for 1 and 1.
TEST_F(LanguageAnswers, APeriodicPointTiesTheValuesOfBothEnds) {
  struct row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<answer> answers;
  };
  const std::string ring = "START(0) LINE TO (1) POINT PERIODIC(x - 1)";
  const row rows[] = {
      {"the map at the end", {}, {{"start", 1}, {"end", 1}, {"quarter", 0}, {"half", -1}}},
      {"the map at the start", {{ring, "START(0) POINT PERIODIC(x + 1) LINE TO (1)"}},
       {{"start", 1}, {"end", 1}, {"quarter", 0}, {"half", -1}}},
      // cos(pi x) changes sign across the map with its slope.
      {"antiperiodic",
       {{ring, "START(0) LINE TO (1) POINT ANTIPERIODIC(x - 1)"}, {"(1 + 4*pi^2)*cos(2*pi*x)", "(1 + pi^2)*cos(pi*x)"}},
       {{"start", 1}, {"end", -1}, {"quarter", std::sqrt(0.5)}, {"half", 0}}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    const program_run r = run(example("periodic_ring.pde", c.edits));
    ASSERT_TRUE(done(r)) << r.output;
    const std::string print = work.read("f.p02");
    for (const answer& a : c.answers) EXPECT_NEAR(value(print, a.label), a.value, 1e-4) << a.label << "\n" << print;
  }
}

// A unit square whose u is held to x^3 - 3 x y^2 (harmonic, so the solution) and a
// SUMMARY of these reports.
// The definitions (whole lines) come after VARIABLES; the reports start at line 14 plus
// their count of lines, an equation of a second variable s, when given, at line 10 plus it.
std::string harmonic_square(const std::vector<std::string>& reports, const std::string& definitions = "",
                            const std::string& equation = "") {
  std::string s = "TITLE 'f'\nSELECT\n  errlim = 1e-4\nVARIABLES\n  u\n" + std::string(equation.empty() ? "" : "  s\n") +
                  definitions + "EQUATIONS\n  u: div(grad(u)) = 0\n" + (equation.empty() ? "" : "  s: " + equation + "\n") +
                  "BOUNDARIES\n  REGION 1\n"
                  "    START 'bot' (0, 0) VALUE(u) = x^3 - 3*x*y^2\n"
                  "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n  SUMMARY PRINT\n";
  for (size_t i = 0; i < reports.size(); ++i) s += "    REPORT " + reports[i] + " AS 'r" + std::to_string(i + 1) + "'\n";
  return s + "END\n";
}

// Mended fault: the derivative by a field variable stood in the fits as a basis leaf
// and was evaluated as the basis vector's norm: val(diff(u,u), 0.5, 0.5) gave 0.733
// and integral(diff(u^2,u) - 2*u) 0.105; the plots and reports made it 1.
TEST_F(LanguageAnswers, ADerivativeByAVariableInsideTheFitOperatorsIsItsValue) {
  const std::vector<answer> answers = {
      {"val(diff(u, u), 0.5, 0.5)", 1},
      {"integral(diff(u, u))", 1},
      {"integral(diff(u^2, u) - 2*u)", 0},
      {"globalmax(diff(u^3, u) - 3*u^2)", 0},
      {"val(diff(u^2, u), 1, 0.5)", 2 * (1 - 3 * 0.25)},
      {"eval(diff(u^2, u) - 2*u, 0.5, 0.5)", 0},
  };
  std::vector<std::string> reports;
  for (const answer& a : answers) reports.push_back(a.label);
  const program_run r = run(harmonic_square(reports));
  ASSERT_TRUE(done(r)) << r.output;
  const std::string print = work.read("f.p01");
  for (size_t i = 0; i < answers.size(); ++i)
    EXPECT_NEAR(value(print, "r" + std::to_string(i + 1)), answers[i].value, 1e-4) << answers[i].label << "\n" << print;
}

// Mended fault: a SUM index inside a fit operator had no value where the fit is
// computed, over the mesh, and the run ended "Invalid FIT Reference(1)." The index is
// refused where it stands; outside the fit operators, and in EVAL, it still sums.
TEST_F(LanguageAnswers, ASumIndexIsRefusedInsideTheFitOperatorsOnly) {
  const char* refused = "A SUM index cannot stand inside VAL, INTEGRAL or another fit operator";
  for (const char* report : {"sum(i, 1, 3, val(u, i/4, 0.5))", "sum(i, 1, 3, val(i*u, 0.5, 0.5))",
                             "sum(i, 1, 3, integral(i*u))", "sum(i, 1, 3, globalmax(i*u))",
                             "sum(i, 1, 3, bintegral(i*u, 'bot'))"}) {
    SCOPED_TRACE(report);
    expect_script_error(run(harmonic_square({report})), 14, refused);
  }
  const program_run r = run(harmonic_square({"sum(i, 1, 3, eval(u, i/4, 0.5))", "sum(i, 1, 3, i*val(u, 0.5, 0.5))"}));
  ASSERT_TRUE(done(r)) << r.output;
  const std::string print = work.read("f.p01");
  // x^3 - 3 x/4 at x = 1/4, 1/2, 3/4; six times u(1/2, 1/2).
  EXPECT_NEAR(value(print, "r1"), -0.5625, 1e-4) << print;
  EXPECT_NEAR(value(print, "r2"), -1.5, 6e-4) << print;
}

// Mended fault: a function whose body integrates its argument ended "Illegal Argument
// Reference / An internal processing error has occurred" in a report and "ILLEGAL
// OPERATOR (Function Call)" in an equation. The call is refused where it is written; a
// function whose fit does not take its argument is still called.
TEST_F(LanguageAnswers, AFunctionThatIntegratesItsArgumentIsRefusedAtTheCall) {
  struct row {
    const char* definition;
    std::string script;
    int line;
  };
  const std::string d = "DEFINITIONS\n  g(p) = ";
  const row rows[] = {
      {"integral", harmonic_square({"g(x)"}, d + "integral(p)\n"), 16},
      {"integral of a constant argument", harmonic_square({"g(2)"}, d + "integral(p)\n"), 16},
      {"in an equation", harmonic_square({"1"}, d + "integral(p)\n", "s = g(x)"), 11},
      {"globalmax", harmonic_square({"g(x)"}, d + "1 + globalmax(p*u)\n"), 16},
      {"fit", harmonic_square({"g(x)"}, d + "fit(p)\n"), 16},
      {"through another function",
       harmonic_square({"1"}, d + "integral(p)\n  h(q) = 2*g(q)\n"), 8},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.definition);
    expect_script_error(run(c.script), c.line, "Function G takes its argument inside INTEGRAL, VAL or another fit operator");
  }
  // The integral of u over the square is 1/4 - 1/2.
  const program_run r = run(harmonic_square({"g(2)"}, d + "p*integral(u)\n"));
  ASSERT_TRUE(done(r)) << r.output;
  EXPECT_NEAR(value(work.read("f.p01"), "r1"), -0.5, 1e-4);
}

// The numbers of the print file's block that follows the marker, up to the next block.
std::vector<double> block(const std::string& print, const std::string& marker) {
  std::vector<double> out;
  const size_t at = print.find(marker);
  if (at == std::string::npos) return out;
  const size_t end = print.find("DATA", at + marker.size());
  std::istringstream lines(print.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size()));
  // Lines in braces are notes (the block's integral).
  for (std::string line; std::getline(lines, line);) {
    if (line.find('{') != std::string::npos) continue;
    std::istringstream in(line);
    for (double x; in >> x;) out.push_back(x);
  }
  return out;
}

// Mended fault: XBOUNDARY, YBOUNDARY and ZBOUNDARY ended every run that used them at
// "ILLEGAL OPERATOR (Yboundary)". A quarter circle of radius 1 drawn as a FEATURE:
// y = sqrt(1 - x^2) on it; a lid z = 1 + x/2 over a box.
TEST_F(LanguageAnswers, BoundaryPositionsAreTheCoordinatesOfTheNamedBoundary) {
  const std::string arc =
      "TITLE 'f'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nBOUNDARIES\n  REGION 1\n"
      "    START(0, 0) VALUE(u) = 0\n    LINE TO (1.2, 0) TO (1.2, 1.2) TO (0, 1.2) TO CLOSE\n"
      "  FEATURE\n    START 'rim' (1, 0) ARC(CENTER = 0, 0) TO (0, 1)\nPLOTS\n"
      "  ELEVATION(yboundary('rim'), y) ON 'rim' PRINT\n  SUMMARY PRINT\n"
      "    REPORT yboundary('rim', 0.6) AS 'y06'\n    REPORT xboundary('rim', 0.6) AS 'x06'\n"
      "    REPORT xboundary('rim', 0.8, 0) AS 'x08'\n    REPORT val(yboundary('rim'), 0.6, 0.3) AS 'v06'\n"
      "    REPORT yboundary('rim', 1.1) AS 'none'\nEND\n";
  program_run r = run(arc);
  ASSERT_TRUE(done(r)) << r.output;
  std::string print = work.read("f.p02");
  // The sides are chords of the arc: within a few 1e-4 of it between the nodes.
  for (const answer& a : {answer{"y06", 0.8}, {"x06", 0.8}, {"x08", 0.6}, {"v06", 0.8}, {"none", 0}})
    EXPECT_NEAR(value(print, a.label), a.value, 2e-3) << a.label << "\n" << print;
  // Along the arc itself the position is the point's own y, where the arc is flatter
  // than 45 degrees (where it is steep a chord's y at the point's x is far from the arc).
  const std::string elevation = work.read("f.p01");
  const std::vector<double> position = block(elevation, "DATA { yboundary('rim') }");
  const std::vector<double> y = block(elevation, "DATA { y }");
  ASSERT_EQ(position.size(), y.size()) << elevation;
  ASSERT_GT(y.size(), 10u) << elevation;
  for (size_t i = 0; i < y.size(); ++i) {
    if (y[i] > 0.75) {
      EXPECT_NEAR(position[i], y[i], 2e-3) << i;
    }
  }

  const std::string lid =
      "TITLE 'f'\nCOORDINATES\n  cartesian3\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\nEXTRUSION\n"
      "  SURFACE 'floor' z = 0\n  SURFACE 'lid' z = 1 + 0.5*x\nBOUNDARIES\n  REGION 'box'\n"
      "    START(0, 0) VALUE(u) = z\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n  SUMMARY PRINT\n"
      "    REPORT val(zboundary(2), 0.4, 0.5, 0.5) AS 'z2'\n    REPORT zboundary('lid', 0.6, 0.5) AS 'zlid'\n"
      "    REPORT val(zboundary('lid'), 0.2, 0.7, 0.1) AS 'zcur'\nEND\n";
  r = run(lid);
  ASSERT_TRUE(done(r)) << r.output;
  print = work.read("f.p01");
  for (const answer& a : {answer{"z2", 1.2}, {"zlid", 1.3}, {"zcur", 1.1}})
    EXPECT_NEAR(value(print, a.label), a.value, 1e-6) << a.label << "\n" << print;
}

// Mended fault: VECTOR(a, b) was built with a third component, zero: the CROSS of two
// plane vectors stayed the vector (0, 0, x^2 - y^2), refused where a scalar stands, and
// vector(1, 2) + vector(1, 2, 3) was summed. A plane vector still meets the gradient,
// whose third component is zero in a plane problem.
TEST_F(LanguageAnswers, APlaneVectorHasTwoComponents) {
  const std::string defs = "DEFINITIONS\n  a = vector(x, y)\n  b = vector(y, x)\n  d = ";
  for (const char* sum : {"vector(1, 2) + vector(1, 2, 3)", "vector(1, 2) - vector(1, 2, 3)"}) {
    SCOPED_TRACE(sum);
    expect_script_error(run(harmonic_square({"1"}, defs + sum + "\n")), 9, "Incompatible vector dimensions");
  }
  const program_run r = run(harmonic_square(
      {"val(cross(a, b) + 1, 0.5, 0.25)", "val(magnitude(d), 0.5, 0.25)", "val(dot(a, grad(u)), 0.5, 0.25)"},
      defs + "vector(x, y) + grad(u)\n"));
  ASSERT_TRUE(done(r)) << r.output;
  const std::string print = work.read("f.p01");
  // grad(u) = (3 x^2 - 3 y^2, -6 x y) = (0.5625, -0.75) at (0.5, 0.25).
  EXPECT_NEAR(value(print, "r1"), 1 + 0.25 - 0.0625, 1e-6) << print;
  EXPECT_NEAR(value(print, "r2"), std::hypot(1.0625, -0.5), 2e-3) << print;
  EXPECT_NEAR(value(print, "r3"), 0.5 * 0.5625 - 0.25 * 0.75, 2e-3) << print;
}

}  // namespace
