// Scripts whose answers are known in closed form, run by the console program: a 1-D
// ring closed by a periodic point, derivatives by a variable inside the fit operators,
// boundary positions, functions that integrate their argument, plane vectors and SUM
// indices in the fit operators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
  static double value(const std::string& print, const std::string& label) {
    const size_t at = print.find(" " + label + "=");
    return at == std::string::npos ? NAN : std::stod(print.substr(at + label.size() + 2));
  }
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

}  // namespace
