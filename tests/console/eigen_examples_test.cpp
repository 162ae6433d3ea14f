// Eigenvalue examples run through the console program: their eigenvalue files hold
// the known spectra of the square membrane, of the string and of a string on a spring
// stage by stage, and their plot files the mode list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

constexpr double kPi2 = 9.869604401089358;

struct eig_file {
  std::string header;
  std::vector<double> values;
};

// The header line, then "EIGENVALUES" and "%4d: %s" lines numbered from 1.
eig_file read_eig(const std::string& text) {
  eig_file f;
  const size_t end = text.find('\n');
  f.header = text.substr(0, end);
  const size_t list = text.find("\n\nEIGENVALUES\n");
  if (end == std::string::npos || list != end) return f;
  const std::regex line(R"(^ {0,3}(\d+): (\d\.\d{9}e[+-]\d\d)$)");
  size_t at = list + 14;
  while (at < text.size()) {
    const size_t next = text.find('\n', at);
    if (next == std::string::npos) break;
    std::smatch m;
    const std::string one = text.substr(at, next - at);
    if (!std::regex_match(one, m, line) || one.size() < 6 || std::stoi(m[1]) != static_cast<int>(f.values.size()) + 1)
      break;
    f.values.push_back(std::stod(m[2]));
    at = next + 1;
  }
  return f;
}

}  // namespace

TEST(EigenExamples, TheSquareDrumAndTheStringGiveTheirKnownEigenvalues) {
  struct row {
    const char* script;
    std::vector<double> exact;
    double tolerance;
  };
  const row rows[] = {
      {"drum_modes", {2 * kPi2, 5 * kPi2, 5 * kPi2, 8 * kPi2}, 1e-3},
      {"drum_mode_plots", {2 * kPi2, 5 * kPi2, 5 * kPi2, 8 * kPi2}, 1e-3},
      {"string_modes", {kPi2, 4 * kPi2, 9 * kPi2, 16 * kPi2, 25 * kPi2}, 1e-5},
      {"insulated_drum", {1, 1 + kPi2, 1 + kPi2, 1 + 2 * kPi2}, 1e-4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.script);
    TempFolder home, work;
    const std::string name = std::string(r.script) + ".pde";
    work.write(name, read_test_source("../examples/" + name));
    program_run run = run_program(MORVANE6C, {r.script}, home.path(), work.path());
    // The mode list is drawn and stored: the run ends done.
    EXPECT_EQ(run.output.rfind("--DONE-- ", 0), 0u) << run.output;
    EXPECT_EQ(run.exit_code, 0);
    const eig_file f = read_eig(work.read(std::string(r.script) + ".eig"));
    EXPECT_TRUE(std::regex_match(f.header, std::regex(name + R"(  \d\d:\d\d:\d\d \d{1,2}/\d{1,2}/\d\d)"))) << f.header;
    ASSERT_EQ(f.values.size(), r.exact.size());
    for (size_t i = 0; i < r.exact.size(); ++i)
      EXPECT_NEAR(f.values[i], r.exact[i], r.tolerance * r.exact[i]) << "mode " << i + 1;
    // The plot file holds the mode list with a line per mode.
    const std::string plots = work.read(std::string(r.script) + ".pg6");
    EXPECT_NE(plots.find("Eigenvalues:"), std::string::npos);
    EXPECT_NE(plots.find("Mode " + std::string(r.exact.size() >= 10 ? "" : "  ") + std::to_string(r.exact.size()) + ": "),
              std::string::npos);
  }
}

TEST(EigenExamples, ARandomSeedMakesTheStartVectorsAndSoTheEigenvaluesRepeat) {
  // The start vectors are drawn at random: the run thread's seed from the clock, or
  // the script's RANDOM_SEED, after which two runs give the same eigenvalues digit for
  // digit.
  std::string text = read_test_source("../examples/drum_modes.pde");
  const size_t at = text.find("  errlim = 1e-4\n");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, "  random_seed = 7\n");
  std::string first;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    TempFolder home, work;
    work.write("drum.pde", text);
    program_run r = run_program(MORVANE6C, {"drum"}, home.path(), work.path());
    EXPECT_EQ(r.output.rfind("--DONE-- ", 0), 0u) << r.output;
    const std::string eig = work.read("drum.eig");
    const std::string values = eig.substr(std::min(eig.find("\n\nEIGENVALUES\n"), eig.size()));
    ASSERT_EQ(read_eig(eig).values.size(), 4u) << eig;
    if (run == 1) first = values;
    else EXPECT_EQ(values, first);
  }
}

