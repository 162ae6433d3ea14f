// Time-dependent examples run by the console program to their end: the history of the
// heat plate's middle, printed at every step, follows its closed form, also when the run
// goes on from a TRANSFER file written halfway.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The numbers of a print-file block that starts right after `head`.
std::vector<double> block(const std::string& text, size_t head, size_t count) {
  std::istringstream in(text.substr(head));
  std::vector<double> out(count);
  for (double& v : out) in >> v;
  if (!in) out.clear();
  return out;
}

}  // namespace

TEST(TimeExamples, TheHeatHistoryFollowsItsClosedFormAtEveryPrintedTime) {
  TempFolder home, work;
  work.write("heat_history.pde", read_test_source("../examples/heat_history.pde"));
  const program_run r = run_program(MORVANE6C, {"-S", "heat_history"}, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string print = work.read("heat_history.p01");
  // The time axis: " T  <count>", then the times.
  const size_t axis = print.find("\n T  ");
  ASSERT_NE(axis, std::string::npos) << print;
  size_t count = 0;
  std::istringstream(print.substr(axis + 5)) >> count;
  ASSERT_GE(count, 10u) << print;
  const std::vector<double> times = block(print, print.find('\n', axis + 1), count);
  const std::string head = "\n DATA { u : u AT (0.5,0.5) }\n";
  const size_t data = print.find(head);
  ASSERT_NE(data, std::string::npos) << print;
  const std::vector<double> values = block(print, data + head.size(), count);
  ASSERT_EQ(times.size(), count);
  ASSERT_EQ(values.size(), count);
  EXPECT_EQ(times.front(), 0.0);
  EXPECT_NEAR(times.back(), 0.1, 1e-12);
  for (size_t i = 0; i < count; ++i)
    EXPECT_NEAR(values[i], std::exp(-2 * kPi * kPi * times[i]), 10 * 1e-3) << "t = " << times[i];
}

namespace {

// The heat example with its TIME range and output sections replaced.
std::string heat_variant(const std::string& definitions, const std::string& initial, const std::string& time,
                         const std::string& outputs) {
  std::string s = read_test_source("../examples/heat_history.pde");
  auto swap = [&s](const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return at != std::string::npos;
  };
  EXPECT_TRUE(swap("INITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\n", definitions + "INITIAL VALUES\n  u = " + initial + "\n"));
  EXPECT_TRUE(swap("TIME 0 TO 0.1\n", time));
  EXPECT_TRUE(swap("HISTORIES\n  HISTORY(u) AT (0.5,0.5) PRINT\n", outputs));
  return s;
}

}  // namespace

TEST(TimeExamples, ARunContinuedFromItsTransferFileReachesTheClosedForm) {
  TempFolder home, work;
  // The first half writes its state at t = 0.05; a copy of the script goes on from it.
  work.write("first.pde", heat_variant("", "sin(pi*x)*sin(pi*y)", "TIME 0 TO 0.05\n",
                                       "PLOTS\n  FOR t = 0.05\n    TRANSFER(u) FILE 'half.rst'\n"));
  work.write("second.pde", heat_variant("DEFINITIONS\n  TRANSFERMESHTIME('half_1.rst', u0)\n", "u0", "TIME 0 TO 0.1\n",
                                        "HISTORIES\n  HISTORY(u) AT (0.5,0.5) PRINT\n"));
  program_run r = run_program(MORVANE6C, {"-S", "first"}, home.path(), work.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string dump = work.read("half_1.rst");
  const size_t at = dump.find("\nDELTAT = ");
  ASSERT_NE(at, std::string::npos) << dump.substr(0, 400);
  EXPECT_NE(dump.find("\nTIME = 0.05 \n"), std::string::npos) << dump.substr(0, 400);
  const double step = std::stod(dump.substr(at + 10));
  r = run_program(MORVANE6C, {"-S", "second"}, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string print = work.read("second.p01");
  const size_t axis = print.find("\n T  ");
  ASSERT_NE(axis, std::string::npos) << print;
  size_t count = 0;
  std::istringstream(print.substr(axis + 5)) >> count;
  const std::vector<double> times = block(print, print.find('\n', axis + 1), count);
  const std::string head = "\n DATA { u : u AT (0.5,0.5) }\n";
  const std::vector<double> values = block(print, print.find(head) + head.size(), count);
  ASSERT_GE(times.size(), 3u) << print;
  ASSERT_EQ(values.size(), times.size());
  // It starts at the dump's time with the dump's step and ends on the closed form.
  EXPECT_NEAR(times[0], 0.05, 1e-12);
  const std::string log = work.read("second.log");
  const size_t dt = log.find(" Dt= ");
  ASSERT_NE(dt, std::string::npos) << log;
  EXPECT_NEAR(std::stod(log.substr(dt + 5)), step, 1e-6) << log;
  EXPECT_NEAR(times.back(), 0.1, 1e-12);
  EXPECT_NEAR(values.back(), std::exp(-0.2 * kPi * kPi), 10 * 1e-3);
  for (size_t i = 0; i < times.size(); ++i)
    EXPECT_NEAR(values[i], std::exp(-2 * kPi * kPi * times[i]), 10 * 1e-3) << "t = " << times[i];
}
