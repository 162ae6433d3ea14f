// The cycles of the smoothing hooks: how often each step runs, the cycle limit, stop
// requests and the final compression.
#include <gtest/gtest.h>

#include <vector>

#include "engine/mesh/relax_cycles.h"

namespace {

// Scan results in turn (then 0); a stop request after the given cycle.
class counted_steps : public relax_steps {
 public:
  counted_steps(std::vector<int> results, int stop_after) : results_(std::move(results)), stop_after_(stop_after) {}
  void smooth() override { ++smooths; }
  void resize() override { ++resizes; }
  int scan() override {
    const int k = scans++;
    return k < static_cast<int>(results_.size()) ? results_[k] : 0;
  }
  bool stopped() override { return ++checks == stop_after_; }
  void compress() override { ++compressions; }
  int smooths = 0, resizes = 0, scans = 0, checks = 0, compressions = 0;

 private:
  std::vector<int> results_;
  int stop_after_;
};

TEST(RelaxCycles, StepsRunAsTheScansFindWork) {
  struct Case {
    const char* name;
    std::vector<int> results;
    bool scans;
    int stop_after;
    int total, smooths, resizes, scan_calls, compressions;
  };
  const Case cases[] = {
      {"nothing found", {}, true, 0, 0, 1, 1, 1, 0},
      {"no scans without a domain", {5}, false, 0, 0, 1, 1, 0, 0},
      {"work twice", {3, 1}, true, 0, 4, 3, 3, 3, 1},
      {"always work", {2, 2, 2, 2, 2, 2, 2}, true, 0, 10, 6, 5, 5, 1},
      {"stop request", {2, 2}, true, 1, -1, 2, 1, 1, 0},
  };
  for (const Case& c : cases) {
    counted_steps steps(c.results, c.stop_after);
    EXPECT_EQ(run_relax_cycles(steps, c.scans, 5), c.total) << c.name;
    EXPECT_EQ(steps.smooths, c.smooths) << c.name;
    EXPECT_EQ(steps.resizes, c.resizes) << c.name;
    EXPECT_EQ(steps.scans, c.scan_calls) << c.name;
    EXPECT_EQ(steps.compressions, c.compressions) << c.name;
  }
}

}  // namespace