TEST(EigenExamples, TheCanGivesItsBesselModesAndItsSummaryReadsEachModeAtTwoRadii) {
  // lambda = j^2 + (n pi)^2 with j a zero of J0; the SUMMARY's ratio of two VALs of the
  // mode is J0(j/2), the same for either sign or scale of the mode.
  constexpr double j1 = 2.404825557695773, j2 = 5.520078110286311;
  const double exact[] = {j1 * j1 + kPi2, j2 * j2 + kPi2, j1 * j1 + 4 * kPi2, j2 * j2 + 4 * kPi2};
  const double ratio[] = {0.66992974, -0.16840167, 0.66992974, -0.16840167};
  TempFolder home, work;
  work.write("cylinder_modes.pde", read_test_source("../examples/cylinder_modes.pde"));
  program_run run = run_program(MORVANE6C, {"cylinder_modes"}, home.path(), work.path());
  EXPECT_EQ(run.output.rfind("--DONE-- ", 0), 0u) << run.output;
  const eig_file f = read_eig(work.read("cylinder_modes.eig"));
  ASSERT_EQ(f.values.size(), 4u);
  const std::string modes = work.read("cylinder_modes.p00");
  const std::regex line(R"( Mode +(\d): lambda=(\S+)  ratio=(\S+)  )");
  int seen = 0;
  for (std::sregex_iterator m(modes.begin(), modes.end(), line), end; m != end; ++m, ++seen) {
    const int k = std::stoi((*m)[1]) - 1;
    ASSERT_EQ(k, seen);
    EXPECT_NEAR(f.values[k], exact[k], 1e-4 * exact[k]) << "mode " << k + 1;
    EXPECT_NEAR(std::stod((*m)[2]), f.values[k], 1e-6 * exact[k]) << "mode " << k + 1;
    EXPECT_NEAR(std::stod((*m)[3]), ratio[k], 1e-3) << "mode " << k + 1;
  }
  EXPECT_EQ(seen, 4) << modes;
}

TEST(EigenExamples, TheStringOnASpringFollowsTheRootsOfItsEndConditionStageByStage) {
  // lambda = w^2 with w cos(w) + h sin(w) = 0; mode k's root lies in [(k - 1/2) pi, k pi].
  const double stiffness[] = {0, 1, 10};
  auto root = [](double h, int k) {
    const double pi = std::sqrt(kPi2);
    double a = (k - 0.5) * pi, b = k * pi;
    auto f = [h](double w) { return w * std::cos(w) + h * std::sin(w); };
    for (int i = 0; i < 100; ++i) {
      const double m = 0.5 * (a + b);
      (f(a) * f(m) <= 0 ? b : a) = m;
    }
    return a * a;
  };
  TempFolder home, work;
  work.write("spring_string.pde", read_test_source("../examples/spring_string.pde"));
  program_run run = run_program(MORVANE6C, {"spring_string"}, home.path(), work.path());
  // A progress dot marks each further stage before the run ends done.
  EXPECT_NE(run.output.find("\n--DONE-- "), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_code, 0);
  // The history holds one block per mode, its values one per stage.
  const std::string history = work.read("spring_string.p01");
  const std::string head = " DATA { lambda : lambda }\n";
  size_t at = 0;
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    at = history.find(head, at);
    ASSERT_NE(at, std::string::npos) << history;
    at += head.size();
    std::istringstream in(history.substr(at));
    for (double h : stiffness) {
      double lambda = 0;
      ASSERT_TRUE(in >> lambda) << history;
      EXPECT_NEAR(lambda, root(h, k), 1e-6 * root(h, k)) << "stiffness " << h;
    }
  }
  // The last stage's eigenvalue file and mode list.
  const eig_file f = read_eig(work.read("spring_string.eig"));
  ASSERT_EQ(f.values.size(), 3u);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(f.values[k - 1], root(10, k), 1e-6 * root(10, k)) << "mode " << k;
  const std::string modes = work.read("spring_string.p00");
  EXPECT_NE(modes.find(" stiffness=10\n"), std::string::npos) << modes;
  const std::regex line(R"( Mode +(\d): root=(\S+)  )");
  int seen = 0;
  for (std::sregex_iterator m(modes.begin(), modes.end(), line), end; m != end; ++m, ++seen)
    EXPECT_NEAR(std::stod((*m)[2]), 0.0, 1e-4) << (*m)[0];
  EXPECT_EQ(seen, 3) << modes;
}
