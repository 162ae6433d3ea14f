// The examples of heat crossing a contact resistance between two materials, in one,
// two and three dimensions, and the one whose global variable reads the field at a
// point, run through the console program: their printed elevations follow the closed
// forms in their comments on both sides of the contact, whatever the thread count,
// and Newton's method converges quadratically on the point value; the step along a
// curved contact integrates as its closed form says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/table_text.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

// Two conductivities 1 and 4 in series with a contact conductance 2 between them, a
// unit step of u over two unit thicknesses: the flux is 4/7 and u steps by 2/7.
double below(double s) { return 4 * s / 7; }
double above(double s) { return 1 - (2 - s) / 7; }

class InterfaceExamples : public ::testing::Test {
 protected:
  // The example with PRINT added to every ELEVATION, run silently; it must end done.
  // `from` replaced by `to` first, when given.
  void run_example(const std::string& name, const char* threads = "-T2", const std::string& from = "",
                   const std::string& to = "") {
    std::string text = read_test_source("../examples/" + name + ".pde");
    ASSERT_FALSE(text.empty()) << name;
    if (!from.empty()) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    for (size_t at = text.find("ELEVATION("); at != std::string::npos; at = text.find("ELEVATION(", at + 1))
      text.insert(text.find('\n', at), " PRINT");
    work.write(name + ".pde", text);
    const program_run r = run_program(MORVANE6C, {threads, "-S", name}, home.path(), work.path());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    ASSERT_EQ(r.output.rfind("--DONE-- ", 0), 0u) << r.output;
  }
  // The printed elevation as (coordinate along it, value) pairs.
  std::vector<std::pair<double, double>> elevation(const std::string& file) {
    const table_file t = read_table(work.read(file));
    std::vector<std::pair<double, double>> out;
    if (t.axes.size() != 1 || t.data.empty()) return out;
    for (size_t i = 0; i < t.axes[0].size(); ++i) out.emplace_back(t.axes[0][i], t.data[0][i]);
    return out;
  }

  TempFolder home;
  TempFolder work;
};

TEST_F(InterfaceExamples, AContactStepsByTheSeriesResistanceFormula) {
  struct row {
    const char* name;
    const char* near;  // the printed elevations up to the contact and from it
    const char* far;
  };
  const row rows[] = {
      {"contact_rod", "contact_rod.p01", "contact_rod.p02"},
      {"contact_slabs", "contact_slabs.p02", "contact_slabs.p03"},
      {"contact_layers", "contact_layers.p01", "contact_layers.p02"},
  };
  // ERRLIM of the range of u.
  const double tolerance = 0.002;
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    run_example(w.name);
    if (HasFatalFailure()) return;
    // The elevations stop short of the contact, one on each side of it.
    const auto near = elevation(w.near), far = elevation(w.far);
    ASSERT_GE(near.size(), 5u);
    ASSERT_GE(far.size(), 5u);
    for (const auto& [s, u] : near) EXPECT_NEAR(u, below(s), tolerance) << "at " << s;
    for (const auto& [s, u] : far) EXPECT_NEAR(u, above(s), tolerance) << "at " << s;
    // Each side's line carried on to the contact: the step is the flux over the conductance.
    auto at_contact = [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
      return a.second + (b.second - a.second) * (1 - a.first) / (b.first - a.first);
    };
    const double low = at_contact(near[near.size() - 2], near.back());
    const double high = at_contact(far[0], far[1]);
    EXPECT_NEAR(low, 4.0 / 7, tolerance);
    EXPECT_NEAR(high, 6.0 / 7, tolerance);
    EXPECT_NEAR(high - low, 2.0 / 7, tolerance);
  }
}

