// netCDF exports read back by ncdump: dimensions, variables, attributes and values of
// steady and time-dependent exports, missing values outside the domain, and the bound
// on nudging a line that misses the domain.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/plot/cdf_export.h"
#include "engine/plot/cdfdataset.h"
#include "support/ncdump_values.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

double field(const dpoint3& p, double t) { return 1 + 2 * p.x - 3 * p.y + t; }

// The missing value as ncdump prints a float (1e+37) or a double.
bool missing(double v) { return std::fabs(v / 1e37 - 1) < 1e-6; }

// An L-shape: the unit square less its upper right quarter.
class l_shape : public cdf_sampler {
 public:
  bool value(int item, const dpoint3& p, double& out) override {
    ++calls;
    if (p.x < -1e-9 || p.y < -1e-9 || p.x > 1 + 1e-9 || p.y > 1 + 1e-9) return false;
    if (p.x > 0.5 + 1e-9 && p.y > 0.5 + 1e-9) return false;
    out = item == 1 ? field(p, time) : 7;
    return true;
  }
  double time = 0;
  long calls = 0;
};

class CdfExports : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ncdump_installed()) GTEST_SKIP() << "ncdump is not installed";
    L.title.assign("L-shape");
    L.coordnames.append("x");
    L.coordnames.append("y");
    L.names.append("u");
    L.names.append("k");
    L.count[0] = 5;
    L.count[1] = 3;
    L.low = dpoint3{0, 0, 0};
    L.high = dpoint3{1, 1, 0};
  }
  std::string dump() { return run_tool("ncdump " + folder.file("t.cdf") + " 2>&1"); }
  // The values of a variable in the dump's data section.
  std::vector<double> values(const std::string& text, const std::string& name) { return ncdump_values(text, name); }

  cdf_layout L;
  TempFolder folder;
  l_shape sampler;
};

TEST_F(CdfExports, ASteadyExportHasNoRecordsAndMissingValuesInTheNotch) {
  CDFdataset cdf;
  ASSERT_TRUE(exporter::cdf_init(cdf, L, folder.file("t.cdf").c_str()));
  ASSERT_TRUE(exporter::cdf_record(cdf, L, 0, 1, sampler));
  cdf.close();
  std::string text = dump();
  EXPECT_NE(text.find("x = 5 ;"), std::string::npos);
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("y = 3 ;"), std::string::npos);
  EXPECT_EQ(text.find("UNLIMITED"), std::string::npos);
  EXPECT_NE(text.find("float u(x, y) ;"), std::string::npos);
  EXPECT_NE(text.find("u:missing_value = 9.99999993381581e+36 ;"), std::string::npos);
  EXPECT_NE(text.find(":title = \"L-shape\" ;"), std::string::npos);
  EXPECT_NE(text.find("u:valid_range = -2., 3. ;"), std::string::npos);  // u over the L-shape's points
  std::vector<double> u = values(text, "u");
  ASSERT_EQ(u.size(), 15u);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j) {
      double x = 0.25 * i, y = 0.5 * j, v = u[i * 3 + j];
      if (x > 0.5 && y > 0.5) EXPECT_TRUE(missing(v)) << x << "," << y;
      else EXPECT_NEAR(v, field({x, y, 0}, 0), 1e-6) << x << "," << y;
    }
  std::vector<double> xs = values(text, "x");
  ASSERT_EQ(xs.size(), 5u);
  EXPECT_EQ(xs[3], 0.75);
}

TEST_F(CdfExports, FiveExportsOfATimeDependentRunGiveFiveRecordsAndOneRange) {
  L.record_name.assign("t");
  L.doubles = 1;
  CDFdataset cdf;
  ASSERT_TRUE(exporter::cdf_init(cdf, L, folder.file("t.cdf").c_str()));
  for (int k = 1; k <= 5; ++k) {
    sampler.time = 0.5 * k;
    ASSERT_TRUE(exporter::cdf_record(cdf, L, sampler.time, k, sampler));
  }
  cdf.close();
  std::string text = dump();
  EXPECT_NE(text.find("t = UNLIMITED ; // (5 currently)"), std::string::npos) << text;
  EXPECT_NE(text.find("double u(t, x, y) ;"), std::string::npos);
  EXPECT_NE(text.find("double t(t) ;"), std::string::npos);
  EXPECT_NE(text.find("u:valid_range = -1.5, 5.5 ;"), std::string::npos);  // from the first and the last record
  std::vector<double> t = values(text, "t");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[4], 2.5);
  EXPECT_EQ(values(text, "u").size(), 75u);
}

TEST_F(CdfExports, ALineBesideTheDomainIsNudgedAFewTimesThenWrittenMissing) {
  L.low = dpoint3{2, 0, 0};  // a ZOOM box wholly beside the domain
  L.high = dpoint3{3, 1, 0};
  CDFdataset cdf;
  ASSERT_TRUE(exporter::cdf_init(cdf, L, folder.file("t.cdf").c_str()));
  ASSERT_TRUE(exporter::cdf_record(cdf, L, 0, 1, sampler));
  cdf.close();
  EXPECT_LE(sampler.calls, 2 * 5 * 3 * 11);
  for (double v : values(dump(), "u")) EXPECT_TRUE(missing(v));
}

TEST(CdfSteps, AnAxisOfOnePointHasStepZero) {
  EXPECT_EQ(exporter::cdf_step(0, 1, 1), 0);
  EXPECT_EQ(exporter::cdf_step(0, 1, 5), 0.25);
  EXPECT_EQ(exporter::cdf_step(2, 2, 0), 0);
}

}  // namespace
