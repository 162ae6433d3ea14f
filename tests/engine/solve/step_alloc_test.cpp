// A time step, its assembly included, allocates nothing once the run has sized its
// vectors and matrices: global operator new is replaced in this test program to count
// calls on the calling thread (the test's problem has no worker pool, so every pass
// runs there).
#include <gtest/gtest.h>

#include <string>

#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"
#include "engine/solve/coupling.h"
#include "engine/solve/timsolve.h"
#include "support/counting_new.h"
#include "time_fixture.h"

using counting_new::counting;
using counting_new::news;

namespace {

// Heat leaving a plate with a source; fixed mesh, so that the steps after the run
// work on the same unknowns.
const char* const kPlate =
    "TITLE 'plate'\nSELECT\n  smoothinit = off\n  regrid = off\n  ngrid = 6\n  errlim = 1e-3\n"
    "VARIABLES\n  u\nINITIAL VALUES\n  u = x*(1-x)*y*(1-y)\nEQUATIONS\n  dt(u) = div(grad(u)) + 1\n"
    "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
    "TIME 0 TO 0.01\nEND\n";

TEST_F(TimeRun, AWarmStepWithItsAssemblyAllocatesNothing) {
  pderec& p = prepare(kPlate);
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  CaptureLog quiet;
  const double tol = 1e-4;
  // The first step and assembly after the run may still size what the run did not need.
  timsolve::singlestep(&p, 2, tol, false, false);
  coupling::build_matrix(&p, p.solution, p.time, false);
  counting = true;
  news = 0;
  const double change = timsolve::singlestep(&p, 2, tol, false, false);
  const long step_news = news;
  news = 0;
  coupling::build_matrix(&p, p.solution, p.time, false);
  const long assembly_news = news;
  counting = false;
  EXPECT_EQ(step_news, 0);
  EXPECT_EQ(assembly_news, 0);
  EXPECT_LT(change, 100);
}

// Between steps the run measures the spatial error and asks the mesh whether to refine;
// a step that changes no cell allocates nothing in either.
TEST_F(TimeRun, AWarmErrorMeasureAndARegridThatChangesNothingAllocateNothing) {
  pderec& p = prepare(kPlate);
  ASSERT_EQ(solve(), control::state_final_plots) << message;
  CaptureLog quiet;
  compmesh& m = problem_mesh(&p);
  // Thresholds no cell reaches either way: the pass sorts, merges and splits nothing.
  const double never = 1e30;
  timsolve::tmeasure(&p);
  comprefine::refine(m, never, 0, m.NODES, true);
  counting = true;
  news = 0;
  timsolve::tmeasure(&p);
  const long measure_news = news;
  news = 0;
  const int changed = comprefine::refine(m, never, 0, m.NODES, true);
  const long refine_news = news;
  counting = false;
  EXPECT_EQ(measure_news, 0);
  EXPECT_EQ(refine_news, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_GT(p.rms_error, 0);
}

}  // namespace
