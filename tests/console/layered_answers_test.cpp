// Three-dimensional examples as a new user writes them, run by the console program and
// held to their closed forms: named layers in series, a source that lives in one layer,
// a given flux and a Robin condition on a lid, a Robin wall on a round rod, and the
// modes of a cube.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

class LayeredAnswers : public ::testing::Test {
 protected:
  // Runs an example under its own name and returns the text of the print file asked for.
  std::string run(const std::string& name, const std::string& print_file) {
    work.write(name + ".pde", read_test_source("../examples/" + name + ".pde"));
    const program_run r = run_program(MORVANE6C, {"-S", name}, home.path(), work.path());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
    return work.read(print_file);
  }
  // The number printed after key and "=" (NaN when absent); a summary's key is its
  // line's start, so that "volume" is not found in "core volume".
  static double value(const std::string& print, const std::string& key, size_t from = 0) {
    const size_t at = print.find(key + "=", from);
    return at == std::string::npos ? NAN : std::stod(print.substr(at + key.size() + 1));
  }
  static double reported(const std::string& print, const std::string& label) { return value(print, "\n " + label); }

  TempFolder home;
  TempFolder work;
};

struct answer {
  const char* label;
  double value;
  double tolerance;
};

TEST_F(LayeredAnswers, ExamplesMeetTheirClosedForms) {
  struct row {
    const char* name;
    const char* print_file;
    std::vector<answer> answers;
  };
  const double q = 4.0 / 7;  // 1/(1/1 + 1/2 + 1/4)
  const row rows[] = {
      // Piecewise linear on quadratic cells: met to round-off, flux continuous across
      // both interfaces.
      {"series_layers",
       "series_layers.p03",
       {{"first interface", q, 1e-5},
        {"middle", 5.0 / 7, 1e-5},
        {"second interface", 6.0 / 7, 1e-5},
        {"lid flux", q, 1e-5},
        {"first from below", q, 1e-5},
        {"second from above", -q, 1e-5},
        {"middle volume", 1, 1e-6},
        {"k total", 7, 1e-6}}},
      // The core's volume is exact; its heat leaves half through the floor, half
      // through the lid, within ERRLIM of the flux.
      {"limited_source",
       "limited_source.p02",
       {{"core volume", 0.25, 1e-6},
        {"source total", 0.25, 1e-6},
        {"volume", 3, 1e-6},
        {"floor flux", -0.125, 1e-3},
        {"lid flux", -0.125, 1e-3}}},
      // Linear answers, met to round-off.
      {"flux_lids",
       "flux_lids.p02",
       {{"u on the lid", 0.5, 1e-5}, {"v on the lid", 2, 1e-5}, {"v half way", 1, 1e-5}, {"v floor flux", -2, 1e-5}}},
      // A Robin wall on a round rod: within ERRLIM 1e-3 of the range, the wall's
      // gradient (all the heat made) within 0.2 %, the volume to the curved cells' error.
      {"cooled_rod",
       "cooled_rod.p03",
       {{"axis", 3, 1e-3},
        {"wall", 2, 1e-3},
        {"wall gradient", -8 * std::numbers::pi, 8 * std::numbers::pi * 2e-3},
        {"volume", 2 * std::numbers::pi, 1e-4}}},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    const std::string print = run(w.name, w.print_file);
    for (const answer& a : w.answers)
      EXPECT_NEAR(reported(print, a.label), a.value, a.tolerance) << a.label << "\n" << print;
  }
}

TEST_F(LayeredAnswers, CubeModesArePiSquaredTimesSumsOfSquares) {
  const std::string print = run("cube_modes", "cube_modes.p00");
  const double sums[] = {3, 6, 6, 6, 9};
  size_t at = 0;
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    at = print.find("Mode   " + std::to_string(mode) + ":", at);
    ASSERT_NE(at, std::string::npos) << print;
    const double exact = std::numbers::pi * std::numbers::pi * sums[mode - 1];
    // ERRLIM 1e-3 of each mode; the discrete modes lie above the true ones.
    EXPECT_NEAR(value(print, ": lambda", at), exact, exact * 1e-3) << print;
    EXPECT_GE(value(print, ": lambda", at), exact * (1 - 1e-9)) << print;
    EXPECT_NEAR(value(print, "  sum of squares", at), sums[mode - 1], sums[mode - 1] * 1e-3) << print;
  }
}

}  // namespace
