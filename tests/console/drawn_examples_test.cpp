// The examples that draw contours, surfaces and elevations run to their end through
// the console program, and their printed plots follow the closed forms they state.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/table_text.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

class DrawnExamples : public ::testing::Test {
 protected:
  // The example with `from` replaced by `to`, run silently; its log must end done.
  void run_example(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = read_test_source("../examples/" + name + ".pde");
    ASSERT_FALSE(text.empty()) << name;
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    work.write(name + ".pde", text);
    for (const char* extra : {"conductivity.tbl", "wall_materials.inc"})
      work.write(extra, read_test_source(std::string("../examples/") + extra));
    const program_run r = run_program(MORVANE6C, {"-S", name}, home.path(), work.path());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.rfind("--DONE-- ", 0), 0u) << r.output;
  }

  TempFolder home;
  TempFolder work;
};

TEST_F(DrawnExamples, ElevationsFollowTheirClosedForms) {
  struct row {
    const char* name;
    const char* plot;  // the ELEVATION statement, printed
    const char* print;
    std::function<double(double)> exact;
    double tolerance;
  };
  const double ln3 = std::log(3.0);
  const row rows[] = {
      // Flux 3 through conductivities 1 and 3: slope 3, then 1.
      {"composite_wall", "ELEVATION(temp) FROM (0, 0.5) TO (2, 0.5)", "composite_wall.p02",
       [](double x) { return x <= 1 ? 3 * x : 3 + (x - 1); }, 0.02},
      {"disk_source", "ELEVATION(temp, 1 - x^2) FROM (-1, 0) TO (1, 0)", "disk_source.p02", [](double x) { return 1 - x * x; }, 0.01},
      {"tabled_conductivity", "ELEVATION(u, exact) FROM (0) TO (1)", "tabled_conductivity.p01",
       [ln3](double x) { return std::log(1 + 2 * x) / ln3; }, 0.005},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    run_example(w.name, w.plot, std::string(w.plot) + " PRINT");
    const table_file t = read_table(work.read(w.print));
    ASSERT_EQ(t.axes.size(), 1u);
    ASSERT_GE(t.data.size(), 1u);
    ASSERT_GE(t.axes[0].size(), 5u);
    for (size_t i = 0; i < t.axes[0].size(); ++i)
      EXPECT_NEAR(t.data[0][i], w.exact(t.axes[0][i]), w.tolerance) << "at " << t.axes[0][i];
  }
}

// Mended: a path from a point of a curved boundary, where the straight sides of the
// cells along it left the start in no cell, ended in the internal error "Can't find
// start point!". The disk of radius sqrt(26) about (0, 5) passes through (-1, 0) and
// (1, 0); along that chord temp = 26 - x^2 - (0 - 5)^2 = 1 - x^2.
TEST_F(DrawnExamples, AnElevationFromAPointOfACurvedBoundaryRunsAlongItsWholePath) {
  const std::string plot = "PLOTS\n  CONTOUR(temp)\n  ELEVATION(temp, 1 - x^2) FROM (-1, 0) TO (1, 0)";
  run_example("disk_source", "ARC(CENTER = 0, 0) ANGLE = 360\n" + plot,
              "ARC(CENTER = 0, 5) ANGLE = 360\n" + plot + " PRINT");
  const table_file t = read_table(work.read("disk_source.p02"));
  ASSERT_EQ(t.axes.size(), 1u);
  ASSERT_GE(t.data.size(), 1u);
  const std::vector<double>& x = t.axes[0];
  ASSERT_GE(x.size(), 5u);
  EXPECT_NEAR(x.front(), -1, 1e-3);
  EXPECT_NEAR(x.back(), 1, 1e-3);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(t.data[0][i], 1 - x[i] * x[i], 0.01) << "at " << x[i];
}

TEST_F(DrawnExamples, TheHeatedPlateCentreHasItsSeriesValue) {
  // temp = 0.0736713 at the centre of the unit square with unit source.
  run_example("heated_plate", "ELEVATION(temp) FROM (0, 0.5) TO (1, 0.5)",
              "ELEVATION(temp) FROM (0, 0.5) TO (1, 0.5) PRINT");
  const table_file t = read_table(work.read("heated_plate.p03"));
  ASSERT_EQ(t.axes.size(), 1u);
  ASSERT_EQ(t.data.size(), 1u);
  const std::vector<double>& x = t.axes[0];
  const std::vector<double>& v = t.data[0];
  size_t k = 1;
  while (k + 1 < x.size() && x[k] < 0.5) ++k;
  const double f = (0.5 - x[k - 1]) / (x[k] - x[k - 1]);
  EXPECT_NEAR((1 - f) * v[k - 1] + f * v[k], 0.0736713, 5e-4);
}

TEST_F(DrawnExamples, ASectionOfTheLayeredBoxReadsItsHeight) {
  // u = z in both layers: the cut y = 0.5 prints u over x and z.
  run_example("layered_box", "CONTOUR(u) ON y = 0.5", "CONTOUR(u) ON y = 0.5 PRINT POINTS=5");
  const table_file t = read_table(work.read("layered_box.p01"));
  ASSERT_EQ(t.axes.size(), 2u);
  ASSERT_EQ(t.data.size(), 1u);
  const size_t nx = t.axes[0].size(), nz = t.axes[1].size();
  ASSERT_EQ(t.data[0].size(), nx * nz);
  for (size_t j = 0; j < nz; ++j)
    for (size_t i = 0; i < nx; ++i) EXPECT_NEAR(t.data[0][j * nx + i], t.axes[1][j], 0.02) << i << "," << j;
}

}  // namespace
