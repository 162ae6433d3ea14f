// The guide's pages on problem kinds through the console program: each page shows its
// worked examples whole, as the examples folder holds them, and each example meets the
// closed form of its comment. What the pages say a changed sign, a dropped condition, a
// reversed map or another way of writing a condition does is run on the same examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

constexpr double kPi2 = 9.869604401089358;

using edits = std::vector<std::pair<std::string, std::string>>;

struct answer {
  const char* label;
  double value;
};

class ProblemKindPages : public ::testing::Test {
 protected:
  // The example with each edit made (every text to replace must stand in it once), run
  // silently under its own name.
  program_run run(const std::string& name, const edits& changes = {}) {
    std::string text = read_test_source("../examples/" + name + ".pde");
    EXPECT_FALSE(text.empty()) << name;
    for (const auto& [from, to] : changes) {
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at == std::string::npos) continue;
      EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    work.write(name + ".pde", text);
    return run_program(MORVANE6C, {"-S", name}, home.path(), work.path());
  }
  static bool done(const program_run& r) { return r.exit_code == 0 && r.output.find("--DONE-- ") != std::string::npos; }
  // The value of a " label=value" line of a print file; NaN when it is missing.
  static double value(const std::string& print, const std::string& label) {
    const size_t at = print.find(" " + label + "=");
    return at == std::string::npos ? NAN : std::stod(print.substr(at + label.size() + 2));
  }
  void expect_answers(const std::string& file, const std::vector<answer>& answers, double tolerance) {
    const std::string print = work.read(file);
    for (const answer& a : answers)
      EXPECT_NEAR(value(print, a.label), a.value, tolerance * std::max(1.0, std::fabs(a.value)))
          << a.label << " in " << file << "\n" << print;
  }
  // The parse error of a run: refused at its place with the message.
  static void expect_refused(const program_run& r, const std::string& message) {
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_NE(r.output.find("***** Line "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  }

  TempFolder home, work;
};

TEST_F(ProblemKindPages, EachPageShowsItsWorkedExamplesWhole) {
  const std::vector<std::pair<const char*, std::vector<const char*>>> pages = {
      {"eigenvalues.md", {"rectangle_modes"}},
      {"moving_meshes.md", {"stretched_plate"}},
      {"interfaces.md", {"two_slab_wall"}},
      {"periodic.md", {"periodic_strip", "antiperiodic_strip", "periodic_ring"}},
  };
  const std::string index = read_test_source("../docs/index.md");
  for (const auto& [page, examples] : pages) {
    SCOPED_TRACE(page);
    const std::string text = read_test_source(std::string("../docs/") + page);
    EXPECT_NE(index.find(std::string("](") + page + ")"), std::string::npos) << "not linked from the contents";
    for (const char* example : examples) {
      const std::string script = read_test_source(std::string("../examples/") + example + ".pde");
      ASSERT_FALSE(script.empty()) << example;
      EXPECT_NE(text.find("```pde\n" + script + "```\n"), std::string::npos) << example << " is not shown whole";
      EXPECT_NE(text.find(std::string("`examples/") + example + ".pde`"), std::string::npos) << example;
    }
  }
}

// lambda = pi^2 (m^2/4 + n^2) on the 2 x 1 rectangle: the eigenvalue file, the mode
// list of the SUMMARY and each mode's MODE_SUMMARY, whose Rayleigh quotient is lambda.
TEST_F(ProblemKindPages, TheRectanglesModesMeetTheirClosedForms) {
  const double over_pi2[] = {1.25, 2, 3.25, 4.25, 5};
  ASSERT_TRUE(done(run("rectangle_modes"))) << work.read("rectangle_modes.log");
  const std::string eig = work.read("rectangle_modes.eig");
  EXPECT_TRUE(std::regex_search(eig, std::regex(R"(^rectangle_modes\.pde  \S+ \S+\n\nEIGENVALUES\n)"))) << eig;
  const std::string list = work.read("rectangle_modes.p00");
  const std::regex line(R"( Mode +(\d): lambda=(\S+)  over pi\^2=(\S+)  )");
  int modes = 0;
  for (std::sregex_iterator m(list.begin(), list.end(), line), end; m != end; ++m, ++modes) {
    const int k = std::stoi((*m)[1]);
    ASSERT_EQ(k, modes + 1) << list;
    const double exact = over_pi2[modes] * kPi2, lambda = std::stod((*m)[2]);
    EXPECT_NEAR(lambda, exact, 1e-4 * exact) << "mode " << k;
    EXPECT_NEAR(std::stod((*m)[3]), over_pi2[modes], 5e-4) << "mode " << k;
    // The eigenvalue file's line of the mode, to ten digits.
    std::smatch e;
    const std::string number = std::to_string(k);
    ASSERT_TRUE(std::regex_search(eig, e, std::regex("\n   " + number + R"(: (\d\.\d{9}e\+\d\d)\n)"))) << eig;
    EXPECT_NEAR(std::stod(e[1]), lambda, 1e-6 * exact);
    // The MODE_SUMMARY is plot 11, after five numbers each of CONTOUR and ELEVATION.
    const std::string page = work.read("rectangle_modes_" + number + ".p11");
    EXPECT_NE(page.find(" Mode " + number + "\n"), std::string::npos) << page;
    EXPECT_NEAR(value(page, "lambda"), lambda, 1e-6 * exact);
    EXPECT_NEAR(value(page, "quotient"), lambda, 1e-5 * exact);
  }
  EXPECT_EQ(modes, 5) << list;
}

// The unit square's first eigenvalue is 2 pi^2: negated by the sign of the LAMBDA term,
// and first still when LAMBDA starts at 100.
TEST_F(ProblemKindPages, TheEigenvaluesAreThoseOfTheEquationAsWrittenWhateverTheirStart) {
  const std::string square = "TITLE 'square'\nSELECT\n  modes = 2\nVARIABLES\n  u\n{start}EQUATIONS\n  u: {equation}\n"
                             "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
                             "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
  struct row {
    const char* start;
    const char* equation;
    double first;
  };
  const row rows[] = {
      {"", "div(grad(u)) - lambda*u = 0", -2 * kPi2},
      {"INITIAL VALUES\n  lambda = 100\n", "div(grad(u)) + lambda*u = 0", 2 * kPi2},
      {"DEFINITIONS\n  rho = 4\n", "-div(grad(u)) = lambda*rho*u", kPi2 / 2},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.equation);
    std::string text = square;
    text.replace(text.find("{start}"), 7, w.start);
    text.replace(text.find("{equation}"), 10, w.equation);
    work.write("square.pde", text);
    ASSERT_TRUE(done(run_program(MORVANE6C, {"-S", "square"}, home.path(), work.path())));
    const std::string eig = work.read("square.eig");
    const size_t at = eig.find("\n   1: ");
    ASSERT_NE(at, std::string::npos) << eig;
    EXPECT_NEAR(std::stod(eig.substr(at + 7)), w.first, 2e-3 * std::fabs(w.first)) << eig;
  }
}

// u = x^2 + 2t on the plate 0 < x < 1 + t, held by FREEZE on the left and moved by
// VELOCITY on the right; VALUE(xm) = 0, DT(xm) and the equation written for the moving
// nodes give the same; a VELOCITY left running onto the top edge does not.
TEST_F(ProblemKindPages, TheStretchedPlateKeepsItsClosedFormWrittenEachWay) {
  const std::vector<answer> half = {{"right edge", 1.5}, {"area", 1.5}, {"middle", 2}, {"hottest", 3.25}};
  const std::vector<answer> end = {{"right edge", 2}, {"area", 2}, {"middle", 3}, {"hottest", 6}};
  const std::vector<std::pair<const char*, edits>> rows = {
      {"as shown", {}},
      {"VALUE(xm) = 0", {{"FREEZE(xm) LINE", "VALUE(xm) = 0 LINE"}}},
      {"DT(xm)", {{"VELOCITY(xm) = 1 LINE", "DT(xm) = 1 LINE"}}},
      {"Lagrangian",
       {{"EQUATIONS\n", "LAGRANGIAN EQUATIONS\n"},
        {"u: dt(u) = div(grad(u))", "u: dt(u) = div(grad(u)) + 2*x*x/(1 + t)"}}},
  };
  for (const auto& [what, changes] : rows) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(done(run("stretched_plate", changes))) << work.read("stretched_plate.log");
    expect_answers("stretched_plate_1.p03", half, 1e-3);
    expect_answers("stretched_plate_2.p03", end, 1e-3);
  }
  // The history at the point (0.5, 0.5), which stays put: 0.25 + 2t at its last time.
  run("stretched_plate");
  const std::string history = work.read("stretched_plate.p04");
  const size_t last = history.find_last_not_of(" \n");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NEAR(std::stod(history.substr(history.find_last_of(' ', last) + 1)), 2.25, 1e-3) << history;

