// Time-dependent examples run by the console program to their end: the history of the
// heat plate's middle, printed at every step, follows its closed form.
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
