// The run driver installs the seams the lower folders reach up through: with them taken
// away first, as in a program that never linked their files, a run has its status view
// and its region answers again, reads a TRANSFERMESH file onto its own mesh, makes its
// record's parts and computes its integrals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/domain/status_view.h"
#include "engine/expr/eval_xfer.h"
#include "engine/expr/fit_services.h"
#include "engine/expr/region_facts.h"
#include "engine/mesh/xfer.h"
#include "engine/record/problem_parts.h"
#include "engine/solve/engine_seams.h"
#include "engine/solve/run_fixture.h"

namespace {

// The number after the label in a summary print file.
double reported(const std::string& print, const std::string& label) {
  size_t at = print.find(label);
  if (at == std::string::npos) return -1;
  at = print.find_first_of("-0123456789", at + label.size());
  return at == std::string::npos ? -1 : std::strtod(print.c_str() + at, nullptr);
}

class EngineSeams : public RunLoopTest {
 protected:
  EngineSeams() {
    set_status_pane(nullptr);
    set_region_facts(nullptr);
    treeval::set_xfer_lookup(nullptr);
    xfer::set_mesh_maker(nullptr);
  }
  // Whatever the test saw, the next ones find the seams in place.
  ~EngineSeams() override { install_engine_seams(); }

  // Runs the script to its end; true when it ended "--DONE--".
  bool run(const std::string& script) {
    make(script);
    const bool idle = run_to_idle();
    const bool done = problem_log().find("--DONE--") != std::string::npos;
    close_thread();
    return idle && done;
  }
};

// The plate held at 0 on its edges, solved by u = x(1-x)y(1-y), with the ERRLIM and the
// PLOTS items given.
std::string plate(const std::string& errlim, const std::string& plots) {
  return "TITLE 'plate'\nSELECT\n  errlim = " + errlim +
         "\nVARIABLES\n  u\nEQUATIONS\n"
         "  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 'plate'\n    START(0, 0)\n"
         "    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n" +
         plots + "END\n";
}

TEST_F(EngineSeams, ARunInstallsTheStatusViewTheRegionAnswersAndTheTransferLookup) {
  // Only the plate's own regions carry the condition.
  ASSERT_TRUE(run(plate("1e-4", "  TRANSFER(u) FILE 'plate_u.dat'\n"))) << problem_log();
  EXPECT_NE(typeid(status_pane()), typeid(status_view)) << "the status pane stays silent";
  EXPECT_NE(typeid(regions_of_domain()), typeid(region_facts)) << "no region answers installed";

  const std::string reader =
      "TITLE 'reader'\nDEFINITIONS\n  TRANSFERMESH('plate_u.dat', u0)\nVARIABLES\n  w\nEQUATIONS\n"
      "  w: w - u0 = 0\nBOUNDARIES\n  REGION 'plate'\n    START(0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "PLOTS\n  SUMMARY PRINT\n    REPORT val(u0, 0.5, 0.5) AS 'centre'\nEND\n";
  ASSERT_TRUE(run(reader)) << problem_log();
  EXPECT_NEAR(reported(dir.read("run.p01"), "centre"), 1.0 / 16, 1e-5) << dir.read("run.p01");
}

TEST_F(EngineSeams, ARunInstallsTheMakingOfItsRecordsPartsAndTheFitOperations) {
  problem_parts::set_maker(nullptr);
  set_fit_services(nullptr);
  // The integral of u is 1/36.
  ASSERT_TRUE(run(plate("1e-5", "  SUMMARY PRINT\n    REPORT integral(u) AS 'total'\n"))) << problem_log();
  EXPECT_NEAR(reported(dir.read("run.p01"), "total"), 1.0 / 36, 1e-5) << dir.read("run.p01");
}

}  // namespace