  ASSERT_TRUE(done(run("stretched_plate", {{"NATURAL(u) = 0 NATURAL(xm) = 0 LINE TO (0, 1)", "NATURAL(u) = 0 LINE TO (0, 1)"}})));
  EXPECT_GT(std::fabs(value(work.read("stretched_plate_2.p03"), "area") - 2), 0.02);
  for (const char* condition : {"FREEZE(u)", "VELOCITY(u) = 1"}) {
    SCOPED_TRACE(condition);
    const char* mover = std::string(condition) == "FREEZE(u)" ? "FREEZE(xm) LINE" : "VELOCITY(xm) = 1 LINE";
    expect_refused(run("stretched_plate", {{mover, std::string(condition) + " LINE"}}), "Variable is not a Mesh Mover");
  }
}

// Flux 40 through the resistances 0.25, 0.25 and 2 in series: 95 and 40 inside the
// slabs. The contact holds for both sides written in one region only, and the sign of
// the resistance follows the sign of the equation; the wrong sign lets 50 through.
TEST_F(ProblemKindPages, TheTwoSlabWallTakesTheSeriesFluxAndItsSignFollowsTheEquation) {
  const std::string hot_contact = "    CONTACT(u) = -h*JUMP(u) LINE TO (0.5, 1)\n";
  const std::string cold_contact = "    CONTACT(u) = -h*JUMP(u) LINE TO CLOSE\n";
  const std::vector<answer> series = {
      {"hot slab", 95}, {"cold slab", 40}, {"flux in the hot slab", 40}, {"flux in the cold slab", 40}};
  const std::vector<answer> negative = {
      {"hot slab", 93.75}, {"cold slab", 50}, {"flux in the hot slab", 50}, {"flux in the cold slab", 50}};
  const std::string negated = "u: -div(k*grad(u)) = 0";
  const std::vector<std::tuple<const char*, edits, std::vector<answer>>> rows = {
      {"as shown", {}, series},
      {"in the hot slab only", {{cold_contact, "    LINE TO CLOSE\n"}}, series},
      {"in the cold slab only", {{hot_contact, "    LINE TO (0.5, 1)\n"}}, series},
      {"the wrong sign",
       {{hot_contact, "    CONTACT(u) = h*JUMP(u) LINE TO (0.5, 1)\n"},
        {cold_contact, "    CONTACT(u) = h*JUMP(u) LINE TO CLOSE\n"}},
       negative},
      {"the equation negated",
       {{"u: div(k*grad(u)) = 0", negated},
        {hot_contact, "    CONTACT(u) = h*JUMP(u) LINE TO (0.5, 1)\n"},
        {cold_contact, "    CONTACT(u) = h*JUMP(u) LINE TO CLOSE\n"}},
       series},
      {"the equation negated, the sign kept", {{"u: div(k*grad(u)) = 0", negated}}, negative},
  };
  for (const auto& [what, changes, answers] : rows) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(done(run("two_slab_wall", changes))) << work.read("two_slab_wall.log");
    expect_answers("two_slab_wall.p03", answers, 1e-4);
  }
  // The faces of the contact: 90 and 80, or 87.5 and 100 with the wrong sign.
  const std::string faces = "  SUMMARY PRINT\n    REPORT val(u, 0.4999, 0.5) AS 'hot face'\n"
                            "    REPORT val(u, 0.5001, 0.5) AS 'cold face'\n";
  ASSERT_TRUE(done(run("two_slab_wall", {{"  SUMMARY PRINT\n", faces}})));
  expect_answers("two_slab_wall.p03", {{"hot face", 90}, {"cold face", 80}}, 1e-3);
  ASSERT_TRUE(done(run("two_slab_wall", {{"  SUMMARY PRINT\n", faces},
                                         {hot_contact, "    CONTACT(u) = h*JUMP(u) LINE TO (0.5, 1)\n"},
                                         {cold_contact, "    CONTACT(u) = h*JUMP(u) LINE TO CLOSE\n"}})));
  expect_answers("two_slab_wall.p03", {{"hot face", 87.5}, {"cold face", 100}}, 1e-3);
}

