// Steady scripts run through the grid, analysis and solution stages, their nodal
// values compared with the closed form the script was written for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/fem/basisfun.h"
#include "engine/fem/compmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/parse_stage.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

class SteadyRun : public testing::Test {
 protected:
  // The reference coordinates the program fills at start-up.
  void SetUp() override { basisfun::node_coords(); }

  // Reads the script and runs it to the end of the solution stage.
  std::unique_ptr<pderec> solve(const std::string& text) {
    auto rec = std::make_unique<pderec>(nullptr, bstring("steady"), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path = folder.write("steady.pde", text);
    CaptureLog log;
    const rt_exception error = raised([&] {
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      control::error_limits(&p);
      EXPECT_EQ(control::do_gridgen(&p), control::state_analyze);
      EXPECT_EQ(control::do_analyze(&p), control::state_solve);
      EXPECT_EQ(control::do_runjob(&p), control::state_final_plots);
    });
    EXPECT_EQ(error.kind, 0) << error.what();
    return rec;
  }

  RecordingFrontend front_end;
  TempFolder folder;
};

TEST_F(SteadyRun, PoissonOnTheUnitSquareMatchesItsClosedForm) {
  auto rec = solve(
      "TITLE 'Poisson'\nSELECT ERRLIM = 1e-4\nVARIABLES\n  u\nEQUATIONS\n"
      "  div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0\nBOUNDARIES\n  REGION 1\n    START(0,0)\n"
      "    VALUE(u) = 0\n    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n");
  const compmesh& m = *dynamic_cast<compmesh*>(rec->mesh);
  ASSERT_GT(m.NODES, 0);
  double worst = 0;
  for (int k = 1; k <= m.NODES; ++k) {
    const double x = m.POS[k].x, y = m.POS[k].y;
    worst = std::max(worst, std::fabs(rec->solution[1][k] - x * (1 - x) * y * (1 - y)));
  }
  // ERRLIM times the range of the answer (1/16).
  EXPECT_LE(worst, 1e-4 / 16);
  // The first grid is too coarse for ERRLIM 1e-4: the error refines it.
  EXPECT_GE(rec->grid, 2);
  EXPECT_LE(rec->rms_error, 1e-4);
}

}  // namespace
