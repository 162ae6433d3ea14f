// Integrals of contours on the surfaces of an extrusion, run by the console program: a
// sloping surface counts its own area, not that of the square beneath it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

// The number after "Surf_Integral=" in a picture's texts (NaN when absent).
double surface_integral(const std::string& eps) {
  const std::string label = "(Surf_Integral=";
  const size_t at = eps.find(label);
  return at == std::string::npos ? NAN : std::stod(eps.substr(at + label.size()));
}

}  // namespace

// Mended: the lid's area was counted twice over its slope, once by the cells laid on the
// lid itself and once more by the lid's slope factor, giving 1.25 for an area of 1.118.
TEST(SurfaceIntegrals, ASlopingLidIntegratesOverItsOwnArea) {
  TempFolder home, work;
  work.write("sloped_lid.pde", read_test_source("../examples/sloped_lid.pde"));
  const program_run r = run_program(MORVANE6C, {"-S", "sloped_lid"}, home.path(), work.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const double lid = std::sqrt(1.25);
  const struct {
    const char* picture;
    double integral;
  } rows[] = {{"sloped_lid_01.eps", lid}, {"sloped_lid_02.eps", 1.25 * lid}, {"sloped_lid_03.eps", 1}};
  for (const auto& w : rows) EXPECT_NEAR(surface_integral(work.read(w.picture)), w.integral, 1e-4) << w.picture;
}