// The strips' closed forms, with the periodic pair declared from either side; a map
// pointing away from the partner is refused, a VALUE left on the partner holds both
// sides, and a condition before the periodic side does not reach the top.
TEST_F(ProblemKindPages, TheStripsJoinTheirSidesAsThePeriodicPageSays) {
  const std::vector<answer> periodic = {{"left", 0.25}, {"right", 0.25}, {"quarter", 0.375}, {"three quarters", 0.125}};
  const std::vector<answer> antiperiodic = {
      {"left", std::sqrt(0.5) / 4}, {"right", -std::sqrt(0.5) / 4}, {"quarter", 0.25}, {"three quarters", 0}};
  const std::vector<std::tuple<const char*, const char*, edits, std::vector<answer>>> rows = {
      {"periodic", "periodic_strip", {}, periodic},
      {"declared on the left side", "periodic_strip",
       {{"    NATURAL(u) = 0\n    LINE TO CLOSE", "    PERIODIC(x + 1)\n    LINE TO CLOSE"},
        {"    PERIODIC(x - 1)\n", "    NATURAL(u) = 0\n"}},
       periodic},
      {"antiperiodic", "antiperiodic_strip", {}, antiperiodic},
  };
  for (const auto& [what, name, changes, answers] : rows) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(done(run(name, changes))) << work.read(std::string(name) + ".log");
    expect_answers(std::string(name) + ".p02", answers, 1e-4);
  }
  expect_refused(run("periodic_strip", {{"    PERIODIC(x - 1)\n", "    PERIODIC(x + 1)\n"}}),
                 "Periodic Boundaries Don't Match\nNo Image of Point(1,0)");
  ASSERT_TRUE(done(run("periodic_strip", {{"    NATURAL(u) = 0\n    LINE TO CLOSE", "    LINE TO CLOSE"}})));
  expect_answers("periodic_strip.p02", {{"left", 0}, {"right", 0}}, 1e-3);
  ASSERT_TRUE(done(run("periodic_strip", {{"    VALUE(u) = 0\n    LINE TO (0, 1)", "    LINE TO (0, 1)"}})));
  EXPECT_GT(std::fabs(value(work.read("periodic_strip.p02"), "left") - 0.25), 0.1);
}

}  // namespace
