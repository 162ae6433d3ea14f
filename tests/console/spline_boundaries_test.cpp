// Regions bounded by spline paths mesh and solve: a linear field held on the whole
// boundary of a Laplace problem must come back exactly, whatever the curve's shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/silent_script.h"

namespace {

struct spline_case {
  const char* name;
  const char* path;  // the region's path, from START(0,0)
};

class SplineBoundaries : public ::testing::TestWithParam<spline_case>, protected silent_script_run {};

TEST_P(SplineBoundaries, MeshesAndHoldsALinearField) {
  const spline_case& c = GetParam();
  for (const char* ngrid : {"5", "12", "40"}) {
    const std::string script = std::string("TITLE 'spline'\nSELECT ngrid=") + ngrid +
                               "\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
                               "    START(0,0) VALUE(u) = 1 + 2*x - 3*y\n    " +
                               c.path +
                               "\nPLOTS\n  SUMMARY EXPORT FILE 'r.txt'\n"
                               "    REPORT globalmax(abs(u - (1 + 2*x - 3*y)))\nEND\n";
    const program_run r = run(script);
    ASSERT_EQ(r.exit_code, 0) << c.name << " ngrid " << ngrid << "\n" << r.output << r.errors;
    const std::string text = work.read("r.txt");
    const std::string key = "globalmax(abs(u - (1 + 2*x - 3*y)))=";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(std::strtod(text.c_str() + at + key.size(), nullptr), 1e-5) << c.name << " ngrid " << ngrid;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplineBoundaries,
    ::testing::Values(
        spline_case{"two_pieces", "LINE TO (2,0) TO (2,1) SPLINE TO (1,1.3) TO (0,1) LINE TO CLOSE"},
        spline_case{"two_pieces_below", "LINE TO (1,0) TO (1,1) TO (0,1) SPLINE TO (-0.3,0.6) TO (0,0)"},
        spline_case{"three_pieces", "LINE TO (1,0) SPLINE TO (1.2,0.3) TO (1.2,0.7) TO (1,1) LINE TO (0,1) TO CLOSE"},
        spline_case{"three_pieces_inward",
                    "LINE TO (1,0) TO (1,1) SPLINE TO (0.7,0.8) TO (0.3,0.8) TO (0,1) LINE TO CLOSE"},
        spline_case{"four_pieces",
                    "LINE TO (1,0) SPLINE TO (1.25,0.3) TO (1.25,0.5) TO (1.25,0.7) TO (1,1) LINE TO (0,1) TO CLOSE"},
        spline_case{"four_pieces_wavy",
                    "LINE TO (2,0) TO (2,1) SPLINE TO (1.5,1.3) TO (1,0.9) TO (0.5,1.3) TO (0,1) LINE TO CLOSE"},
        spline_case{"closing_spline", "LINE TO (1,0) TO (1,1) SPLINE TO (0.4,1.2) TO (-0.2,0.5) TO CLOSE"},
        spline_case{"closing_spline_bulging", "LINE TO (1,0) TO (1,1) SPLINE TO (0.5,1.3) TO (0,1.3) TO CLOSE"}),
    [](const ::testing::TestParamInfo<spline_case>& i) { return std::string(i.param.name); });

}  // namespace