// The heat a contact makes, g*JUMP(V)^2 = 8/49, put into T there, as a point load in
// one dimension and as a flux along the contact in two: T is a tent peaking at 4/49.
// The heat goes in once, shared by the two sides, whether it reads the step across or
// is a plain number.
TEST_F(InterfaceExamples, AContactHeatsThroughALoadThatReadsTheStep) {
  struct row {
    const char* name;
    const char* example;
    const char* from;  // the heat as the example gives it, and as this case does
    const char* to;
    const char* tent;  // the printed elevation and summary
    const char* summary;
    const char* label;
  };
  const row rows[] = {
      {"point load", "contact_heat", "", "", "contact_heat.p01", "contact_heat.p02", "peak"},
      {"plain point load", "contact_heat", "LOAD(T) = g*JUMP(V)^2", "LOAD(T) = 8/49", "contact_heat.p01",
       "contact_heat.p02", "peak"},
      {"flux along the contact", "contact_heat_plates", "", "", "contact_heat_plates.p02", "contact_heat_plates.p03",
       "ridge"},
      {"plain flux", "contact_heat_plates", "contact_heat = g*JUMP(V)^2", "contact_heat = 8/49",
       "contact_heat_plates.p02", "contact_heat_plates.p03", "ridge"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    run_example(w.example, "-T2", w.from, w.to);
    if (HasFatalFailure()) return;
    const auto tent = elevation(w.tent);
    ASSERT_GE(tent.size(), 5u);
    // ERRLIM of the range of T.
    const double tolerance = 0.002 * 4 / 49;
    for (const auto& [x, t] : tent) EXPECT_NEAR(t, x < 1 ? 4 * x / 49 : 4 * (2 - x) / 49, tolerance) << "at " << x;
    const std::string print = work.read(w.summary);
    const std::string label = std::string(" ") + w.label + "=";
    const size_t peak = print.find(label);
    ASSERT_NE(peak, std::string::npos) << print;
    EXPECT_NEAR(std::stod(print.substr(peak + label.size())), 4.0 / 49, tolerance) << print;
  }
}

// A heated disk in a ring through a contact conductance, against u = 2 + ln 2 - r^2 in
// the disk and -ln(r/2) in the ring: the step along the contact integrates to 2 pi, and
// the flux out of the disk to minus its source, -4 pi; the step over a contact surface
// between two layers, read from either side, to +-2/7.
TEST_F(InterfaceExamples, TheStepAlongACurvedContactIsIntegratedFromItsSide) {
  run_example("contact_disk");
  if (HasFatalFailure()) return;
  const std::string print = work.read("contact_disk.p02");
  auto value = [&](const std::string& label) {
    const size_t at = print.find(" " + label + "= ");
    return at == std::string::npos ? -1e9 : std::stod(print.substr(at + label.size() + 3));
  };
  const double pi = std::acos(-1.0);
  // ERRLIM of the range of u; the integrals within that of their size.
  EXPECT_NEAR(value("centre"), 2 + std::log(2.0), 0.002 * 2.7) << print;
  EXPECT_NEAR(value("ring"), std::log(4.0 / 3), 0.002 * 2.7) << print;
  EXPECT_NEAR(value("step"), 2 * pi, 0.002 * 2 * pi) << print;
  EXPECT_NEAR(value("flux"), -4 * pi, 0.005 * 4 * pi) << print;
  // And over the contact surface of the two layers: u steps up by 2/7 into the upper one.
  run_example("contact_layers", "-T2", "PLOTS\n",
              "PLOTS\n  SUMMARY PRINT\n    REPORT surf_integral(jump(u), 2) AS 'up'\n"
              "    REPORT surf_integral(jump(u), 2, 'LOWER') AS 'down'\n");
  if (HasFatalFailure()) return;
  const std::string layers = work.read("contact_layers.p01");
  auto read = [&](const std::string& label) {
    const size_t at = layers.find(" " + label + "= ");
    return at == std::string::npos ? -1e9 : std::stod(layers.substr(at + label.size() + 3));
  };
  EXPECT_NEAR(read("up"), 2.0 / 7, 0.002) << layers;
  EXPECT_NEAR(read("down"), -2.0 / 7, 0.002) << layers;
}

TEST_F(InterfaceExamples, OneAndEightThreadsGiveTheSameContact) {
  std::vector<std::pair<double, double>> first;
  std::vector<std::string> first_grids;
  for (const char* threads : {"-T1", "-T8"}) {
    SCOPED_TRACE(threads);
    run_example("contact_slabs", threads);
    if (HasFatalFailure()) return;
    const auto seen = elevation("contact_slabs.p03");
    ASSERT_GE(seen.size(), 5u);
    // The same grids: "GRID %d Nodes=%d Cells=%d" of every grid line.
    const std::string log = work.read("contact_slabs.log");
    std::vector<std::string> grids;
    const std::regex line(R"(\| (GRID \d+ Nodes=\d+ Cells=\d+) RMS ERR=)");
    for (auto i = std::sregex_iterator(log.begin(), log.end(), line); i != std::sregex_iterator(); ++i)
      grids.push_back((*i)[1].str());
    ASSERT_FALSE(grids.empty()) << log;
    if (first.empty()) {
      first = seen;
      first_grids = grids;
      continue;
    }
    EXPECT_EQ(grids, first_grids);
    ASSERT_EQ(seen.size(), first.size());
    // Within 1e-7 of the range of u, 1.
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].first, first[i].first);
      EXPECT_NEAR(seen[i].second, first[i].second, 1e-7) << "at " << seen[i].first;
    }
  }
}

TEST_F(InterfaceExamples, AControlMeetsItsTargetWithQuadraticNewtonSteps) {
  run_example("val_target");
  if (HasFatalFailure()) return;
  for (const auto& [x, u] : elevation("val_target.p01")) EXPECT_NEAR(u, 4 * x * (1 - x), 0.002) << "at " << x;
  const std::string print = work.read("val_target.p02");
  auto value = [&](const std::string& label) {
    const size_t at = print.find(" " + label + "= ");
    return at == std::string::npos ? -1.0 : std::stod(print.substr(at + label.size() + 3));
  };
  EXPECT_NEAR(value("control"), 2, 0.002) << print;
  EXPECT_NEAR(value("centre"), 1, 0.002) << print;
  // The logged Newton errors of the first grid: once small, each step squares the last.
  const std::string log = work.read("val_target.log");
  const std::regex step(R"(\| Newton Step (\d+) Error= ?(\S+)\n)");
  std::vector<double> errors;
  for (auto i = std::sregex_iterator(log.begin(), log.end(), step); i != std::sregex_iterator(); ++i) {
    if (std::stoi((*i)[1].str()) == 1 && !errors.empty()) break;
    errors.push_back(std::stod((*i)[2].str()));
  }
  ASSERT_GE(errors.size(), 3u) << log;
  int close = 0;
  for (size_t k = 1; k < errors.size(); ++k) {
    if (errors[k - 1] > 1e-3) continue;
    EXPECT_LE(errors[k], 10 * errors[k - 1] * errors[k - 1]) << "step " << k + 1 << "\n" << log;
    ++close;
  }
  EXPECT_GE(close, 1) << log;
}

}  // namespace
