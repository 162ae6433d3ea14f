// The curl of a plane vector in a plane problem, run by the console program: it is
// the scalar out-of-plane component, which VAL, INTEGRAL and an elevation take as
// such, in Cartesian and in cylindrical coordinates; the curl of a scalar stays a
// plane vector drawn as its two components.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

class PlaneCurl : public ::testing::Test {
 protected:
  // plane_vorticity.pde with each (from, to) pair replaced, run under the name "curl".
  program_run run(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    std::string text = read_test_source("../examples/plane_vorticity.pde");
    for (const auto& [from, to] : edits) {
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    work.write("curl.pde", text);
    return run_program(MORVANE6C, {"-S", "curl"}, home.path(), work.path());
  }
  double value(const std::string& label) const {
    const std::string print = work.read("curl.p03");
    const size_t at = print.find(" " + label + "=");
    return at == std::string::npos ? NAN : std::stod(print.substr(at + label.size() + 2));
  }
  // The elevation print `file`: its path coordinates and one list per DATA block, by label.
  struct elevation {
    std::vector<double> along;
    std::vector<std::pair<std::string, std::vector<double>>> data;
  };
  elevation read_elevation(const std::string& file) const {
    elevation e;
    std::istringstream in(work.read(file));
    std::string line;
    std::vector<double>* into = nullptr;
    while (std::getline(in, line)) {
      if (line.rfind(" DATA { ", 0) == 0) {
        e.data.push_back({line.substr(8, line.size() - 10), {}});
        into = &e.data.back().second;
      } else if (line.size() > 3 && (line.rfind(" X ", 0) == 0 || line.rfind(" Y ", 0) == 0) && !into) {
        into = &e.along;
      } else if (into && !line.empty() && line[0] != '{') {
        std::istringstream row(line);
        for (double v; row >> v;) into->push_back(v);
      }
    }
    return e;
  }

  TempFolder home;
  TempFolder work;
};

// V = (y^2 - y, x): curl(V) = 2 - 2y. The curl was read as a vector of zero plane
// components: the elevation drew X and Y lines of zero, a printed contour failed the
// run ("Too Many Table Functions"), and so did VAL and INTEGRAL of it ("Argument must
// be scalar").
TEST_F(PlaneCurl, TheCurlOfAPlaneVectorIsItsScalarOutOfPlanePart) {
  const program_run r = run();
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  EXPECT_NEAR(value("point"), 1.5, 1e-9);
  EXPECT_NEAR(value("total"), 1.0, 1e-9);

  const elevation up = read_elevation("curl.p01");
  ASSERT_EQ(up.data.size(), 1u) << work.read("curl.p01");
  EXPECT_EQ(up.data[0].first, "curl(V)");
  ASSERT_EQ(up.data[0].second.size(), up.along.size());
  ASSERT_GT(up.along.size(), 10u);
  for (size_t i = 0; i < up.along.size(); ++i) EXPECT_NEAR(up.data[0].second[i], 2 - 2 * up.along[i], 1e-9) << i;

  // The contour: one table of 3 by 3 points, each row at its own y (interpolated
  // from the plot's own mesh, so to a few parts in ten thousand).
  const std::string contour = work.read("curl.p04");
  EXPECT_EQ(contour.find("DATA", contour.find("DATA") + 1), std::string::npos) << contour;
  std::istringstream rows(contour.substr(contour.find("DATA") + 5));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      double v = NAN;
      rows >> v;
      EXPECT_NEAR(v, 2 - 2 * (j * 0.5), 1e-3) << i << " " << j;
    }

  // curl(x y) = (x, -y): two components along y = 0.5.
  const elevation across = read_elevation("curl.p02");
  ASSERT_EQ(across.data.size(), 2u) << work.read("curl.p02");
  EXPECT_EQ(across.data[0].first, "X(curl(psi))");
  EXPECT_EQ(across.data[1].first, "Y(curl(psi))");
  for (size_t i = 0; i < across.along.size() && i < across.data[1].second.size(); ++i) {
    EXPECT_NEAR(across.data[0].second[i], across.along[i], 1e-9) << i;
    EXPECT_NEAR(across.data[1].second[i], -0.5, 1e-9) << i;
  }
}

// In cylindrical coordinates (r, z) = (x, y) the out-of-plane curl of (a, b) is
// dr(b) - dz(a): for V = (y, x^2) it is 2x - 1, and its volume integral over the
// square, weighted by 2 pi r, is 2 pi (2/3 - 1/2) = pi/3.
TEST_F(PlaneCurl, CylindricalCurlOfAPlaneVectorIsItsScalarPart) {
  const program_run r = run({{"VARIABLES", "COORDINATES\n  ycylinder('x', 'y')\nVARIABLES"},
                             {"V = vector(y^2 - y, x)", "V = vector(y, x^2)"}});
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  EXPECT_NEAR(value("point"), -0.4, 1e-9);
  EXPECT_NEAR(value("total"), M_PI / 3, 1e-6);
  const elevation up = read_elevation("curl.p01");
  ASSERT_EQ(up.data.size(), 1u) << work.read("curl.p01");
  for (double v : up.data[0].second) EXPECT_NEAR(v, 0, 1e-9);
}

}  // namespace
