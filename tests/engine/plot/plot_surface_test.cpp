// Plots on extrusion surfaces of a script read and gridded in process: a unit square
// extruded through z = 0, z = 0.5 and z = 1 + 0.2 x; each surface plot integrates 1 to
// the surface's area, and its area factor over the x-y plane is the slope's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

// Drives the script through parsing, gridding and analysis, then follows each plot to its
// geometry, whose mesh must be validated before contour data can be built on it.
TEST(PlotSurface, SurfacesIntegrateToTheirAreas) {
  quadrature::init_tables();
  basisfun::node_coords();
  RecordingFrontend front_end;
  TempFolder folder;
  auto rec = std::make_unique<pderec>(nullptr, bstring("surf"), bstring((folder.path() + "/").c_str()), 1, true);
  pderec& p = *rec;
  p.parser = new parse_pde(&p);
  const std::string path = folder.write(
      "surf.pde",
      "TITLE 'surfaces'\nCOORDINATES cartesian3\nSELECT ngrid=2 order=1\nVARIABLES\n  u\nEQUATIONS\n"
      "  u: div(grad(u)) = 0\nEXTRUSION SURFACE 'bottom' z = 0 LAYER 'l1' SURFACE 'mid' z = 0.5 LAYER 'l2'"
      " SURFACE 'top' z = 1 + 0.2*x\nBOUNDARIES\n  REGION 1\n    START(0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1)"
      " TO CLOSE\nPLOTS\n  CONTOUR(u) ON SURFACE 'mid'\n  CONTOUR(u) ON SURFACE 'top'\nEND\n");
  CaptureLog log;
  // An ASSERT inside the lambda leaves only the lambda, not the test; the check of error.kind
  // below catches raised errors alone.
  const rt_exception error = raised([&] {
    control::preset(&p);
    control::parse_file(&p, path.c_str());
    ASSERT_EQ(control::do_gridgen(&p), control::state_analyze);
    ASSERT_EQ(control::do_analyze(&p), control::state_solve);
  });
  ASSERT_EQ(error.kind, 0) << error.what();
  compmesh& mesh = *dynamic_cast<compmesh*>(p.mesh);
  // The top rises 0.2 per unit of x, so its area over the unit square is sqrt(1 + 0.2 * 0.2),
  // about 1.0198. The middle surface is level and keeps area 1.
  const double slope = std::sqrt(1.04);
  const double expected[2] = {1, slope};
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    // Plots count from 1 in script order: 1 is 'mid', 2 is 'top'.
    plotrec& r = *p.plots[i];
    plotbase& g = *p.plotbases[r.base];
    ASSERT_EQ(g.validate_plot_mesh(mesh), 1);
    const plotmesh& m = *g.pmesh;
    dvector values;
    rangeinfo range;
    ASSERT_EQ(g.build_contour_data(values, range, r.regiontrees[1], true, false), 1);
    ASSERT_EQ(g.surfweight.length(), m.NODES);
    // Both surfaces are planes, so one factor holds at every node, and even this coarse linear
    // mesh meets the tight tolerance.
    for (int n = 1; n <= m.NODES; ++n) EXPECT_NEAR(g.surfweight[n], expected[i - 1], 1e-9) << "node " << n;
    dvector one;
    one.resize(m.NODES);
    one.fill(1.0);
    // The ones go in without surfweight: the integral measures cells at their places in the
    // problem, so the slope is already counted.
    EXPECT_NEAR(m.plot_integrate(one), expected[i - 1], 1e-9);
  }
}

}  // namespace
