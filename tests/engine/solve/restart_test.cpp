// A time-dependent run dumped for a restart and taken up again by a copy of its script
// that reads the dump with TRANSFERMESHTIME: it goes on from the dump's time with the
// dump's step to the same answer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/mesh/compmesh.h"
#include "engine/plot/production_fixture.h"

namespace {

std::string heat(const std::string& transfer, const std::string& initial, const std::string& end) {
  return "TITLE 'heat'\nSELECT\n  errlim = 1e-3\n  smoothinit = off\nVARIABLES\n  u\n" + transfer +
         "INITIAL VALUES\n  u = " + initial +
         "\nEQUATIONS\n  dt(u) = div(grad(u))\nBOUNDARIES\n  REGION 1\n    START(0, 0)\n"
         "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nTIME 0 TO " +
         end + "\nEND\n";
}

using Restart = ProductionTest;

TEST_F(Restart, ACopyReadingTheDumpGoesOnFromItsTimeAndStep) {
  pderec& first = solve("heat", heat("", "sin(pi*x)*sin(pi*y)", "0.01"));
  const double dumped_time = first.time, dumped_step = first.dt;
  ASSERT_NEAR(dumped_time, 0.01, 1e-12);
  control::restart_dump(&first);
  ASSERT_TRUE(std::filesystem::exists(folder.file("heat.rst")));

  pderec& again = solve("again", heat("DEFINITIONS\n  TRANSFERMESHTIME('heat.rst', u0)\n", "u0", "0.02"));
  EXPECT_NEAR(again.tstate.dt_initial, dumped_step, 1e-11 * dumped_step);
  EXPECT_NEAR(again.time, 0.02, 1e-12);
  // u = exp(-2 pi^2 t) sin(pi x) sin(pi y) at t = 0.02, not after 0.02 more.
  const compmesh& m = problem_mesh(&again);
  const double decay = std::exp(-2 * M_PI * M_PI * 0.02);
  double worst = 0;
  for (int k = 1; k <= m.NODES; ++k) {
    const dpoint3& q = m.POS[k];
    worst = std::max(worst, std::fabs(again.solution[1][k] - decay * std::sin(M_PI * q.x) * std::sin(M_PI * q.y)));
  }
  EXPECT_LT(worst, 10 * 1e-3);
}

}  // namespace
